// The driver, the alpha-beta and the quiescence search on positions whose answer is known, the
// console and xboard texts, the clock and the resignation test.
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>

#include "board/fen.h"
#include "board/keys.h"
#include "board/movelist.h"
#include "search/movegen.h"
#include "search/timing.h"
#include "search/ttable.h"
#include "support.h"

namespace {
using namespace search_test;

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

bool has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

TEST(Search, MateInOneAfterOneIteration) {
    Root r = root("6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1");
    Result res = run(r, 14, 3);
    EXPECT_EQ(coord(res.best), "d1d8");
    EXPECT_EQ(res.best.score, MATE_IN_ONE);
    EXPECT_EQ(res.best.mate_mark, 1);
    EXPECT_EQ(count_of(res.text, "{L"), 1) << res.text;
    EXPECT_TRUE(has(res.text, " (Mate 1 ply)  ")) << res.text;
    EXPECT_EQ(search.depth_reached, 0);
    EXPECT_TRUE(has(res.text, "\nPV : d1d8# \n")) << res.text;
}

TEST(Search, MatesInTwoAndThree) {
    struct Case {
        const char* fen;
        const char* move;
        int plies;
    } cases[] = {
        {"3r4/2p1pp1p/pp6/1kp1N3/4bP2/1PK3P1/P1P4P/8 w - - 0 1", "a2a4", 3},
        {"2k1rr2/ppp2Rpp/8/1Qb5/8/P1P1q3/1P4PP/R6K w - - 0 1", "b5d7", 5},
    };
    for (const Case& c : cases) {
        Root r = root(c.fen);
        Result res = run(r, 14, 4);
        EXPECT_EQ(coord(res.best), c.move) << c.fen;
        EXPECT_EQ(res.best.score, MATE_SCORE - c.plies) << c.fen;
        EXPECT_EQ(res.best.mate_mark, 1) << c.fen;
        EXPECT_TRUE(has(res.text, " (Mate " + std::to_string(c.plies) + " ply)  ")) << res.text;
    }
}

TEST(Search, EveryReplyAllowsMate) {
    // After 1. a4+ in the first mate in two: every black reply is mated at once.
    Root r = root("3r4/2p1pp1p/pp6/1kp1N3/P3bP2/1PK3P1/2P4P/8 b - - 0 1");
    Result res = run(r, 14, 2);
    EXPECT_EQ(res.best.score, -(MATE_SCORE - 2));
    EXPECT_EQ(res.best.mate_mark, -1);
    EXPECT_TRUE(has(res.text, " (Mated 2 ply) ")) << res.text;
}

TEST(Search, NoMoveAndBareMaterialGiveNoMove) {
    const char* fens[] = {
        "8/8/4k3/8/8/3K4/8/8 w - - 0 1",       // bare kings
        "8/8/4k3/8/8/3KN3/8/8 b - - 0 1",      // a knight alone
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",      // stalemate
        "6k1/8/8/8/8/8/5PPP/3r2K1 w - - 0 1",  // checkmated
    };
    for (const char* fen : fens) {
        Root r = root(fen);
        Result res = run(r, 14, 3);
        EXPECT_EQ(res.best.fx, -1) << fen;
        EXPECT_EQ(res.best.score, 0) << fen;
        EXPECT_EQ(search.draw_flag[0], 1) << fen;
        EXPECT_EQ(search.root_eval, 0) << fen;
        EXPECT_EQ(count_of(res.text, "{L"), 1) << fen;
    }
}

TEST(Search, TableResultDropsTheDrawOfTheMoveItBeats) {
    // Nxc6 leaves a knight alone: a draw, searched first. Kf1 is settled by the table as
    // clearly better; the node's score is then no draw.
    Root r = root("4k3/8/2n5/8/3N4/8/8/4K3 w - - 0 1");
    SearchContext& c = search.ctx[0];
    c.alpha = -WINDOW;
    c.beta = WINDOW;
    c.follow_pv = 0;
    c.hash_move_code = c.hash_move_extra = -1;
    search.pv[0][0] = NO_MOVE;
    Board after = get_board_fen("4k3/8/2n5/8/3N4/8/8/5K2");
    PosKey key = position_keys(after.squares);
    table_allocate(10);
    search.table_on = 1;
    table_store(-1, key.key1, key.key2, 16, 5000, 0, BOUND_EXACT, 1, NO_MOVE);
    std::string text, out;
    console_capture(&text, &out);
    compiter(r.bd, 2, 0);
    console_capture(nullptr, nullptr);
    search.table_on = 0;
    table_release();
    EXPECT_EQ(coord(search.best_move[0]), "e1f1");
    EXPECT_EQ(search.best_move[0].score, 5000);
    EXPECT_EQ(search.best_move[0].hash_mark, -1);
    EXPECT_EQ(search.draw_flag[0], 0);
}

TEST(Search, SingleLegalMoveInPlayIsOneIteration) {
    // The king in the corner has one square.
    Root r = root("k7/7R/8/8/8/8/8/6K1 b - - 0 1");
    Result res = run(r, 14, 4, 0);
    EXPECT_EQ(coord(res.best), "a8b8");
    EXPECT_EQ(count_of(res.text, "{L"), 1) << res.text;
    EXPECT_TRUE(has(res.text, "[1 Move]  ")) << res.text;
    EXPECT_EQ(search.depth_reached, 0);
}

TEST(Search, RepetitionScoresZeroOnlyWithTheTable) {
    load_tables();  // the keys are drawn with the tables
    // White is a queen down; Kh1-g1 leads to a position that Black to move has seen twice.
    const char* fen = "q5k1/5ppp/8/8/8/8/6PP/7K w - - 0 1";
    PosKey seen = position_keys(get_board_fen("q5k1/5ppp/8/8/8/8/6PP/6K1").squares);
    auto search_with = [&](int hash_size) {
        Root r = root(fen);
        update_poslist(search.ctx[0], BLACK, seen.key1, seen.key2);
        update_poslist(search.ctx[0], BLACK, seen.key1, seen.key2);
        return run(r, hash_size, 2);
    };
    Result on = search_with(14);
    EXPECT_EQ(coord(on.best), "h1g1");
    EXPECT_EQ(on.best.score + search.root_eval, 0);
    EXPECT_EQ(search.draw_flag[0], 0);
    Result off = search_with(0);
    EXPECT_LT(off.best.score + search.root_eval, -500) << "size 0 sees no repetition";
    EXPECT_FALSE(has(off.text, "Table Hits"));
}

TEST(Search, ReturnedScoreIsTheGainOverTheStaticScore) {
    Root r = root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1");
    Result res = run(r, 14, 2);
    EXPECT_NE(search.root_eval, 0);
    char shown[32];
    std::snprintf(shown, sizeof shown, " (%.2f)", res.best.score * 0.01);
    EXPECT_TRUE(has(res.text, shown)) << shown << "\n" << res.text;
    char root_line[48];
    std::snprintf(root_line, sizeof root_line, "\nCurrent Position=%.2f\n{L2}  ",
                  search.root_eval * 0.01);
    EXPECT_TRUE(has(res.text, root_line)) << res.text;
}

int64_t stopped_clock() {
    return 0;
}

TEST(Search, DrawnRootIsReportedAsScoreZero) {
    // A drawn root scores 0 in the report: after " (Draw)" the padding follows 0 minus the
    // static score, not the empty move's score.
    const char* fens[] = {
        "8/8/4k3/8/8/3K4/8/8 w - - 0 1",   // bare kings
        "8/8/4k3/8/8/3KN3/8/8 b - - 0 1",  // a knight alone
        "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",  // stalemate
    };
    for (const char* fen : fens) {
        Root r = root(fen);
        int shown = -defsc(r.pos.side, r.bd, search.ctx[0]);
        Result res = run(r, 14, 3);
        std::string pad =
            std::string(shown >= 0 ? " " : "") + (shown >= -999 && shown <= 999 ? " " : "");
        EXPECT_TRUE(has(res.text, " (Draw)" + pad + "  Nodes=")) << fen << "\n" << res.text;

        // The engine's thinking line shows the same score, never the empty move's.
        Root x = root(fen);
        platform.cpu_microseconds = stopped_clock;
        console.xboard_mode = 1;
        Result post = run(x, 14, 3, 0, 1);
        console_reset();
        platform_reset();
        EXPECT_TRUE(has(post.text, "\n2 " + std::to_string(shown) + " 0 0 \n")) << fen << "\n"
                                                                                << post.text;
    }
}

TEST(Search, ConsoleReport) {
    platform.cpu_microseconds = stopped_clock;
    Root r = root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    Result res = run(r, 14, 3);
    platform_reset();
    const std::string& t = res.text;
    EXPECT_EQ(t.rfind("[20 Moves]  \nCurrent Position=0.00\n{L2}  ", 0), 0u) << t;
    EXPECT_EQ(count_of(t, "{L"), 3);
    EXPECT_EQ(count_of(t, "  Nodes="), 3);
    EXPECT_TRUE(has(t, "  [0.00s]"));
    EXPECT_TRUE(has(t, "\nNodes=" + std::to_string(search.nodes) +
                           "  Eval=" + std::to_string(search.evals) + "\n"))
        << t;
    EXPECT_TRUE(has(t, "Table Hits=")) << t;
    EXPECT_TRUE(has(t, " Entries]\n\nPV : ")) << t;
    // The line printed is the one returned, the best move first.
    size_t pv = t.find("\nPV : ");
    EXPECT_EQ(t.substr(pv + 6, 4), coord(res.best));
    EXPECT_GE(search.pv_length[0], 3);
    EXPECT_EQ(search.depth_reached, 3);
    EXPECT_EQ(search.last_elapsed, 0);

    // The same search again counts the same nodes.
    int64_t nodes = search.nodes;
    Root again = root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    run(again, 14, 3);
    EXPECT_EQ(search.nodes, nodes);
}

TEST(Search, EachSearchStandsAlone) {
    // What an earlier search left in its lines (castling moves, table marks) is not read by
    // the next search as its own previous line.
    const char* fen = "r3k2r/pppq1ppp/2npbn2/2b1p3/2B1P3/2NPBN2/PPPQ1PPP/R3K2R w KQkq - 0 1";
    auto search_after = [&](const Move& left) {
        for (int p = 0; p < MAX_PLY; p++) {
            search.saved_pv[p] = left;
            for (int j = 0; j < MAX_PLY; j++) search.pv[p][j] = left;
        }
        Root r = root(fen);
        Result res = run(r, 14, 3);
        return std::make_pair(search.nodes, res.text);
    };
    const Move none = {-1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    const Move castled = {7, 7, 5, 7, 0, 1, 0, 0, 0, -1, 0, 0};
    // The texts show the time each search took: on a stopped clock it is the same.
    platform.cpu_microseconds = stopped_clock;
    std::pair<int64_t, std::string> clean = search_after(none);
    std::pair<int64_t, std::string> behind = search_after(castled);
    platform_reset();
    EXPECT_EQ(clean.first, behind.first);
    EXPECT_TRUE(clean.second == behind.second) << "the console texts differ";
}

TEST(Search, XboardThinkingLines) {
    Root r = root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    console.xboard_mode = 1;
    Result quiet = run(r, 14, 3, 0, 0);
    EXPECT_EQ(quiet.text, "Current Position=0.00\n");
    Root p = root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    Result post = run(p, 14, 3, 0, 1);
    console_reset();
    std::istringstream lines(post.text);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Current Position=0.00");
    int depth = 2;
    long total = 0;
    while (std::getline(lines, line)) {
        int d = 0, cs = 0;
        long score = 0, nodes = 0;
        int used = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %ld %d %ld %n", &d, &score, &cs, &nodes, &used), 4)
            << line;
        EXPECT_EQ(d, depth++);
        EXPECT_GE(nodes, total);  // the running total
        total = nodes;
        std::string moves = line.substr(used);
        EXPECT_EQ(moves.substr(0, 4).find_first_not_of("abcdefgh12345678"), std::string::npos)
            << line;
        // Moves stand in pairs: one space after the first of a pair, two after the second.
        EXPECT_NE(moves.find("  "), std::string::npos) << line;
    }
    EXPECT_EQ(depth, 5);
    EXPECT_EQ(total, search.nodes);
}

int64_t clock_calls = 0;
int64_t counting_clock() {
    clock_calls++;
    return 0;
}

TEST(Search, NoAllowanceNeverPollsTheClock) {
    platform.cpu_microseconds = counting_clock;
    clock_calls = 0;
    Root r = root("r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7", 0);
    Result res = run(r, 14, 3, 0);
    int iterations = count_of(res.text, "{L");
    EXPECT_EQ(iterations, 3);
    // The start reading and one reading per iteration for the report; no poll.
    EXPECT_EQ(clock_calls, 1 + iterations);
    EXPECT_FALSE(has(res.text, "Table Hits")) << "no table in play without time";
    platform_reset();
}

// Start of the search at 0; the first reading after it gives `first` microseconds and every
// later one 100 seconds.
int64_t reading = 0;
int64_t first_reading = 0;
int64_t staged_clock() {
    int64_t n = reading++;
    return n == 0 ? 0 : n == 1 ? first_reading : 100000000;
}

TEST(Search, BudgetDecidesTheNextIteration) {
    for (int64_t first : {2400000, 2500000}) {
        platform.cpu_microseconds = staged_clock;
        reading = 0;
        first_reading = first;
        Root r = root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 50);
        Result res = run(r, 14, 1, 0);
        platform_reset();
        if (first < 2500000) {
            // Half the allowance not yet used: one more iteration, cut by the clock.
            EXPECT_TRUE(has(res.text, "{L3}")) << res.text;
            EXPECT_TRUE(has(res.text, " (ABORT) ")) << res.text;
            EXPECT_TRUE(has(res.text, " - D'oh")) << res.text;
            EXPECT_EQ(search.last_elapsed, 1000);
            EXPECT_NE(res.best.fx, -1) << "the first iteration's move stands";
        } else {
            EXPECT_FALSE(has(res.text, "{L3}")) << res.text;
            EXPECT_EQ(search.last_elapsed, 25);
            EXPECT_EQ(search.depth_reached, 1);
        }
        EXPECT_TRUE(has(res.text, "Table Hits=")) << "5 seconds in play use the table";
    }
}

TEST(Search, LastPlyEndsWithTheStaticScore) {
    Root r = root("r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7");
    const int last = MAX_PLY - 1;
    search.ctx[last] = search.ctx[0];
    search.ctx[last].lists = &search.lists[last];
    search.ctx[last].alpha = -WINDOW;
    search.ctx[last].beta = WINDOW;
    SearchContext guard = search.ctx[last];
    int stat = defsc(WHITE, r.bd, search.ctx[last]);
    EXPECT_EQ(quiesce(r.bd, 3, 2 - last), stat);
    EXPECT_EQ(search.pv_length[last], last);
    compiter(r.bd, 2 - last, 4);
    EXPECT_EQ(search.best_move[last].score, stat);
    EXPECT_EQ(search.best_move[last].fx, -1);
    EXPECT_EQ(search.ctx[last].side, guard.side);

    // Lines that run into the last ply from below stop there and leave the board as it was.
    Root k = root("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    const Board before = k.bd;
    for (int start : {MAX_PLY - 6, MAX_PLY - 3}) {
        search.ctx[start] = search.ctx[0];
        search.ctx[start].lists = &search.lists[start];
        search.ctx[start].alpha = -WINDOW;
        search.ctx[start].beta = WINDOW;
        int v = quiesce(k.bd, 10, 2 - start);
        EXPECT_GT(v, -WINDOW);
        EXPECT_LE(search.pv_length[start], MAX_PLY);
        compiter(k.bd, 2 - start, 5);
        EXPECT_NE(search.best_move[start].fx, -1);
        EXPECT_LE(search.pv_length[start], MAX_PLY);
        EXPECT_EQ(std::memcmp(&before, &k.bd, sizeof before), 0);
    }
}

TEST(Quiescence, StandPatCapturesAndChecks) {
    auto q = [](const char* fen, int depth, int alpha = -WINDOW, int beta = WINDOW) {
        Root r = root(fen);
        search.ctx[0].alpha = alpha;
        search.ctx[0].beta = beta;
        int64_t nodes = search.nodes;
        int v = quiesce(r.bd, depth, 2);
        return std::make_pair(v, search.nodes - nodes);
    };
    const char* quiet = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    Root s = root(quiet);
    int stat = defsc(WHITE, s.bd, search.ctx[0]);
    EXPECT_EQ(q(quiet, 0).first, stat);

    // Above beta the static score is returned before any move is looked at.
    const char* tense = "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq - 0 3";
    Root t = root(tense);
    int tstat = defsc(BLACK, t.bd, search.ctx[0]);
    std::pair<int, int64_t> cut = q(tense, 0, -WINDOW, tstat - 1);
    EXPECT_EQ(cut.first, tstat);
    EXPECT_EQ(cut.second, 0);

    // A capture that mates is found by the ordering.
    EXPECT_EQ(q("3r2k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", 0).first, MATE_IN_ONE);
    // A quiet mate is seen only with extra depth left.
    EXPECT_EQ(q("6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", 1).first, MATE_IN_ONE);
    Root m = root("6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1");
    EXPECT_EQ(q("6k1/5ppp/8/8/8/8/8/3R2K1 w - - 0 1", 0).first, defsc(WHITE, m.bd, search.ctx[0]));
    // Bare material is a draw.
    EXPECT_EQ(q("8/8/4k3/8/8/3KB3/8/8 w - - 0 1", 1).first, 0);
    EXPECT_EQ(search.draw_flag[0], 1);
}

TEST(Resign, Thresholds) {
    struct Case {
        const char* fen;
        int low;  // the static score must lie in [low, high) for the case to mean anything
        int high;
        int score;
        int depth;
        int expected;
    } cases[] = {
        {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", -100000, -400, -51, 5, 1},
        {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", -100000, -400, -50, 5, 0},
        {"3qk3/8/8/8/8/8/8/4K3 w - - 0 1", -100000, -400, -5000, 4, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1", -300, -250, -201, 5, 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R1BQKBNR w KQkq - 0 1", -300, -250, -200, 5, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPP3/RNBQKBNR w KQkq - 0 1", -350, -300, -151, 5, 1},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPP3/RNBQKBNR w KQkq - 0 1", -350, -300, -150, 5, 0},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", -50, 50, -9999, 9, 0},
    };
    for (const Case& c : cases) {
        Root r = root(c.fen);
        SearchContext ctx = search.ctx[0];
        int e = defsc(WHITE, r.bd, ctx);
        ASSERT_TRUE(e >= c.low && e < c.high) << c.fen << " scores " << e;
        ctx.total_points = ctx.white_points = ctx.black_points = 0;
        search.depth_reached = c.depth;
        EXPECT_EQ(should_resign(c.score, r.bd, ctx), c.expected) << c.fen << " " << c.score;
        if (c.depth > 4) {
            EXPECT_EQ(ctx.total_points, search.ctx[0].total_points) << "points recounted";
        }
    }
}

}  // namespace
