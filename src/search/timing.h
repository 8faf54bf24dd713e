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
};

extern SearchClock search_clock;

// Starts the clock of a search.
void start_clock();

// Tenths of processor time used since `start`.
int elapsed_tenths(int64_t start);

// The abort target at the root in play for the best score b so far.
double root_time_target(int time_allowance, int root_eval, int best);
