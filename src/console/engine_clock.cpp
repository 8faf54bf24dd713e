#include "console/engine_clock.h"

#include "board/board.h"
#include "console/game.h"
#include "console/xboard.h"
#include "io/console.h"
#include "io/platform.h"

namespace {

bool second_version() {
    return console.protocol_version >= 2;
}

int32_t& clock_of(int side) {
    return side == WHITE ? game.white_clock : game.black_clock;
}

int32_t held(int64_t v) {
    if (v > 1000000000) return 1000000000;
    if (v < -1000000000) return -1000000000;
    return static_cast<int32_t>(v);
}

// What a move keeps back from the time it may use: the answer has to reach the GUI, and the
// search is polled, not interrupted.
int64_t reserve_ms(int64_t ms) {
    // An eighth of the time covers a search that is descheduled near its end on a loaded
    // machine (measured: up to 0.35 s past the target at three seconds a move).
    int64_t share = ms / 8;
    return 100 + (share < 1500 ? share : 1500);
}

// The longest a move may take with `own_ms` on the clock, `moves_to_go` moves to play on it and
// `increment_ms` added after each move: within the clock less its reserve, and within a share
// that leaves time for the moves still to come.
int64_t clock_cap_ms(int64_t own_ms, int64_t increment_ms, int64_t moves_to_go) {
    int64_t usable = own_ms - reserve_ms(own_ms);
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
    if (xboard.level_moves > 0) {
        int64_t done = game.move_number - xboard.start_move;
        if (done < 0) done = 0;
        return xboard.level_moves - done % xboard.level_moves;
    }
    return moves_judged();
}

EngineTime second_version_time(int32_t console_allowance, int32_t console_depth) {
    EngineTime t{console_allowance, console_depth, 0};
    if (xboard.move_ms > 0) return clock_move_time(0, 0, 0, xboard.move_ms);
    if (xboard.clock_known)
        return clock_move_time(static_cast<int64_t>(xboard.engine_cs) * 10,
                               xboard.level_increment_ms, moves_to_go(), 0);
    // No time control from the GUI: the console's fixed limit, held within itself.
    if (game.time_limit > 0) {
        int64_t limit = static_cast<int64_t>(game.time_limit) * 1000;
        t.cap = cap_tenths(limit - reserve_ms(limit));
        t.allowance = lesser(t.allowance, t.cap);
    }
    return t;
}

}  // namespace

EngineTime clock_move_time(int64_t own_ms, int64_t increment_ms, int64_t moves_left,
                           int64_t move_ms) {
    EngineTime t{0, 1, 0};
    if (move_ms > 0) {
        // A fixed time per move: every move within it, and the search may use all of it.
        t.cap = cap_tenths(move_ms - reserve_ms(move_ms));
        t.allowance = t.cap;
        return t;
    }
    if (moves_left <= 0) moves_left = moves_judged();
    int64_t usable = own_ms - reserve_ms(own_ms);
    int64_t planned = usable > 0 ? usable / moves_left + increment_ms * 3 / 4 : 0;
    t.cap = cap_tenths(clock_cap_ms(own_ms, increment_ms, moves_left));
    t.allowance = lesser(held(planned / 100), t.cap);
    return t;
}

EngineTime engine_time(bool hint, int32_t console_allowance, int32_t console_depth) {
    xboard.think_start_us = platform.wall_microseconds();
    EngineTime t{console_allowance, console_depth, 0};
    if (hint) return t;
    if (second_version()) return second_version_time(console_allowance, console_depth);
    // The first version keeps the console's allowance; only its growth is held within the
    // time the move really has.
    if (game.timer_on) {
        int64_t own = static_cast<int64_t>(clock_of(game.side_to_move)) * 1000;
        t.cap = cap_tenths(clock_cap_ms(own, 0, moves_to_go()));
    } else if (game.time_limit > 0) {
        int64_t limit = static_cast<int64_t>(game.time_limit) * 1000;
        t.cap = cap_tenths(limit - reserve_ms(limit));
    } else {
        return t;
    }
    t.allowance = lesser(t.allowance, t.cap);
    return t;
}

void engine_move_done() {
    if (!second_version() || !xboard.clock_known) return;
    int64_t used_cs = (platform.wall_microseconds() - xboard.think_start_us) / 10000;
    xboard.engine_cs = held(xboard.engine_cs - used_cs + xboard.level_increment_ms / 10);
}
