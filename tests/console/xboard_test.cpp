// Engine mode: whole GUI conversations of the xboard protocol, first and second version, with
// every reply line checked; the time of a computer move against the GUI's clocks; and the
// streams of the real program.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/display.h"
#include "board/fen.h"
#include "board/movelist.h"
#include "console/computer.h"
#include "console/game.h"
#include "console/loop.h"
#include "console/xboard.h"
#include "console/xboard_think.h"
#include "eval/eval.h"
#include "expect.h"
#include "io/console.h"
#include "io/input.h"
#include "io/paths.h"
#include "io/platform.h"
#include "search/movegen.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/timing.h"
#include "transcript.h"

namespace {

// Both clocks of the search run fast: every reading moves them on by 20 ms.
int64_t fake_us = 0;
int64_t fast_us() {
    return fake_us += 20000;
}
int64_t fixed_seconds() {
    return 1000000;
}
int interrupts_ignored = 0;
void count_ignore_interrupt() {
    interrupts_ignored++;
}

// The lines a GUI acts on: everything but the search's "Current Position" note, its thinking
// lines and empty lines.
std::vector<std::string> replies(const std::string& text) {
    std::vector<std::string> kept;
    for (const std::string& l : lines_of(text)) {
        if (l.empty() || l.compare(0, 17, "Current Position=") == 0) continue;
        bool result = l.compare(0, 3, "1-0") == 0 || l.compare(0, 3, "0-1") == 0 ||
                      l.compare(0, 7, "1/2-1/2") == 0;
        if (isdigit(static_cast<unsigned char>(l[0])) && !result) continue;
        kept.push_back(l);
    }
    return kept;
}

size_t move_lines(const std::string& text) {
    size_t n = 0;
    for (const std::string& l : lines_of(text)) n += l.compare(0, 5, "move ") == 0;
    return n;
}

std::string fen_now() {
    const Move* last = last_history_move();
    if (last && last->fx < 0) last = nullptr;
    return board_to_fen(boards.work, game.side_to_move, game.castle[CASTLE_WK],
                        game.castle[CASTLE_WQ], game.castle[CASTLE_BK], game.castle[CASTLE_BQ],
                        last);
}

// The program in this process, driven one line at a time as the command loop drives it: the
// line, then every computer move the loop would make before reading again. Each computer move
// is checked against the legal moves of its position.
struct Engine {
    WorkFolder work;
    std::string err, out;
    std::vector<std::string> faults;

    explicit Engine(bool with_book = false) {
        if (!with_book) std::filesystem::remove(work.path + "book.dat");
        platform.cpu_microseconds = fast_us;
        platform.wall_microseconds = fast_us;
        platform.wall_seconds = fixed_seconds;
        platform.ignore_interrupt = count_ignore_interrupt;
        set_work_path(work.path);
        input_from_string("");  // nothing comes in while the engine thinks
        console_capture(&err, &out);
        init_eval();
        init_search();
        reset_game_state();
        reset_xboard_state();
        if (with_book) game.book = load_openings();
        err.clear();
        begin_turn();
    }
    ~Engine() {
        console_capture(nullptr, nullptr);
        console_reset();
        platform_reset();
        game.book = Book();
    }

    // What the program wrote in answer to the line.
    std::string say(const std::string& line) {
        size_t from = err.size();
        if (!line.empty() && run_line(line) == LineResult::end_program) return err.substr(from);
        for (int guard = 0; guard < 4 && begin_turn() && !input_has_held(); guard++)
            computer_move_checked();
        return err.substr(from);
    }

    std::string v2() {
        say("xboard");
        return say("protover 2");
    }

    void computer_move_checked() {
        int half = current_half_move();
        int side = game.side_to_move;
        int ck = game.castle[side == WHITE ? CASTLE_WK : CASTLE_BK];
        int cq = game.castle[side == WHITE ? CASTLE_WQ : CASTLE_BQ];
        const Move* last = last_history_move();
        if (last && last->fx < 0) last = nullptr;
        Board bd = boards.work;
        int n = gen_moves(bd, side, ck, cq, last, 1, 0);
        std::vector<Move> legal(move_list[0].moves, move_list[0].moves + n);
        computer_move(false);
        if (current_half_move() == half) return;
        bool found = false;
        for (Move& m : legal) found = found || moves_equal(&m, &history[half]) != 0;
        if (!found) faults.push_back("half-move " + std::to_string(half) + " is not legal");
    }
};

const char* const features =
    "feature ping=1 setboard=1 usermove=1 time=1 draw=0 sigint=0 sigterm=0 reuse=1 analyze=1 "
    "nps=1 colors=0 san=0 myname=\"Varnokin 7.0\" done=1";

// --- The first version -----------------------------------------------------------------------

TEST(XboardFirstVersion, RepliesToMovesAndGoAfterForceStaysSilent) {
    Engine e;
    interrupts_ignored = 0;
    std::string start = e.say("xboard");
    EXPECT_EQ(start, "\n");
    EXPECT_EQ(interrupts_ignored, 1);
    EXPECT_EQ(e.say("new"), "");
    // The clocks run, so the search starts from the first depth on its allowance.
    EXPECT_EQ(e.say("time 30000"), "");
    EXPECT_EQ(e.say("otim 30000"), "");
    std::string reply = e.say("e2e4");
    std::vector<std::string> r = replies(reply);
    ASSERT_EQ(r.size(), 1u) << reply;
    EXPECT_EQ(r[0].compare(0, 5, "move "), 0);
    EXPECT_EQ(game.side_to_move, WHITE);
    // FORCE clears the computer's side: GO alone does not make it move.
    EXPECT_EQ(e.say("force"), "");
    EXPECT_EQ(e.say("d2d4"), "");
    EXPECT_EQ(e.say("go"), "");
    EXPECT_EQ(game.side_to_move, BLACK);
    reply = e.say("black");
    r = replies(reply);
    ASSERT_EQ(r.size(), 2u) << reply;
    EXPECT_EQ(r[0], "Varnokin Plays Black!");
    EXPECT_EQ(r[1].compare(0, 5, "move "), 0);
    EXPECT_EQ(game.side_to_move, WHITE);
    EXPECT_EQ(count_of(e.err, ":>"), 1u);  // the one prompt before XBOARD
    EXPECT_TRUE(e.faults.empty()) << e.faults[0];
    EXPECT_EQ(e.out, "");  // everything on the console stream (standard error)
}

TEST(XboardFirstVersion, FoolsMateIsAnnouncedWithItsResult) {
    Engine e;
    for (const char* l : {"xboard", "new", "force", "f2f3", "e7e5", "g2g4"}) e.say(l);
    std::string reply = e.say("black");
    EXPECT_TRUE(in_order(reply, {"Varnokin Plays Black!\n",
                                 "Current Position=", "\nmove d8h4#\n\n0-1 {Black mates}\n"}))
        << reply;
    // The mate is learned from (the game is too short for it).
    const std::string tail =
        "\nmove d8h4#\n\n0-1 {Black mates}\nGame is Dangerously Short (3 moves) - Book Learning "
        "Abandoned!\n";
    ASSERT_GE(reply.size(), tail.size());
    EXPECT_EQ(reply.substr(reply.size() - tail.size()), tail);
    EXPECT_EQ(e.say("result 0-1 {Black mates}"), "");
    EXPECT_EQ(game.game_status, STATUS_MATED);
    EXPECT_EQ(game.computer_side, 0);
    EXPECT_EQ(e.say("e2e4"), "    That Would Leave You In Check!\n");
}

TEST(XboardFirstVersion, ClockDepthAndLimitWords) {
    Engine e;
    e.say("xboard");
    e.say("new");
    struct Case {
        const char* line;
        const char* output;
        int32_t white_clock, black_clock, timer, depth, limit;
    };
    // White is to move throughout: TIME is black's clock, OTIM white's.
    const Case cases[] = {
        {"time 12000", "", 300, 120, 1, 5, 10},
        {"otim 9000", "", 90, 120, 1, 5, 10},
        {"time 50", "", 90, 120, 1, 5, 10},
        {"TIME 3000000", "", 90, 120, 1, 5, 10},
        {"sd 2", "", 90, 120, 1, 5, 10},
        {"sd 12", "", 90, 120, 1, 12, 10},
        {"SD 50", "", 90, 120, 1, 12, 10},
        {"st 1", "", 90, 120, 1, 12, 10},
        {"st 30", "", 90, 120, 1, 12, 30},
        {"st 3601", "", 90, 120, 1, 12, 30},
        {"level 40 5 0", "", 90, 120, 1, 12, 30},
        {"hard", "", 90, 120, 1, 12, 30},
        {"easy", "", 90, 120, 1, 12, 30},
        {"edit", "", 90, 120, 1, 12, 30},
        {"computer", "", 90, 120, 1, 12, 30},
        {"random", "", 90, 120, 1, 12, 30},
        {"analyze", "Error (unknown command): analyze\n", 90, 120, 1, 12, 30},
        {"undo", "", 90, 120, 1, 12, 30},  // nothing to take back, and nothing said
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e.say(c.line), c.output) << c.line;
        EXPECT_EQ(game.white_clock, c.white_clock) << c.line;
        EXPECT_EQ(game.black_clock, c.black_clock) << c.line;
        EXPECT_EQ(game.timer_on, c.timer) << c.line;
        EXPECT_EQ(game.search_depth, c.depth) << c.line;
        EXPECT_EQ(game.time_limit, c.limit) << c.line;
    }
    e.say("post");
    EXPECT_EQ(game.post_thinking, 1);
    e.say("nopost");
    EXPECT_EQ(game.post_thinking, 0);
    e.say("force");
    EXPECT_EQ(game.computer_may_move, 0);
    e.say("go");
    EXPECT_EQ(game.computer_may_move, 1);
    EXPECT_EQ(game.computer_side, 0);
}

TEST(XboardFirstVersion, AResignationTeachesTheBookOtherResultsDoNot) {
    Engine e;
    for (const char* l : {"xboard", "new", "force", "e2e4", "e7e5"}) e.say(l);
    // Learning runs (and finds the game too short to learn from) for a resignation only.
    EXPECT_EQ(e.say("result 1-0 {Black resigns}"),
              "Game is Dangerously Short (1 moves) - Book Learning Abandoned!\n");
    EXPECT_EQ(e.say("result 1/2-1/2 {Draw by repetition}"), "");
    EXPECT_EQ(e.say("result 1-0 {White mates}"), "");
    game.learning_on = 0;
    EXPECT_EQ(e.say("result 0-1 {White resigns}"), "");
}

TEST(XboardFirstVersion, RepetitionIsAnnouncedAsADraw) {
    Engine e;
    for (const char* l : {"xboard", "new", "force"}) e.say(l);
    std::string all;
    for (int i = 0; i < 2; i++)
        for (const char* l : {"g1f3", "g8f6", "f3g1", "f6g8"}) all += e.say(l);
    EXPECT_EQ(all, "1/2-1/2 {Draw by repetition}\n");
}

// --- The second version ----------------------------------------------------------------------

TEST(XboardSecondVersion, FeaturesThenPingPongAroundAMove) {
    Engine e;
    EXPECT_EQ(e.v2(), std::string(features) + "\n");
    EXPECT_EQ(console.protocol_version, 2);
    EXPECT_EQ(console.to_stdout, 1);
    std::vector<std::string> r;
    for (const char* l : {"accepted ping", "accepted usermove", "new", "level 0 1 1", "post",
                          "ping 1", "time 6000", "otim 6000", "usermove e2e4", "ping 2"})
        for (const std::string& s : replies(e.say(l))) r.push_back(s);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], "pong 1");
    EXPECT_EQ(r[1].compare(0, 5, "move "), 0);
    EXPECT_TRUE(r[1].size() == 9 || r[1].size() == 10) << r[1];  // no check mark, no book note
    EXPECT_EQ(r[2], "pong 2");
    EXPECT_TRUE(e.faults.empty());
}

TEST(XboardSecondVersion, IllegalMovesUnknownAndIgnoredWords) {
    Engine e;
    e.v2();
    e.say("new");
    e.say("st 1");
    const std::pair<const char*, const char*> answers[] = {
        {"usermove e2e5", "Illegal move: e2e5\n"},
        {"usermove e7e5", "Illegal move: e7e5\n"},  // black's pawn, white to move
        {"usermove e1g1", "Illegal move: e1g1\n"},  // castling through pieces
        {"usermove e2e4x", "Illegal move: e2e4x\n"},
        {"usermove", "Illegal move: \n"},
        {"e2e5", "Illegal move: e2e5\n"},
        {"foo bar", "Error (unknown command): foo\n"},
        {"dfen", "Error (unknown command): dfen\n"},
        {"board", "Error (unknown command): board\n"},
        {"edit", "Error (unknown command): edit\n"},
        {"bk", "Error (unknown command): bk\n"},
        {"exit", ""},  // outside the analysis mode nothing to leave
        {"accepted ping", ""},
        {"rejected colors", ""},
        {"computer", ""},
        {"name Fairy-Max 5.0b", ""},
        {"rating 2100 1900", ""},
        {"easy", ""},
        {"hard", ""},
        {"random", ""},
        {"post", ""},
        {"nopost", ""},
        {"xboard", ""},
        {"white", ""},
        {"black", ""},
        {"?", ""},
        {".", ""},
        {"sd 4", ""},
        {"st 1", ""},
        {"otim 500", ""},
        {"draw", ""},
    };
    for (const auto& [line, answer] : answers) EXPECT_EQ(e.say(line), answer) << line;
    EXPECT_EQ(game.side_to_move, WHITE);
    EXPECT_EQ(current_half_move(), 0);
    // A move the engine accepts is answered.
    EXPECT_EQ(move_lines(e.say("usermove e2e4")), 1u);
    EXPECT_TRUE(e.faults.empty());
}

TEST(XboardSecondVersion, ForceSetboardGoMates) {
    Engine e;
    e.v2();
    for (const char* l : {"new", "force", "st 1"}) EXPECT_EQ(e.say(l), "");
    EXPECT_EQ(e.say("setboard 7k/5Q2/6K1/8/8/8/8/8 w - - 0 1"), "");
    std::string reply = e.say("go");
    std::vector<std::string> r = replies(reply);
    ASSERT_EQ(r.size(), 2u) << reply;
    EXPECT_EQ(r[0].compare(0, 7, "move f7"), 0) << r[0];
    EXPECT_EQ(r[0].size(), 9u) << r[0];
    EXPECT_EQ(r[1], "1-0 {White mates}");
    EXPECT_EQ(game.side_to_move, BLACK);
    EXPECT_EQ(game.game_status, STATUS_MATED);
    // Black has no move, and the engine none to make.
    EXPECT_EQ(e.say("usermove h8g8"), "Illegal move: h8g8\n");
    EXPECT_EQ(e.say("result 1-0 {White mates}"), "");
    EXPECT_TRUE(e.faults.empty());
}

TEST(XboardSecondVersion, AGamePlayedToTheUsersMate) {
    Engine e;
    e.v2();
    for (const char* l : {"new", "force", "st 1", "setboard k7/8/1K6/8/8/8/8/7R b - - 0 1"})
        EXPECT_EQ(e.say(l), "");
    EXPECT_EQ(e.say("ping 3"), "pong 3\n");
    std::string reply = e.say("go");
    EXPECT_EQ(replies(reply), std::vector<std::string>{"move a8b8"}) << reply;
    EXPECT_EQ(e.say("usermove h1h8"), "\n1-0 {White mates}\n");
    EXPECT_EQ(e.say("result 1-0 {White mates}"), "");
    EXPECT_EQ(e.say("ping 4"), "pong 4\n");
    EXPECT_TRUE(e.faults.empty());
}

TEST(XboardSecondVersion, SetboardHonoursSideCastlingAndEnPassant) {
    Engine e;
    e.v2();
    e.say("new");
    e.say("force");
    struct Case {
        const char* fen;
        const char* move;
        bool accepted;
        const char* after;  // the position afterwards (without counters)
    };
    const Case cases[] = {
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", "e5f6", true,
         "rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq -"},
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3", "e5f6", false, ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "e1g1", true, "r3k2r/8/8/8/8/8/8/R4RK1 b q -"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", "e1c1", false, ""},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", "e8c8", true, "2kr3r/8/8/8/8/8/8/R3K2R w K -"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1", "e8g8", false, ""},
        // Rights without their king and rook are dropped.
        {"4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "e1c1", false, ""},
        {"4k3/8/8/8/8/8/8/4K2R w KQkq - 0 1", "e1g1", true, "4k3/8/8/8/8/8/8/5RK1 b - -"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(e.say(std::string("setboard ") + c.fen), "") << c.fen;
        std::string answer = e.say(std::string("usermove ") + c.move);
        if (c.accepted) {
            EXPECT_EQ(answer, "") << c.fen << " " << c.move;
            EXPECT_EQ(fen_now(), c.after) << c.fen;
        } else {
            EXPECT_EQ(answer, std::string("Illegal move: ") + c.move + "\n") << c.fen;
        }
    }
    // The full-move number is kept, and the history before the position is empty.
    e.say("setboard 4k3/8/8/8/8/8/8/4K3 b - - 7 42");
    EXPECT_EQ(game.move_number, 42);
    EXPECT_EQ(game.side_to_move, BLACK);
    EXPECT_EQ(history[current_half_move() - 1].fx, -1);
    EXPECT_EQ(game.learnable, 0);
}

TEST(XboardSecondVersion, RefusedPositionsChangeNothing) {
    Engine e;
    e.v2();
    e.say("new");
    e.say("force");
    e.say("usermove e2e4");
    std::string before = fen_now();
    const char* const refused[] = {
        "8/8/8/8/8/8/8/4K3 w - - 0 1",      // no black king
        "4k3/8/8/8/8/8/8/3KK3 w - - 0 1",   // two white kings
        "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",   // pawn on the first rank
        "4k3/8/8/8/8/8/4K3 w - - 0 1",      // seven ranks
        "4k4/8/8/8/8/8/8/4K3 w - - 0 1",    // nine squares
        "4k3/8/8/8/8/8/8/4Kx2 w - - 0 1",   // no such piece
        "4k3/8/8/8/8/8/8/4K3 x - - 0 1",    // no such side
        "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",  // black in check, white to move
        "4k3/8/8/8/8/8/8/4K3 w Kz - 0 1",   // castling field
        "4k3/8/8/8/8/8/8/4K3 w - e4 0 1",   // en-passant field
        "4k3/8/8/8/8/8/8/4K3",              // no side
        "",
    };
    for (const char* fen : refused) {
        EXPECT_EQ(e.say(std::string("setboard ") + fen), "tellusererror Illegal position\n") << fen;
        EXPECT_EQ(fen_now(), before) << fen;
    }
    // The GUI's board is not the engine's now: no move and no go until a position is set.
    EXPECT_EQ(e.say("usermove e7e5"), "Illegal move: e7e5\n");
    EXPECT_EQ(e.say("go"), "Error (no legal position): go\n");
    EXPECT_EQ(fen_now(), before);
    EXPECT_EQ(e.say("setboard 4k2r/8/8/8/8/8/8/4K2R w Kk - 0 1"), "");
    EXPECT_EQ(e.say("usermove e1g1"), "");  // set up in force mode: no reply
    EXPECT_EQ(move_lines(e.say("go")), 1u);
}

TEST(XboardSecondVersion, GoAfterForcePlaysTheSideToMove) {
    Engine e;
    e.v2();
    for (const char* l : {"new", "st 1", "force", "usermove e2e4"}) EXPECT_EQ(e.say(l), "");
    EXPECT_EQ(move_lines(e.say("go")), 1u);
    EXPECT_EQ(game.computer_side, BLACK);
    EXPECT_EQ(game.side_to_move, WHITE);
    EXPECT_EQ(move_lines(e.say("usermove g1f3")), 1u);
    EXPECT_EQ(game.side_to_move, WHITE);
    EXPECT_EQ(current_half_move(), 4);
    // The hint is a line of its own and plays nothing.
    std::vector<std::string> r = replies(e.say("hint"));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].compare(0, 6, "Hint: "), 0);
    EXPECT_EQ(current_half_move(), 4);
    // After the result the engine never moves again.
    EXPECT_EQ(e.say("result 1/2-1/2 {Agreed}"), "");
    EXPECT_EQ(e.say("usermove d2d4"), "");
    EXPECT_EQ(game.side_to_move, BLACK);
    EXPECT_TRUE(e.faults.empty());
}

TEST(XboardSecondVersion, RemoveAndUndoRestoreSquaresAndRights) {
    Engine e;
    e.v2();
    e.say("new");
    e.say("st 1");
    std::string start = fen_now();
    EXPECT_EQ(move_lines(e.say("usermove e2e4")), 1u);
    EXPECT_EQ(e.say("remove"), "");
    EXPECT_EQ(fen_now(), start);
    EXPECT_EQ(game.move_number, 1);
    EXPECT_EQ(move_lines(e.say("usermove d2d4")), 1u);  // and it plays on as black
    // Castling taken back gives the rights back.
    e.say("force");
    const char* setup = "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1";
    e.say(std::string("setboard ") + setup);
    std::string before = fen_now();
    EXPECT_EQ(e.say("usermove e1g1"), "");
    EXPECT_EQ(e.say("usermove e8c8"), "");
    EXPECT_EQ(e.say("usermove a2a3"), "");
    EXPECT_EQ(e.say("undo"), "");
    EXPECT_EQ(fen_now(), "2kr3r/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - -");
    EXPECT_EQ(e.say("remove"), "");
    EXPECT_EQ(fen_now(), before);
    EXPECT_EQ(e.say("usermove e1c1"), "");
    EXPECT_EQ(e.say("undo"), "");
    // Nothing before the position can be taken back.
    EXPECT_EQ(e.say("remove"), "");
    EXPECT_EQ(e.say("undo"), "");
    EXPECT_EQ(fen_now(), before);
    // Under the second version the clocks do not forbid it.
    e.say("time 1000");
    EXPECT_EQ(game.timer_on, 1);
    e.say("usermove e1g1");
    EXPECT_EQ(e.say("undo"), "");
    EXPECT_EQ(fen_now(), before);
}

// A position the console set up before the engine protocol began is where its game starts:
// take-backs replay from it, and stop there.
TEST(XboardSecondVersion, TakeBacksStopAtAPositionTheConsoleSetUp) {
    Engine e;
    input_from_string("4k3/8/8/8/8/8/4P3/4K3 b -\n");
    e.say("fen");
    input_from_string("");
    const std::string start = fen_now();
    ASSERT_EQ(start, "4k3/8/8/8/8/8/4P3/4K3 b - -");
    e.v2();
    e.say("force");
    EXPECT_EQ(e.say("usermove e8d7"), "");
    EXPECT_EQ(e.say("usermove e2e4"), "");
    EXPECT_EQ(e.say("remove"), "");
    EXPECT_EQ(fen_now(), start);
    EXPECT_EQ(e.say("undo"), "");
    EXPECT_EQ(fen_now(), start);
    EXPECT_EQ(e.say("usermove e8f7"), "");
    EXPECT_EQ(fen_now(), "8/5k2/8/8/8/8/4P3/4K3 w - -");
}

TEST(XboardSecondVersion, PromotionNeedsItsLetter) {
    Engine e;
    e.v2();
    e.say("force");
    e.say("setboard 8/P6k/8/8/8/8/8/K7 w - - 0 1");
    EXPECT_EQ(e.say("usermove a7a8"), "Illegal move: a7a8\n");
    EXPECT_EQ(e.say("usermove a7a8n"), "");
    EXPECT_EQ(game.squares[0], KNIGHT);
}

TEST(XboardSecondVersion, DeadMaterialAndRepetitionEndTheGame) {
    Engine e;
    e.v2();
    e.say("force");
    e.say("setboard 8/8/8/8/8/8/8/K6k w - - 0 1");
    EXPECT_EQ(replies(e.say("go")), std::vector<std::string>{"1/2-1/2 {Insufficient Material}"});
    EXPECT_EQ(game.computer_side, 0);
    e.say("new");
    e.say("force");
    std::string all;
    for (int i = 0; i < 2; i++)
        for (const char* l : {"g1f3", "g8f6", "f3g1", "f6g8"}) all += e.say(l);
    EXPECT_EQ(all, "1/2-1/2 {Draw by repetition}\n");
}

// --- Time ------------------------------------------------------------------------------------

// The state of an engine under the second version, without a game being played.
struct TimeState {
    TimeState() {
        reset_game_state();
        reset_xboard_state();
        console.xboard_mode = 1;
        console.protocol_version = 2;
        console_capture(&err, &out);
    }
    ~TimeState() {
        console_capture(nullptr, nullptr);
        console_reset();
    }
    EngineTime after(const std::vector<std::string>& lines) {
        for (const std::string& l : lines) run_line(l);
        return engine_time(false, 100, 4);
    }
    std::string err, out;
};

// A move of the first version stops at the first poll after the elapsed whole tenths pass
// its target, which is at most the cap: so it ends within (cap + 1) tenths, plus the poll.
int64_t worst_ms(const EngineTime& t) {
    return (static_cast<int64_t>(t.cap) + 1) * 100;
}

// --- Thinking with the input read on (second version) ------------------------------------------

// The thinking lines of a text: depth, score, time, nodes, line.
std::vector<std::string> thinking(const std::string& text) {
    std::vector<std::string> kept;
    for (const std::string& l : lines_of(text))
        if (!l.empty() && isdigit(static_cast<unsigned char>(l[0])) && l.find(' ') < 3)
            kept.push_back(l);
    return kept;
}

long thinking_field(const std::string& line, int index) {
    std::vector<std::string> w = words_of(line);
    return index < static_cast<int>(w.size()) ? std::stol(w[index]) : -1;
}

TEST(XboardThinking, QuestionMarkMovesAtOnce) {
    Engine e;
    for (const char* l : {"xboard", "protover 2", "new", "post", "st 1000"}) e.say(l);
    // The "?" is read at the first poll after the first iteration.
    input_from_string("?\n");
    std::string reply = e.say("usermove e2e4");
    EXPECT_EQ(move_lines(reply), 1u) << reply;
    EXPECT_LE(thinking(reply).size(), 2u) << reply;
    EXPECT_TRUE(e.faults.empty());
    EXPECT_EQ(reply.find("Current Position"), std::string::npos);
}

TEST(XboardThinking, LinesThatChangeTheGameAbandonTheMoveAndComeAfter) {
    Engine e;
    for (const char* l : {"xboard", "protover 2", "new", "st 1000"}) e.say(l);
    input_from_string("ping 7\nforce\nusermove e7e5\n");
    std::string reply = e.say("usermove e2e4");
    // The ping is answered at once, the force ends the thinking with no move, and the two
    // lines come after it in their order.
    EXPECT_EQ(reply, "pong 7\n");
    std::string line;
    ASSERT_TRUE(read_line(line));
    EXPECT_EQ(e.say(line), "");
    ASSERT_TRUE(read_line(line));
    EXPECT_EQ(e.say(line), "");
    EXPECT_EQ(current_half_move(), 2);
}

TEST(XboardThinking, SdLimitsTheDepthInPlies) {
    for (int sd : {1, 2, 4}) {
        Engine e;
        for (const char* l : {"xboard", "protover 2", "new", "post"}) e.say(l);
        e.say("sd " + std::to_string(sd));
        std::string reply = e.say("usermove e2e4");
        std::vector<std::string> t = thinking(reply);
        ASSERT_FALSE(t.empty()) << reply;
        EXPECT_EQ(thinking_field(t.back(), 0), sd) << reply;
        for (const std::string& l : t) EXPECT_LE(thinking_field(l, 0), sd) << l;
        EXPECT_EQ(move_lines(reply), 1u);
    }
}

TEST(XboardThinking, ScoresAreTheSearchsAndMatesCountMoves) {
    struct Case {
        const char* fen;
        long low, high;  // the last thinking line's score
    } cases[] = {
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 100002, 100002},               // Kb6 Kb8 Rh8#
        {"7k/p7/5KQ1/8/8/8/8/8 b - - 0 1", -100001, -100001},            // mated in one
        {"4k3/8/8/8/8/8/PPPPPPPP/RNBQKBNR b KQ - 0 1", -100000, -2500},  // a lone king
    };
    for (const Case& c : cases) {
        Engine e;
        for (const char* l : {"xboard", "protover 2", "new", "force", "post", "sd 4"}) e.say(l);
        game.fight_to_death = 1;  // the lone king plays on
        e.say(std::string("setboard ") + c.fen);
        std::string reply = e.say("go");
        std::vector<std::string> t = thinking(reply);
        ASSERT_FALSE(t.empty()) << c.fen << "\n" << reply;
        long score = thinking_field(t.back(), 1);
        EXPECT_GE(score, c.low) << c.fen << "\n" << reply;
        EXPECT_LE(score, c.high) << c.fen << "\n" << reply;
    }
}

TEST(XboardThinking, AnalysisDeepensAnswersStatusAndLeavesOnExit) {
    Engine e;
    for (const char* l : {"xboard", "protover 2", "new", "force", "post"}) e.say(l);
    e.say("setboard 8/8/8/8/8/5k2/8/4K2R w K - 0 1");
    e.say("analyze");
    // The first poll comes after a few iterations of this small position.
    input_from_string(".\nexit\n");
    size_t from = e.err.size();
    EXPECT_TRUE(engine_idle());
    std::string said = e.err.substr(from);
    std::vector<std::string> t = thinking(said);
    ASSERT_GE(t.size(), 2u) << said;
    for (size_t i = 0; i < t.size(); i++) EXPECT_EQ(thinking_field(t[i], 0), 2 + i) << said;
    EXPECT_TRUE(in_order(said, {"stat01: "})) << said;
    EXPECT_EQ(move_lines(said), 0u);
    EXPECT_FALSE(xboard.analyzing);
    EXPECT_FALSE(engine_idle());  // out of the mode: nothing to think about
}

TEST(XboardThinking, MovesUndoNewAndSetboardInsideTheAnalysis) {
    Engine e;
    for (const char* l : {"xboard", "protover 2", "new", "post", "analyze"}) e.say(l);
    input_from_string(
        "usermove e2e4\nusermove e7e5\nundo\nsetboard 4k3/8/8/8/8/8/8/4K2R w K - 0 1\n"
        "new\nusermove d2d4\nexit\n");
    // Each line ends the analysis of its position; the loop answers it and analyses again.
    std::string line;
    for (int guard = 0; guard < 20 && xboard.analyzing; guard++) {
        EXPECT_TRUE(engine_idle());
        while (input_has_held() && read_line(line)) e.say(line);
    }
    EXPECT_FALSE(xboard.analyzing);
    EXPECT_EQ(move_lines(e.err), 0u) << e.err;
    EXPECT_TRUE(in_order(fen_now(), {"rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b "}));
    EXPECT_GE(thinking(e.err).size(), 5u);
}

TEST(XboardThinking, PonderingKeepsAHitAndAbandonsAMiss) {
    for (bool hit : {true, false}) {
        Engine e;
        for (const char* l : {"xboard", "protover 2", "new", "hard", "st 1000"}) e.say(l);
        input_from_string("?\n");
        ASSERT_EQ(move_lines(e.say("usermove e2e4")), 1u);
        ASSERT_GE(xboard.expected.fx, 0) << "no expected reply";
        std::string expected = move_coord_text(xboard.expected);
        std::string reply = hit ? expected : (expected == "g1f3" ? "b1c3" : "g1f3");
        // The reply comes while the engine ponders; a "?" after it makes the move.
        input_from_string("time 50000\notim 50000\nusermove " + reply + "\n?\n");
        size_t from = e.err.size();
        EXPECT_TRUE(engine_idle());
        std::string line;
        while (input_has_held() && read_line(line)) e.say(line);
        while (read_line(line)) e.say(line);
        std::string said = e.err.substr(from);
        EXPECT_EQ(move_lines(said), 1u) << reply << "\n" << said;
        EXPECT_EQ(current_half_move(), 4) << said;
        // The GUI's clock came while the engine pondered (and its move is charged to it).
        EXPECT_LE(engine_clock.engine_cs, 50000) << said;
        EXPECT_GT(engine_clock.engine_cs, 40000) << said;
        EXPECT_TRUE(e.faults.empty()) << e.faults[0];
    }
}

TEST(XboardThinking, AGuessThatEndsTheGameIsTakenBackWithWhatItChanged) {
    Engine e;
    for (const char* l : {"xboard", "protover 2", "new", "force", "hard", "st 1"}) e.say(l);
    e.say("setboard k7/8/1K6/8/8/8/8/7R b - - 0 1");
    ASSERT_EQ(e.say("go"), "move a8b8\n");  // the only move
    // The expected reply mates: the guess is played, found to end the game, and taken back.
    Move mate{};
    mate.fx = 7;
    mate.fy = 7;
    mate.tx = 7;
    mate.ty = 0;
    xboard.expected = mate;
    std::string before = fen_now();
    size_t from = e.err.size();
    EXPECT_TRUE(engine_idle());
    EXPECT_EQ(e.err.substr(from), "");
    EXPECT_EQ(fen_now(), before);
    EXPECT_EQ(game.computer_side, BLACK);
    EXPECT_EQ(game.computer_may_move, 1);
    EXPECT_EQ(e.say("usermove h1h8"), "\n1-0 {White mates}\n");
}

TEST(XboardThinking, SetboardStartsNoSearch) {
    Engine e;
    for (const char* l : {"xboard", "protover 2", "new"}) e.say(l);
    // The engine plays black; a position with black to move is set up, and it waits.
    EXPECT_EQ(e.say("setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"), "");
    EXPECT_EQ(move_lines(e.say("go")), 1u);
}

TEST(XboardThinking, AFullGameRecordEndsTheGameWithAResult) {
    Engine e;
    for (const char* l : {"xboard", "protover 2", "new", "force", "st 1"}) e.say(l);
    e.say("setboard 4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    game.move_number = HISTORY_SIZE / 2;  // white's move is the last but one of the record
    EXPECT_EQ(e.say("usermove a1a2"), "");
    std::string reply = e.say("go");
    EXPECT_TRUE(in_order(reply, {"1/2-1/2 {Game record full}\n"})) << reply;
    EXPECT_EQ(current_half_move(), HISTORY_SIZE);
    EXPECT_EQ(e.say("usermove e1e2"), "Illegal move (game record full): e1e2\n");
}

TEST(XboardFirstVersion, UndoAndRemoveWhileTheClocksRun) {
    Engine e;
    for (const char* l : {"xboard", "new", "time 30000", "otim 30000"}) e.say(l);
    std::string start = fen_now();
    ASSERT_EQ(move_lines(e.say("e2e4")), 1u);
    e.say("force");
    EXPECT_EQ(e.say("remove"), "");
    EXPECT_EQ(fen_now(), start);
    ASSERT_EQ(move_lines(e.say("e2e4")), 0u);  // force mode: no reply
    std::string after_white = fen_now();
    EXPECT_EQ(e.say("d7d5"), "");
    EXPECT_EQ(e.say("undo"), "");
    EXPECT_EQ(fen_now(), after_white);
    EXPECT_EQ(game.timer_on, 1);
}

// --- Time ------------------------------------------------------------------------------------

TEST(XboardTime, StIsAHardLimitWithAMargin) {
    for (int st : {1, 2, 3, 5, 10, 30, 120}) {
        TimeState s;
        EngineTime t = s.after({"level 0 5 0", "st " + std::to_string(st), "time 100000"});
        EXPECT_EQ(t.planned_ms, t.limit_ms) << st;  // the whole limit is the plan
        EXPECT_EQ(t.limit_ms + time_reserve_ms(st * 1000), st * 1000) << st;
        EXPECT_GE(t.limit_ms, st * 700) << st;  // most of the limit used
        EXPECT_EQ(t.min_depth, 1) << st;
        EXPECT_GE(t.allowance, 10) << st;  // polls and the table on
    }
    TimeState s;
    int64_t st_limit = s.after({"st 5"}).limit_ms;
    int64_t level_limit = s.after({"level 0 5 0"}).limit_ms;  // level replaces st
    EXPECT_NE(st_limit, level_limit);
    EXPECT_EQ(s.after({"st 5", "time 30000"}).limit_ms, st_limit);  // st outranks the clock
    EXPECT_EQ(s.after({"st 0.5"}).limit_ms, 500 - time_reserve_ms(500));
}

TEST(XboardTime, ClockAndIncrementFeedThePlan) {
    // 1 minute + 1 second a move, as the clock runs down.
    int64_t previous = INT64_MAX;
    for (int cs : {6000, 3000, 1500, 500, 200, 100, 50, 20}) {
        TimeState s;
        EngineTime t = s.after({"level 0 1 1", "time " + std::to_string(cs), "otim 6000"});
        EXPECT_LE(t.planned_ms, t.limit_ms) << cs;
        EXPECT_GE(t.planned_ms, 1) << cs;
        const int64_t own = cs * 10;
        EXPECT_LE(t.limit_ms, std::max<int64_t>(own - time_reserve_ms(own), 1)) << cs;
        EXPECT_LE(t.planned_ms, previous) << cs;
        previous = t.planned_ms;
        // The increment is spent only when the clock holds it.
        TimeState plain;
        EngineTime without = plain.after({"level 0 1 0", "time " + std::to_string(cs)});
        EXPECT_GE(t.planned_ms, without.planned_ms) << cs;
    }
    TimeState s;
    EngineTime full = s.after({"level 0 1 1", "time 6000"});
    EXPECT_GE(full.planned_ms, 1500);  // a second and more at the start
    EXPECT_LE(full.limit_ms, 6000 * 10 / 4);
    EXPECT_EQ(full.min_depth, 1);
    // Nothing left: the first iteration alone.
    EXPECT_EQ(s.after({"time 5"}).limit_ms, 1);
    EXPECT_EQ(s.after({"time -300"}).limit_ms, 1);
}

TEST(XboardTime, TimeIsTheEnginesClockWhoeverIsToMove) {
    TimeState s;
    EngineTime white = s.after({"level 0 5 0", "time 1000", "otim 30000"});
    game.side_to_move = BLACK;
    EngineTime black = engine_time(false, 100, 4);
    EXPECT_EQ(white.planned_ms, black.planned_ms);
    EXPECT_EQ(white.limit_ms, black.limit_ms);
    EXPECT_LE(white.limit_ms, 10000 - time_reserve_ms(10000));
    // The opponent's clock changes nothing.
    EngineTime other = s.after({"otim 10"});
    EXPECT_EQ(other.planned_ms, white.planned_ms);
    // A level alone gives the engine its base until the GUI sends "time".
    TimeState fresh;
    EngineTime base = fresh.after({"level 0 5 0"});
    EngineTime sent = fresh.after({"time 30000"});
    EXPECT_EQ(base.planned_ms, sent.planned_ms);
}

TEST(XboardTime, SessionsSpendTheirRest) {
    TimeState s;
    // 40 moves in 5 minutes: the plan grows as the session's last moves come near.
    EngineTime first = s.after({"level 40 5 0", "time 30000"});
    game.move_number = 40;
    EngineTime last = engine_time(false, 100, 4);
    EXPECT_GT(last.planned_ms, first.planned_ms * 10);
    EXPECT_EQ(last.limit_ms, 300000 - time_reserve_ms(300000));  // the last move may take all
    game.move_number = 41;                                       // a new session
    EXPECT_EQ(engine_time(false, 100, 4).planned_ms, first.planned_ms);
}

TEST(XboardTime, FirstVersionKeepsItsAllowanceWithinTheClock) {
    console_reset();
    reset_game_state();
    console.xboard_mode = 1;
    game.time_limit = 5;
    EngineTime fixed = engine_time(false, 50, 4);
    EXPECT_EQ(fixed.min_depth, 4);
    EXPECT_LE(fixed.allowance, fixed.cap);
    EXPECT_LE(worst_ms(fixed) + 100, 5000);
    game.timer_on = 1;
    game.white_clock = 300;
    EngineTime clock = engine_time(false, 55, 1);
    EXPECT_EQ(clock.allowance, 55);  // the console's rule stands
    EXPECT_LE(worst_ms(clock), 300000 / 4);
    EngineTime hint = engine_time(true, 0, 1);
    EXPECT_EQ(hint.allowance, 0);
    EXPECT_EQ(hint.cap, 0);
    console_reset();
}

TEST(XboardTime, TheSearchsGrowingTargetStopsAtTheCap) {
    // Best line 2.5 pawns under the static score: 1.33^6 times the allowance, unless capped.
    search_clock.cap = 45;
    EXPECT_DOUBLE_EQ(root_time_target(45, 30, -250), 45);
    EXPECT_DOUBLE_EQ(root_time_target(30, 30, -250), 45);
    EXPECT_DOUBLE_EQ(root_time_target(30, 30, 40), 30);
    search_clock.cap = 0;
    EXPECT_GT(root_time_target(45, 30, -250), 240);
}

TEST(XboardTime, EveryIterationEndsWithinSt) {
    Engine e;
    e.v2();
    for (const char* l : {"new", "force", "post", "st 2",
                          "setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w "
                          "KQ - 0 1"})
        e.say(l);
    std::string reply = e.say("go");
    EXPECT_EQ(move_lines(reply), 1u);
    int iterations = 0;
    for (const std::string& l : lines_of(reply)) {
        int depth = 0, centiseconds = 0;
        long score = 0, nodes = 0;
        if (sscanf(l.c_str(), "%d %ld %d %ld", &depth, &score, &centiseconds, &nodes) != 4)
            continue;
        iterations++;
        EXPECT_LE(centiseconds, 190) << l;  // 2 seconds less the reserve
    }
    // The iteration the clock cuts before its first move shows no line.
    EXPECT_GE(iterations, 1);
    EXPECT_EQ(search_clock.cap, 0);  // set for the engine's search only
    EXPECT_EQ(search_clock.wall, 0);
}

// --- The program itself ----------------------------------------------------------------------

TEST(XboardTranscript, FirstVersionStaysOnStandardError) {
    TranscriptResult r = run_session(typed({"xboard", "new", "e2e4", "quit"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Varnokin Version 7.0 Zem.  Official Linux version by Tessaly.\n");
    EXPECT_TRUE(in_order(r.err, {"Welcome to Varnokin 2000!\n", "[1]W:>\n", "move "})) << r.err;
}

TEST(XboardTranscript, TheEndOfTheInputWhileThinkingEndsTheProgram) {
    WorkFolder work;
    TranscriptResult r = run_varnokin(
        {},
        typed({"xboard", "protover 2", "new", "force", "st 100",
               "setboard r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ - 0 1", "go"}),
        work.path, 30);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(move_lines(r.out), 0u) << r.out;  // nobody is left to take the move
}

TEST(XboardTranscript, SecondVersionSpeaksOnStandardOutput) {
    TranscriptResult r = run_session(typed({"xboard", "protover 2", "new", "st 1", "ping 1",
                                            "usermove e2e4", "ping 2", "usermove e2e4", "quit"}));
    EXPECT_EQ(r.status, 1);
    std::vector<std::string> r_out = replies(r.out);
    ASSERT_GE(r_out.size(), 6u) << r.out;
    EXPECT_EQ(r_out[0], "Varnokin Version 7.0 Zem.  Official Linux version by Tessaly.");
    EXPECT_EQ(r_out[1], features);
    EXPECT_EQ(r_out[2], "pong 1");
    EXPECT_EQ(r_out[3].compare(0, 5, "move "), 0);
    EXPECT_EQ(r_out[4], "pong 2");
    EXPECT_EQ(r_out[5], "Illegal move: e2e4");
    // Before the version was announced the console was standard error.
    EXPECT_TRUE(in_order(r.err, {"Welcome to Varnokin 2000!\n", "[1]W:>\n"})) << r.err;
    EXPECT_EQ(r.err.find("move "), std::string::npos);
}

}  // namespace
