// Move generation for the search and the per-ply state: the three generators (every legal
// move, legal captures, captures plus checking quiet moves), the two check tests the search
// applies to moves, and the derivation of a ply's context record from its parent.
#pragma once

#include "board/board.h"
#include "board/context.h"

// Every legal move of `side` into move_list[ply]; returns the count. castle_k / castle_q are the
// side's castling rights (0 suppresses castling); `last` the move that led here (null for
// none); full_test selects the exact in-check test per move instead of the pin test.
int gen_moves(Board& bd, int side, int castle_k, int castle_q, const Move* last, int full_test,
              int ply);

// Every legal move under the full rules: gen_moves with the exact test, and a pawn reaching
// the last rank may also become a rook (after the queen, knight and bishop the search makes).
int gen_legal_moves(Board& bd, int side, int castle_k, int castle_q, const Move* last, int ply);

// How many moves gen_moves with the exact test (or gen_legal_moves, with full_rules) would
// give, found without writing most of them: move_list[ply] is left undefined.
int count_moves(Board& bd, int side, int castle_k, int castle_q, const Move* last, int ply,
                bool full_rules);

// Legal captures only (the exact test when `side` starts in check).
int gen_captures(Board& bd, int side, const Move* last, int ply);

// Legal captures and quiet moves that give check; only for a side not in check.
int gen_tactical(Board& bd, int side, const Move* last, int ply);

// 1 when the piece on (x, y) attacks the king of the other colour.
int attacks_king(const Board& bd, int x, int y);

// After a piece has moved from (fx, fy) to (tx, ty): the type (2, 4 or 5) of an enemy slider
// that now attacks the king of `side` along a line through (fx, fy), else 0.
int discovered_check(const Board& bd, int side, int fx, int fy, int tx, int ty);

// Derives the record of ply + 1 from that of ply on entry to a node.
void enter_ply(int ply);

// After `mv` (moving piece `piece`, 0 for castling) was made at `ply`: brings the record of
// ply + 1 up to date (points, castling rights, follow_pv, repetition lists).
void after_move(const Move& mv, int piece, int ply);

// Empties the four position lists of the record of `ply`.
void free_ply_lists(int ply);
