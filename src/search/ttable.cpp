/*
 * Keeps the results of searched moves in a hash table whose memory is claimed in one go by
 * table_allocate. A key passes through bucket_of to a bucket head, and from there a chain of pool
 * indexes runs until -1. A head may be read only when its bit in `filled` is set, because the head
 * array starts uninitialised. A caller probes first, can let table_settle judge the entry found,
 * and passes the same index to table_store, which updates that entry or, for -1, adds a new one.
 */
#include "search/ttable.h"

#include <cstddef>

TransTable trans_table;

void table_counts(int n, int32_t& buckets, int32_t& entries) {
    // The counts follow from the byte budget alone (8 bytes per bucket head, 36 per entry),
    // whatever the pointer width.
    int64_t budget = int64_t{1024} << n;
    // A third of the budget goes to bucket heads. For n = 1, 2048 bytes give 85 buckets, and the
    // remaining 1368 bytes give 38 entries.
    int64_t b = budget / 24;
    buckets = static_cast<int32_t>(b);
    entries = static_cast<int32_t>((budget - 8 * b) / 36);
}

void table_allocate(int n) {
    TransTable& t = trans_table;
    table_counts(n, t.bucket_count, t.entry_count);
    t.buckets.reset(new int32_t[static_cast<std::size_t>(t.bucket_count)]);
    // Rounded up to whole words, so 85 buckets take 2. The zeros mark every bucket empty, which is
    // what allows the heads to stay unset.
    t.filled.assign(static_cast<std::size_t>(t.bucket_count + 63) / 64, 0);
    t.bucket_inverse = UINT64_MAX / static_cast<uint32_t>(t.bucket_count) + 1;
    t.pool.clear();
    t.pool.reserve(static_cast<std::size_t>(t.entry_count));
    t.entries_used = 0;
    t.table_hits = 0;
}

void table_release() {
    TransTable& t = trans_table;
    t.buckets.reset();
    // Swapping with a temporary gives the memory back, where clear() would keep the capacity.
    std::vector<uint64_t>().swap(t.filled);
    std::vector<TableEntry>().swap(t.pool);
}

// With rights of 0 or 1 the result fits five bits: side 2 with only castle_wk and castle_bq set
// gives 1 + 8 + 16 = 25.
int32_t table_key3(const SearchContext& ctx) {
    return ctx.castle_wk + 2 * ctx.castle_wq + 4 * ctx.castle_bk + 8 * ctx.castle_bq +
           16 * (ctx.side - 1);
}

namespace {

// key1 modulo the bucket count, in 0..count - 1; the remainder of the key's magnitude comes
// from its product with the rounded-up inverse, exact for every 32-bit magnitude.
inline int32_t bucket_of(int32_t key1) {
    const TransTable& t = trans_table;
    // Negating as unsigned keeps the lowest 32-bit value from overflowing.
    const uint32_t magnitude = key1 < 0 ? 0u - static_cast<uint32_t>(key1) : key1;
    const uint64_t low = t.bucket_inverse * magnitude;
    const auto r = static_cast<int32_t>(
        (static_cast<unsigned __int128>(low) * static_cast<uint32_t>(t.bucket_count)) >> 64);
    // With 85 buckets, key 100 lands in 15 and key -100 in 70. A remainder of 0 must stay 0, since
    // 85 - 0 would lie past the last bucket.
    return key1 < 0 && r != 0 ? t.bucket_count - r : r;
}

// The word of `filled` that holds bucket b's bit.
inline uint64_t& filled_word(int32_t b) {
    return trans_table.filled[static_cast<uint32_t>(b) >> 6];
}

inline bool bucket_filled(int32_t b) {
    return (filled_word(b) >> (b & 63) & 1) != 0;
}

}  // namespace

void table_prefetch(int32_t key1) {
    if (trans_table.bucket_count <= 0) return;
    const int32_t b = bucket_of(key1);
    __builtin_prefetch(&filled_word(b));
    __builtin_prefetch(&trans_table.buckets[b]);
}

int32_t table_probe(int32_t key1, int32_t key2, int32_t key3, SearchContext& child) {
    TransTable& t = trans_table;
    const int32_t b = bucket_of(key1);
    if (!bucket_filled(b)) return -1;
    for (int32_t i = t.buckets[b]; i >= 0; i = t.pool[i].next) {
        const TableEntry& e = t.pool[i];
        // Different positions share a bucket, so all three key parts must match. A miss leaves
        // `child` untouched.
        if (e.key1 == key1 && e.key3 == key3 && e.key2 == key2) {
            t.table_hits++;
            child.hash_move_code = e.move_code;
            child.hash_move_extra = e.move_extra;
            return i;
        }
    }
    return -1;
}

int table_settle(int32_t entry, int depth, int alpha, int beta, Move& mv) {
    const TableEntry& e = trans_table.pool[entry];
    if (e.depth >= depth) {
        if (e.bound == BOUND_EXACT) {
            mv.score = e.score;
            mv.mate_mark = e.mate;
            return 1;
        }
        // A bound settles only outside the window: with alpha 10 and beta 50, a lower bound of 60
        // does and one of 30 does not. The mate mark is left alone here.
        if ((e.bound == BOUND_LOWER && e.score >= beta) ||
            (e.bound == BOUND_UPPER && e.score <= alpha)) {
            mv.score = e.score;
            return 1;
        }
        return 0;
    }
    // An exact mate is accepted from a shallower search too, for instance a depth 2 entry at a
    // node of depth 6.
    if (e.bound == BOUND_EXACT && e.mate != 0) {
        mv.score = e.score;
        mv.mate_mark = e.mate;
        return 1;
    }
    return 0;
}

void table_store(int32_t entry, int32_t key1, int32_t key2, int32_t key3, int score, int mate,
                 int bound, int depth, const Move& reply) {
    TransTable& t = trans_table;
    bool real = reply.fx >= 0;
    // Three bits per coordinate: e2e4 (4,6 to 4,4) becomes 4 + 48 + 256 + 2048 = 2356.
    int32_t code = real ? reply.fx + 8 * reply.fy + 64 * reply.tx + 512 * reply.ty : 0;
    int32_t extra = 0;
    if (real) {
        int promo = reply.promotion < 0 ? -reply.promotion : reply.promotion;
        // The added 1 keeps a real reply apart from the 0 stored when there is none.
        extra = reply.ep + 32 * reply.castle + 4 * promo + 1;
    }
    if (entry >= 0) {
        TableEntry& e = t.pool[entry];
        // Deeper results replace shallower ones; at equal depth only an exact score replaces a
        // bound. Otherwise the old entry stays whole, its move included.
        if (e.depth < depth ||
            (bound == BOUND_EXACT && e.depth == depth && e.bound != BOUND_EXACT)) {
            e.mate = mate;
            e.score = score;
            e.depth = depth;
            e.bound = bound;
            e.move_code = code;
            e.move_extra = extra;
        }
        return;
    }
    // A full pool drops new positions, so push_back never outgrows the reserved space. Known
    // positions are still updated above.
    if (t.entries_used >= t.entry_count) return;
    const int32_t b = bucket_of(key1);
    // The old head must be read before it is overwritten, and counts only if the bucket is filled.
    // The new entry then becomes the front of the chain.
    const int32_t next = bucket_filled(b) ? t.buckets[b] : -1;
    t.pool.push_back(TableEntry{key1, key2, key3, bound, depth, mate, score, code, extra, next});
    t.buckets[b] = static_cast<int32_t>(t.pool.size() - 1);
    filled_word(b) |= uint64_t{1} << (b & 63);
    t.entries_used++;
}
