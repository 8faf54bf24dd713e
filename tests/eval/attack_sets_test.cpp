// The sliders' attacks read from their table against the rays stepped square by square.
#include <gtest/gtest.h>

#include <cstdint>

#include "eval/attack_sets.h"

using namespace eval_bits;

namespace {

uint64_t rays(int s, uint64_t occupied, int first) {
    uint64_t set = 0;
    for (int dir = first; dir < 8; dir += 2) set |= ray_attacks(dir, s, occupied);
    return set;
}

// The squares' slots follow one another and fill the table.
TEST(SliderAttacks, SlotsTileTheTable) {
    init_slider_tables();
    uint32_t next = 0;
    for (const SliderSquare* squares : {slider_tables.rook, slider_tables.bishop}) {
        for (int s = 0; s < 64; s++) {
            EXPECT_EQ(squares[s].first, next) << s;
            EXPECT_EQ(squares[s].shift, static_cast<uint32_t>(64 - count(squares[s].stops))) << s;
            next += uint32_t{1} << (64 - squares[s].shift);
        }
        EXPECT_EQ(next,
                  squares == slider_tables.rook ? uint32_t{ROOK_SLOTS} : uint32_t{SLIDER_SLOTS});
    }
}

TEST(SliderAttacks, MatchTheRaysOnEveryOccupancy) {
    init_slider_tables();
    // Every subset of the squares that can stop a slider, with the other squares empty, full or
    // taken at random (they must not matter), and the slider's own square taken or not.
    uint64_t state = 0x9e3779b97f4a7c15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int s = 0; s < 64; s++) {
        for (int first : {0, 1}) {
            const uint64_t stops =
                (first == 0 ? slider_tables.rook : slider_tables.bishop)[s].stops;
            // The squares of its rays that have a further square on the ray.
            uint64_t expected = 0;
            for (int dir = first; dir < 8; dir += 2)
                for (uint64_t r = ray_attacks(dir, s, 0); r != 0; r &= r - 1)
                    if (ray_attacks(dir, first_square(r), 0) != 0) expected |= r & (0 - r);
            EXPECT_EQ(stops, expected) << s;
            uint64_t taken = 0;
            int round = 0;
            do {
                const uint64_t others = ~stops & (round % 3 == 0   ? 0
                                                  : round % 3 == 1 ? ~0ull
                                                                   : next());
                for (uint64_t occ : {taken | others, (taken | others) ^ bit(s)}) {
                    const uint64_t got = first == 0 ? rook_attacks(s, occ) : bishop_attacks(s, occ);
                    ASSERT_EQ(got, rays(s, occ, first)) << s << " " << occ;
                }
                taken = (taken - stops) & stops;
                round++;
            } while (taken != 0);
        }
    }
}

}  // namespace
