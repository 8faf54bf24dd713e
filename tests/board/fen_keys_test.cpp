/*
 * Exercises the conversion between boards and FEN text in both directions, and the pair of keys
 * computed from a board's squares. Written text is compared with literal strings, read placements
 * with boards from plainer text or with single fields. Reader messages go to the console, so tests
 * that judge them hold a Capture around the parse. The key tests first fill the shared key_tables
 * from a fixed seed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/keys.h"
#include "io/console.h"
#include "io/platform.h"
#include "support.h"

namespace {

using board_test::same_board;
using board_test::step;

// The console is given the addresses of this object's strings. The destructor passes null
// pointers, not the earlier targets, so captures cannot be nested.
struct Capture {
    std::string err, out;
    Capture() { console_capture(&err, &out); }
    ~Capture() { console_capture(nullptr, nullptr); }
};

std::string fen_of(const Position& p) {
    return board_to_fen(p.bd, p.side, p.castle[0], p.castle[1], p.castle[2], p.castle[3],
                        last_move_of(p));
}

TEST(Fen, RoundTripsOfTheFourFields) {
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ -",
        "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6",
        "rnbqkbnr/pppp1ppp/8/8/3pP3/8/PPP2PPP/RNBQKBNR b Kq e3",
        "8/8/8/8/8/8/8/8 w - -",
        "4k2r/8/8/8/8/8/8/4K3 b k -",
    };
    for (const char* fen : fens) {
        Capture quiet;
        // The comparison is exact, so each input must already be in the writer's form: four
        // fields, rights in KQkq order, a dash for none.
        EXPECT_EQ(fen_of(board_test::parse_fen(fen)), fen);
        EXPECT_EQ(quiet.err, "");
    }
}

TEST(Fen, EnPassantFieldAfterEveryDoubleStepOnly) {
    const Board start = reset_board();
    // x counts files from a = 0 and y counts rows from rank 8 = 0, so this is e2 to e4. The square
    // passed over is row 5, rank 3, hence e3.
    const Move e4 = step(4, 6, 4, 4);
    const Board after_e4 = do_move(start, e4, WHITE);
    EXPECT_EQ(board_to_fen(after_e4, BLACK, 1, 1, 1, 1, &e4),
              "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3");
    // The knight also changes its row by two, 7 to 5, so row distance alone must not bring up the
    // field.
    const Move nf3 = step(6, 7, 5, 5);
    const Board after_nf3 = do_move(start, nf3, WHITE);
    EXPECT_EQ(board_to_fen(after_nf3, BLACK, 1, 1, 1, 1, &nf3),
              "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -");
    // Written whether or not a capture is possible; Black's double step names row 6.
    const Move d5 = step(3, 1, 3, 3);
    const Board after_d5 = do_move(after_e4, d5, BLACK);
    EXPECT_EQ(board_to_fen(after_d5, WHITE, 1, 1, 1, 1, &d5),
              "rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6");
    // A single pawn step, no last move, and an empty "no move" record.
    const Move e3 = step(4, 6, 4, 5);
    EXPECT_EQ(board_to_fen(do_move(start, e3, WHITE), BLACK, 0, 0, 0, 0, &e3),
              "rnbqkbnr/pppppppp/8/8/8/4P3/PPPP1PPP/RNBQKBNR b - -");
    EXPECT_EQ(board_to_fen(start, WHITE, 1, 1, 1, 1, nullptr),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    EXPECT_EQ(board_to_fen(start, WHITE, 1, 1, 1, 1, &NO_MOVE),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

TEST(Fen, LastMovesWithOddFieldsAreNotRead) {
    const Board start = reset_board();
    // Files 9 and -7 come with ordinary double-step rows, and their square numbers y * 8 + x still
    // fall inside the board: 4 * 8 + 9 = 41 and 3 * 8 - 7 = 17. A check on the number alone would
    // let them through. The others leave the board by row.
    const Move odd[] = {step(9, 6, 9, 4), step(4, -3, 4, -1), step(4, 6, 4, 12), step(-7, 1, -7, 3),
                        step(4, 1, 4, 8)};
    for (const Move& m : odd)
        EXPECT_EQ(board_to_fen(start, WHITE, 0, 1, 0, 1, &m),
                  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w Qq -");
}

TEST(Fen, PlacementReading) {
    // err is the whole console text, so the number of messages counts too: K and q beyond the
    // eighth rank are expected to give two.
    struct Case {
        const char* text;
        const char* same_as;  // a plain placement giving the same board
        const char* err;
    } cases[] = {
        // Everything from the first space on is ignored.
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", "4k3/8/8/8/8/8/8/4K3", ""},
        {"4k3/8/8/8/8/8/8/4K3 b - - rnbq/PPPP", "4k3/8/8/8/8/8/8/4K3", ""},
        // A nine-square rank: one message for the extra piece, which is not placed.
        {"ppppppppp/8/8/8/8/8/8/4K3", "pppppppp/8/8/8/8/8/8/4K3", "BAD FEN!\n"},
        {"8p/8/8/8/8/8/8/4K3", "8/8/8/8/8/8/8/4K3", "BAD FEN!\n"},
        // Other letters take a square and place nothing; other punctuation is skipped.
        {"xk6/8/8/8/8/8/8/K7", "1k6/8/8/8/8/8/8/K7", ""},
        {"4k3/8/8/8/8/8/8/4K-3", "4k3/8/8/8/8/8/8/4K3", ""},
        // Ranks past the eighth have no squares.
        {"8/8/8/8/8/8/8/8/K", "8/8/8/8/8/8/8/8", "BAD FEN!\n"},
        {"8/8/8/8/8/8/8/8//////9/Kq", "8/8/8/8/8/8/8/8", "BAD FEN!\nBAD FEN!\n"},
        {"", "8/8/8/8/8/8/8/8", ""},
    };
    for (const Case& c : cases) {
        Board got, want;
        std::string err;
        {
            Capture cap;
            got = get_board_fen(c.text);
            // Copied out because cap ends with this block, which also releases the console before
            // the next capture starts.
            err = cap.err;
        }
        {
            Capture quiet;
            want = get_board_fen(c.same_as);
        }
        EXPECT_TRUE(same_board(got, want)) << c.text;
        EXPECT_EQ(err, c.err) << c.text;
    }
}

TEST(Fen, KingFieldsAndCountsFromThePlacement) {
    const Board bd = get_board_fen("r1b1k3/pp6/8/8/8/8/PPP5/1NQ1K2R");
    EXPECT_EQ(bd.king[0].x, 4);
    EXPECT_EQ(bd.king[0].y, 7);
    EXPECT_EQ(bd.king[1].x, 4);
    EXPECT_EQ(bd.king[1].y, 0);
    EXPECT_TRUE(same_board(bd, board_from_squares(bd.squares)));
    EXPECT_EQ(bd.piece_count[0][ROOK - 2], 1);
    EXPECT_EQ(bd.piece_count[0][KNIGHT - 2], 1);
    EXPECT_EQ(bd.piece_count[0][QUEEN - 2], 1);
    EXPECT_EQ(bd.piece_count[1][BISHOP - 2], 1);
    // Pawns are indexed by file first and side second, the reverse of piece_count: [1][1] is
    // Black's pawn on b7.
    EXPECT_EQ(bd.pawn_count[0][0], 1);
    EXPECT_EQ(bd.pawn_count[1][1], 1);
    EXPECT_EQ(bd.pawn_count[3][0], 0);
    const Board empty = get_board_fen(nullptr);
    EXPECT_TRUE(same_board(empty, get_board_fen("8/8/8/8/8/8/8/8")));
}

class Keys : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.seed_random(4711);
        for (int s = 0; s < 64; s++) draw_square_keys(s);
    }
};

TEST_F(Keys, TablesAreDrawnSquareBySquareInTheirRanges) {
    // Seeding again rewinds the generator to where SetUp began, so the loops replay its draws: for
    // each square, thirteen for key_table1, then thirteen for key_table2. One draw more or fewer
    // would shift the later values.
    platform.seed_random(4711);
    for (int s = 0; s < 64; s++) {
        for (int c = 0; c < 13; c++)
            ASSERT_EQ(key_tables.key_table1[s][c], platform.random() % 10000000) << s;
        for (int c = 0; c < 13; c++)
            ASSERT_EQ(key_tables.key_table2[s][c], platform.random() % 10000) << s;
    }
}

TEST_F(Keys, EqualitiesOfThePlacement) {
    const Board empty = get_board_fen("8/8/8/8/8/8/8/8");
    const PosKey zero = position_keys(empty.squares);
    EXPECT_EQ(zero.key1, 0);
    EXPECT_EQ(zero.key2, 0);

    // 1. Nf3 Nf6 2. Nc3 and 1. Nc3 Nf6 2. Nf3 reach the same placement.
    const Move nf3 = step(6, 7, 5, 5), nc3 = step(1, 7, 2, 5), nf6 = step(6, 0, 5, 2);
    // position_keys takes the squares alone, so move order, side to move and castling rights
    // cannot enter the keys.
    const Board a = do_move(do_move(do_move(reset_board(), nf3, WHITE), nf6, BLACK), nc3, WHITE);
    const Board b = do_move(do_move(do_move(reset_board(), nc3, WHITE), nf6, BLACK), nf3, WHITE);
    const PosKey ka = position_keys(a.squares), kb = position_keys(b.squares);
    EXPECT_EQ(ka.key1, kb.key1);
    EXPECT_EQ(ka.key2, kb.key2);

    // The key is the plain sum of the table entries of the occupied squares.
    const Board two = get_board_fen("4k3/8/8/8/8/8/8/4K3");
    const PosKey k2 = position_keys(two.squares);
    // Square 4 is e8 (0 * 8 + 4) and 60 is e1 (7 * 8 + 4); the second index is 0 for the black
    // king and 12 for the white one.
    EXPECT_EQ(k2.key1, key_tables.key_table1[4][0] + key_tables.key_table1[60][12]);
    EXPECT_EQ(k2.key2, key_tables.key_table2[4][0] + key_tables.key_table2[60][12]);

    // A white knight swapped for a black one on the same square changes the keys.
    const Board white_n = get_board_fen("4k3/8/8/8/8/5N2/8/4K3");
    const Board black_n = get_board_fen("4k3/8/8/8/8/5n2/8/4K3");
    const PosKey kw = position_keys(white_n.squares), kbk = position_keys(black_n.squares);
    EXPECT_FALSE(kw.key1 == kbk.key1 && kw.key2 == kbk.key2);

    // Full boards stay positive and far inside 32 bits.
    const PosKey full = position_keys(reset_board().squares);
    EXPECT_GT(full.key1, 0);
    // The 32 pieces add less than 10,000,000 each to key1 and less than 10,000 each to key2, which
    // gives these bounds.
    EXPECT_LT(full.key1, 320000000);
    EXPECT_LT(full.key2, 320000);
}

}  // namespace
