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

// Asks for a promotion piece; returns its signed code, or 0 for a side outside 1..2.
int quap(int side);

// Prints check or mate for the side now to move; 1 when it is checkmated.
int announce_check(int side, Board& bd, int epx, int epy);
