/*
 * Judges the position without searching for a move: ANALY sets up the search root, scores the
 * board once and turns the number into words, while DANGER prints a table of 64 square values for
 * the side to move.
 */
#include "console/analysis.h"

#include <cstring>

#include "board/board.h"
#include "console/computer.h"
#include "console/game.h"
#include "eval/eval.h"
#include "eval/squares.h"
#include "io/console.h"
#include "search/search.h"

// Printed before the word of analysis_verdict: 250 gives "Very Good", -40 "Slightly Unfavourable",
// 75 plain "Favourable"; from -30 to 30 there is no prefix.
const char* analysis_degree(int32_t score) {
    if (score < -200 || score > 200) return "Very ";
    if (score >= -49 && score <= 49 && (score > 30 || score < -30)) return "Slightly ";
    return "";
}

const char* analysis_verdict(int32_t score) {
    if (score < -100) return "Bad\n";
    if (score <= -31) return "Unfavourable\n";
    if (score <= 29) return "Even Sides\n";
    if (score <= 99) return "Favourable\n";
    return "Good\n";
}

void analy_command() {
    memset(eval_scratch.white_attacks, 0, sizeof eval_scratch.white_attacks);
    memset(eval_scratch.black_attacks, 0, sizeof eval_scratch.black_attacks);
    // Refills search.ctx[0] from the game; defsc and the point totals printed below read that
    // context, so this must come first.
    fill_root_context();
    recount_pawns(boards.work);
    const SearchContext& ctx = search.ctx[0];
    int side = game.side_to_move;
    int score = defsc(side, boards.work, ctx);
    con_printf("\nPosition on Turn %d\n", game.move_number);
    con_printf("\nYour Points = %d", side == WHITE ? ctx.white_points : ctx.black_points);
    con_printf("\nOpp. Points = %d\n", side == WHITE ? ctx.black_points : ctx.white_points);
    con_printf("\nOverall Position Score = %.2f Pawns", score * 0.01);
    con_write("\n\nOverall Position Analysis = ");
    con_write(analysis_degree(score));
    con_write(analysis_verdict(score));
}

void danger_command() {
    SquareTable table = sdef(game.side_to_move, boards.work);
    con_write("\nDanger Squares\n--------------\n");
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            int v = table.v[y * 8 + x];
            // The space stands where a minus sign would, so that one-digit columns line up.
            if (v >= 0) con_write(" ");
            con_printf("%d ", v);
        }
        con_write("\n");
    }
}
