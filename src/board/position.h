// A position with what a FEN line gives beyond its placement: the side to move, the castling
// rights and the move that led to it (the double step en passant needs). The one record of a
// position outside the game itself, for the search's callers, the file readers and the tools.
#pragma once

#include <cstdint>

#include "board/board.h"

struct Position {
    Board bd;
    int32_t side;
    int32_t castle[4];  // white king side, white queen side, black king side, black queen side
    Move last;          // the move that led here, fx = -1 when none is known
};

// The last move, or null when there is none.
inline const Move* last_move_of(const Position& pos) {
    return pos.last.fx >= 0 ? &pos.last : nullptr;
}
