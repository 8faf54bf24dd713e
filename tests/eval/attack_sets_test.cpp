// The slider lines read from their tables against the rays stepped square by square.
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

// An index gives back the squares it was read from (a short diagonal has fewer inner squares
// than the index has bits).
template <int line>
void expect_indices_round_trip(int s) {
    for (int i = 0; i < 64; i++) {
        const uint64_t taken = line_occupancy<line>(s, i);
        EXPECT_EQ(line_occupancy<line>(s, line_index<line>(s, taken)), taken)
            << "line " << line << " square " << s << " index " << i;
    }
}

TEST(SliderLines, IndicesGiveBackTheirSquares) {
    for (int s = 0; s < 64; s++) {
        expect_indices_round_trip<RANK_LINE>(s);
        expect_indices_round_trip<FILE_LINE>(s);
        expect_indices_round_trip<DIAGONAL_LINE>(s);
        expect_indices_round_trip<ANTI_DIAGONAL_LINE>(s);
    }
}

TEST(SliderLines, MatchTheRaysOnAnyOccupancy) {
    // Empty and full boards, the slider's own square taken or not, and dense and sparse random
    // boards (a fixed generator: the same boards on every run).
    uint64_t state = 0x9e3779b97f4a7c15ull;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int round = 0; round < 400; round++) {
        uint64_t occupied = round == 0 ? 0 : round == 1 ? ~uint64_t{0} : next();
        if (round % 3 == 2) occupied &= next();
        if (round % 3 == 0) occupied |= next();
        for (int s = 0; s < 64; s++) {
            for (uint64_t occ : {occupied, occupied | bit(s), occupied & ~bit(s)}) {
                ASSERT_EQ(rook_attacks(s, occ), rays(s, occ, 0)) << s << " " << occ;
                ASSERT_EQ(bishop_attacks(s, occ), rays(s, occ, 1)) << s << " " << occ;
            }
        }
    }
}

}  // namespace
