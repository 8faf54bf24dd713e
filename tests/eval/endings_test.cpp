#include <gtest/gtest.h>

#include "eval/endings.h"
#include "eval/eval.h"
#include "eval/pieces.h"
#include "eval_support.h"

using namespace eval_test;

namespace {

class Endings : public ::testing::Test {
  protected:
    void SetUp() override {
        init_tables();
        zero_weights();
    }
};

int kp(const char* placement, const char* square, int side, int f) {
    Board bd = board(placement);
    int s = sq(square);
    return tact_pawn_kp(bd, side, s % 8, s / 8, f);
}

TEST_F(Endings, KingAndPawnTerm) {
    struct Case {
        const char* name;
        const char* placement;
        const char* square;
        int side;
        int f;
        int expected;
    } cases[] = {
        // c4 passed, black king h8 out of reach: 104 (alone on its file), passed 2p + 0 + 18,
        // +18 with f = 0, out of reach 0 + 6 + p + 400, kings 2 * (9 - 3).
        {"out of reach", "7k/8/8/8/2P5/8/8/2K5", "c4", WHITE, 0,
         104 + 8 + 18 + 18 + 6 + 4 + 400 + 12},
        {"out of reach, f = 1", "7k/8/8/8/2P5/8/8/2K5", "c4", WHITE, 1,
         104 + 8 + 18 + 6 + 4 + 400 + 12},
        // Black king on the file in front, not directly: -11; kings 2 * (4 - 3).
        {"king in front", "2k5/8/8/8/2P5/8/8/2K5", "c4", WHITE, 0, 104 + 8 + 18 + 18 - 11 + 2},
        // Directly in front: -22 (and now the pawn is blocked by nothing but the king).
        {"king directly in front", "8/8/8/2k5/2P5/8/8/2K5", "c4", WHITE, 0,
         104 + 8 + 18 + 18 - 22 + 2 * (1 - 3)},
        // Own king one or two rows in front on a neighbouring file: +28.
        {"own king ahead", "7k/8/3K4/8/2P5/8/8/8", "c4", WHITE, 0,
         104 + 8 + 18 + 18 + 28 + 6 + 4 + 400 + 12},
        // A second own pawn on the file: no +16.
        {"doubled", "7k/8/8/8/2P5/2P5/8/2K5", "c4", WHITE, 0, 88 + 8 + 18 + 18 + 6 + 4 + 400 + 12},
        // One enemy pawn in front on a neighbouring file: p + 6; two: 3.
        {"one neighbour", "7k/1p6/8/8/2P5/8/8/2K5", "c4", WHITE, 0, 104 + 4 + 6 + 6 + 12},
        {"two neighbours", "7k/1p1p4/8/8/2P5/8/8/2K5", "c4", WHITE, 0, 104 + 3 + 6 + 12},
        // Blocked on r = 4: the isolation test (no neighbours: -32).
        {"blocked, isolated", "7k/2p5/8/8/2P5/8/8/2K5", "c4", WHITE, 0, 104 - 32 + 6 + 12},
        {"blocked, defended", "7k/2p5/8/8/2P5/1P6/8/2K5", "c4", WHITE, 0, 104 + 2 + 6 + 12},
        // Further back nothing of the passed test: c2 (r = 6) only the base and the kings
        // (h8 is 5 files away, within the 6 moves the pawn needs).
        {"c2", "7k/8/8/8/8/8/2P5/2K5", "c2", WHITE, 0, 0 + 100 + 2 * (11 - 1)},
        // Connected passers on the sixth: c6 with d6 beside (160) ...
        {"c6 with d6", "K7/8/2PP4/8/8/8/8/7k", "c6", WHITE, 0,
         124 + 48 + 0 + 36 + 160 + 6 + 24 + 2 * (10 - 4)},
        // ... with b7 diagonally in front on the left as well (360) ...
        {"c6 with b7 and d6", "K7/1P6/2PP4/8/8/8/8/7k", "c6", WHITE, 0,
         124 + 48 + 0 + 36 + 360 + 6 + 24 + 2 * (10 - 4)},
        // ... halved with the black king next to the pawn (f = 1 then) ...
        {"c6 with d6, king near", "8/1k6/2PP4/8/8/8/8/4K3", "c6", WHITE, 1,
         124 + 48 + 0 + 18 + 80 + 2 * (2 - 7)},
        // ... while d6 itself has no partner on its right and gets the race bonus.
        {"d6", "K7/8/2PP4/8/8/8/8/7k", "d6", WHITE, 0,
         124 + 48 - 4 + 36 - 4 + 6 + 24 + 400 + 2 * (9 - 5)},
        // Black mirrored: c5 passed, the white king on a1 within reach.
        {"black c5", "2k5/8/8/2p5/8/8/8/K7", "c5", BLACK, 0,
         104 + 8 + 18 + 18 + 2 * ((2 + 4) - (0 + 3))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kp(c.placement, c.square, c.side, c.f), c.expected) << c.name;
}

TEST_F(Endings, PieceEndingPawnTermsFallBackWithoutTheEndingsPiece) {
    // No enemy knight, bishop or rook: each term is the king-and-pawn term with f = pressure.
    Board bd = board("7k/8/8/8/2P5/8/8/2K1NBR1");
    SearchContext ctx = context(bd);
    for (int pressure : {-1, 0, 1}) {
        int expected = tact_pawn_kp(bd, WHITE, 2, 4, pressure);
        EXPECT_EQ(tact_pawn_kpn(bd, WHITE, 2, 4, ctx, pressure), expected);
        EXPECT_EQ(tact_pawn_kpb(bd, WHITE, 2, 4, ctx, pressure), expected);
        EXPECT_EQ(tact_pawn_kpr(bd, WHITE, 2, 4, ctx, pressure), expected);
    }
}

TEST_F(Endings, PieceEndingPawnTerms) {
    // c4 passed, kings c1 and h8 (h8 out of reach), the enemy with a knight, bishop and rook
    // on h-file squares far away. T = 20 so the file bonus (0 on the c-file) would not show;
    // the d-file pawn below shows it.
    Board bd = board("7k/7n/7b/7r/2P5/8/8/2K5");
    SearchContext ctx = context(bd);  // T = 12
    const int kings = 2 * (9 - 3);
    // Knight: 100 + p (pressure <= 0), passed 2p + 18, out of reach p + 14 + 36.
    EXPECT_EQ(tact_pawn_kpn(bd, WHITE, 2, 4, ctx, 0), 100 + 4 + 8 + 18 + 4 + 14 + 36 + kings);
    EXPECT_EQ(tact_pawn_kpn(bd, WHITE, 2, 4, ctx, -1), 100 + 4 + 8 + 36 + 4 + 14 + 36 + kings);
    EXPECT_EQ(tact_pawn_kpn(bd, WHITE, 2, 4, ctx, 1), 100 + 8 + 0 + 4 + 14 + 36 + kings);
    // Bishop: the same with 32 for the race.
    EXPECT_EQ(tact_pawn_kpb(bd, WHITE, 2, 4, ctx, 0), 100 + 4 + 8 + 18 + 4 + 14 + 32 + kings);
    // Rook: p + pawn square + 100, passed 2p + file bonus + 18, race 20.
    EXPECT_EQ(tact_pawn_kpr(bd, WHITE, 2, 4, ctx, 0), 4 + 100 + 8 + 0 + 18 + 4 + 14 + 20 + kings);

    // The d-pawn at T below 20 gets the wing file bonus (-2) twice in the knight ending,
    // once in the rook ending. The black king on h8 is within reach of d4.
    Board d = board("7k/7n/7b/7r/3P4/8/8/3K4");
    SearchContext dctx = context(d);
    ASSERT_LT(dctx.total_points, 20);
    EXPECT_EQ(tact_pawn_kpn(d, WHITE, 3, 4, dctx, 0), 104 + 8 + 18 - 4 + 2 * (8 - 3));
    EXPECT_EQ(tact_pawn_kpr(d, WHITE, 3, 4, dctx, 0), 4 + 100 + 8 - 2 + 18 + 2 * (8 - 3));
    // At T = 20 the knight ending counts it once.
    EXPECT_EQ(tact_pawn_kpn(d, WHITE, 3, 4, context_with_total(20), 0),
              104 + 8 + 18 - 2 + 2 * (8 - 3));

    // Connected passers c6 and d6 with the black king next to c6 (pressure 1): the amount
    // for the pair side by side on the sixth is halved, 160 to 80 with knights, 80 to 40
    // with bishops; the pawn gets no pressure-dependent part. Kings 2 * (2 - 7).
    Board pair_n = board("8/1k6/2PP4/8/8/8/8/4K2n");
    Board pair_b = board("8/1k6/2PP4/8/8/8/8/4K2b");
    EXPECT_EQ(tact_pawn_kpn(pair_n, WHITE, 2, 2, context(pair_n), 1), 100 + 48 + 80 - 10);
    EXPECT_EQ(tact_pawn_kpb(pair_b, WHITE, 2, 2, context(pair_b), 1), 100 + 48 + 40 - 10);

    // Doubled: a knight ending counts a pawn directly behind (-20), the bishop ending any
    // second pawn on the file (-30), the rook ending -28.
    Board dbl = board("7k/7n/7b/7r/2P5/2P5/8/2K5");
    SearchContext c2 = context(dbl);
    int kn = tact_pawn_kpn(dbl, WHITE, 2, 4, c2, 0);
    int kb = tact_pawn_kpb(dbl, WHITE, 2, 4, c2, 0);
    int kr = tact_pawn_kpr(dbl, WHITE, 2, 4, c2, 0);
    Board gap = board("7k/7n/7b/7r/2P5/8/2P5/2K5");
    EXPECT_EQ(tact_pawn_kpn(gap, WHITE, 2, 4, c2, 0) - kn, 20);
    EXPECT_EQ(tact_pawn_kpb(gap, WHITE, 2, 4, c2, 0) - kb, 0);
    EXPECT_EQ(tact_pawn_kpr(gap, WHITE, 2, 4, c2, 0) - kr, 0);
    EXPECT_EQ(kb, tact_pawn_kpb(bd, WHITE, 2, 4, c2, 0) - 30);
    EXPECT_EQ(kr, tact_pawn_kpr(bd, WHITE, 2, 4, c2, 0) - 28);

    // The enemy king directly in front: -11; in the rook ending an enemy rook there as well.
    Board kf = board("8/7n/7b/2k4r/2P5/8/8/2K5");
    Board rf = board("7k/7n/7b/2r5/2P5/8/8/2K5");
    Board ra = board("7k/7n/7b/r7/2P5/8/8/2K5");
    SearchContext kc = context(kf);
    // kf: blocked by nothing, the king is in front: not out of reach; kings 2 * (1 - 3).
    EXPECT_EQ(tact_pawn_kpn(kf, WHITE, 2, 4, kc, 0), 104 + 8 + 18 - 11 + 2 * (1 - 3));
    EXPECT_EQ(tact_pawn_kpr(rf, WHITE, 2, 4, kc, 0) - tact_pawn_kpr(ra, WHITE, 2, 4, kc, 0), -11);
    EXPECT_EQ(tact_pawn_kpn(rf, WHITE, 2, 4, kc, 0), tact_pawn_kpn(ra, WHITE, 2, 4, kc, 0));
}

TEST_F(Endings, PawnEndingKingsAndFreePawns) {
    // White king e4 with pawns d3, e3, f3: 4 * 4 + 18 for the king; the three free pawns on
    // files d to f: k = 2 + 4 clear flanks = 6 -> 36. Black's bare king on a8: -8.
    Board bd = board("k7/8/8/8/4K3/3PPP2/8/8");
    SearchContext ctx = context(bd);
    int pawns = tact_pawn_kp(bd, WHITE, 3, 5, 0) + tact_pawn_kp(bd, WHITE, 4, 5, 0) +
                tact_pawn_kp(bd, WHITE, 5, 5, 0);
    EXPECT_EQ(pawn_ending(WHITE, bd, ctx), pawns + 16 + 18 + 8 + 36);
    EXPECT_EQ(pawn_ending(BLACK, bd, ctx), -(pawns + 16 + 18 + 8 + 36));

    // Free pawns on a2 and h2, no black pawns on the b- and g-files: k = 7 + 4 = 11 -> 121.
    Board wide = board("k7/3p4/8/8/8/8/P6P/4K3");
    SearchContext wctx = context(wide);
    int terms = tact_pawn_kp(wide, WHITE, 0, 6, 0) + tact_pawn_kp(wide, WHITE, 7, 6, 0) -
                tact_pawn_kp(wide, BLACK, 3, 1, 0);
    EXPECT_EQ(pawn_ending(WHITE, wide, wctx), terms + 4 + 8 + 121);

    // A black pawn on b3, in front of a2 on the neighbouring file, closes that flank (k = 10)
    // and attacks a2 (f = 1); it is free itself (alone, no distant pair).
    Board closed = board("k7/8/8/8/8/1p6/P6P/4K3");
    SearchContext cctx = context(closed);
    int cterms = tact_pawn_kp(closed, WHITE, 0, 6, 1) + tact_pawn_kp(closed, WHITE, 7, 6, 0) -
                 tact_pawn_kp(closed, BLACK, 1, 5, 1);
    EXPECT_EQ(pawn_ending(WHITE, closed, cctx), cterms + 4 + 8 + 100);

    // The own king behind its pawns only counts up to row 5 (White) / from row 2 (Black).
    Board low = board("k7/8/8/8/8/8/3PPP2/4K3");
    SearchContext lctx = context(low);
    int lp = tact_pawn_kp(low, WHITE, 3, 6, 0) + tact_pawn_kp(low, WHITE, 4, 6, 0) +
             tact_pawn_kp(low, WHITE, 5, 6, 0);
    EXPECT_EQ(pawn_ending(WHITE, low, lctx), lp + 4 + 8 + 36);
    // On row 5 (e3) it counts: 4 * 3 + 18.
    Board high = board("k7/8/8/8/8/4K3/3PPP2/8");
    SearchContext hctx = context(high);
    int hp = tact_pawn_kp(high, WHITE, 3, 6, 0) + tact_pawn_kp(high, WHITE, 4, 6, 0) +
             tact_pawn_kp(high, WHITE, 5, 6, 0);
    EXPECT_EQ(pawn_ending(WHITE, high, hctx), hp + 12 + 18 + 8 + 36);
    // Black's king on row 2 (e6) with pawns d7, e7, f7 the same.
    Board black_high = board("8/3ppp2/4k3/8/8/8/8/K7");
    SearchContext bctx = context(black_high);
    int bp = tact_pawn_kp(black_high, BLACK, 3, 1, 0) + tact_pawn_kp(black_high, BLACK, 4, 1, 0) +
             tact_pawn_kp(black_high, BLACK, 5, 1, 0);
    EXPECT_EQ(pawn_ending(WHITE, black_high, bctx), -(bp + 12 + 18 + 8 + 36));
}

TEST_F(Endings, PawnEndingClampsForTheBareSide) {
    // Black's lone king against a pawn: never below 0 for White; and the reverse.
    Board bd = board("4k3/8/8/8/8/8/P7/7K");
    EXPECT_GE(pawn_ending(WHITE, bd, context(bd)), 0);
    Board black = board("k7/p7/8/8/8/8/8/7K");
    EXPECT_LE(pawn_ending(WHITE, black, context(black)), 0);
    // Through defsc: the dispatch returns the pawn ending's value.
    EXPECT_EQ(defsc(WHITE, bd, context(bd)), pawn_ending(WHITE, bd, context(bd)));
}

TEST_F(Endings, KnightEnding) {
    struct Case {
        const char* placement;
        int expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4KN2", 0},   // T = 3
        {"4kn2/8/8/8/8/8/8/4KN2", 0},  // T = 6, one knight each
        // Two knights against a bare king: walk 8 + 254 + 250 - 11, then +10000.
        {"k7/8/8/8/8/8/8/KNN5", 8 + 254 + 250 - 11 + 10000},
        {"KNN5/8/8/8/8/8/8/k7", 8 + 254 + 250 - 11 + 10000},
    };
    for (const Case& c : cases) {
        Board bd = board(c.placement);
        EXPECT_EQ(knight_ending(WHITE, bd, context(bd)), c.expected) << c.placement;
        EXPECT_EQ(defsc(WHITE, bd, context(bd)), c.expected) << c.placement;
    }
    // The mirror for Black.
    Board bd = board("K7/8/8/8/8/8/8/knn5");
    EXPECT_EQ(knight_ending(WHITE, bd, context(bd)), -(8 + 254 + 250 - 11 + 10000));
    // T = 0 is a draw for the evaluator too.
    SearchContext zero = context(bd);
    zero.total_points = zero.white_points = zero.black_points = 0;
    EXPECT_EQ(knight_ending(WHITE, bd, zero), 0);
    // A knight and pawns against a lone knight: Black's 3 points keep the score at least 0, and
    // White (4 points, more than its one knight) does not get the 10000 that needs a bare king.
    Board np = board("k6n/8/8/8/8/8/P7/KN6");
    int v = knight_ending(WHITE, np, context(np));
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 10000);
    // A lone knight against pawns: never above 0 for its side.
    Board pn = board("k7/ppp5/8/8/8/8/8/KN6");
    EXPECT_LE(knight_ending(WHITE, pn, context(pn)), 0);
}

TEST_F(Endings, BishopEnding) {
    // King and bishop against king: 0, whatever the side.
    Board kb = board("4k3/8/8/8/8/8/8/4KB2");
    EXPECT_EQ(bishop_ending(WHITE, kb, context(kb)), 0);
    EXPECT_EQ(defsc(BLACK, kb, context(kb, BLACK)), 0);
    // Two bishops against a bare king: walk 18 + 372 + 374 - 11, pawns +22 - 22, the pair on
    // a dark square +32, then +10000 (6 points are even).
    Board two = board("k7/8/8/8/8/8/8/KBB5");
    EXPECT_EQ(bishop_ending(WHITE, two, context(two)), 18 + 372 + 374 - 11 + 32 + 10000);
    // White with only a king against two bishops: -10000 or worse.
    Board bare = board("K7/8/8/8/8/8/8/kbb5");
    EXPECT_LE(bishop_ending(WHITE, bare, context(bare)), -10000);
    // A bishop and two pawns (5 points, odd, one bishop) against a bare king: no 10000.
    Board odd = board("k7/8/8/8/8/8/PP6/KB6");
    int v = bishop_ending(WHITE, odd, context(odd));
    EXPECT_GE(v, 0);
    EXPECT_LT(v, 10000);
    // A bishop and one pawn (4 points): the 10000 is added.
    Board even = board("k7/8/8/8/8/8/P7/KB6");
    EXPECT_GE(bishop_ending(WHITE, even, context(even)), 10000);
    // The same for Black.
    Board black_odd = board("kb6/pp6/8/8/8/8/8/K7");
    int bv = bishop_ending(WHITE, black_odd, context(black_odd));
    EXPECT_LE(bv, 0);
    EXPECT_GT(bv, -10000);
    Board black_even = board("kb6/p7/8/8/8/8/8/K7");
    EXPECT_LE(bishop_ending(WHITE, black_even, context(black_even)), -10000);
}

TEST_F(Endings, BishopColourAgainstPawns) {
    // One bishop each side stays; only the white bishop's colour changes (b1 light, c1 dark).
    // White pawns a3 and h4 stand on dark squares (tally -2): a dark bishop 4 * -2, a light one
    // -4 * -2; a bishop's walk value is 2 * centre - T + 380 (b1 -1, c1 0).
    Board light = board("k5b1/p7/8/8/7P/P7/8/KB6");
    Board dark = board("k5b1/p7/8/8/7P/P7/8/K1B5");
    int l = bishop_ending(WHITE, light, context(light));
    int d = bishop_ending(WHITE, dark, context(dark));
    // The bishops do not stand in any king zone nor in front of a pawn; the king safety of
    // Black's king sees no white piece either way.
    EXPECT_EQ(d - l, (0 - (-2)) + (-8 - 8));
}

TEST_F(Endings, RookEnding) {
    // King and rook against king: kings +36 and -11, the rook 520, no black rook +50, black
    // bare +10000; no pawns on either side cancels.
    Board kr = board("k7/8/8/8/8/8/8/K6R");
    EXPECT_EQ(rook_ending(WHITE, kr, context(kr)), 36 - 11 + 520 + 50 + 10000);
    EXPECT_EQ(defsc(BLACK, kr, context(kr, BLACK)), -(36 - 11 + 520 + 50 + 10000));

    // Two rooks on one row or one file: +16; three on one file count once. The rooks stay out
    // of both king zones, so nothing else changes.
    struct Case {
        const char* name;
        const char* together;
        const char* apart;
    } cases[] = {
        {"same file", "7k/8/8/3R4/3R4/8/8/K6r", "7k/8/8/4R3/3R4/8/8/K6r"},
        {"same row", "7k/8/8/8/3RR3/8/8/K6r", "7k/8/8/4R3/3R4/8/8/K6r"},
        {"three on a file", "7k/8/8/3R4/3R4/3R4/8/K6r", "7k/8/8/2R5/3R4/4R3/8/K6r"},
        {"black rooks", "K7/8/8/3r4/3r4/8/8/k6R", "K7/8/8/4r3/3r4/8/8/k6R"},
    };
    for (const Case& c : cases) {
        Board t = board(c.together);
        Board a = board(c.apart);
        int delta = rook_ending(WHITE, t, context(t)) - rook_ending(WHITE, a, context(a));
        EXPECT_EQ(delta, c.together[0] == 'K' ? -16 : 16) << c.name;
    }

    // Rook values: behind its own passed pawn 546, in front of it 516.
    Board behind = board("7k/8/8/8/4P3/8/8/K3R2r");
    Board ahead = board("7k/8/4R3/8/4P3/8/8/K6r");
    EXPECT_EQ(
        rook_ending(WHITE, behind, context(behind)) - rook_ending(WHITE, ahead, context(ahead)),
        546 - 516);
}

}  // namespace
