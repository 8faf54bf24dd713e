#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "eval/endings.h"
#include "eval/eval.h"
#include "eval_support.h"
#include "io/platform.h"

using namespace eval_test;

namespace {

class Evaluate : public ::testing::Test {
  protected:
    void SetUp() override {
        init_tables();
        zero_weights();
    }
    void TearDown() override { platform_reset(); }
};

// The board mirrored top to bottom with the colours exchanged.
Board mirrored(const Board& bd) {
    int32_t squares[64];
    for (int s = 0; s < 64; s++) squares[(7 - s / 8) * 8 + s % 8] = -bd.squares[s];
    return board_from_squares(squares);
}

TEST_F(Evaluate, BareKingsScoreZeroWithoutTouchingTheMaps) {
    Board bd = board("4k3/8/8/8/8/8/8/4K3");
    eval_scratch.white_attacks[5] = 3;  // a marker: the call must not get that far
    EXPECT_EQ(defsc(WHITE, bd, context(bd)), 0);
    EXPECT_EQ(eval_scratch.white_attacks[5], 3);
    eval_scratch.white_attacks[5] = 0;
}

TEST_F(Evaluate, HandComputedPosition) {
    // King and rook against king and knight (T = 8, a mixture, so the full evaluation runs).
    // Empty squares -2, black king +36, hanging knight on h8 -228, white king -11, rook 509,
    // trading 78 - 8; Black's lone knight keeps the score at least 0.
    Board bd = board("k6n/8/8/8/8/8/8/K6R");
    EXPECT_EQ(defsc(WHITE, bd, context(bd)), -2 + 36 - 228 - 11 + 509 + 70);
    EXPECT_EQ(defsc(BLACK, bd, context(bd, BLACK)), -(-2 + 36 - 228 - 11 + 509 + 70));
    EXPECT_TRUE(maps_clear());
}

TEST_F(Evaluate, InitialPositionIsBalanced) {
    Board bd = reset_board();
    SearchContext ctx = context(bd);
    ctx.castle_wk = ctx.castle_wq = ctx.castle_bk = ctx.castle_bq = 1;
    EXPECT_EQ(defsc(WHITE, bd, ctx), 0);
    init_tables();  // the shipped weights read the same for both sides
    EXPECT_EQ(defsc(WHITE, bd, ctx), 0);
    EXPECT_TRUE(maps_clear());
}

TEST_F(Evaluate, EndingDispatch) {
    struct Case {
        const char* placement;
        int (*ending)(int, const Board&, const SearchContext&);
    } cases[] = {
        {"4k3/4p3/8/8/8/8/3PP3/4K3", pawn_ending},
        {"4k3/4p3/8/8/8/8/3PP3/4KN2", knight_ending},
        {"4k1n1/4p3/8/8/8/8/3PP3/4KN2", knight_ending},
        {"4k3/4p3/8/8/8/8/3PP3/4KB2", bishop_ending},
        {"2b1k3/4p3/8/8/8/8/3PP3/4K3", bishop_ending},
        {"r3k3/4p3/8/8/8/8/3PP3/4KR2", rook_ending},
        // Exactly 30 points, no queens (checked below).
        {"r3k2r/ppppp3/8/8/8/8/PPPP1P2/R4RK1", rook_ending},
    };
    for (const Case& c : cases) {
        Board bd = board(c.placement);
        for (int side : {WHITE, BLACK}) {
            SearchContext ctx = context(bd, side);
            ASSERT_LE(ctx.total_points, 30);
            EXPECT_EQ(defsc(side, bd, ctx), c.ending(side, bd, ctx)) << c.placement;
        }
    }
    EXPECT_EQ(context(board("r3k2r/ppppp3/8/8/8/8/PPPP1P2/R4RK1")).total_points, 30);
    // King and knight against king: the knight ending's early return.
    Board kn = board("4k3/8/8/8/8/8/8/4KN2");
    EXPECT_EQ(defsc(WHITE, kn, context(kn)), 0);
}

TEST_F(Evaluate, TradingDownWhenAhead) {
    // The same board with the points split evenly and with White 10 ahead at T = 40: only the
    // trading term (78 - 40) differs.
    Board bd = board("rq2k3/p7/8/8/8/8/PPPPPP2/R2QK2R");
    SearchContext even = context(bd);
    ASSERT_EQ(even.total_points, 40);
    even.white_points = even.black_points = 20;
    SearchContext white_up = even;
    white_up.white_points = 25;
    white_up.black_points = 15;
    SearchContext black_up = even;
    black_up.white_points = 15;
    black_up.black_points = 25;
    int base = defsc(WHITE, bd, even);
    EXPECT_EQ(defsc(WHITE, bd, white_up) - base, 38);
    EXPECT_EQ(defsc(WHITE, bd, black_up) - base, -38);
}

TEST_F(Evaluate, KingShelterAndCastlingRights) {
    struct Case {
        const char* name;
        const char* placement;
        int total_override;  // 0: the board's points
        int sheltered;       // 1: the castling rights make no difference
    } cases[] = {
        {"g1 with rook h1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R5KR", 0, 0},
        {"f1 with rook g1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4KR1", 0, 0},
        {"g1 after castling", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4RK1", 0, 1},
        {"c1 with rook a1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R1K4R", 0, 0},
        {"c1 with rook b1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/1RK4R", 0, 0},
        {"b1 with rook a1", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/RK5R", 0, 0},
        {"c1 after castling", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/2KR3R", 0, 1},
        // In the centre only while more than 64 points remain.
        {"e1 with all material", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 0, 0},
        {"f1 with all material", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1KNR", 0, 0},
        {"d1 at T = 69", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBK1BNR", 0, 0},
        {"f1, no rook on g1 or h1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1KN1", 0, 0},
        {"c1, no rook on a1 or b1", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NKQ1BNR", 0, 1},
        {"e1 at T = 64", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 64, 1},
        {"e1 at T = 36", "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R", 0, 1},
        {"king off its back row", "rnbqkbnr/pppppppp/8/8/8/8/PPPPKPPP/RNBQ1BNR", 0, 1},
    };
    for (const Case& c : cases) {
        Board bd = board(c.placement);
        SearchContext none = context(bd);
        if (c.total_override) {
            none.total_points = c.total_override;
            none.white_points = c.total_override / 2;
            none.black_points = c.total_override / 2;
        }
        SearchContext both = none, one = none;
        both.castle_wk = both.castle_wq = 1;
        one.castle_wq = 1;
        int v0 = defsc(WHITE, bd, none);
        if (c.sheltered) {
            EXPECT_EQ(defsc(WHITE, bd, both), v0) << c.name;
        } else {
            EXPECT_EQ(defsc(WHITE, bd, both) - v0, 16) << c.name;
            EXPECT_EQ(defsc(WHITE, bd, one) - v0, 9) << c.name;
        }
    }
    // Black the same on row 0: the king on e8 with all material is not sheltered, so its
    // castling rights count (against White).
    Board bd = board("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQ1RK1");
    SearchContext ctx = context(bd);
    ctx.castle_bk = ctx.castle_bq = 1;
    int with_rights = defsc(WHITE, bd, ctx);
    ctx.castle_bk = ctx.castle_bq = 0;
    EXPECT_EQ(defsc(WHITE, bd, ctx) - with_rights, 16);
}

TEST_F(Evaluate, DrawishMaterialAndMatingMaterial) {
    // Bishop against knight: both sides are clamped, so the score is exactly 0.
    Board bn = board("4k3/8/8/3n4/8/2B5/8/4K3");
    EXPECT_EQ(defsc(WHITE, bn, context(bn)), 0);
    // King and knight against king, queen and pawns: never above 0 for White.
    Board nq = board("4k3/pppq4/8/8/8/8/8/4KN2");
    EXPECT_LE(defsc(WHITE, nq, context(nq)), 0);
    // Queen against bare king: +10000 on top of the rest (seen from both sides).
    Board kq = board("4k3/8/8/8/8/8/8/3QK3");
    int v = defsc(WHITE, kq, context(kq));
    EXPECT_GT(v, 10000);
    EXPECT_EQ(defsc(BLACK, kq, context(kq, BLACK)), -v);
    // And for Black with rook and bishop (T = 8, a mixture): -10000.
    Board rbk = board("3rkb2/8/8/8/8/8/8/4K3");
    EXPECT_LT(defsc(WHITE, rbk, context(rbk)), -10000);
    // Knight, one bishop and pawns (a mixture) do not earn it; a second bishop does.
    Board nb = board("4k3/8/8/8/8/8/PPPP4/1NB1K3");
    int one = defsc(WHITE, nb, context(nb));
    EXPECT_GE(one, 0);
    EXPECT_LT(one, 10000);
    Board nbb = board("4k3/8/8/8/8/8/PPPP4/1NBBK3");
    EXPECT_GT(defsc(WHITE, nbb, context(nbb)), 10000);
    Board black_nb = board("1nb1k3/pppp4/8/8/8/8/8/4K3");
    int black_one = defsc(WHITE, black_nb, context(black_nb));
    EXPECT_LE(black_one, 0);
    EXPECT_GT(black_one, -10000);
}

TEST_F(Evaluate, CentrePawnsCountOnlyAboveFortyFivePoints) {
    // Rooks, pawns and kings only, White ahead by the same points at T = 46 and T = 45: every
    // other term reads the same band of T, so the scores differ by the trading term (78 - T,
    // 1 less at 46) and the centre pawns (none at 45). At 46: a side without a d- or e-pawn
    // loses 6, a side with one gains 3.
    struct Case {
        const char* name;
        const char* placement;
        int centre;  // White's view at T = 46
    } cases[] = {
        {"only Black has a d-pawn", "r3k3/p2p4/8/8/8/8/PP4PP/R3K3", -6 - 3},
        {"only White has an e-pawn", "r3k3/pp4pp/8/8/8/8/P3P2P/R3K3", 3 + 6},
        {"both have one", "r3k3/p2p4/8/8/8/8/P3P2P/R3K3", 3 - 3},
    };
    for (const Case& c : cases) {
        Board bd = board(c.placement);
        SearchContext at46 = context(bd);
        at46.white_points = 24;
        at46.black_points = 22;
        at46.total_points = 46;
        SearchContext at45 = at46;
        at45.white_points = 23;
        at45.total_points = 45;
        EXPECT_EQ(defsc(WHITE, bd, at46) - defsc(WHITE, bd, at45), c.centre - 1) << c.name;
    }
}

TEST_F(Evaluate, MoreHandComputedPositions) {
    struct Case {
        const char* name;
        const char* placement;
        int expected;  // White's view
    } cases[] = {
        // Rooks a7 and b7 on the seventh with the black king on row 0: empty squares 2, rooks
        // 509 + 527, white king -32, knight -262, black king +46, trading 65, seventh +20.
        {"seventh rank", "7k/RR6/8/7n/8/8/8/K7", 2 + 509 + 527 - 32 - 262 + 46 + 65 + 20},
        // Rooks doubled on the h-file, which is the black king's: empty squares 14, rooks
        // 532 twice, kings -32 and +46, knight -266, doubled +16, king file +30, trading 65.
        {"doubled on the king file", "n6k/8/8/8/8/7R/7R/K7",
         14 + 532 + 532 - 32 - 266 + 46 + 16 + 30 + 65},
        // Pawns attacking each other, a dark-square bishop with one pawn on a light square:
        // empty squares 6, black pawn 2 + 5 - 110, knight -257, white pawn -7 + 110, bishop
        // 1 + 367, kings -32 and +42, bishop colour 2 * 1; even points, no trading term.
        {"pawns and a bishop", "7k/8/8/3p3n/4P3/8/1B6/K7",
         6 + 2 + 5 - 110 - 257 - 7 + 110 + 1 + 367 - 32 + 42 + 2},
    };
    for (const Case& c : cases) {
        Board bd = board(c.placement);
        EXPECT_EQ(defsc(WHITE, bd, context(bd)), c.expected) << c.name;
        EXPECT_TRUE(maps_clear()) << c.name;
    }
}

TEST_F(Evaluate, PointsThatDoNotAddUpStopTheProgram) {
    Board bd = reset_board();
    SearchContext ctx = context(bd);
    ctx.total_points = 77;
    EXPECT_EXIT(defsc(WHITE, bd, ctx), ::testing::ExitedWithCode(0),
                "^PTS DON'T ADD UP IN DEFSC! \\(78 vs 77\\)\n");
    // The ending evaluators make the same check.
    Board kp = board("4k3/4p3/8/8/8/8/4P3/4K3");
    SearchContext bad = context(kp);
    bad.white_points = 2;
    EXPECT_EXIT(defsc(WHITE, kp, bad), ::testing::ExitedWithCode(0),
                "^PTS DON'T ADD UP IN DEFSC! \\(3 vs 2\\)\n");
}

// Plays random legal games; every position is scored for both sides.
struct GameStats {
    int positions;
    int mismatches;
    int dirty_maps;
    int mirror_mismatches;
};

GameStats random_games(int games, int max_plies) {
    GameStats st = {0, 0, 0, 0};
    for (int g = 0; g < games; g++) {
        Board bd = reset_board();
        int side = WHITE;
        int rights[4] = {1, 1, 1, 1};
        for (int ply = 0; ply < max_plies; ply++) {
            SearchContext ctx = context(bd, side);
            ctx.castle_wk = rights[0];
            ctx.castle_wq = rights[1];
            ctx.castle_bk = rights[2];
            ctx.castle_bq = rights[3];
            int w = defsc(WHITE, bd, ctx);
            if (!maps_clear()) st.dirty_maps++;
            int b = defsc(BLACK, bd, ctx);
            if (!maps_clear()) st.dirty_maps++;
            if (w != -b) st.mismatches++;
            // The mirrored board with the colours exchanged scores exactly the negation. The
            // mirror turns every square's colour, which the bishop rules survive: a lone
            // bishop counts the pawns relative to its own colour, and two bishops here are
            // always one of each colour (promotions make queens).
            Board mirror = mirrored(bd);
            SearchContext mc = context(mirror, 3 - side);
            mc.castle_wk = rights[2];
            mc.castle_wq = rights[3];
            mc.castle_bk = rights[0];
            mc.castle_bq = rights[1];
            if (w != -defsc(WHITE, mirror, mc)) st.mirror_mismatches++;
            st.positions++;

            std::vector<Move> moves = legal_moves(bd, side);
            if (moves.empty() || ctx.total_points == 0) break;
            Move m = moves[static_cast<size_t>(platform.random()) % moves.size()];
            make_move(bd, m, side);
            if (m.fy == 7 && (m.fx == 4 || m.fx == 7)) rights[0] = 0;
            if (m.fy == 7 && (m.fx == 4 || m.fx == 0)) rights[1] = 0;
            if (m.fy == 0 && (m.fx == 4 || m.fx == 7)) rights[2] = 0;
            if (m.fy == 0 && (m.fx == 4 || m.fx == 0)) rights[3] = 0;
            side = 3 - side;
        }
    }
    return st;
}

TEST_F(Evaluate, RandomGamesKeepSymmetryAndClearMaps) {
    for (bool shipped : {false, true}) {
        if (shipped) init_tables();
        platform.seed_random(shipped ? 7 : 2024);
        GameStats st = random_games(60, 160);
        EXPECT_GT(st.positions, 3000);
        EXPECT_EQ(st.mismatches, 0);
        EXPECT_EQ(st.dirty_maps, 0);
        EXPECT_EQ(st.mirror_mismatches, 0);
    }
}

TEST_F(Evaluate, ArbitraryPlacementsStayOnTheBoard) {
    // Pawns on the edge rows, missing or extra kings, crowded boards: nothing may be read off
    // the board (the sanitizer build checks) and the invariants still hold.
    platform.seed_random(99);
    const int32_t codes[] = {1, 1, 1, 2, 3, 4, 5, 6, -1, -1, -1, -2, -3, -4, -5, -6};
    for (int round = 0; round < 3000; round++) {
        int32_t squares[64] = {};
        int pieces = 1 + platform.random() % 30;
        for (int i = 0; i < pieces; i++)
            squares[platform.random() % 64] = codes[platform.random() % 16];
        Board bd = board_from_squares(squares);
        SearchContext ctx = context(bd, WHITE);
        ctx.castle_wk = platform.random() % 2;
        ctx.castle_bq = platform.random() % 2;
        int w = defsc(WHITE, bd, ctx);
        ASSERT_TRUE(maps_clear()) << round;
        ASSERT_EQ(defsc(BLACK, bd, ctx), -w) << round;
    }
}

}  // namespace
