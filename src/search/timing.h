// Time keeping of the search: processor time since the search began (wall time in engine
// mode), in tenths of a second.
#pragma once

#include <cstdint>

struct SearchClock {
    int64_t start;  // processor-clock reading at the start of the search (microseconds)
    double budget;  // iteration budget in tenths
    double target;  // abort target in tenths, reset per iteration
    // Set by the caller around one search (engine mode), cleared after it: the root's target
    // never grows past `cap` tenths (0: no cap), and `wall` 1 measures the time on the wall
    // clock instead of the processor clock.
    double cap;
    int32_t wall;
    // Engine mode with a clock, set by the caller like `cap`: the driver starts an iteration
    // only when it is expected to end within the planned time, and the search stops at the
    // limit whatever it is doing (milliseconds; 0: the console's rules).
    int64_t planned_ms;
    int64_t limit_ms;
};

extern SearchClock search_clock;

// Starts the clock of a search.
void start_clock();

// Tenths of processor time used since `start`.
int elapsed_tenths(int64_t start);

// Milliseconds used since `start`.
int64_t elapsed_ms(int64_t start);

// Engine mode: whether one more iteration is expected to end in time, `elapsed` ms into the
// search, after iterations of `last_ms` and (before it) `previous_ms`. A new best move in the
// last iteration or a score fallen by `fall` centipawns lets the move think longer than
// planned, never past the limit.
bool next_iteration_fits(int64_t elapsed, int64_t last_ms, int64_t previous_ms, bool best_changed,
                         int fall);

// The abort target at the root in play for the best score b so far.
double root_time_target(int time_allowance, int root_eval, int best);
