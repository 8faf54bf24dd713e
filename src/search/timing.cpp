#include "search/timing.h"

#include <cmath>

#include "io/platform.h"

SearchClock search_clock;

static int64_t clock_now() {
    return search_clock.wall ? platform.wall_microseconds() : platform.cpu_microseconds();
}

void start_clock() {
    search_clock.start = clock_now();
}

int elapsed_tenths(int64_t start) {
    // The processor clock is a 64-bit count of microseconds, which cannot wrap within any
    // search (it would take some 290,000 years), so no wrap-around correction is needed.
    int64_t now = clock_now();
    return static_cast<int>((now - start) / 100000);
}

// A GUI forfeits a move that overruns its clock: the growth stops at the cap.
static double capped(double target) {
    return search_clock.cap > 0 && target > search_clock.cap ? search_clock.cap : target;
}

double root_time_target(int time_allowance, int root_eval, int best) {
    if (best >= root_eval) return capped(time_allowance);
    // The worse the best line looks against the static score, the longer the root may think.
    double delta = root_eval - best;
    if (delta > 240) delta = 240;
    if (best > 0) {
        delta *= 0.5;
    } else if (best >= -49) {
        delta = 0;
    }
    return capped(time_allowance * std::pow(1.33, 0.025 * delta));
}
