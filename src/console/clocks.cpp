#include "console/clocks.h"

#include <cctype>

#include "console/game.h"
#include "console/settings.h"
#include "io/console.h"
#include "io/input.h"
#include "io/platform.h"

// Clocks are whole seconds that may run below zero; the arithmetic saturates so that a
// clock set to an extreme value cannot overflow.
static int32_t saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t& clock_of(int side) {
    return side == WHITE ? game.white_clock : game.black_clock;
}

// Charges `side` with the seconds since the last charge and restarts the count.
static void charge(int side) {
    int64_t now = platform.wall_seconds();
    clock_of(side) = saturate(clock_of(side) - (now - game.clock_start));
    game.clock_start = now;
}

static void print_clocks() {
    con_printf("White: %ds  Black: %ds\n", game.white_clock, game.black_clock);
}

void charge_clock_at_turn() {
    if (!game.timer_on || game.side_to_move == game.clock_side) return;
    charge(3 - game.side_to_move);
    game.clock_side = game.side_to_move;
    if (console.xboard_mode) return;
    print_clocks();
    if (game.black_clock < 1) con_write("BLACK is out of time!\n");
    if (game.white_clock < 1) con_write("WHITE is out of time!\n");
    if (game.black_clock < 1 || game.white_clock < 1) {
        game.timer_on = 0;
        stop_computer();
    }
}

void timer_command() {
    if (game.timer_on) {
        game.timer_on = 0;
        con_write("TIMER OFF!\n");
        charge(game.side_to_move);
    } else {
        game.timer_on = 1;
        con_write("TIMER ON!\n");
        game.clock_start = platform.wall_seconds();
    }
}

void clock_command() {
    if (game.timer_on) {
        charge(game.side_to_move);
        con_write("TIMER");
        con_write(" ON  ");
    } else {
        con_write("TIMER");
        con_write(" OFF  ");
    }
    print_clocks();
}

void set_command() {
    con_write("Which Player [W/B]? - ");
    int side = 0;
    while (!side) {
        int c = toupper(read_char());
        if (c == 'W') side = WHITE;
        if (c == 'B') side = BLACK;
    }
    // The value is the next line when nothing else stands on the side's line.
    int c = input_getc();
    while (c == ' ' || c == '\t' || c == '\r') c = input_getc();
    if (c != '\n') input_ungetc(c);
    con_write("New Clock Value - ");
    int32_t value = 0;
    if (!ask_setting(value)) return;
    clock_of(side) = value;
    con_write("New Clock Value Set!\n");
}

int32_t move_time(int32_t move_number, int64_t own_tenths, int64_t opp_tenths, int32_t own_points,
                  int32_t opp_points) {
    int64_t m = 55 - static_cast<int64_t>(move_number);
    if (m <= 24) m = 25;
    if (opp_tenths > own_tenths) m += 1;
    int32_t t = own_points + opp_points;
    if (t >= 24)
        ;
    else if (t >= 20)
        m -= 1;
    else if (t >= 16)
        m -= 2;
    else if (t >= 12)
        m -= 3;
    else
        m -= 4;
    return saturate(own_tenths / m);
}

int32_t time_allowance(bool hint) {
    if (hint) return 0;
    if (!game.timer_on) return saturate(static_cast<int64_t>(game.time_limit) * 10);
    int side = game.side_to_move;
    int64_t own = clock_of(side), opp = clock_of(3 - side);
    int32_t own_points = side_points(game.squares, side);
    int32_t opp_points = side_points(game.squares, 3 - side);
    int64_t t = move_time(game.move_number, own * 10, opp * 10, own_points, opp_points);
    // A clock at or below zero leaves nothing to divide: the search then makes its one quick
    // iteration, as with no allowance.
    if (t < 0) t = 0;
    if (own_points > opp_points && own > 10 && own < 60) t += 1;
    return saturate(t);
}
