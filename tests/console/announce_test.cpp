// What the console says after a move (check, mate, a draw by repetition) and the question
// for a promotion piece.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/fen.h"
#include "board/keys.h"
#include "console/announce.h"
#include "console/promotion.h"
#include "io/console.h"
#include "io/input.h"
#include "io/platform.h"
#include "support/console_output.h"

namespace {

TEST(Announce, PromotionQuestion) {
    struct Case {
        const char* typed;
        int side;
        int piece;
        const char* text;
    } cases[] = {
        {"q\n", WHITE, QUEEN, "\nChoose a Piece.[Q,R,B,N].."},
        {"x\n7 n", BLACK, -KNIGHT, "\nChoose a Piece.[Q,R,B,N].."},
        {"R", BLACK, -ROOK, "\nChoose a Piece.[Q,R,B,N].."},
        {"zb", WHITE, BISHOP, "\nChoose a Piece.[Q,R,B,N].."},
        {"q", 3, 0, "\nChoose a Piece.[Q,R,B,N]..ERROR IN QUAP"},
    };
    for (const Case& c : cases) {
        input_from_string(c.typed);
        int piece = 99;
        EXPECT_EQ(output_of([&] { piece = quap(c.side); }), c.text);
        EXPECT_EQ(piece, c.piece) << c.typed;
    }
    input_from_string("xyz");
    EXPECT_THROW(output_of([] { quap(WHITE); }), InputEnded);
    input_from_stdin();
}

TEST(Announce, CheckAndMate) {
    struct Case {
        const char* fen;
        int side, epx, epy, xboard;
        int result;
        const char* text;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R", WHITE, -1, -1, 0, 0, ""},  // not in check
        {"4k3/8/8/8/8/8/8/R3K3", BLACK, -1, -1, 0, 0, ""},  // the a1 rook does not reach e8
        {"4k3/8/8/8/8/8/8/4R1K1", BLACK, -1, -1, 0, 0, "\nCheck!"},
        {"4k3/8/8/8/8/8/8/4R1K1", BLACK, -1, -1, 1, 0, ""},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR", WHITE, -1, -1, 0, 1, "\nCHECKMATE!!"},
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR", WHITE, -1, -1, 1, 1,
         "\n0-1 {Black mates}\n"},
        {"6rk/5Npp/8/8/8/8/8/4K3", BLACK, -1, -1, 1, 1, "\n1-0 {White mates}\n"},
        // The only way out is the en-passant capture, so it matters that it is passed on.
        {"r6k/8/3p4/1Ppp4/1K6/7r/8/8", WHITE, 2, 2, 0, 0, "\nCheck!"},
        {"r6k/8/3p4/1Ppp4/1K6/7r/8/8", WHITE, -1, -1, 0, 1, "\nCHECKMATE!!"},
    };
    for (const Case& c : cases) {
        Board bd = get_board_fen(c.fen);
        // Stale counts are put right before the test.
        for (auto& side : bd.piece_count)
            for (auto& n : side) n = 0;
        console.xboard_mode = c.xboard;
        int result = -1;
        EXPECT_EQ(output_of([&] { result = announce_check(c.side, bd, c.epx, c.epy); }), c.text)
            << c.fen;
        EXPECT_EQ(result, c.result) << c.fen;
        console.xboard_mode = 0;
    }
}

TEST(Announce, DrawByRepetitionInEachMode) {
    platform.seed_random(99);
    for (int s = 0; s < 64; s++) draw_square_keys(s);
    for (Move& m : history) m = NO_MOVE;
    // The knights go out and back twice: the initial position stands a third time.
    const char* dance[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    for (int i = 0; i < 8; i++) {
        const char* w = dance[i % 4];
        history[i] = Move{};
        history[i].fx = w[0] - 'a';
        history[i].fy = '8' - w[1];
        history[i].tx = w[2] - 'a';
        history[i].ty = '8' - w[3];
    }
    const Board bd = reset_board();
    struct Case {
        int xboard;
        DrawAfter after;
        int move_number;
        int result;
        const char* text;
    } cases[] = {
        {0, AFTER_PLAYER_MOVE, 5, 1, "You May Claim DRAW by repetition!\n"},
        {0, AFTER_COMPUTER_MOVE, 5, 1, "\nDRAW by repetition!\n"},
        {1, AFTER_PLAYER_MOVE, 5, 1, "1/2-1/2 {Draw by repetition}\n"},
        {1, AFTER_COMPUTER_MOVE, 5, 1, "1/2-1/2 {Draw by repetition}\n"},
        {0, AFTER_COMPUTER_MOVE, 3, 0, ""},  // after one dance: only the second time
    };
    for (const Case& c : cases) {
        console.xboard_mode = c.xboard;
        int result = -1;
        EXPECT_EQ(output_of([&] { result = test_for_draw(WHITE, c.move_number, bd, c.after); }),
                  c.text);
        EXPECT_EQ(result, c.result);
        console.xboard_mode = 0;
    }
    for (Move& m : history) m = NO_MOVE;
    platform_reset();
}

}  // namespace
