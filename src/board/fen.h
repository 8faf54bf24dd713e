// Positions as FEN text. The book stores and looks positions up by these exact characters.
#pragma once

#include <string>

#include "board/board.h"

// The signed code of a FEN piece letter ("PRNBQK" white, "prnbqk" black), 0 for any other.
int32_t piece_of_letter(char c);

// Placement, side ("w"/"b"), castling field ("KQkq" or "-") and en-passant field, separated by
// single spaces; no counters. The en-passant square is written after every double pawn step
// of `last` (null for none; a last move with squares off the board gives "-"). Square codes
// that name no piece are written as empty squares.
std::string board_to_fen(const Board& bd, int side, int castle_wk, int castle_wq, int castle_bk,
                         int castle_bq, const Move* last);

// The pawn's double step an en-passant field ("e3", "d6") says led to the position with
// `side` to move, or NO_MOVE when the field names none ("-", a square of the wrong rank) or
// the squares cannot have followed one (no pawn on the square it reached, or the squares it
// passed over occupied).
Move en_passant_step(const int32_t squares[64], int side, const std::string& field);

// Whether a placement field describes eight ranks of eight squares with piece letters and
// digits only (the board reader would otherwise skip what it cannot place).
bool placement_well_formed(const std::string& placement);

// Reads the placement field only (up to the first space); prints "BAD FEN!\n" for a character
// that arrives past the h-file, and for a piece on a rank past the eighth; neither is placed.
// Letters that name no piece take a square; other punctuation is skipped. A side without a
// king gets king fields (-1, -1). King fields and every count come from the squares.
Board get_board_fen(const char* text);
