// Engine mode under UCI: whole conversations run in this process with the platform's clocks
// replaced, each reply line checked; and the real program's standard output, which must hold
// nothing but protocol lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "console/game.h"
#include "expect.h"
#include "io/platform.h"
#include "session.h"
#include "transcript.h"

namespace {

// Every reading of the wall clock moves it on by 20 ms; the processor clock stands still.
int64_t fake_us = 0;
int64_t fast_us() {
    return fake_us += 20000;
}
int64_t still_us() {
    return 0;
}
int64_t fixed_seconds() {
    return 1000000;
}
void no_signal() {}

bool starts(const std::string& line, const std::string& head) {
    return line.compare(0, head.size(), head) == 0;
}

// The conversation from "uci" on: the lines the program wrote after the console's start.
struct Uci {
    WorkFolder work;
    std::vector<std::string> lines;

    explicit Uci(const std::string& input) {
        platform.wall_microseconds = fast_us;
        platform.cpu_microseconds = still_us;
        platform.wall_seconds = fixed_seconds;
        platform.ignore_interrupt = no_signal;
        SessionResult r = run_in_process({}, "uci\n" + input, work.path);
        platform_reset();
        size_t from = r.err.find("id name ");
        EXPECT_NE(from, std::string::npos) << r.err;
        if (from != std::string::npos)
            for (const std::string& l : lines_of(r.err.substr(from)))
                if (!l.empty()) lines.push_back(l);
    }

    std::vector<std::string> starting(const std::string& head) const {
        std::vector<std::string> kept;
        for (const std::string& l : lines)
            if (starts(l, head)) kept.push_back(l);
        return kept;
    }
    std::string bestmove() const {
        std::vector<std::string> b = starting("bestmove ");
        return b.empty() ? "" : b.back();
    }
    // The number after `key` in an info line, -1 when it has none.
    static long field(const std::string& line, const std::string& key) {
        size_t at = line.find(" " + key + " ");
        if (at == std::string::npos) return -1;
        return std::stol(line.substr(at + key.size() + 2));
    }
    std::string all() const {
        std::string t;
        for (const std::string& l : lines) t += l + "\n";
        return t;
    }
};

TEST(Uci, IdentifiesItselfAndItsOptions) {
    Uci u("isready\nquit\n");
    ASSERT_GE(u.lines.size(), 3u);
    EXPECT_EQ(u.lines[0], "id name Varnokin 7.0");
    EXPECT_TRUE(starts(u.lines[1], "id author "));
    EXPECT_TRUE(in_order(u.all(), {"option name Hash type spin", "option name OwnBook type check",
                                   "option name Ponder type check", "\nuciok\n", "readyok\n"}));
}

TEST(Uci, InfiniteThenStopAnswersAtOnce) {
    // The stop is read at the first poll after the first iteration: one report line.
    Uci u("position startpos\ngo infinite\nstop\nquit\n");
    std::vector<std::string> info = u.starting("info depth ");
    ASSERT_FALSE(info.empty()) << u.all();
    EXPECT_LE(info.size(), 2u) << u.all();
    EXPECT_TRUE(starts(u.bestmove(), "bestmove ")) << u.all();
    EXPECT_EQ(u.starting("bestmove ").size(), 1u);
}

TEST(Uci, DepthStopsAtThatDepth) {
    for (int depth : {1, 3}) {
        // Nothing after the go: a quit would end the search.
        Uci u("position startpos moves e2e4\ngo depth " + std::to_string(depth) + "\n");
        std::vector<std::string> info = u.starting("info depth ");
        ASSERT_FALSE(info.empty()) << u.all();
        EXPECT_EQ(Uci::field(info.back(), "depth"), depth) << u.all();
        for (const std::string& l : info) EXPECT_LE(Uci::field(l, "depth"), depth);
        EXPECT_TRUE(in_order(info.back(),
                             {" score cp ", " nodes ", " nps ", " time ", " hashfull ", " pv "}))
            << info.back();
        EXPECT_FALSE(u.bestmove().empty());
    }
}

TEST(Uci, MovetimeStaysWithinIt) {
    Uci u("position startpos\ngo movetime 500\n");
    ASSERT_FALSE(u.bestmove().empty()) << u.all();
    for (const std::string& l : u.starting("info depth ")) EXPECT_LT(Uci::field(l, "time"), 500);
}

TEST(Uci, ClockTimeGivesAMove) {
    Uci u(
        "position startpos moves d2d4\ngo wtime 60000 btime 60000 winc 1000 binc 1000 "
        "movestogo 30\n");
    EXPECT_TRUE(starts(u.bestmove(), "bestmove ")) << u.all();
}

TEST(Uci, PositionMovesWithCastlingEnPassantAndPromotion) {
    struct Case {
        const char* position;
        const char* fen;  // the placement after the moves
    } cases[] = {
        {"fen r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1 moves e1g1 e8c8", "2kr3r/8/8/8/8/8/8/R4RK1"},
        {"fen 4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2 moves e5d6", "4k3/8/3P4/8/8/8/8/4K3"},
        {"startpos moves e2e4 a7a6 e4e5 d7d5 e5d6",
         "rnbqkbnr/1pp1pppp/p2P4/8/8/8/PPPP1PPP/RNBQKBNR"},
        {"fen 4k3/P7/8/8/8/8/8/4K3 w - - 0 1 moves a7a8q e8d7 a8b8", "1Q6/3k4/8/8/8/8/8/4K3"},
        {"fen r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1 moves b7a8r", "R3k3/8/8/8/8/8/8/4K3"},
        {"fen 4k3/8/8/8/8/8/6p1/4K2R b K - 0 1 moves g2h1n", "4k3/8/8/8/8/8/8/4K2n"},
    };
    for (const Case& c : cases) {
        Uci u(std::string("position ") + c.position + "\nquit\n");
        EXPECT_TRUE(u.starting("info string").empty()) << c.position << "\n" << u.all();
        Board bd = board_from_squares(game.squares);
        std::string fen = board_to_fen(bd, game.side_to_move, 0, 0, 0, 0, nullptr);
        EXPECT_EQ(fen.substr(0, fen.find(' ')), c.fen) << c.position;
    }
}

TEST(Uci, RefusedPositionsAreReportedAndNotSearched) {
    Uci bad_move("position startpos moves e2e5\ngo depth 2\nquit\n");
    EXPECT_EQ(bad_move.starting("info string illegal move e2e5").size(), 1u) << bad_move.all();
    EXPECT_EQ(bad_move.bestmove(), "bestmove 0000");
    Uci bad_fen("position fen 8/8/8/8/8/8/8/8 w - - 0 1\ngo depth 2\nquit\n");
    EXPECT_EQ(bad_fen.starting("info string illegal position").size(), 1u) << bad_fen.all();
    EXPECT_EQ(bad_fen.bestmove(), "bestmove 0000");
}

TEST(Uci, MatesArePostedInMoves) {
    struct Case {
        const char* fen;
        const char* score;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "score mate 1"},  // Ra8#
        {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "score mate 1"},  // Ra1#
        {"k7/8/2K5/8/8/8/8/7R w - - 0 1", "score mate 2"},      // Kb6 Kb8 Rh8#
        {"7k/p7/5KQ1/8/8/8/8/8 b - - 0 1", "score mate -1"},    // a6 or a5, then Qg7#
    };
    for (const Case& c : cases) {
        Uci u(std::string("position fen ") + c.fen + "\ngo depth 5\n");
        std::vector<std::string> info = u.starting("info depth ");
        ASSERT_FALSE(info.empty()) << c.fen;
        EXPECT_NE(info.back().find(c.score), std::string::npos) << c.fen << "\n" << u.all();
    }
}

TEST(Uci, SearchmovesAndStalemate) {
    Uci only("position startpos\ngo depth 3 searchmoves a2a3\n");
    EXPECT_EQ(only.bestmove().substr(0, 13), "bestmove a2a3") << only.all();
    Uci none("position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo depth 3\n");
    EXPECT_EQ(none.bestmove(), "bestmove 0000") << none.all();
}

TEST(Uci, ReadyAndPonderhitDuringASearch) {
    Uci ready("position startpos\ngo infinite\nisready\nstop\nquit\n");
    EXPECT_TRUE(in_order(ready.all(), {"readyok\n", "bestmove "})) << ready.all();
    // A hit turns the pondering into the engine's own timed search, which ends by itself.
    Uci hit("position startpos moves e2e4\ngo ponder wtime 2000 btime 2000\nponderhit\n");
    EXPECT_TRUE(starts(hit.bestmove(), "bestmove ")) << hit.all();
    Uci stopped("position startpos moves e2e4\ngo ponder wtime 2000 btime 2000\nstop\nquit\n");
    EXPECT_TRUE(starts(stopped.bestmove(), "bestmove ")) << stopped.all();
}

TEST(Uci, LinesDuringASearchWaitForIt) {
    // The next position and go come after the first answer, in their order.
    Uci u("position startpos\ngo infinite\nposition startpos moves e2e4\nstop\ngo depth 2\n");
    std::vector<std::string> best = u.starting("bestmove ");
    ASSERT_EQ(best.size(), 2u) << u.all();
    EXPECT_EQ(game.side_to_move, BLACK);
}

TEST(UciTranscript, StandardOutputHoldsOnlyProtocolLines) {
    TranscriptResult r = run_session(
        "uci\nsetoption name Hash value 4\nsetoption name OwnBook value false\nisready\n"
        "ucinewgame\nposition startpos moves e2e4 e7e5\ngo depth 3\nisready\nposition startpos\n"
        "go infinite\n");
    // The input ends during the search: like quit, the end stops it, and its answer comes.
    std::vector<std::string> out = lines_of(r.out);
    ASSERT_GE(out.size(), 3u) << r.out;
    EXPECT_TRUE(starts(out[0], "Varnokin Version"));  // printed before the protocol began
    for (size_t i = 1; i < out.size(); i++) {
        const std::string& l = out[i];
        if (l.empty()) continue;
        EXPECT_TRUE(starts(l, "id ") || starts(l, "option ") || l == "uciok" || l == "readyok" ||
                    starts(l, "info ") || starts(l, "bestmove "))
            << l;
    }
    EXPECT_EQ(count_of(r.out, "bestmove "), 1u) << r.out;
    EXPECT_EQ(r.status, 1);
}

}  // namespace
