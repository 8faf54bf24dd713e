// Engine-mode time management: how long one computer move may think when a GUI or a
// tournament manager gives the clock (the console keeps its own rules).
#pragma once

#include <cstdint>

// The clock a GUI gives under the protocol's second version ("level", "st", "time", "otim",
// "nps") and the engine's own clock kept between the GUI's "time" lines.
struct EngineClock {
    int32_t level_moves;         // moves per session from "level", 0: the whole game
    int32_t level_base_ms;       // time per session from "level", milliseconds
    int32_t level_increment_ms;  // increment per move from "level", milliseconds
    int32_t level_set;           // a "level" command has been received
    int32_t move_ms;             // "st": hard limit per move, 0 none
    int32_t engine_cs;           // the engine's own clock (centiseconds)
    int32_t opponent_cs;         // the opponent's clock (centiseconds)
    int32_t clock_known;         // engine_cs holds a clock (from "time" or "level")
    int32_t nps;                 // "nps": the clock is the node count at this rate (0: the clock)
    int64_t think_start_us;      // wall clock at the start of the computer's last move
};

extern EngineClock engine_clock;

// A count held to +-10^9, so that it fits the clock's fields.
int32_t held(int64_t v);

// "level": `moves` per session (0: the whole game), the session's time and the increment per
// move; both clocks start at the session's time.
void set_level(int64_t moves, int64_t base_ms, int64_t increment_ms);

// "st": a fixed time per move. "time" and "otim": the engine's and the opponent's clocks in
// centiseconds. "nps": nodes a second in place of the clock.
void set_move_time(int64_t ms);
void set_engine_clock(int64_t cs);
void set_opponent_clock(int64_t cs);
void set_nodes_per_second(int64_t nps);

// A new game: both clocks back to the session's time when a level was given.
void restart_engine_clocks();

// Start-up: no level, no clocks.
void reset_engine_clock();

// The search's node limit for `allowance` tenths when the clock is a node count, else 0.
int64_t engine_node_limit(int allowance);

// The time handed to one computer move in engine mode: the allowance and the minimum depth
// for the search, the cap (tenths, 0 none) that the search's growing time target never
// passes, and, with a clock or a fixed time per move, the time the move plans to use and the
// limit it never passes (milliseconds, 0: the console's rules).
struct EngineTime {
    int32_t allowance;
    int32_t min_depth;
    int32_t cap;
    int64_t planned_ms;
    int64_t limit_ms;
};

// What a move keeps back from `ms` of time: the answer has to reach the GUI on a loaded
// machine.
int64_t time_reserve_ms(int64_t ms);

// The time of one move from a clock: `own_ms` left, `increment_ms` added per move,
// `moves_left` to play on it (0: judged from the move number), or a fixed `move_ms` per move
// (when above 0, which a clock `own_ms` above 0 can only shorten). The plan is the move's
// share of the clock less its reserve and most of the increment; the limit is at most four
// shares and never the reserve; a fixed time is planned and limited whole, less its reserve.
// The minimum depth is 1.
EngineTime clock_move_time(int64_t own_ms, int64_t increment_ms, int64_t moves_left,
                           int64_t move_ms);

// The search clock for one engine-mode search of the time `t`, on the wall clock, and the
// console's clock back after it.
void hold_search_clock(const EngineTime& t);
void release_search_clock();

// The time of one computer move in engine mode, from the console's allowance and depth
// parameter (the first version's rules) or from the second version's level, st and clocks.
EngineTime engine_time(bool hint, int32_t console_allowance, int32_t console_depth);

// After the computer's move in engine mode: the time it took is charged to the engine's own
// clock until the GUI sends the next "time".
void engine_move_done();
