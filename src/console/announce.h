// What the console says about the position a move has left: check or checkmate, and a draw by
// repetition, in the console's words or the engine protocol's.
#pragma once

#include "board/board.h"

// Prints check or mate for the side now to move; 1 when it is checkmated.
int announce_check(int side, Board& bd, int epx, int epy);

// Whose move test_for_draw follows: its message differs.
enum DrawAfter { AFTER_PLAYER_MOVE = 0, AFTER_COMPUTER_MOVE = 1 };

// 1 (with its message) when the current position occurs for at least the third time with
// `side` to move. `first` as for get_poslist.
int test_for_draw(int side, int move_number, const Board& bd, DrawAfter after, int first = 0);
