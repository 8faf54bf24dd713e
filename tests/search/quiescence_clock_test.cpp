// The time limit holds with any quiescence setting: the captures and checks searched below the
// leaves of a deep quiescence setting poll the clock too, so an iteration beyond the minimum
// depth ends when the time is spent (found by fuzzing the command line: "Q30" with a
// one-second limit thought for minutes on the initial position).
#include <gtest/gtest.h>

#include "support.h"

namespace {

int64_t readings = 0;

// Every reading of the processor clock is 10 ms later than the one before.
int64_t ticking_clock() {
    return ++readings * 10000;
}

TEST(QuiescenceClock, DeepQuiescenceKeepsTheTimeLimit) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    for (int analysis = 0; analysis <= 1; analysis++) {
        SCOPED_TRACE(analysis ? "analysis" : "play");
        readings = 0;
        platform.cpu_microseconds = ticking_clock;
        search_test::Root r = search_test::root(start, 10, 30);
        search_test::Result res = search_test::run(r, 0, 1, analysis);
        platform_reset();
        EXPECT_GE(res.best.fx, 0);
        // The search stops a few polls after the second: far below the millions of nodes that
        // the fourth iteration alone took when only the full-width nodes looked at the clock.
        EXPECT_LT(search.nodes, 1000000);
        EXPECT_LT(readings, 2000);
    }
}

}  // namespace
