// The weights file reader. The piece-square tables come from "chessdat.dat": a header, then
// six blocks (pawn, rook, knight, bishop, queen, king) of 64 integers, rank 8 first, each with
// its own SHIFT and SCALE. The public entry points are declared in eval/eval.h.
#pragma once

#include <cstdint>

// Every scaled table entry is kept within this magnitude, so that no sum the evaluation makes
// over a board can overflow, whatever the file holds.
constexpr int64_t WEIGHT_LIMIT = 1000000;
