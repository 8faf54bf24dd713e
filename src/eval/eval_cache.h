// The static scores of the search's board met lately. A search meets the same position many
// times over (every iteration evaluates again the leaves of the one before, and transposed
// lines end on the same squares), and its score follows from what the entry's key holds: the
// squares (as the kept sets; the board's piece and pawn counts change with them alone while it
// is kept), the king records, the side, the material points and which castling rights are left.
// The weights cannot change while a board is kept, and an entry counts only for the kept board
// it was made for. Debug builds evaluate again at every hit and stop on a difference.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/context.h"
#include "board/state.h"

struct EvalCacheEntry {
    uint64_t hash;  // of the piece sets and the kept board's generation
    uint32_t rest;  // the side, the points, the rights and the kings, packed
    int32_t score;
};

constexpr int EVAL_CACHE_BITS = 16;

struct EvalCache {
    EvalCacheEntry entries[1 << EVAL_CACHE_BITS];
};
// Written only by the evaluation (evaluate.cpp).
extern EvalCache eval_cache;

// The entry's key for a kept board: false when the position cannot be cached (its points or
// king records fall outside what the packed part holds, or the points do not add up, which the
// evaluation reports itself).
struct EvalCacheKey {
    uint64_t hash;
    uint32_t rest;
};

// The finishing mix of a well-known 64-bit hash.
inline uint64_t mix64(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ull;
    return x ^ x >> 33;
}

inline bool eval_cache_key(const BoardState& st, const Board& bd, const SearchContext& ctx,
                           int side, EvalCacheKey& key) {
    const uint32_t white = static_cast<uint32_t>(ctx.white_points);
    const uint32_t black = static_cast<uint32_t>(ctx.black_points);
    if (white > 127 || black > 127 || ctx.white_points + ctx.black_points != ctx.total_points)
        return false;
    uint32_t kings = 0;
    for (const KingSquare& k : bd.king) {
        if (static_cast<uint32_t>(k.x) > 7 || static_cast<uint32_t>(k.y) > 7) return false;
        kings = kings << 6 | static_cast<uint32_t>(k.y * 8 + k.x);
    }
    const uint32_t rights = (ctx.castle_wk != 0) | (ctx.castle_wq != 0) << 1 |
                            (ctx.castle_bk != 0) << 2 | (ctx.castle_bq != 0) << 3;
    key.rest = (side == WHITE) | rights << 1 | white << 5 | black << 12 | kings << 19;
    // Every set is mixed on its own (a full mix: each bit of it changes about half of the
    // result's), so that differences in two sets cannot cancel on the way.
    uint64_t h = mix64(kept_state.generation);
    for (int i = 0; i < 13; i++)
        if (i != 6) h += mix64(st.pieces[i] + (0x9e3779b97f4a7c15ull * (i + 1)));
    key.hash = h;
    return true;
}

// The slot of a kept board's position follows from its position keys, which make_move keeps,
// so that the search can fetch it as soon as a move is made, well before the evaluation asks.
inline EvalCacheEntry& eval_cache_slot(const BoardState& st) {
    const uint64_t keys =
        uint64_t{static_cast<uint32_t>(st.key.key1)} << 32 | static_cast<uint32_t>(st.key.key2);
    return eval_cache.entries[(keys * 0x9e3779b97f4a7c15ull) >> (64 - EVAL_CACHE_BITS)];
}

inline void eval_cache_prefetch(const Board& bd) {
    if (const BoardState* st = state_of(bd)) __builtin_prefetch(&eval_cache_slot(*st));
}
