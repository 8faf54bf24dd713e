// Static square analysis: for every square, how many pieces of each side could move to it or
// capture on it without exposing their own king, as a balance for one side. Computed on demand
// for the DANGER display, never inside the search.
#pragma once

#include <cstdint>

#include "board/board.h"

struct SquareTable {
    int32_t v[64];  // indexed like Board::squares
};

// Positive entries favour `side` (1 White, 2 Black). The board is not changed.
SquareTable sdef(int side, const Board& bd);
