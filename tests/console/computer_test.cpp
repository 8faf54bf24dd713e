// The computer's move in process, with the processor clock replaced by one that runs fast so
// that every search is short: COMP, HINT, AUTO, the computer's sides, whole games by BOTH,
// draws and resignation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/movelist.h"
#include "board/poslist.h"
#include "console/computer.h"
#include "console/game.h"
#include "console/loop.h"
#include "eval/eval.h"
#include "expect.h"
#include "io/console.h"
#include "io/paths.h"
#include "io/platform.h"
#include "search/movegen.h"
#include "search/ordering.h"
#include "search/search.h"
#include "session.h"
#include "transcript.h"

namespace {

int64_t fake_cpu = 0;
// Every reading of the processor clock moves it on by 20 ms.
int64_t fast_cpu_microseconds() {
    return fake_cpu += 20000;
}

struct FastClock {
    FastClock() { platform.cpu_microseconds = fast_cpu_microseconds; }
    ~FastClock() { platform_reset(); }
};

SessionResult session(const std::vector<std::string>& lines,
                      const std::vector<std::string>& args = {"D2", "L1", "nobook"}) {
    WorkFolder work;
    FastClock fast;
    SessionResult r = run_in_process(args, typed(lines), work.path);
    EXPECT_EQ(r.status, 1);
    return r;
}

// Replays the game's history from `start` (white to move, no castling rights) and checks
// that every move is one of the legal moves of its position.
void expect_every_move_legal(const std::string& start, int first_side) {
    Board bd = get_board_fen(start.c_str());
    int side = first_side;
    int begin = first_side == WHITE ? 0 : 1;
    const Move* last = nullptr;
    for (int k = begin; k < current_half_move(); k++) {
        Move& mv = history[k];
        int n = gen_moves(bd, side, 0, 0, last, 1, 0);
        bool found = false;
        for (int i = 0; i < n && !found; i++) found = moves_equal(&move_list[0].moves[i], &mv) != 0;
        ASSERT_TRUE(found) << "half-move " << k << " is not legal";
        bd = do_move(bd, mv, side);
        last = &mv;
        side = 3 - side;
    }
    for (int i = 0; i < 64; i++) EXPECT_EQ(bd.squares[i], game.squares[i]) << "square " << i;
}

// The root the loop gives the search at the start of a game: every piece's points, all four
// rights, no last move, empty lists, the side to move's skill and the quiescence setting.
TEST(Computer, RootOfANewGameHasAllTheMaterialAndEveryRight) {
    WorkFolder work;
    set_work_path(work.path);
    init_eval();
    init_search();
    reset_game_state();
    game.black_skill = 3;
    game.quiescence_depth = 4;
    rebuild_working_board();
    fill_root_context(25);
    const SearchContext& ctx = search.ctx[0];
    EXPECT_EQ(ctx.side, WHITE);
    EXPECT_EQ(ctx.skill, game.white_skill);
    EXPECT_EQ(ctx.quiesce_base, 4);
    EXPECT_EQ(ctx.time_allowance, 25);
    EXPECT_EQ(ctx.total_points, 78);
    EXPECT_EQ(ctx.white_points, 39);
    EXPECT_EQ(ctx.black_points, 39);
    EXPECT_EQ(ctx.castle_wk + ctx.castle_wq + ctx.castle_bk + ctx.castle_bq, 4);
    EXPECT_EQ(ctx.last_move, nullptr);
    EXPECT_EQ(ctx.under_check, 0);
    ASSERT_EQ(ctx.lists, &search.lists[0]);
    for (int s = 0; s < 2; s++) {
        EXPECT_EQ(ctx.lists->seen_once[s].count, 0);
        EXPECT_EQ(ctx.lists->seen_twice[s].count, 0);
    }
}

TEST(Computer, CompWithoutAutomaticMoveShowsButDoesNotPlay) {
    SessionResult r = session({"comp", "dfen", "cmove", "comp", "moves", "1", "1"});
    EXPECT_TRUE(in_order(r.err, {"\n[1]W:>Thinking ", "{L2}", "\nBest = ",
                                 "\n[1]W:>FEN is: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w "
                                 "KQkq -\n",
                                 "Computer Automatic Move ON", "\n[1]W:>Thinking ",
                                 "\nBest = ", "\nCurrent Position\n", "\n\n[1]B:>", "\n 1.   "}));
    EXPECT_EQ(game.side_to_move, BLACK);
    expect_every_move_legal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", WHITE);
}

TEST(Computer, HintSearchesOneIterationAndPlaysNothing) {
    SessionResult r = session({"e2e4", "hint", "HINT", "dfen"});
    EXPECT_EQ(count_of(r.err, "Thinking "), 2u);
    EXPECT_EQ(count_of(r.err, "{L2}"), 2u);
    EXPECT_EQ(count_of(r.err, "{L3}"), 0u);
    EXPECT_EQ(count_of(r.err, "\nBest = "), 2u);
    EXPECT_EQ(last_fen(r.err), "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
}

TEST(Computer, AutoPlaysThatManyMovesThenRestoresTheAutomaticMove) {
    SessionResult r = session({"auto", "3", "dfen", "cmove"});
    EXPECT_EQ(count_of(r.err, "Thinking "), 3u);
    EXPECT_TRUE(
        in_order(r.err, {"How Many Automoves? - ", "\n[1]W:>Thinking ", "\n[1]B:>Thinking ",
                         "\n[2]W:>Thinking ", "\n[2]B:>FEN is: ", "Computer Automatic Move ON"}));
    expect_every_move_legal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", WHITE);
}

TEST(Computer, ComputerPlaysTheSideItIsGiven) {
    SessionResult r = session({"black", "e2e4", "coff", "dfen"});
    EXPECT_TRUE(in_order(r.err, {"Varnokin Plays Black!\n\n[1]W:>", "\n[1]B:>Thinking ",
                                 "\nBest = ", "\n[2]W:>Computer Autoplay OFF!\n"}));
    EXPECT_EQ(count_of(r.err, "Thinking "), 1u);
    expect_every_move_legal("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", WHITE);
    // From the command line: it moves before the first line is read.
    r = session({"coff"}, {"D2", "L1", "nobook", "white"});
    EXPECT_TRUE(in_order(r.err, {"\n[1]W:>Thinking ", "\n[1]B:>Computer Autoplay OFF!\n"}));
}

TEST(Computer, WholeGameByBothEndsAndEveryMoveIsLegal) {
    // The initial position (without castling rights, so that the replay needs none), a
    // rook ending and two short endings.
    const char* const starts[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
                                  "r3k3/1pp3p1/8/8/8/8/1PP3P1/4K2R", "4k3/8/8/8/8/8/8/QR2K3",
                                  "8/8/4k3/8/2P5/8/4K3/8"};
    for (const char* start : starts) {
        SessionResult r = session({"fen", std::string(start) + " w - -", "both", "dfen"});
        bool ended = r.err.find("CHECKMATE!!") != std::string::npos ||
                     r.err.find("DRAW by repetition!") != std::string::npos ||
                     r.err.find("Best = Draw!") != std::string::npos ||
                     r.err.find("Best = Resign!") != std::string::npos;
        EXPECT_TRUE(ended) << start << "\n" << r.err.substr(r.err.size() - 2000);
        EXPECT_EQ(game.computer_side, 0) << start;
        // After the end the loop reads input again: the FEN line was answered.
        EXPECT_NE(r.err.find("FEN is: "), std::string::npos) << start;
        expect_every_move_legal(start, WHITE);
    }
}

TEST(Computer, MateStopsTheComputerAndWaitsForInput) {
    SessionResult r = session({"fen", "6k1/5ppp/8/8/8/8/8/R5K1 w - -", "both", "comp", "dfen"});
    EXPECT_TRUE(in_order(r.err, {"\nCHECKMATE!!", "[1]B#:>You are in Checkmate!\n",
                                 "\n[1]B#:>FEN is: R5k1/5ppp/8/8/8/8/8/6K1 b - -\n"}));
    EXPECT_EQ(count_of(r.err, "Thinking "), 1u);
}

TEST(Computer, InsufficientMaterialIsADraw) {
    SessionResult r = session({"fen", "4k3/8/8/8/8/8/8/3NK3 w - -", "both", "dfen"});
    EXPECT_TRUE(
        in_order(r.err, {"\nBest = Draw!\n", "\n[1]W:>FEN is: 4k3/8/8/8/8/8/8/3NK3 w - -"}));
    EXPECT_EQ(count_of(r.err, "Thinking "), 1u);
    EXPECT_EQ(game.computer_side, 0);
}

TEST(Computer, ResignsALostGameUnlessFightingToTheDeath) {
    const std::vector<std::string> args = {"D6", "L1", "nobook"};
    SessionResult r = session({"fen", "8/8/8/4k3/8/8/8/RQ4K1 b - -", "black", "dfen"}, args);
    EXPECT_TRUE(in_order(r.err, {"\nBest = Resign!\n", "\n[1]B:>FEN is: 8/8/8/4k3/8/8/8/RQ4K1 b"}));
    EXPECT_EQ(game.computer_side, 0);
    r = session({"fen", "8/8/8/4k3/8/8/8/RQ4K1 b - -", "comp", "dfen"},
                {"D6", "L1", "nobook", "death"});
    EXPECT_EQ(count_of(r.err, "Resign!"), 0u);
    // Below depth 5 the computer never resigns either.
    r = session({"fen", "8/8/8/4k3/8/8/8/RQ4K1 b - -", "comp", "dfen"});
    EXPECT_EQ(count_of(r.err, "Resign!"), 0u);
}

}  // namespace

namespace {

// The same through the program itself, on the real clocks: a hint and a COMP that is shown
// and not played.
TEST(ComputerTranscript, HintAndCompShowTheMoveWithoutPlayingIt) {
    TranscriptResult r = run_session(typed({"hint", "comp", "dfen"}), {"D2", "L1", "nobook"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count_of(r.err, "\nBest = "), 2u) << r.err;
    EXPECT_EQ(last_fen(r.err), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_NE(r.err.find("\nPV : "), std::string::npos);
}

}  // namespace

namespace {

// The loop's own engine-mode branches: no prompt, the reply to a move as a "move" line, the
// hint line, and a new game that gives the computer black.
TEST(ComputerEngineMode, RepliesWithMoveLinesAndNoPrompt) {
    WorkFolder work;
    FastClock fast;
    set_work_path(work.path);
    init_eval();
    init_search();
    reset_game_state();
    game.book_on = 0;
    game.time_limit = 1;
    std::string err, out;
    console_capture(&err, &out);
    console.xboard_mode = 1;
    run_line("new");
    game.search_depth = 2;
    std::string after_new = err;
    int side_after_new = game.computer_side;
    bool moves_at_once = begin_turn();
    run_line("e2e4");
    int may_move = game.computer_may_move;
    std::string before_reply = err;
    bool reply_now = begin_turn();
    if (reply_now) run_line("comp");
    std::string reply = err.substr(before_reply.size());
    err.clear();
    run_line("hint");
    std::string hint = err;
    console_capture(nullptr, nullptr);
    console_reset();
    game.book = Book();

    EXPECT_EQ(after_new, "");
    EXPECT_EQ(side_after_new, BLACK);
    EXPECT_FALSE(moves_at_once);
    EXPECT_EQ(may_move, 1);
    EXPECT_EQ(before_reply, "");  // no prompt, no status
    ASSERT_TRUE(reply_now);
    // The thinking, then one line "move " with black's move; no board, no "Thinking".
    size_t at = reply.rfind("move ");
    ASSERT_NE(at, std::string::npos) << reply;
    std::string line = reply.substr(at);
    EXPECT_TRUE(line.size() == 10 || line.size() == 11) << line;
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(reply.find("Thinking"), std::string::npos);
    EXPECT_EQ(reply.find("Current Position\n-"), std::string::npos);
    EXPECT_EQ(game.side_to_move, WHITE);
    at = hint.rfind("Hint: ");
    ASSERT_NE(at, std::string::npos) << hint;
    EXPECT_EQ(hint.back(), '\n');
    EXPECT_EQ(game.side_to_move, WHITE);  // a hint is not played
}

}  // namespace
