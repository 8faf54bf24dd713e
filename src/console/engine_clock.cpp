#include "console/engine_clock.h"

#include <algorithm>

#include "board/board.h"
#include "console/clocks.h"
#include "console/game.h"
#include "console/xboard.h"
#include "io/console.h"
#include "io/platform.h"
#include "search/timing.h"

EngineClock engine_clock;

namespace {

// The longest a move may take with `own_ms` on the clock, `moves_to_go` moves to play on it and
// `increment_ms` added after each move: within the clock less its reserve, and within a share
// that leaves time for the moves still to come.
int64_t clock_cap_ms(int64_t own_ms, int64_t increment_ms, int64_t moves_to_go) {
    int64_t usable = own_ms - time_reserve_ms(own_ms);
    if (usable <= 0) return 0;
    int64_t share = usable * 4 / (moves_to_go + 3) + increment_ms * 3 / 4;
    return share < usable ? share : usable;
}

// A cap in the search's tenths: the search stops once the whole tenths elapsed pass the
// target, so the cap is a tenth below the time.
int32_t cap_tenths(int64_t ms) {
    int64_t t = ms / 100 - 1;
    return t > 0 ? held(t) : 0;
}

int32_t lesser(int32_t a, int32_t b) {
    return a < b ? a : b;
}

// Moves still to play on the clock when the GUI does not say: judged from the move number (as
// the console's clock rule divides).
int64_t moves_judged() {
    int64_t m = 55 - static_cast<int64_t>(game.move_number);
    return m < 25 ? 25 : m;
}

// Moves still to play on the clock: the rest of the session, else judged.
int64_t moves_to_go() {
    if (engine_clock.level_moves > 0) {
        int64_t done = game.move_number - xboard.start_move;
        if (done < 0) done = 0;
        return engine_clock.level_moves - done % engine_clock.level_moves;
    }
    return moves_judged();
}

EngineTime second_version_time(int32_t console_allowance, int32_t console_depth) {
    EngineTime t{console_allowance, console_depth, 0, 0, 0};
    if (engine_clock.move_ms > 0) return clock_move_time(0, 0, 0, engine_clock.move_ms);
    if (engine_clock.clock_known)
        return clock_move_time(static_cast<int64_t>(engine_clock.engine_cs) * 10,
                               engine_clock.level_increment_ms, moves_to_go(), 0);
    // No time control from the GUI: the console's fixed limit, held within itself.
    if (game.time_limit > 0) {
        int64_t limit = static_cast<int64_t>(game.time_limit) * 1000;
        t.cap = cap_tenths(limit - time_reserve_ms(limit));
        t.allowance = lesser(t.allowance, t.cap);
    }
    return t;
}

}  // namespace

int32_t held(int64_t v) {
    if (v > 1000000000) return 1000000000;
    if (v < -1000000000) return -1000000000;
    return static_cast<int32_t>(v);
}

void set_level(int64_t moves, int64_t base_ms, int64_t increment_ms) {
    engine_clock.level_moves = held(moves);
    engine_clock.level_base_ms = held(base_ms);
    engine_clock.level_increment_ms = held(increment_ms);
    engine_clock.level_set = 1;
    engine_clock.move_ms = 0;
    engine_clock.engine_cs = engine_clock.opponent_cs = held(base_ms / 10);
    engine_clock.clock_known = 1;
}

void set_move_time(int64_t ms) {
    engine_clock.move_ms = held(ms);
}

void set_engine_clock(int64_t cs) {
    engine_clock.engine_cs = held(cs);
    engine_clock.clock_known = 1;
}

void set_opponent_clock(int64_t cs) {
    engine_clock.opponent_cs = held(cs);
}

void set_nodes_per_second(int64_t nps) {
    engine_clock.nps = held(nps);
}

void restart_engine_clocks() {
    if (engine_clock.level_set)
        engine_clock.engine_cs = engine_clock.opponent_cs = held(engine_clock.level_base_ms / 10);
}

void reset_engine_clock() {
    engine_clock = EngineClock{};
}

int64_t engine_node_limit(int allowance) {
    if (engine_clock.nps <= 0) return 0;
    // The clock is the node count: so many nodes a second.
    int64_t tenths = allowance > 0 ? allowance : 1;
    return tenths * engine_clock.nps / 10 + 1;
}

int64_t time_reserve_ms(int64_t ms) {
    // An eighth of the time covers a search that is descheduled near its end on a loaded
    // machine (measured: up to 0.35 s past the target at three seconds a move).
    int64_t share = ms / 8;
    return 100 + (share < 1500 ? share : 1500);
}

EngineTime clock_move_time(int64_t own_ms, int64_t increment_ms, int64_t moves_left,
                           int64_t move_ms) {
    int64_t planned = 0, limit = 0;
    if (increment_ms < 0) increment_ms = 0;
    if (move_ms > 0) {
        // A fixed time per move is spent whole, less its reserve; a clock can only shorten it.
        limit = move_ms - time_reserve_ms(move_ms);
        if (own_ms > 0) limit = std::min(limit, own_ms - time_reserve_ms(own_ms));
        planned = limit;
    } else {
        // The clock's reserve is never planned with; the rest is shared among the moves to
        // come, and most of an increment goes to the move it comes with. One move may take
        // up to four shares, never the reserve.
        if (moves_left <= 0) moves_left = moves_judged();
        int64_t usable = own_ms - time_reserve_ms(own_ms);
        planned = std::min(usable / moves_left + increment_ms * 3 / 4, usable);
        limit = clock_cap_ms(own_ms, increment_ms, moves_left);
    }
    // Nothing to spend: the first iteration, which is never cut short, and no more.
    if (limit < 1) limit = 1;
    planned = std::min(std::max<int64_t>(planned, 1), limit);
    // The allowance only switches the search's polls and its table on (the table from a
    // second up): the driver plans in milliseconds.
    int64_t tenths = (planned + 99) / 100;
    return EngineTime{held(tenths < 10 ? 10 : tenths), 1, cap_tenths(limit), planned, limit};
}

void hold_search_clock(const EngineTime& t) {
    search_clock.cap = t.cap;
    search_clock.wall = 1;
    search_clock.planned_ms = t.planned_ms;
    search_clock.limit_ms = t.limit_ms;
}

void release_search_clock() {
    search_clock.cap = 0;
    search_clock.wall = 0;
    search_clock.planned_ms = 0;
    search_clock.limit_ms = 0;
}

EngineTime engine_time(bool hint, int32_t console_allowance, int32_t console_depth) {
    engine_clock.think_start_us = platform.wall_microseconds();
    EngineTime t{console_allowance, console_depth, 0, 0, 0};
    if (hint) return t;
    if (second_version()) return second_version_time(console_allowance, console_depth);
    // The first version keeps the console's allowance; only its growth is held within the
    // time the move really has.
    if (game.timer_on) {
        int64_t own = static_cast<int64_t>(clock_of(game.side_to_move)) * 1000;
        t.cap = cap_tenths(clock_cap_ms(own, 0, moves_to_go()));
    } else if (game.time_limit > 0) {
        int64_t limit = static_cast<int64_t>(game.time_limit) * 1000;
        t.cap = cap_tenths(limit - time_reserve_ms(limit));
    } else {
        return t;
    }
    t.allowance = lesser(t.allowance, t.cap);
    return t;
}

void engine_move_done() {
    if (!second_version() || !engine_clock.clock_known) return;
    int64_t used_cs = (platform.wall_microseconds() - engine_clock.think_start_us) / 10000;
    engine_clock.engine_cs =
        held(engine_clock.engine_cs - used_cs + engine_clock.level_increment_ms / 10);
}
