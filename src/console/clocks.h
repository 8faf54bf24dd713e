// The game clocks: charging the clock of the side that has just moved when the turn passes,
// the flag fall, the TIMER, CLOCK and SET commands, and the time allowance of one computer
// move.
#pragma once

#include <cstdint>

// The game clock of `side` (seconds), as the console and engine mode keep it.
int32_t& clock_of(int side);

// Charged at the top of each turn when the timer runs and the turn has passed.
void charge_clock_at_turn();

void timer_command();
void clock_command();
void set_command();

// Tenths of a second for one move: the own clock (tenths) divided by the moves still to play,
// judged from the move number, which clock shows more, and the material left (points).
int32_t move_time(int32_t move_number, int64_t own_tenths, int64_t opp_tenths, int32_t own_points,
                  int32_t opp_points);

// The allowance handed to the search for the side to move: 0 for a hint, the fixed limit with
// the timer off, else from the clocks.
int32_t time_allowance(bool hint);
