#include "search/timing.h"

SearchClock search_clock;

void start_clock() {}
int elapsed_tenths(int64_t) {
    return 0;
}
double root_time_target(int time_allowance, int, int) {
    return time_allowance;
}
