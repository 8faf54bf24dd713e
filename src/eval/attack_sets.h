// The squares a piece attacks, as sets (see view.h): tables of the knight and king steps and
// of the eight rays from every square, built at compile time, and of the sliders' attacks. A
// ray ends at its first occupied square, which it includes.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "eval/view.h"

namespace eval_bits {

// Directions 0..3 step to higher square numbers, 4..7 to lower ones.
constexpr int RAY_STEPS[8][2] = {{1, 0},  {-1, 1}, {0, 1},  {1, 1},
                                 {-1, 0}, {1, -1}, {0, -1}, {-1, -1}};

struct StepTables {
    uint64_t knight[64];
    uint64_t king[64];
    uint64_t ray[8][64];
};

constexpr uint64_t steps_from(int s, const int (*steps)[2], int n, bool slide) {
    uint64_t set = 0;
    for (int i = 0; i < n; i++) {
        int x = s % 8 + steps[i][0];
        int y = s / 8 + steps[i][1];
        while (x >= 0 && x <= 7 && y >= 0 && y <= 7) {
            set |= uint64_t{1} << (y * 8 + x);
            if (!slide) break;
            x += steps[i][0];
            y += steps[i][1];
        }
    }
    return set;
}

constexpr StepTables make_step_tables() {
    constexpr int knight[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                  {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    StepTables t{};
    for (int s = 0; s < 64; s++) {
        t.knight[s] = steps_from(s, knight, 8, false);
        t.king[s] = steps_from(s, RAY_STEPS, 8, false);
        for (int d = 0; d < 8; d++) t.ray[d][s] = steps_from(s, &RAY_STEPS[d], 1, true);
    }
    return t;
}

inline constexpr StepTables STEP_TABLES = make_step_tables();

// The ray cut behind its first blocker. Square 63 (0) has no ray towards higher (lower)
// squares, so it stands in for a missing blocker.
inline uint64_t ray_attacks(int dir, int s, uint64_t occupied) {
    const uint64_t ray = STEP_TABLES.ray[dir][s];
    const int b =
        dir < 4 ? first_square((ray & occupied) | bit(63)) : last_square((ray & occupied) | bit(0));
    return ray ^ STEP_TABLES.ray[dir][b];
}

// The squares the pawns of `side` attack towards file a, and towards file h. A white pawn on
// row 0 or a black pawn on row 7 attacks nothing.
inline uint64_t pawn_attacks_a(int side, uint64_t pawns) {
    return side == WHITE ? (pawns & ~FILE_A) >> 9 : (pawns & ~FILE_A & ~ROW_7) << 7;
}
inline uint64_t pawn_attacks_h(int side, uint64_t pawns) {
    return side == WHITE ? (pawns & ~FILE_H & ~ROW_0) >> 7 : (pawns & ~FILE_H) << 9;
}

// The slider attacks, read from one table by the square and the occupancy of the squares
// that can stop the slider (its rays without their last square, which is reached whatever
// stands on it): those squares are gathered into a slot number by one multiplication by a
// number of the square, found once so that two occupancies that share a slot share their
// attacks too. Filled by init_slider_tables.
struct SliderSquare {
    uint64_t stops;  // the squares that can stop the slider
    uint64_t magic;
    uint32_t first;  // the square's first slot
    uint32_t shift;  // 64 less the number of `stops`
};

constexpr int ROOK_SLOTS = 102400;
constexpr int BISHOP_SLOTS = 5248;
constexpr int SLIDER_SLOTS = ROOK_SLOTS + BISHOP_SLOTS;  // the rooks' slots first

struct SliderTables {
    SliderSquare rook[64];
    SliderSquare bishop[64];
    uint64_t attacks[SLIDER_SLOTS];
};

extern SliderTables slider_tables;

void init_slider_tables();

inline uint32_t slider_slot(const SliderSquare& q, uint64_t occupied) {
    return q.first + static_cast<uint32_t>(((occupied & q.stops) * q.magic) >> q.shift);
}
inline uint32_t rook_slot(int s, uint64_t occupied) {
    return slider_slot(slider_tables.rook[s], occupied);
}
inline uint32_t bishop_slot(int s, uint64_t occupied) {
    return slider_slot(slider_tables.bishop[s], occupied);
}

inline uint64_t rook_attacks(int s, uint64_t occupied) {
    return slider_tables.attacks[rook_slot(s, occupied)];
}
inline uint64_t bishop_attacks(int s, uint64_t occupied) {
    return slider_tables.attacks[bishop_slot(s, occupied)];
}

}  // namespace eval_bits
