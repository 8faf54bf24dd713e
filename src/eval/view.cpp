#include "eval/view.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)

// The squares narrowed to one byte each (saturating, so that a code outside -6..6 stays
// outside), 16 squares to a vector; each set is then four byte compares.
EvalBoard build(const Board& bd) {
    EvalBoard v;
    v.bd = &bd;
    __m128i bytes[4];
    for (int i = 0; i < 4; i++) {
        const __m128i* q = reinterpret_cast<const __m128i*>(bd.squares + 16 * i);
        __m128i lo = _mm_packs_epi32(_mm_loadu_si128(q), _mm_loadu_si128(q + 1));
        __m128i hi = _mm_packs_epi32(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3));
        bytes[i] = _mm_packs_epi16(lo, hi);
    }
    uint64_t known = 0;
    for (int code = -6; code <= 6; code++) {
        const __m128i c = _mm_set1_epi8(static_cast<char>(code));
        uint64_t set = 0;
        for (int i = 0; i < 4; i++) {
            auto mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes[i], c)));
            set |= uint64_t{mask} << (16 * i);
        }
        v.sets[code + 6] = set;
        known |= set;
    }
    v.sets[13] = ~known;
    v.occupied = ~v.sets[6];
    return v;
}

#else

EvalBoard build(const Board& bd) {
    EvalBoard v;
    v.bd = &bd;
    for (uint64_t& s : v.sets) s = 0;
    for (int s = 0; s < 64; s++) {
        unsigned i = static_cast<unsigned>(bd.squares[s]) + 6u;
        if (i > 12u) i = 13u;
        v.sets[i] |= eval_bits::bit(s);
    }
    v.occupied = ~v.sets[6];
    return v;
}

#endif

}  // namespace

EvalBoard make_eval_board(const Board& bd) {
    return build(bd);
}
