#include "eval/view.h"

#include "board/state.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)

// The squares narrowed to one byte each (saturating, so that a code outside -6..6 stays
// outside), 16 squares to a vector. Each square's sign, the three low bits of its magnitude,
// emptiness and a magnitude of 8 or more are taken out as 64-bit sets, and the sets of the
// codes are combinations of those.
void build(const Board& bd, EvalBoard& v) {
    v.bd = &bd;
    uint64_t negative = 0, bit0 = 0, bit1 = 0, bit2 = 0, empty = 0, large = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i eight = _mm_set1_epi8(8);
    for (int i = 0; i < 4; i++) {
        const __m128i* q = reinterpret_cast<const __m128i*>(bd.squares + 16 * i);
        __m128i lo = _mm_packs_epi32(_mm_loadu_si128(q), _mm_loadu_si128(q + 1));
        __m128i hi = _mm_packs_epi32(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3));
        const __m128i codes = _mm_packs_epi16(lo, hi);
        const __m128i sign = _mm_cmpgt_epi8(zero, codes);
        const __m128i magnitude = _mm_sub_epi8(_mm_xor_si128(codes, sign), sign);
        auto mask = [i](__m128i m) {
            return uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(m))} << (16 * i);
        };
        negative |= mask(codes);
        bit0 |= mask(_mm_slli_epi16(magnitude, 7));
        bit1 |= mask(_mm_slli_epi16(magnitude, 6));
        bit2 |= mask(_mm_slli_epi16(magnitude, 5));
        empty |= mask(_mm_cmpeq_epi8(codes, zero));
        // Unsigned: -128 has no positive magnitude and counts as large too.
        large |= mask(_mm_cmpeq_epi8(_mm_max_epu8(magnitude, eight), magnitude));
    }
    const uint64_t valid = ~large & ~empty;
    const uint64_t kinds[7] = {0,
                               valid & bit0 & ~bit1 & ~bit2,
                               valid & ~bit0 & bit1 & ~bit2,
                               valid & bit0 & bit1 & ~bit2,
                               valid & ~bit0 & ~bit1 & bit2,
                               valid & bit0 & ~bit1 & bit2,
                               valid & ~bit0 & bit1 & bit2};
    uint64_t known = empty;
    for (int kind = 1; kind <= 6; kind++) {
        v.sets[6 + kind] = kinds[kind] & ~negative;
        v.sets[6 - kind] = kinds[kind] & negative;
        known |= kinds[kind];
    }
    v.sets[6] = empty;
    v.sets[13] = ~known;
    v.occupied = ~empty;
}

#else

void build(const Board& bd, EvalBoard& v) {
    v.bd = &bd;
    for (uint64_t& s : v.sets) s = 0;
    for (int s = 0; s < 64; s++) {
        unsigned i = static_cast<unsigned>(bd.squares[s]) + 6u;
        if (i > 12u) i = 13u;
        v.sets[i] |= eval_bits::bit(s);
    }
    v.occupied = ~v.sets[6];
}

#endif

}  // namespace

EvalBoard make_eval_board(const Board& bd) {
    // One view, filled in place (a copy of it on the way out would cost more than the filling).
    EvalBoard v;
    // The search's board keeps its sets (and holds no code outside -6..6).
    if (const BoardState* st = state_of(bd)) {
        v.bd = &bd;
        for (int i = 0; i < 13; i++) v.sets[i] = st->pieces[i];
        v.sets[13] = 0;
        v.occupied = ~st->pieces[6];
    } else {
        build(bd, v);
    }
    return v;
}
