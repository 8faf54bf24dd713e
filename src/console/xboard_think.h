// The second xboard version's thinking with the input read on: the computer's move stops at
// "?", the analysis mode thinks until it is told to stop, and with "hard" the engine thinks on
// the opponent's time on the reply it expects.
#pragma once

#include "board/board.h"

// Around the search of a computer move (not a hint) under the second version. `allowance` is
// the move's time in tenths (for the node rate of "nps"). The end answers true when the move
// is not wanted (the GUI sent force, new, quit, ...; or the pondering missed).
void begin_engine_thinking(int allowance);
bool end_engine_thinking();

// After the computer played `mv` (found by a search when `from_book` is false): the reply it
// expects is the next move of its line.
void note_expected_reply(const Move& mv, bool from_book);

// The command loop asks before it waits for a line: true when the engine thought (analysed,
// or pondered) until a line came, which the loop then reads.
bool engine_idle();
