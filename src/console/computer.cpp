/*
 * Carries out one computer turn. The game is copied into the search root, a move is taken from the
 * book or else from the search, printed in console or protocol form, and played when the computer
 * has the side to move. The root must be filled first, since the book lookup, the search and the
 * resignation test all use its context. Playing the move then leads to the mate and draw
 * announcements, which may switch off further play.
 */
#include "console/computer.h"

#include <optional>

#include "board/castling.h"
#include "board/display.h"
#include "board/poslist.h"
#include "board/rules.h"
#include "book/book.h"
#include "console/announce.h"
#include "console/clocks.h"
#include "console/entry.h"
#include "console/game.h"
#include "console/xboard.h"
#include "console/xboard_think.h"
#include "io/console.h"
#include "search/search.h"
#include "search/timing.h"

// The computer stops playing, AUTO and the auto flag with it: after a draw, a resignation, or
// when it cannot move.
static void stop_all_play() {
    // With the count at 0, the end of computer_move does not bring back saved_auto_move over the
    // flag cleared here.
    game.automoves = 0;
    game.auto_move = 0;
    stop_computer();
}

void fill_root_context(int32_t allowance, int first) {
    // Ply 0's last move points into this copy of the game's position.
    static Position root;
    // Recounted before the copy, so that the root's board takes over the fresh counts.
    recount_pieces(boards.work);
    root.bd = boards.work;
    root.side = game.side_to_move;
    for (int i = 0; i < 4; i++) root.castle[i] = game.castle[i];
    const Move* last = last_history_move();
    root.last = last ? *last : NO_MOVE;
    const int skill = root.side == WHITE ? game.white_skill : game.black_skill;
    set_up_root(root, {skill, game.quiescence_depth, allowance}, current_half_move(), first);
}

// Plays the chosen move for the side to move and announces what it leads to.
static void play_computer_move(const Move& mv) {
    // Read before record_move, while the piece still stands on its starting square.
    int moved = game.squares[mv.fy * 8 + mv.fx];
    record_move(mv);

    bool double_step = !mv.castle && (moved == PAWN || moved == -PAWN) &&
                       (mv.fy - mv.ty == 2 || mv.ty - mv.fy == 2);
    // The square passed over, halfway between the two rows: a pawn going from row 6 to row 4 gives
    // epy 5. After other moves both are -1.
    int epx = double_step ? mv.fx : -1;
    int epy = double_step ? (mv.fy + mv.ty) / 2 : -1;
    if (announce_check(game.side_to_move, boards.work, epx, epy) == 1) {
        game.automoves = 0;
        game.timer_on = 0;
        game.auto_move = 0;
        // The turn has already passed, so the side to move is the mated one and is handed over as
        // the loser.
        if (game.learnable == 1 && game.learning_on)
            learn_finished_game(game.side_to_move, game.move_number);
    }
    if (test_for_draw(game.side_to_move, game.move_number, boards.work, AFTER_COMPUTER_MOVE,
                      rights_unchanged_since()) == 1) {
        game.automoves = 0;
        stop_computer();
    }
    if (!console.xboard_mode) {
        print_board(boards.work);
        con_write("\n");
    }
    announce_full_record();
}

void computer_move(bool hint) {
    if (game.game_status == STATUS_MATED) {
        con_write("You are in Checkmate!\n");
        return;
    }
    if (game.game_status == STATUS_STALEMATE) {
        con_write("You are in Stalemate!\n");
        return;
    }
    // Under the second version the move that filled the record has ended the game.
    const bool later_protocol = console.xboard_mode && console.protocol_version >= 2;
    if (later_protocol ? current_half_move() >= HISTORY_SIZE : history_full()) {
        stop_all_play();
        return;
    }
    if (!console.xboard_mode) con_write("Thinking ");
    fill_root_context(time_allowance(hint), rights_unchanged_since());
    SearchContext& ctx = search.ctx[0];
    // With the timer on, or for a hint, the depth asked for is just 1 and the allowance governs
    // the rest; otherwise it comes from the search_depth setting.
    int depth = hint || game.timer_on ? 1 : game.search_depth - 1;
    // In engine mode the GUI's clock is on the wall, and no move may overrun it.
    int32_t planned_tenths = ctx.time_allowance;
    if (console.xboard_mode) {
        EngineTime t = engine_time(hint, ctx.time_allowance, depth);
        ctx.time_allowance = t.allowance;
        // Milliseconds are rounded up to tenths: 250 becomes 349 / 100 = 3, and even 1 ms counts
        // as 1.
        if (t.planned_ms > 0) planned_tenths = static_cast<int32_t>((t.planned_ms + 99) / 100);
        depth = t.min_depth;
        hold_search_clock(t);
    }

    std::optional<Move> book_move;
    if (game.book_on && !game.book.entries.empty())
        book_move =
            check_opening(boards.work, game.side_to_move, game.castle, ctx.last_move, game.book);
    bool from_book = book_move.has_value();
    // The second version reads on while the computer thinks.
    const bool reads_on = later_protocol && !hint;
    if (reads_on) begin_engine_thinking(planned_tenths);
    Move mv =
        from_book ? *book_move : comp(boards.work, game.hash_size, game.post_thinking, 0, depth);
    // Thinking is ended, the clock released and the position lists cleared before the early
    // return, so a discarded move leaves none of them pending. Such a move is neither printed nor
    // played.
    const bool unwanted = reads_on && end_engine_thinking();
    release_search_clock();
    if (ctx.lists) clear_poslists(*ctx.lists);
    if (unwanted) return;
    // A move off the board is no move at all.
    if (mv.fx >= 0 && !move_on_board(mv)) mv.fx = -1;

    if (!console.xboard_mode) {
        con_write("\nBest = ");
        // A book move must pass before should_resign is asked, because its score is a percentage
        // and not an evaluation.
        if (game.search_depth < 5 || game.fight_to_death || from_book ||
            should_resign(mv.score, boards.work, ctx) == 0) {
            if (mv.fx == -1) {
                con_write("Draw!\n");
                stop_all_play();
            } else {
                printmove(&mv);
            }
        } else {
            con_write("Resign!\n");
            stop_all_play();
        }
        if (from_book) con_printf(" <Book %ld%%>\n", static_cast<long>(mv.score));
    } else if (hint) {
        con_write("Hint: ");
        print_move_coord(&mv);
        // The allowance is in tenths, so a move given one second or less, or no allowance at all,
        // does not resign here.
        con_write("\n");
    } else if (!from_book && !game.fight_to_death && ctx.time_allowance > 10 &&
               should_resign(mv.score, boards.work, ctx) == 1) {
        con_write("resign\n");
        stop_all_play();
        return;
    } else if (mv.fx == -1) {
        con_write("1/2-1/2 {Insufficient Material}\n");
        stop_all_play();
    } else if (console.protocol_version >= 2) {
        print_protocol_move(mv);
    } else {
        con_write("move ");
        print_move_coord(&mv);
        if (from_book) con_printf(" <book %ld%%>", static_cast<long>(mv.score));
        con_write("\n");
    }

    // Worked out after the printing, because stop_all_play may just have cleared auto_move; a
    // resigned position then gets no further move from that flag.
    bool play = game.auto_move == 1 || game.computer_side == game.side_to_move ||
                game.computer_side == COMPUTER_BOTH;
    if (play && mv.fx != -1) {
        if (reads_on) note_expected_reply(mv, from_book);
        play_computer_move(mv);
        if (console.xboard_mode && !hint) engine_move_done();
    }
    // The last counted move restores the earlier auto flag: from 2 the count drops to 1 with the
    // flag kept, from 1 it drops to 0 with the saved flag back.
    if (game.automoves == 1) game.auto_move = game.saved_auto_move;
    if (game.automoves > 0) game.automoves--;
}
