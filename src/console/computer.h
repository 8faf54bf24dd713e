// The computer's move: COMP and HINT. Fills the search's root context, takes a book move or
// searches, reports the choice (or a draw, or a resignation), and plays it when the computer
// plays that side or the automatic move is on.
#pragma once

#include <cstdint>

void computer_move(bool hint);

// Sets up ply 0 of the search for the side to move in the current game: its skill, the
// quiescence setting, the game's castling rights and last move, the time allowance given, and
// the position lists from the game's history (`first` as for get_poslist).
void fill_root_context(int32_t allowance = 0, int first = 0);
