// The computer's move: COMP and HINT. Fills the search's root context, takes a book move or
// searches, reports the choice (or a draw, or a resignation), and plays it when the computer
// plays that side or the automatic move is on.
#pragma once

void computer_move(bool hint);

// Fills the ply-0 search context for the side to move in the current game (without the time
// allowance and the position lists).
void fill_root_context();
