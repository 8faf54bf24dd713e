/*
 * Builds both position keys by table lookup; a square whose row draw_square_keys has not yet
 * filled adds 0, and redrawing a row makes earlier keys incomparable.
 */
#include "board/keys.h"

#include "board/bits.h"
#include "io/platform.h"

KeyTables key_tables;

PosKey position_keys(const int32_t squares[64]) {
    PosKey key = {0, 0};
    for (uint64_t occupied = occupied_set(squares); occupied != 0; occupied &= occupied - 1) {
        const int s = __builtin_ctzll(occupied);
        const int32_t code = squares[s];
        // Empty squares add nothing; codes outside the piece range are not keyed either.
        if (code == 0 || code < -6 || code > 6) continue;
        // Codes -6..6 index columns 0..12; 64 entries of at most 9,999,999 sum to under
        // 640,000,000, within int32_t.
        key.key1 += key_tables.key_table1[s][code + 6];
        key.key2 += key_tables.key_table2[s][code + 6];
    }
    return key;
}

void draw_square_keys(int square) {
    if (square < 0 || square >= 64) return;
    for (auto& entry : key_tables.key_table1[square]) entry = platform.random() % 10000000;
    for (auto& entry : key_tables.key_table2[square]) entry = platform.random() % 10000;
}
