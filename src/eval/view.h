// The evaluation's view of a board: one 64-bit set per piece code, built from the squares once
// per evaluation, so that the terms test whole files, rows and neighbourhoods at once instead
// of walking squares. Bit s stands for square s (y * 8 + x: a8 is bit 0, h1 bit 63).
#pragma once

#include <cstdint>

#include "board/board.h"

namespace eval_bits {

inline uint64_t bit(int s) {
    return uint64_t{1} << s;
}

// The lowest and highest square of a non-empty set.
inline int first_square(uint64_t b) {
    return __builtin_ctzll(b);
}
inline int last_square(uint64_t b) {
    return 63 - __builtin_clzll(b);
}

// The number of squares of each row of the set, one byte per row. Counted by halves of halves
// (the build may target processors without a popcount instruction).
inline uint64_t row_counts(uint64_t b) {
    b = b - ((b >> 1) & 0x5555555555555555ull);
    b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
    return (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0full;
}

// The sum of the eight bytes, when it stays below 256.
inline int sum_of_rows(uint64_t rows) {
    return static_cast<int>((rows * 0x0101010101010101ull) >> 56);
}

// The sum of a table of the squares over a set.
inline int sum_over(const int32_t* table, uint64_t set) {
    int sum = 0;
    for (; set != 0; set &= set - 1) sum += table[first_square(set)];
    return sum;
}

inline int count(uint64_t b) {
    return sum_of_rows(row_counts(b));
}

// The same for sets of a few squares: one step per square.
inline int sparse_count(uint64_t b) {
    int n = 0;
    for (; b != 0; b &= b - 1) n++;
    return n;
}

constexpr uint64_t FILE_A = 0x0101010101010101ull;
constexpr uint64_t FILE_H = FILE_A << 7;
constexpr uint64_t ROW_0 = 0xffull;      // rank 8
constexpr uint64_t ROW_7 = ROW_0 << 56;  // rank 1
// Squares with x + y odd (a8 is light).
constexpr uint64_t DARK = 0x55aa55aa55aa55aaull;

constexpr uint64_t file_mask(int x) {
    return FILE_A << x;
}
constexpr uint64_t row_mask(int y) {
    return ROW_0 << (8 * y);
}

// The files x - 1 and x + 1 that lie on the board.
constexpr uint64_t neighbour_files(int x) {
    return (x > 0 ? file_mask(x - 1) : 0) | (x < 7 ? file_mask(x + 1) : 0);
}

// The rows with a smaller (larger) number than y: in front of a white (black) piece on row y.
constexpr uint64_t rows_above(int y) {
    return y <= 0 ? 0 : ~uint64_t{0} >> (64 - 8 * y);
}
constexpr uint64_t rows_below(int y) {
    return y >= 7 ? 0 : ~uint64_t{0} << (8 * (y + 1));
}

// Every square of the sets moved one row up (towards rank 8) or down, as far as it goes.
inline uint64_t fill_up(uint64_t b) {
    b |= b >> 8;
    b |= b >> 16;
    return b | (b >> 32);
}
inline uint64_t fill_down(uint64_t b) {
    b |= b << 8;
    b |= b << 16;
    return b | (b << 32);
}

}  // namespace eval_bits

struct EvalBoard {
    const Board* bd;
    uint64_t sets[14];  // [code + 6]: [6] the empty squares; [13] codes outside -6..6
    uint64_t occupied;
};

// The set of one piece code (-6..6; 0 gives the empty squares).
inline uint64_t pieces_of(const EvalBoard& v, int code) {
    return v.sets[code + 6];
}

// The set of a side's pieces of a kind (1..6).
inline uint64_t side_pieces(const EvalBoard& v, int side, int kind) {
    return v.sets[(side == WHITE ? kind : -kind) + 6];
}

EvalBoard make_eval_board(const Board& bd);
