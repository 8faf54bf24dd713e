// The game clocks in process, with the wall clock replaced: the allowance formula on its
// examples, charging at the turn, flag fall, and the clock commands.
#include <gtest/gtest.h>

#include <string>

#include "console/clocks.h"
#include "console/game.h"
#include "console/loop.h"
#include "expect.h"
#include "io/console.h"
#include "io/platform.h"

namespace {

int64_t fake_now = 0;
int64_t fake_wall_seconds() {
    return fake_now;
}

struct ClockSession {
    std::string err, out;
    ClockSession() {
        platform.wall_seconds = fake_wall_seconds;
        fake_now = 1000;
        console_reset();
        reset_game_state();
        console_capture(&err, &out);
    }
    ~ClockSession() {
        console_capture(nullptr, nullptr);
        console_reset();
        platform_reset();
    }
};

TEST(Clocks, MoveTimeOnTheExamples) {
    // Move 1, 300 seconds each, full material: 3000 / 54.
    EXPECT_EQ(move_time(1, 3000, 3000, 39, 39), 55);
    // Move 40, 100 s against 200 s, a queen and a pawn each: 25 + 1 - 1 = 25.
    EXPECT_EQ(move_time(40, 1000, 2000, 10, 10), 40);
    struct Row {
        int move;
        int own, opp, a, b;
        int expected;
    };
    const Row rows[] = {
        {30, 2500, 2500, 39, 39, 100},  // 55 - 30 = 25
        {31, 2400, 2500, 39, 39, 92},   // the floor 25, +1 for the opponent's larger clock
        {10, 4500, 4500, 12, 12, 100},  // t = 24: 45
        {10, 4400, 4500, 12, 11, 97},   // t = 23: 45 + 1 - 1
        {10, 4300, 4000, 10, 9, 100},   // t = 19: 43
        {10, 4200, 4000, 8, 7, 100},    // t = 15: 42
        {10, 4100, 4000, 6, 5, 100},    // t = 11: 41
        {60, 0, 100, 1, 0, 0},          // empty own clock
    };
    for (const Row& r : rows)
        EXPECT_EQ(move_time(r.move, r.own, r.opp, r.a, r.b), r.expected) << r.move << " " << r.own;
}

TEST(Clocks, AllowanceFromTheLimitOrTheClocks) {
    ClockSession s;
    EXPECT_EQ(time_allowance(false), 100);  // limit 10 s, timer off
    EXPECT_EQ(time_allowance(true), 0);     // a hint has no limit
    game.time_limit = 0;
    EXPECT_EQ(time_allowance(false), 0);
    game.timer_on = 1;
    EXPECT_EQ(time_allowance(false), 55);
    // Ahead in material with 11..59 seconds left: one tenth more.
    game.squares[8] = 0;  // black's a7 pawn
    game.white_clock = 30;
    game.black_clock = 300;
    EXPECT_EQ(time_allowance(false), 300 / 55 + 1);
    game.white_clock = 60;
    EXPECT_EQ(time_allowance(false), 600 / 55);
    // A clock at or below zero gives nothing to spend.
    game.white_clock = -5;
    EXPECT_EQ(time_allowance(false), 0);
}

TEST(Clocks, AMoveIsChargedAtTheNextPrompt) {
    ClockSession s;
    EXPECT_EQ(run_line("timer"), LineResult::next_turn);
    begin_turn();
    fake_now += 12;
    run_line("e2e4");
    s.err.clear();
    begin_turn();
    EXPECT_EQ(s.err, "White: 288s  Black: 300s\n\n[1]B:>");
    EXPECT_EQ(game.white_clock, 288);
    EXPECT_EQ(game.clock_start, 1012);
    EXPECT_EQ(game.clock_side, BLACK);
    // No charge while the same side is still to move.
    fake_now += 7;
    s.err.clear();
    begin_turn();
    EXPECT_EQ(s.err, "\n[1]B:>");
    fake_now += 3;
    run_line("e7e5");
    s.err.clear();
    begin_turn();
    EXPECT_EQ(s.err, "White: 288s  Black: 290s\n\n[2]W:>");
}

TEST(Clocks, FlagFallStopsTheTimerAndTheComputer) {
    ClockSession s;
    run_line("timer");
    game.white_clock = 0;
    game.black_clock = 0;
    game.computer_side = BLACK;
    game.side_to_move = BLACK;
    s.err.clear();
    charge_clock_at_turn();
    EXPECT_EQ(s.err, "White: 0s  Black: 0s\nBLACK is out of time!\nWHITE is out of time!\n");
    EXPECT_EQ(game.timer_on, 0);
    EXPECT_EQ(game.computer_side, 0);
    // One flag alone.
    run_line("timer");
    game.white_clock = 10;
    game.black_clock = 300;
    game.computer_side = COMPUTER_BOTH;
    game.side_to_move = WHITE;
    fake_now += 10;
    s.err.clear();
    charge_clock_at_turn();
    EXPECT_EQ(s.err, "White: 10s  Black: 290s\n");
    EXPECT_EQ(game.computer_side, 3);
    game.side_to_move = BLACK;
    fake_now += 10;
    s.err.clear();
    charge_clock_at_turn();
    EXPECT_EQ(s.err, "White: 0s  Black: 290s\nWHITE is out of time!\n");
    EXPECT_EQ(game.timer_on, 0);
    EXPECT_EQ(game.computer_side, 0);
}

TEST(Clocks, EngineModeChargesSilently) {
    ClockSession s;
    console.xboard_mode = 1;
    game.timer_on = 1;
    game.white_clock = 5;
    game.side_to_move = BLACK;
    fake_now += 9;
    charge_clock_at_turn();
    EXPECT_EQ(s.err, "");
    EXPECT_EQ(game.white_clock, -4);
    EXPECT_EQ(game.timer_on, 1);
}

TEST(Clocks, TimerAndClockCommands) {
    ClockSession s;
    // CLOCK with the timer off shows the clocks unchanged.
    fake_now += 50;
    run_line("clock");
    EXPECT_EQ(s.err, "TIMER OFF  White: 300s  Black: 300s\n");
    // TIMER on restarts the count; CLOCK charges the side to move and restarts it again.
    begin_turn();
    run_line("e2e4");
    begin_turn();
    run_line("timer");
    EXPECT_EQ(game.clock_start, 1050);
    fake_now += 20;
    s.err.clear();
    run_line("clock");
    EXPECT_EQ(s.err, "TIMER ON  White: 300s  Black: 280s\n");
    EXPECT_EQ(game.clock_start, 1070);
    // TIMER off during black's turn charges black.
    fake_now += 5;
    s.err.clear();
    run_line("timer");
    EXPECT_EQ(s.err, "TIMER OFF!\n");
    EXPECT_EQ(game.black_clock, 275);
    EXPECT_EQ(game.white_clock, 300);
    EXPECT_EQ(game.clock_start, 1075);
}

}  // namespace
