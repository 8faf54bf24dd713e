// Random bytes and random command lines fed to the whole program in process: it must never
// crash or hang, must end as QUIT does at the end of the input, and must leave a position the
// rules can play from.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/rules.h"
#include "console/game.h"
#include "expect.h"
#include "io/platform.h"
#include "search/search.h"
#include "session.h"
#include "transcript.h"

namespace {

int no_shell(const char*) {
    return 0;
}

// The minimum depth is always searched in full, whatever the time limit, so a search under a
// deep search or quiescence depth may run for minutes. A session's searches are held to this
// quiescence depth (the prompt still takes and shows what was typed), read when the search
// starts its clock; and a session that spends this many nodes, counted at the search's poll for
// a stop (every 1024 nodes from its second iteration on), is ended there, which is no finding:
// the game it leaves must still be playable.
constexpr int32_t QUIESCENCE_CAP = 4;
constexpr int64_t SESSION_NODES = 4000000;

struct SessionBudget {};

struct NodeCount {
    int64_t spent = 0;  // nodes of the searches already over
    int64_t seen = 0;   // the running search's count at the last poll
};
NodeCount session_nodes;

bool spend_nodes() {
    int64_t now = search.nodes_before + search.nodes;
    if (now < session_nodes.seen) session_nodes.spent += session_nodes.seen;
    session_nodes.seen = now;
    if (session_nodes.spent + session_nodes.seen > SESSION_NODES) throw SessionBudget{};
    return false;
}

int64_t (*real_cpu_microseconds)();

int64_t capped_cpu_microseconds() {
    if (search.nodes == 0) {  // a search starting
        int32_t& q = search.ctx[0].quiesce_base;
        q = std::min(q, QUIESCENCE_CAP);
    }
    return real_cpu_microseconds();
}

// Words and answers the loop knows, so that the random lines reach deep into the commands.
const char* const vocabulary[] = {
    "e2e4",
    "e7e5",
    "d2d4",
    "d7d5",
    "g1f3",
    "b8c6",
    "f1c4",
    "f8c5",
    "e1g1",
    "e8g8",
    "e1c1",
    "e8c8",
    "0-0",
    "o-o",
    "0-0-0",
    "o-o-o",
    "ep",
    "EP",
    "r",
    "undo",
    "retake",
    "goto",
    "moves",
    "fen",
    "dfen",
    "new",
    "reset",
    "b",
    "board",
    "a",
    "analy",
    "d",
    "danger",
    "skill",
    "hash",
    "limit",
    "qui",
    "depth",
    "depth 3",
    "depth 99",
    "cmove",
    "death",
    "book",
    "learn",
    "coff",
    "timer",
    "clock",
    "set",
    "hint",
    "random",
    "help",
    "comphelp",
    "about",
    "credits",
    "bm",
    "-",
    "x;y",
    "a7a8q",
    "h2h1n",
    "e2-e4",
    "E7E5",
    "w",
    "b",
    "W",
    "B",
    "Q",
    "n",
    "1",
    "2",
    "5",
    "-3",
    "0",
    "40",
    "100000",
    "KQkq",
    "-",
    "Kq",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -",
    "4k3/P7/8/8/8/8/6p1/4K3 w - -",
    "8/8/8/3pP3/8/8/8/k6K w - d6",
    "4k3/8/8/8/8/8/8/8 w - -",
    "7K/5k2/8/8/8/8/8/8",
    "rnbqkbnrr/pp/9/8/8/8/8/8/8/8 w",
};

std::string random_square(std::mt19937& rng) {
    std::string s;
    s += static_cast<char>('a' + rng() % 8);
    s += static_cast<char>('1' + rng() % 8);
    return s;
}

std::string random_line(std::mt19937& rng) {
    switch (rng() % 8) {
        case 7:  // with the automatic move on, a hint is played: the game moves on
            return "hint";
        case 0: {  // raw bytes, newlines excluded, sometimes longer than the line room
            std::string s(rng() % 130, ' ');
            for (char& c : s) {
                c = static_cast<char>(rng() % 256);
                if (c == '\n') c = ' ';
            }
            return s;
        }
        case 1:
        case 2:  // a move between random squares, now and then with a letter
            return random_square(rng) + (rng() % 5 == 0 ? "-" : "") + random_square(rng) +
                   (rng() % 7 == 0 ? "qrbnx"[rng() % 5] + std::string() : "");
        default:
            return vocabulary[rng() % (sizeof vocabulary / sizeof vocabulary[0])];
    }
}

// The position is one the rules can go on from.
void expect_playable() {
    int kings[2] = {0, 0};
    for (int i = 0; i < 64; i++) {
        int p = game.squares[i];
        ASSERT_GE(p, -KING);
        ASSERT_LE(p, KING);
        if (p == KING) kings[0]++;
        if (p == -KING) kings[1]++;
        if (p == PAWN || p == -PAWN) {
            ASSERT_TRUE(i >= 8 && i < 56) << "pawn on square " << i;
        }
    }
    ASSERT_EQ(kings[0], 1);
    ASSERT_EQ(kings[1], 1);
    ASSERT_TRUE(game.side_to_move == WHITE || game.side_to_move == BLACK);
    ASSERT_GE(game.move_number, 1);
    ASSERT_LE(current_half_move(), HISTORY_SIZE);
    Board bd = board_from_squares(game.squares);
    EXPECT_EQ(in_check(bd, 3 - game.side_to_move), 0) << "the side not to move is in check";
    for (int c : game.castle) EXPECT_TRUE(c == 0 || c == 1);
}

TEST(Fuzz, RandomInputNeverBreaksTheGame) {
    WorkFolder work;
    platform.shell = no_shell;
    real_cpu_microseconds = platform.cpu_microseconds;
    platform.cpu_microseconds = capped_cpu_microseconds;
    std::mt19937 rng(20261220);
    for (int session = 0; session < 24; session++) {
        std::string input = "cmove\n";
        int lines = 100 + static_cast<int>(rng() % 300);
        for (int i = 0; i < lines; i++) input += random_line(rng) + "\n";
        // Now and then the input stops in the middle of a line or a prompt.
        if (session % 3 == 0) input += "goto\n3";
        session_nodes = NodeCount();
        search_hooks = SearchHooks{};
        search_hooks.stop_now = spend_nodes;
        SessionResult r{"", "", 1};
        try {
            r = run_in_process({}, input, work.path);
            EXPECT_EQ(r.status, 1) << "session " << session;
        } catch (const SessionBudget&) {
            r.err = "(ended when its search nodes were spent)";
        }
        expect_playable();
        if (HasFailure()) {
            ADD_FAILURE() << "session " << session << " ended:\n"
                          << r.err.substr(r.err.size() > 3000 ? r.err.size() - 3000 : 0);
            break;
        }
    }
    search_hooks = SearchHooks{};
    platform_reset();
}

}  // namespace
