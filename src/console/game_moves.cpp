/*
 * Lists the moves between two full-move numbers typed by the player, both limited to the game so
 * far. Each row takes White's and Black's entries from `history`, with dots where no move has been
 * made yet.
 */
#include "console/game_moves.h"

#include "board/board.h"
#include "board/display.h"
#include "console/game.h"
#include "console/settings.h"
#include "io/console.h"

static void print_history_move(int index) {
    if (index < 0 || index >= HISTORY_SIZE)
        con_write(".......");
    else
        printmove(&history[index]);
}

void moves_command() {
    int32_t s = 0, f = 0;
    con_write("\nStart at - ");
    if (!ask_setting(s)) return;
    con_write("\nFinish at - ");
    if (!ask_setting(f)) return;
    // f has no lower limit here: a finish below s is caught by the loop that follows and asked for
    // again.
    auto limit = [&] {
        if (s < 1) s = 1;
        if (s > game.move_number) s = game.move_number;
        if (f > game.move_number) f = game.move_number;
    };
    limit();
    while (f < s) {
        con_write("Illegal Entry");
        con_write("\nFinish at - ");
        if (!ask_setting(f)) return;
        limit();
    }
    for (int i = s; i <= f; i++) {
        con_printf("\n %d. ", i);
        if (i < 100) con_write(" ");
        if (i < 10) con_write(" ");
        if (i == game.move_number && game.side_to_move == WHITE) {
            con_write(".......");
            continue;
        }
        // Move 12 has White's entry at index 22 and Black's at 23.
        print_history_move(2 * (i - 1));
        con_write("       ");
        if (i == game.move_number)
            con_write(".......");
        else
            print_history_move(2 * i - 1);
    }
    con_write("\n");
}
