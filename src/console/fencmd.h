// The FEN command (set up a position from typed FEN fields) and DFEN (show the current
// position as FEN text).
#pragma once

#include <cstdint>
#include <string>

void fen_command();
void dfen_command();

// Why the rules cannot play from these squares with `side` to move (empty when they can):
// not exactly one king per side, a pawn on the first or last rank, more than 16 pieces of a
// side, or the side not to move in check.
std::string unplayable_reason(const int32_t squares[64], int side);
