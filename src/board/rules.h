// The rule tests shared by the whole program. Every function works on a board whose king
// fields and piece counts are right, and returns the board as it found it.
#pragma once

#include <cstdint>
#include <string>

#include "board/bits.h"
#include "board/board.h"

// 0 when the side's king is not attacked, else the magnitude of an attacking piece (pawns
// first, then the king, knights, rook lines, bishop lines).
int in_check(const Board& bd, int side);

// in_check for a board whose occupied squares are the set `occupied` (bit y * 8 + x): the same
// answer, each line read with a bit scan instead of a walk.
int in_check_on(const Board& bd, int side, uint64_t occupied);

// Plays the move in place and stores the captured piece in mv.captured. A non-castling move
// with squares off the board changes nothing (unmake_move likewise).
void make_move(Board& bd, Move& mv, int side);

// Exactly undoes make_move.
void unmake_move(Board& bd, const Move& mv, int side);

// -1 no legal en-passant capture after `last`; 0 only the pawn on the a-side of the captured
// pawn may take; 1 only the pawn on the h-side; 2 both. A "double step" whose pawn does not
// stand beside the capturers with the square behind it empty (odd history data) gives -1.
int ep_status(Board& bd, const Move* last, int side);

// 1 when castling on `wing` (1 king side, 2 queen side) is legal now, 0 when not, -1 for a
// side or wing outside 1..2.
int castle_legal(int side, int wing, Board& bd, int right_ks, int right_qs);

// 1 when `side` has no legal move. `kind` is -1, or the code of the piece that has just moved
// (the answer is the same). (epx, epy) is the en-passant target square or (-1, -1); only the
// file is read from it, the rows follow from the side, and the capture is tried only when an
// enemy pawn stands beside the capturer with the target square empty.
int no_legal_move(int side, Board& bd, int kind, int epx, int epy);

// Append the side's legal king moves (all of them, or captures only) to move_list[ply] (from
// index move_list[ply].count on, which they advance) and return how many were added.
int gen_king_moves(Board& bd, int side, int ply);
int gen_king_captures(Board& bd, int side, int ply);
// The same for a board whose square sets are `sets` (bits.h).
int gen_king_moves(Board& bd, int side, int ply, const SideSets& sets);
int gen_king_captures(Board& bd, int side, int ply, const SideSets& sets);

// 1 when neither side can mate: total 0, or total 3 with a side holding exactly one knight or
// exactly one bishop.
int insufficient_material(const Board& bd, int total);

// 0 when a and b are both positive. a nonzero: 1 if `side` has a rook, a queen or more than
// one bishop. a zero: -1 if the other side has one of these, else 0.
int mating_material(const Board& bd, int side, int a, int b);

// Whether no pawn stands ahead on file x from row y in direction step (+1 or -1).
int pawn_path_clear(const Board& bd, int x, int y, int step);

// Whether both squares of a move lie on the board (an empty history entry has none).
bool move_on_board(const Move& mv);

// Why the rules cannot play from these squares with `side` to move (empty when they can):
// not exactly one king per side, a pawn on the first or last rank, more than 16 pieces of a
// side, or the side not to move in check. Every way a position enters the program (typed FEN,
// the engine protocol, saved and imported games, EPD lines, the book) is held to this.
std::string unplayable_reason(const int32_t squares[64], int side);
