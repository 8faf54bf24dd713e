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

int64_t elapsed_ms(int64_t start) {
    return (clock_now() - start) / 1000;
}

bool next_iteration_fits(int64_t elapsed, int64_t last_ms, int64_t previous_ms, bool best_changed,
                         int fall) {
    if (search_clock.limit_ms <= 0) return false;
    // An iteration takes about as many times longer than the last as that one took over the
    // one before; a guess that is too small costs the most, so it is never below 2.
    double growth = previous_ms > 0 ? static_cast<double>(last_ms) / previous_ms : 3.0;
    if (growth < 2.0) growth = 2.0;
    if (growth > 6.0) growth = 6.0;
    double expected_end = elapsed + (last_ms > 1 ? last_ms : 1) * growth;
    // Iterations end anywhere below the aim, so that aiming at 1.5 times the plan uses about
    // the planned time on average.
    double aim = search_clock.planned_ms * 1.5;
    if (best_changed) aim *= 1.4;
    if (fall > 20) aim *= 1.0 + (fall < 200 ? fall : 200) / 200.0;
    if (aim > search_clock.limit_ms) aim = static_cast<double>(search_clock.limit_ms);
    return expected_end <= aim;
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
