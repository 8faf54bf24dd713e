// The squares a piece attacks, as sets (see view.h): tables of the knight and king steps, of
// the eight rays from every square and of the slider lines, built at compile time. A ray ends
// at its first occupied square, which it includes.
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

// The slider attacks line by line (rank, file, diagonal with x - y fixed, diagonal with x + y
// fixed), each from a table indexed by the square and the occupancy of the line's six inner
// squares: a square at either end of a line is reached or not whatever stands on it, so those
// two do not enter the index. A line's inner occupancy is gathered into six bits by a shift (the
// rank), or by one multiplication that moves each square to its own bit without carries (the
// file, and the diagonals, which hold at most one square of each file).
enum SliderLine { RANK_LINE, FILE_LINE, DIAGONAL_LINE, ANTI_DIAGONAL_LINE };

struct LineTables {
    // [place p][inner occupancy o]: the places a slider on place p of a line reaches when bit
    // p' - 1 of o tells whether place p' (1..6) is taken; places are files, one byte repeated
    // in all eight rows.
    uint64_t spans[8][64];
    // The same with places as rows, on file a.
    uint64_t file_spans[8][64];
    uint64_t diagonal[64];        // the squares with the square's x - y, the square included
    uint64_t anti_diagonal[64];   // the squares with its x + y
    uint64_t diagonal_inner[64];  // the same without files a and h
    uint64_t anti_diagonal_inner[64];
};

constexpr uint64_t INNER_FILE_A = FILE_A & ~ROW_0 & ~ROW_7;
// Row r (1..6) of file a times this lands on bit 57 + r, and no two products of bits of file a
// meet on one bit.
constexpr uint64_t FILE_GATHER = (uint64_t{1} << 50) | (uint64_t{1} << 43) | (uint64_t{1} << 36) |
                                 (uint64_t{1} << 29) | (uint64_t{1} << 22) | (uint64_t{1} << 15);

constexpr uint64_t span_byte(int p, int o) {
    const int taken = o << 1;
    uint64_t reached = 0;
    for (int q = p - 1; q >= 0; q--) {
        reached |= uint64_t{1} << q;
        if (taken >> q & 1) break;
    }
    for (int q = p + 1; q <= 7; q++) {
        reached |= uint64_t{1} << q;
        if (taken >> q & 1) break;
    }
    return reached;
}

// The byte's bits as the rows of file a.
constexpr uint64_t byte_to_file_a(uint64_t b) {
    uint64_t set = 0;
    for (int r = 0; r < 8; r++)
        if (b >> r & 1) set |= uint64_t{1} << (8 * r);
    return set;
}

constexpr LineTables make_line_tables() {
    LineTables t{};
    for (int p = 0; p < 8; p++)
        for (int o = 0; o < 64; o++) {
            t.spans[p][o] = span_byte(p, o) * FILE_A;
            t.file_spans[p][o] = byte_to_file_a(span_byte(p, o));
        }
    for (int s = 0; s < 64; s++) {
        const uint64_t self = uint64_t{1} << s;
        t.diagonal[s] = STEP_TABLES.ray[3][s] | STEP_TABLES.ray[7][s] | self;
        t.anti_diagonal[s] = STEP_TABLES.ray[1][s] | STEP_TABLES.ray[5][s] | self;
        t.diagonal_inner[s] = t.diagonal[s] & ~FILE_A & ~FILE_H;
        t.anti_diagonal_inner[s] = t.anti_diagonal[s] & ~FILE_A & ~FILE_H;
    }
    return t;
}

inline constexpr LineTables LINE_TABLES = make_line_tables();

// The inner occupancy of the line through s (0..63).
template <int line>
inline int line_index(int s, uint64_t occupied) {
    if (line == RANK_LINE) return static_cast<int>((occupied >> ((s & 56) + 1)) & 63);
    if (line == FILE_LINE)
        return static_cast<int>((((occupied >> (s & 7)) & INNER_FILE_A) * FILE_GATHER) >> 58);
    const uint64_t inner =
        line == DIAGONAL_LINE ? LINE_TABLES.diagonal_inner[s] : LINE_TABLES.anti_diagonal_inner[s];
    return static_cast<int>(((occupied & inner) * FILE_A) >> 57);
}

// The squares a slider on s reaches along the line, given the line's inner occupancy.
template <int line>
inline uint64_t line_attacks(int s, int index) {
    if (line == RANK_LINE) return LINE_TABLES.spans[s & 7][index] & (ROW_0 << (s & 56));
    if (line == FILE_LINE) return LINE_TABLES.file_spans[s >> 3][index] << (s & 7);
    return LINE_TABLES.spans[s & 7][index] &
           (line == DIAGONAL_LINE ? LINE_TABLES.diagonal[s] : LINE_TABLES.anti_diagonal[s]);
}

// The squares of the line through s that make up the inner occupancy `index`.
template <int line>
inline uint64_t line_occupancy(int s, int index) {
    const uint64_t places = static_cast<uint64_t>(index) << 1;
    if (line == RANK_LINE) return places << (s & 56);
    if (line == FILE_LINE) return byte_to_file_a(places) << (s & 7);
    return places * FILE_A &
           (line == DIAGONAL_LINE ? LINE_TABLES.diagonal[s] : LINE_TABLES.anti_diagonal[s]);
}

inline uint64_t rook_attacks(int s, uint64_t occupied) {
    return line_attacks<RANK_LINE>(s, line_index<RANK_LINE>(s, occupied)) |
           line_attacks<FILE_LINE>(s, line_index<FILE_LINE>(s, occupied));
}

inline uint64_t bishop_attacks(int s, uint64_t occupied) {
    return line_attacks<DIAGONAL_LINE>(s, line_index<DIAGONAL_LINE>(s, occupied)) |
           line_attacks<ANTI_DIAGONAL_LINE>(s, line_index<ANTI_DIAGONAL_LINE>(s, occupied));
}

}  // namespace eval_bits
