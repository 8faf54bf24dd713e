// Square sets (bit s for square s) of a board's pieces, worked out from its squares when a
// generator or a check test needs them; nothing is kept between calls.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

struct SideSets {
    uint64_t white;  // squares holding a positive code
    uint64_t black;  // squares holding a negative code
};

inline SideSets side_sets(const int32_t squares[64]) {
    SideSets sets = {0, 0};
#if defined(__SSE2__)
    // Four squares a step: their signs compared at once, one bit each.
    const __m128i zero = _mm_setzero_si128();
    for (int s = 0; s < 64; s += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(squares + s));
        const int w = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(v, zero)));
        const int b = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(v, zero)));
        sets.white |= static_cast<uint64_t>(w) << s;
        sets.black |= static_cast<uint64_t>(b) << s;
    }
#else
    for (int s = 0; s < 64; s++) {
        sets.white |= static_cast<uint64_t>(squares[s] > 0) << s;
        sets.black |= static_cast<uint64_t>(squares[s] < 0) << s;
    }
#endif
    return sets;
}

inline uint64_t occupied_set(const int32_t squares[64]) {
    const SideSets sets = side_sets(squares);
    return sets.white | sets.black;
}

// The number of squares in a set. Written out, since the processors every x86-64 build must
// run on have no population-count instruction, and the library's routine is a call.
inline int square_count(uint64_t set) {
    set -= (set >> 1) & 0x5555555555555555ull;
    set = (set & 0x3333333333333333ull) + ((set >> 2) & 0x3333333333333333ull);
    set = (set + (set >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return static_cast<int>((set * 0x0101010101010101ull) >> 56);
}

// The square of a line's first set bit, walking outward in direction d (geometry.h): the
// directions of even number run towards higher square numbers.
inline int first_on_ray(uint64_t set, int d) {
    return (d & 1) == 0 ? __builtin_ctzll(set) : 63 - __builtin_clzll(set);
}
