// The transposition table: results of searched moves keyed by the position reached, chained
// buckets over one entry pool allocated once per search.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "board/board.h"
#include "board/context.h"

constexpr int BOUND_EXACT = 0;
constexpr int BOUND_LOWER = 1;  // the score was >= beta
constexpr int BOUND_UPPER = 2;  // the score was <= alpha

struct TableEntry {
    int32_t key1;
    int32_t key2;
    int32_t key3;  // castling rights and side to move
    int32_t bound;
    int32_t depth;
    int32_t mate;
    int32_t score;  // from the point of view of the side that made the move
    int32_t move_code;
    int32_t move_extra;
    int32_t next;  // index of the next entry of the bucket, -1 at the end
};

struct TransTable {
    // Index of the first entry of each bucket, meaningful only where `filled` has the bucket's
    // bit: most probes meet an empty bucket, and a bit array small enough for the cache tells
    // them so without reaching into the large array (which is never cleared).
    std::unique_ptr<int32_t[]> buckets;
    std::vector<uint64_t> filled;  // one bit per bucket: it has an entry
    std::vector<TableEntry> pool;  // reserved at allocation; entries are only appended
    int32_t bucket_count;
    int32_t entry_count;
    uint64_t bucket_inverse;  // 2^64 / bucket_count rounded up: the bucket without a division
    int64_t entries_used;
    int64_t table_hits;
};

extern TransTable trans_table;

// The largest size exponent of a table: 2^16 kilobytes.
constexpr int TABLE_SIZE_MAX = 16;

// Bucket and entry counts for the size exponent n (1..TABLE_SIZE_MAX): budget 2^n kilobytes.
void table_counts(int n, int32_t& buckets, int32_t& entries);

// Allocates an empty table of size n and clears the counters; table_release frees it.
void table_allocate(int n);
void table_release();

// The third key part of a position: castling rights and side to move.
int32_t table_key3(const SearchContext& ctx);

// Starts loading the bucket of key1 into the cache, for a probe that follows shortly.
void table_prefetch(int32_t key1);

// Looks the position up; -1 when absent. A found entry counts as a hit and hands its reply to
// the child record.
int32_t table_probe(int32_t key1, int32_t key2, int32_t key3, SearchContext& child);

// Whether the entry settles the move just made at a node of remaining depth `depth` with the
// window (alpha, beta): sets its score (and mate mark for exact entries) and returns 1.
int table_settle(int32_t entry, int depth, int alpha, int beta, Move& mv);

// Stores a searched move's result (entry = the probe's result).
void table_store(int32_t entry, int32_t key1, int32_t key2, int32_t key3, int score, int mate,
                 int bound, int depth, const Move& reply);
