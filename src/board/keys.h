// Position keys: two additive sums over the occupied squares of random table values drawn once
// at start-up (by init_eval, square by square: 13 draws for key_table1, then 13 for
// key_table2). Only the squares count; side, castling and en passant are not part of them.
#pragma once

#include <cstdint>

struct KeyTables {
    int32_t key_table1[64][13];  // [square][code + 6], values 0..9,999,999
    int32_t key_table2[64][13];  // values 0..9,999
};

extern KeyTables key_tables;

struct PosKey {
    int32_t key1;
    int32_t key2;
};

PosKey position_keys(const int32_t squares[64]);

// Draws the 26 entries of one square (used by init_eval in its square pass).
void draw_square_keys(int square);
