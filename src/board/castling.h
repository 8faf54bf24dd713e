// The castling rights, in the order white king side, white queen side, black king side, black
// queen side: how a move changes them and how they are read from FEN text. Every part of the
// program that keeps rights outside the search goes through these.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"
#include "board/context.h"

// The rights after `side` played `mv`. A castling move ends both of the side's rights; any
// other move from or onto a king's first square or a rook's corner ends the rights that need
// that piece there, so a king or rook leaving home and a rook taken on its corner are alike.
// Squares off the board change nothing.
void update_castling_rights(int32_t rights[4], const Move& mv, int side);

// Ends every right whose king or rook is not on its first square.
void drop_impossible_rights(int32_t rights[4], const int32_t squares[64]);

// The rights a FEN castling field names ("K", "Q", "k", "q" in any order; "-" or anything
// else names none), less those the placement cannot have.
void castling_rights_from_text(int32_t rights[4], const std::string& field,
                               const int32_t squares[64]);

// Whether two contexts have the same four rights.
bool same_castling(const SearchContext& a, const SearchContext& b);

// The same for the castling field of a whole FEN line (its third field; none when missing).
void castling_rights_from_fen(int32_t rights[4], const std::string& fen, const int32_t squares[64]);
