// Attack maps: mark in a 64-entry map the squares one piece reaches from (x, y). Marks: 1 the
// piece may move there (empty or enemy), 2 it covers the square but may not move there (own
// piece; for pawns also an empty diagonal). The caller clears the map.
#pragma once

#include <cstdint>

void mark_pawn_white(int x, int y, const int32_t* squares, int32_t* map);
void mark_pawn_black(int x, int y, const int32_t* squares, int32_t* map);
void mark_rook_white(int x, int y, const int32_t* squares, int32_t* map);
void mark_rook_black(int x, int y, const int32_t* squares, int32_t* map);
void mark_knight_white(int x, int y, const int32_t* squares, int32_t* map);
void mark_knight_black(int x, int y, const int32_t* squares, int32_t* map);
void mark_bishop_white(int x, int y, const int32_t* squares, int32_t* map);
void mark_bishop_black(int x, int y, const int32_t* squares, int32_t* map);
void mark_king_white(int x, int y, const int32_t* squares, int32_t* map);
void mark_king_black(int x, int y, const int32_t* squares, int32_t* map);
