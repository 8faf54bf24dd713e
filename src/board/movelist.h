// The per-ply move lists of the search. The rule layer's king-move generators write into them
// and the search's generators fill the rest.
#pragma once

#include "board/board.h"

struct MoveList {
    int32_t count;
    Move moves[MAX_MOVES];
};

extern MoveList move_list[MAX_PLY];

// Appends a move from (fx, fy) to (tx, ty) with every other field 0 to the list of `ply`.
void append_move(int ply, int fx, int fy, int tx, int ty);
