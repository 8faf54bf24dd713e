/*
 * Tests the position after a move and prints the result in console or engine wording; the return
 * value lets the caller end play, which nothing here does itself.
 */
#include "console/announce.h"

#include "board/poslist.h"
#include "board/rules.h"
#include "io/console.h"

int announce_check(int side, Board& bd, int epx, int epy) {
    recount_pieces(bd);
    if (side != WHITE && side != BLACK) return 0;
    // A side without a legal move that is not in check also leaves here with 0 and no message.
    if (in_check(bd, side) == 0) return 0;
    if (no_legal_move(side, bd, -1, epx, epy)) {
        if (console.xboard_mode)
            con_write(side == WHITE ? "\n0-1 {Black mates}\n" : "\n1-0 {White mates}\n");
        else
            con_write("\nCHECKMATE!!");
        return 1;
    }
    if (!console.xboard_mode) con_write("\nCheck!");
    return 0;
}

int test_for_draw(int side, int move_number, const Board& bd, DrawAfter after, int first) {
    if (!repeated_third_time(side, move_number, bd, first)) return 0;
    if (console.xboard_mode)
        con_printf("1/2-1/2 {Draw by repetition}\n");
    else if (after == AFTER_COMPUTER_MOVE)
        con_printf("\nDRAW by repetition!\n");
    else
        con_printf("You May Claim DRAW by repetition!\n");
    return 1;
}
