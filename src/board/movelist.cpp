/*
 * Appends moves to per-ply lists, silently dropping a move when the ply or the list's count is out
 * of range.
 */
#include "board/movelist.h"

MoveList move_list[MAX_PLY];

void append_move(int ply, int fx, int fy, int tx, int ty) {
    if (ply < 0 || ply >= MAX_PLY) return;
    MoveList& list = move_list[ply];
    if (list.count < 0 || list.count >= MAX_MOVES) return;
    Move& mv = list.moves[list.count++];
    mv = Move{};
    mv.fx = fx;
    mv.fy = fy;
    mv.tx = tx;
    mv.ty = ty;
}
