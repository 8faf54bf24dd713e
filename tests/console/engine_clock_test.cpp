// The time of an engine-mode move: the plan and the limit for clocks, increments, moves to go
// and fixed times per move.
#include "console/engine_clock.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/game.h"
#include "search/timing.h"

namespace {

struct Case {
    int64_t own, increment, moves_left, move_ms;
    int64_t planned, limit;
};

TEST(EngineClock, PlanAndLimitOfAMove) {
    reset_game_state();  // move 1: 54 moves judged to come
    const Case cases[] = {
        // A clock is shared among the moves to come, less its reserve of 1.6 s.
        {60000, 0, 40, 0, 58400 / 40, 58400 * 4 / 43},
        // Three quarters of the increment go to the move it comes with.
        {60000, 1000, 40, 0, 58400 / 40 + 750, 58400 * 4 / 43 + 750},
        // No moves to go: judged from the move number; reserve 1.35 s of 10 s.
        {10000, 100, 0, 0, 8650 / 54 + 75, 8650 * 4 / 57 + 75},
        // The session's last move may take all but the reserve.
        {3000, 0, 1, 0, 2525, 2525},
        // Less than the reserve: the first iteration alone.
        {100, 0, 30, 0, 1, 1},
        {0, 0, 0, 0, 1, 1},
        {-500, 200, 10, 0, 1, 1},
        // A fixed time is planned whole, less its reserve, and a clock can only shorten it.
        {0, 0, 0, 1000, 775, 775},
        {0, 0, 0, 500, 338, 338},
        {0, 0, 0, 60000, 58400, 58400},
        {2000, 0, 0, 5000, 1650, 1650},
        {100000, 0, 0, 5000, 4275, 4275},
    };
    for (const Case& c : cases) {
        EngineTime t = clock_move_time(c.own, c.increment, c.moves_left, c.move_ms);
        EXPECT_EQ(t.planned_ms, c.planned) << c.own << " " << c.increment << " " << c.move_ms;
        EXPECT_EQ(t.limit_ms, c.limit) << c.own << " " << c.increment << " " << c.move_ms;
        EXPECT_EQ(t.min_depth, 1);
        EXPECT_GE(t.allowance, 10);  // the search polls its clock and keeps its table
    }
}

TEST(EngineClock, NeverMoreThanTheClockLessItsReserve) {
    reset_game_state();
    for (int64_t own = 0; own <= 600000; own += own < 5000 ? 250 : 7000)
        for (int64_t increment : {0, 100, 2000})
            for (int64_t moves_left : {0, 1, 2, 5, 40}) {
                EngineTime t = clock_move_time(own, increment, moves_left, 0);
                int64_t usable = std::max<int64_t>(own - time_reserve_ms(own), 1);
                EXPECT_LE(t.limit_ms, usable) << own << " " << increment << " " << moves_left;
                EXPECT_LE(t.planned_ms, t.limit_ms) << own << " " << increment;
                EXPECT_GE(t.planned_ms, 1);
                // More moves to go never plan more for this one.
                EngineTime later = clock_move_time(own, increment, moves_left + 10, 0);
                if (moves_left > 0) {
                    EXPECT_LE(later.planned_ms, t.planned_ms) << own;
                }
            }
    // Later in the game fewer moves are judged to come, so a move gets more of the clock.
    game.move_number = 40;
    EXPECT_GT(clock_move_time(60000, 0, 0, 0).planned_ms, (60000 - time_reserve_ms(60000)) / 54);
}

TEST(EngineClock, TheSearchClockIsHeldForOneSearch) {
    EngineTime t = clock_move_time(0, 0, 0, 2000);
    hold_search_clock(t);
    EXPECT_EQ(search_clock.wall, 1);
    EXPECT_EQ(search_clock.planned_ms, t.planned_ms);
    EXPECT_EQ(search_clock.limit_ms, t.limit_ms);
    release_search_clock();
    EXPECT_EQ(search_clock.wall, 0);
    EXPECT_EQ(search_clock.planned_ms, 0);
    EXPECT_EQ(search_clock.limit_ms, 0);
    EXPECT_EQ(search_clock.cap, 0);
}

}  // namespace
