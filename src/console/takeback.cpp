#include "console/takeback.h"

#include "board/display.h"
#include "board/rules.h"
#include "console/game.h"
#include "console/settings.h"
#include "io/console.h"
#include "io/input.h"

// The common refusals; true when taking back may go on.
static bool may_take_back() {
    if (game.timer_on) {
        con_write("This option is disabled in TIMER mode!\n");
        return false;
    }
    if (game.side_to_move == WHITE && game.move_number == 1) {
        con_write("First Move!!\n");
        return false;
    }
    return true;
}

// Half-moves from the start of the game to the position with `side` to move at `move`.
static int half_moves(int move, int side) {
    return 2 * (move - 1) + side - 1;
}

// Whether every move between the target and the current position is a recorded move (a
// position set up from text has an empty entry in place of white's first move, and nothing
// before it can be restored).
static bool can_walk_back_to(int target) {
    for (int k = current_half_move() - 1; k >= target; k--)
        if (k < 0 || k >= HISTORY_SIZE || history[k].fx < 0) return false;
    return true;
}

static void walk_back_to(int move, int side) {
    take_back_to(move, side);
    print_board(boards.work);
}

void retake_command() {
    if (!may_take_back()) return;
    int side = 3 - game.side_to_move;
    int move = game.side_to_move == WHITE ? game.move_number - 1 : game.move_number;
    if (!can_walk_back_to(half_moves(move, side))) {
        con_write("First Move!!\n");
        return;
    }
    walk_back_to(move, side);
}

void goto_command() {
    if (!may_take_back()) return;
    con_write("\nGoto Which Move? - ");
    int32_t n = 0;
    if (!ask_setting(n)) return;
    if (n < 1 || n > game.move_number) {
        con_write("Illegal Entry");
        return;
    }
    int side = ask_side();
    if (half_moves(n, side) > current_half_move() || !can_walk_back_to(half_moves(n, side))) {
        con_write("Illegal Entry");
        return;
    }
    walk_back_to(n, side);
}
