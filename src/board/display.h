// Text that shows a position or a move, and the small console texts the rule and search
// layers need. Everything goes to the console stream.
#pragma once

#include <string>

#include "board/board.h"

void print_board(const Board& bd);
void print_move_coord(const Move* mv);  // e2e4, e7e8q, e1g1, with "+" or "#"
// The coordinates alone: e2e4, e7e8q, e1g1 (a castling move by its king), "..." for no move.
std::string move_coord_text(const Move& mv);
void printmove(const Move* mv);  // E2 - E4, E4 x D5, P-E8(Q), 0-0
void print_time(double tenths);  // 1.00 Second, 2 Minutes, 3 Seconds ...
void print_progress(int kind, int a, int b);
void print_error(int code);  // the four move-entry messages, codes 1..4
