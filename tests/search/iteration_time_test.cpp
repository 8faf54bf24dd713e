// The driver's rule in engine mode with a clock: an iteration is started only when it is
// expected to end within the planned time (longer after a new best move or a fallen score),
// and never past the limit.
#include <gtest/gtest.h>

#include "search/timing.h"

namespace {

struct Case {
    int64_t elapsed, last, previous;
    bool best_changed;
    int fall;
    bool starts;
};

TEST(IterationTime, AnIterationStartsOnlyWhenItCanEndInTime) {
    search_clock = SearchClock{};
    search_clock.planned_ms = 1000;  // aimed at 1.5 s
    search_clock.limit_ms = 4000;
    const Case cases[] = {
        {100, 100, 50, false, 0, true},       // ends near 300 ms
        {600, 400, 100, false, 0, false},     // grows 4 times: ends near 2.2 s
        {600, 300, 100, false, 0, true},      // ends at 1.5 s exactly
        {700, 300, 100, false, 0, false},     // 1.6 s
        {700, 300, 100, true, 0, true},       // a new best move: aimed at 2.1 s
        {700, 300, 100, false, 20, false},    // a small fall changes nothing
        {700, 300, 100, false, 200, true},    // a fall of two pawns: aimed at 3 s
        {2000, 1000, 500, true, 200, true},   // both: held at the limit of 4 s
        {2100, 1000, 500, true, 200, false},  // past the limit
        {1000, 100, 100, false, 0, true},     // growth never taken below 2: 1.2 s
        {1301, 100, 100, false, 0, false},    // 1.501 s
        {1000, 100, 0, false, 0, true},       // unknown growth taken as 3: 1.3 s
        {1201, 100, 0, false, 0, false},
        {1000, 10, 1, false, 0, true},  // growth never taken above 6
    };
    for (const Case& c : cases)
        EXPECT_EQ(next_iteration_fits(c.elapsed, c.last, c.previous, c.best_changed, c.fall),
                  c.starts)
            << c.elapsed << " " << c.last << " " << c.previous << " " << c.best_changed << " "
            << c.fall;
    // A fixed time per move plans its whole limit.
    search_clock.planned_ms = search_clock.limit_ms = 775;
    EXPECT_TRUE(next_iteration_fits(300, 150, 50, false, 0));    // 750 ms
    EXPECT_FALSE(next_iteration_fits(350, 150, 50, true, 200));  // 800 ms
    // Without a limit the console's budget decides, not this rule.
    search_clock = SearchClock{};
    EXPECT_FALSE(next_iteration_fits(0, 1, 1, false, 0));
}

}  // namespace
