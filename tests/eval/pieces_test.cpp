#include <gtest/gtest.h>

#include "eval/eval.h"
#include "eval/pieces.h"
#include "eval_support.h"

using namespace eval_test;

namespace {

class Pieces : public ::testing::Test {
  protected:
    void SetUp() override {
        init_tables();
        zero_weights();
    }
};

TEST_F(Pieces, PawnThreat) {
    struct Case {
        const char* placement;
        const char* square;
        int side;
        int expected;
    } cases[] = {
        // A black pawn one step from attacking the knight.
        {"4k3/8/3p4/8/4N3/8/8/4K3", "e4", WHITE, 7},
        // ... and one that can come with a double step from f7.
        {"4k3/5p2/3p4/8/4N3/8/8/4K3", "e4", WHITE, 11},
        // The square in front on the d-file is taken: no threat from there.
        {"4k3/5p2/3p4/3P4/4N3/8/8/4K3", "e4", WHITE, 4},
        // From f7 one step reaches f6, which attacks e5.
        {"4k3/5p2/8/4N3/8/8/8/4K3", "e5", WHITE, 7},
        // f6 taken: the f7 pawn cannot come.
        {"4k3/5p2/5n2/8/4N3/8/8/4K3", "e4", WHITE, 0},
        // Nothing is counted on the three rows nearest the enemy.
        {"4k3/2p1p3/3N4/8/8/8/8/4K3", "d6", WHITE, 0},
        // Pawns on both sides, one step away each.
        {"4k3/8/3p1p2/8/4N3/8/8/4K3", "e4", WHITE, 14},
        {"4k3/8/3p4/8/N7/8/8/4K3", "a4", WHITE, 0},
        {"4k3/8/1p6/8/N7/8/8/4K3", "a4", WHITE, 7},
        {"4k3/8/8/8/8/8/8/N3K2N", "a1", WHITE, 0},
        // Black mirrored.
        {"4k3/8/8/4n3/8/3P4/8/4K3", "e5", BLACK, 7},
        {"4k3/8/8/4n3/8/3P4/5P2/4K3", "e5", BLACK, 11},
        {"4k3/8/8/8/4n3/8/5P2/4K3", "e4", BLACK, 7},
        {"4k3/8/8/8/4n3/5B2/5P2/4K3", "e4", BLACK, 0},
        {"4k3/8/8/4n3/8/3P1P2/8/4K3", "e5", BLACK, 14},
        {"4k3/8/8/8/8/4n3/3P4/4K3", "e3", BLACK, 0},
    };
    for (const Case& c : cases) {
        Board bd = board(c.placement);
        int s = sq(c.square);
        EXPECT_EQ(pawn_threat(bd, s % 8, s / 8, c.side), c.expected) << c.placement;
    }
}

TEST_F(Pieces, KnightTerm) {
    struct Case {
        const char* placement;
        const char* square;
        int side;
        int total;
        int expected;
    } cases[] = {
        // Base 250 + T above 60, 310 from 50 to 60, 260 + T below 50; minus the distance to
        // the enemy king (e4 to e8: 4 steps).
        {"4k3/8/8/8/4N3/8/8/4K3", "e4", WHITE, 78, 328 - 4},
        {"4k3/8/8/8/4N3/8/8/4K3", "e4", WHITE, 61, 311 - 4},
        {"4k3/8/8/8/4N3/8/8/4K3", "e4", WHITE, 60, 310 - 4},
        {"4k3/8/8/8/4N3/8/8/4K3", "e4", WHITE, 55, 310 - 4},
        {"4k3/8/8/8/4N3/8/8/4K3", "e4", WHITE, 50, 310 - 4},
        {"4k3/8/8/8/4N3/8/8/4K3", "e4", WHITE, 49, 309 - 4},
        {"4k3/8/8/8/4N3/8/8/4K3", "e4", WHITE, 40, 300 - 4},
        // Early sortie while T > 76: 7 - r on rows 0..3 (e5 is row 3).
        {"4k3/8/8/4N3/8/8/8/4K3", "e5", WHITE, 77, 327 - 4 - 3},
        {"4k3/8/8/4N3/8/8/8/4K3", "e5", WHITE, 76, 326 - 3},
        {"4k3/8/8/8/4N3/8/8/4K3", "e4", WHITE, 77, 327 - 4},      // r = 4: no sortie
        {"4k3/8/8/8/4n3/8/8/4K3", "e4", BLACK, 77, 327 - 4 - 3},  // row 4 is r = 3 for Black
        // Pawn threat and the blocked centre pawn.
        {"4k3/8/3p4/8/4N3/8/8/4K3", "e4", WHITE, 40, 300 - 7 - 4},
        {"4k3/8/8/8/8/3N4/3P4/4K3", "d3", WHITE, 40, 300 - 6 - 4},
        {"4k3/3p4/3n4/8/8/8/8/3K4", "d6", BLACK, 40, 300 - 5 - 4},
        {"4k3/8/8/8/8/2N5/2P5/4K3", "c3", WHITE, 40, 300 - 7},
    };
    for (const Case& c : cases) {
        Board bd = board(c.placement);
        int s = sq(c.square);
        EXPECT_EQ(knight_term(bd, c.side, s % 8, s / 8, context_with_total(c.total)), c.expected)
            << c.placement << " T=" << c.total;
    }
}

TEST_F(Pieces, BishopTermAndTableEntry) {
    Block blocks[6] = {};
    for (auto& b : blocks) b.scale = 1;
    blocks[BISHOP - 1].v[sq("c4")] = 9;
    ASSERT_TRUE(load_weights_text(weights_text(blocks)));
    Board bd = board("4k3/8/8/8/2B5/8/3P4/4K3");
    EXPECT_EQ(bishop_term(bd, WHITE, 2, 4, context_with_total(30)), 345 + 9);
    EXPECT_EQ(bishop_term(bd, WHITE, 2, 4, context_with_total(49)), 326 + 9);
    EXPECT_EQ(bishop_term(bd, WHITE, 2, 4, context_with_total(50)), 325 + 9);
    // A black bishop on c5 reads the entry written for c4.
    Board black = board("4k3/8/8/2b5/8/8/8/4K3");
    EXPECT_EQ(bishop_term(black, BLACK, 2, 3, context_with_total(78)), 325 + 9);
    Board blocking = board("4k3/8/8/8/8/4B3/4P3/4K3");
    EXPECT_EQ(bishop_term(blocking, WHITE, 4, 5, context_with_total(78)), 325 - 4);
}

TEST_F(Pieces, RookTerm) {
    struct Case {
        const char* placement;
        const char* square;
        int side;
        int expected;
    } cases[] = {
        // Beside the king and a knight: -3 twice, no row mobility -6; the black king on e8 is
        // one file away (-3).
        {"4k3/8/8/8/8/8/8/2NRK3", "d1", WHITE, 518 - 3 - 3 - 3 - 6},
        // A pawn beside it costs 3 as well; an enemy piece beside it nothing. Row mobility
        // counts the empty squares up to the first piece: d1 to a1 three squares.
        {"4k3/8/8/8/8/8/8/3RK3", "d1", WHITE, 518 - 3 - 3 + 6},
        {"4k3/8/8/8/8/8/8/3Rn3", "d1", WHITE, 518 - 3 + 6},
        {"4k3/8/8/8/8/8/8/R3K3", "a1", WHITE, 518 - 3 * 4 + 6},
        // Own pawns on the file 510, only enemy pawns 516, none 518.
        {"4k3/8/8/8/8/3P4/8/3R3K", "d1", WHITE, 510 - 3 + 6 + 6},
        {"4k3/3p4/8/8/8/8/8/3R3K", "d1", WHITE, 516 - 3 + 6 + 6},
        // Black mirrored; the rook on d8 next to its king on e8, white king on e1.
        {"3rk3/8/8/8/8/8/8/4K3", "d8", BLACK, 518 - 3 - 3 + 6},
        // Pawn threat: the black pawn on c6 can attack a rook on d4... d5 stays empty.
        {"4k3/8/2p5/8/3R4/8/8/4K3", "d4", WHITE, 518 - 7 - 3 + 14},
        // Distance: the smaller of the file and row steps to the enemy king.
        {"7k/8/8/8/8/8/8/R3K3", "a1", WHITE, 518 - 3 * 7 + 6},
    };
    for (const Case& c : cases) {
        Board bd = board(c.placement);
        int s = sq(c.square);
        EXPECT_EQ(rook_term(bd, c.side, s % 8, s / 8), c.expected) << c.placement;
    }
}

TEST_F(Pieces, QueenTerm) {
    struct Case {
        const char* placement;
        const char* square;
        int side;
        int total;
        int expected;
    } cases[] = {
        // d1 to the king on d8: dx 0, dy 7, tropism 2 * (8 - 7) = 2; no enemy queen +35.
        {"3k4/8/8/8/8/8/8/3Q3K", "d1", WHITE, 40, 971 + 35 + 2},
        {"3k4/3p4/8/8/8/8/8/3Q3K", "d1", WHITE, 40, 968 + 35 + 2},
        {"3k4/8/8/8/8/8/3P4/3Q3K", "d1", WHITE, 40, 965 + 35 + 2},
        {"q2k4/8/8/8/8/8/8/3Q3K", "d1", WHITE, 40, 971 + 2},
        // Three squares diagonally from the king: 2 * (8 - 6) + 4 * (1 - 3) = -4.
        {"8/1k6/8/8/4Q3/8/8/7K", "e4", WHITE, 40, 971 + 35 - 4},
        // Endgame strength 5 * (35 - T).
        {"8/1k6/8/8/4Q3/8/8/7K", "e4", WHITE, 34, 971 + 35 - 4 + 5},
        {"8/1k6/8/8/4Q3/8/8/7K", "e4", WHITE, 10, 971 + 35 - 4 + 125},
        // At T = 78 the queen off its back rank pays the row penalty (24 on r = 4) and for
        // the minor pieces still at home (4 of them: -16).
        {"8/1k6/8/8/4Q3/8/8/1NB2BNK", "e4", WHITE, 78, 971 + 35 - 4 - 24 - 16},
        {"8/1k6/8/8/4Q3/8/8/1N3BNK", "e4", WHITE, 77, 971 + 35 - 4 - 8},
        {"8/1k6/8/8/4Q3/8/8/1N4NK", "e4", WHITE, 77, 971 + 35 - 4 - 3},
        {"8/1k6/8/8/4Q3/8/8/6NK", "e4", WHITE, 77, 971 + 35 - 4},
        // One step off the back rank is already out: e2 (r = 6) pays 12 and the 16.
        {"4k3/8/8/8/8/8/4Q3/1NB1KBN1", "e2", WHITE, 78, 971 + 35 + 2 * (8 - 6) - 12 - 16},
        // On its own back rank nothing of that applies.
        {"1nb1kbn1/8/8/8/8/8/8/1NBQKBN1", "d1", WHITE, 78, 971 + 35 + 2 * (8 - 8) + 4 * (0 - 1)},
        // Half the pawn threat (7 -> 3), and the blocked centre pawn.
        {"8/1k6/3p4/8/4Q3/8/8/7K", "e4", WHITE, 40, 971 + 35 - 4 - 3},
        {"7k/8/8/8/8/4Q3/4P3/7K", "e3", WHITE, 40, 965 + 35 + 2 * (8 - 8) + 4 * (0 - 3) - 4},
        // Black: the queen on d8 reads r = 7; the white king on h1: dx 4, dy 7.
        {"3q3k/8/8/8/8/8/8/7K", "d8", BLACK, 40, 971 + 35 + 2 * (8 - 11) - 16},
    };
    for (const Case& c : cases) {
        Board bd = board(c.placement);
        int s = sq(c.square);
        EXPECT_EQ(queen_term(bd, c.side, s % 8, s / 8, context_with_total(c.total)), c.expected)
            << c.placement << " T=" << c.total;
    }
}

TEST_F(Pieces, KingTermByPhase) {
    struct Case {
        const char* placement;
        const char* square;
        int side;
        int white_points;
        int black_points;
        int expected;
    } cases[] = {
        // More than 50 points: the edge table (g1 6, e1 2, g8 6 for Black).
        {"6k1/8/8/8/8/8/8/6K1", "g1", WHITE, 39, 39, 6},
        {"6k1/8/8/8/8/8/8/4K3", "e1", WHITE, 39, 39, 2},
        {"6k1/8/8/8/8/8/8/4K3", "g8", BLACK, 39, 39, 6},
        // 44..50: nothing.
        {"6k1/8/8/8/8/8/8/6K1", "g1", WHITE, 25, 25, 0},
        // 31..43: the centre table once (e4 = 4).
        {"6k1/8/8/8/4K3/8/8/8", "e4", WHITE, 20, 20, 4},
        // 21..30: twice.
        {"6k1/8/8/8/4K3/8/8/8", "e4", WHITE, 15, 15, 8},
        // 20 and less: four times, and again when not ahead and the enemy has a rook or queen.
        {"6k1/8/8/8/4K3/8/8/8", "e4", WHITE, 10, 10, 16},
        // Opposition, T <= 43 and the enemy has at most 4 points: 18 - 3 * (0 + 2).
        {"8/8/4k3/8/4K3/8/8/8", "e4", WHITE, 10, 4, 16 + 12},
        {"8/8/4k3/8/4K3/8/8/8", "e4", WHITE, 39, 4, 4 + 12},
        // Crowded back rank at T <= 49: every square in front occupied.
        {"6k1/8/8/8/8/8/5PPP/6K1", "g1", WHITE, 20, 20, -1 - 6},
        {"6k1/8/8/8/8/8/5PP1/6K1", "g1", WHITE, 20, 20, -1},
        {"7k/8/8/8/8/8/6PP/7K", "h1", WHITE, 20, 20, -2 - 6},
        {"6k1/5ppp/8/8/8/8/8/6K1", "g8", BLACK, 20, 20, -1 - 6},
        // The crowded back rank counts up to T = 49 (44..50 adds nothing else).
        {"6k1/8/8/8/8/8/5PPP/6K1", "g1", WHITE, 25, 24, -6},
        {"6k1/8/8/8/8/8/5PPP/6K1", "g1", WHITE, 25, 25, 0},
    };
    for (const Case& c : cases) {
        Board bd = board(c.placement);
        SearchContext ctx = context_with_total(c.white_points + c.black_points);
        ctx.white_points = c.white_points;
        ctx.black_points = c.black_points;
        int s = sq(c.square);
        EXPECT_EQ(king_term(bd, c.side, s % 8, s / 8, ctx), c.expected) << c.placement;
    }
}

TEST_F(Pieces, KingTermDoublesCentreWhenNotAheadAgainstHeavyPieces) {
    Board bd = board("r5k1/8/8/8/4K3/8/8/8");
    SearchContext ctx = context_with_total(10);
    ctx.white_points = 5;
    ctx.black_points = 5;
    // 16 + 16, and king safety: a black rook outside the zone, e-file open (-10), times 2.
    EXPECT_EQ(king_term(bd, WHITE, 4, 4, ctx), 32 - 20);
    ctx.white_points = 6;
    ctx.black_points = 4;
    // Ahead: the centre counts once; the enemy has 4 points, so the opposition term applies:
    // kings e4 and g8, 18 - 3 * (2 + 4).
    EXPECT_EQ(king_term(bd, WHITE, 4, 4, ctx), 16 - 20 + 0);
}

TEST_F(Pieces, KingSafetyZoneAndMultipliers) {
    struct Case {
        const char* placement;
        const char* square;
        int side;
        int expected;
    } cases[] = {
        // Castled king behind f2, g2, h2: three pawns towards the middle and the shield: 6.
        // No enemy queen or rook: times 1.
        {"b5k1/8/8/8/8/8/5PPP/6K1", "g1", WHITE, 6},
        // One enemy rook: times 2; a queen and a rook: times 3.
        {"r5k1/8/8/8/8/8/5PPP/6K1", "g1", WHITE, 12},
        {"rq4k1/8/8/8/8/8/5PPP/6K1", "g1", WHITE, 18},
        {"rr4k1/8/8/8/8/8/5PPP/6K1", "g1", WHITE, 18},
        // Open file: no own pawn -4, no pawn at all -10.
        {"b5k1/6p1/8/8/8/8/5P1P/6K1", "g1", WHITE, 4 - 4},
        {"b5k1/8/8/8/8/8/5P1P/6K1", "g1", WHITE, 4 - 10},
        // Pieces in the zone: own queen +2, own minor +1, enemy queen -4, enemy minor -2,
        // enemy pawn -1.
        {"6k1/8/8/8/8/5QN1/5PPP/6K1", "g1", WHITE, 6 + 2 + 1},
        {"r5k1/8/8/8/8/6n1/5PPP/6K1", "g1", WHITE, (6 - 2) * 2},
        {"6k1/8/8/8/8/5q2/5PPP/6K1", "g1", WHITE, (6 - 4) * 2},
        {"6k1/8/8/8/8/7p/5PP1/6K1", "g1", WHITE, 4 - 1},
        // A king in the middle: pawns on its own row count, and the shield in front.
        {"6k1/8/8/8/3PKP2/8/8/8", "e4", WHITE, 2 - 10},
        {"6k1/8/8/3PPP2/4K3/8/8/8", "e4", WHITE, 3 + 3},
        // Black mirrored: f7, g7, h7 in front of g8.
        {"6k1/5ppp/8/8/8/8/8/B5K1", "g8", BLACK, 6},
        {"6k1/5ppp/8/8/8/8/8/RQ4K1", "g8", BLACK, 18},
    };
    for (const Case& c : cases) {
        Board bd = board(c.placement);
        int s = sq(c.square);
        EXPECT_EQ(king_safety(bd, s % 8, s / 8, c.side), c.expected) << c.placement;
    }
}

}  // namespace
