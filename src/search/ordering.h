// Move ordering: the ordering score of every generated move (which also finds direct checks and
// immediate mates), selection of the next move, and the killer, history and refutation tables.
#pragma once

#include "board/board.h"
#include "board/context.h"

// Makes the move, scores it (capture, check, mate, promotion), unmakes it. Counts one node.
void score_move(Board& bd, Move& mv, const SearchContext& ctx);

// Scores the list of `ply` (n moves) and returns the index of the move to search first, -1 for
// an empty list. Returns at once the index of a move that mates.
int score_moves(int root, int ply, int n, const SearchContext& ctx, Board& bd, int quiescence);

// Brings the highest-scored of moves i..n-1 of the ply's list (the first of equals) to i.
void pick_best(int n, int i, int ply);

// 1 when both are the same move (castling moves of one wing are the same whatever their
// squares); null never equals anything.
int moves_equal(const Move* a, const Move* b);

void record_killer(int ply, int from, int to, int score);
void record_history(int from, int to, int depth);

// The packed form compared with the table's suggestion.
inline int move_code(const Move& mv) {
    return mv.fx + 8 * mv.fy + 64 * mv.tx + 512 * mv.ty;
}
inline int move_extra(const Move& mv) {
    int promo = mv.promotion < 0 ? -mv.promotion : mv.promotion;
    return mv.ep + 32 * mv.castle + 4 * promo + 1;
}
