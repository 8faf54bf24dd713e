#include <gtest/gtest.h>

#include "eval/eval.h"
#include "eval/pawn.h"
#include "eval_support.h"

using namespace eval_test;

namespace {

class PawnTerm : public ::testing::Test {
  protected:
    void SetUp() override {
        init_tables();
        zero_weights();
    }
};

struct Case {
    const char* name;
    const char* placement;
    const char* square;
    int side;
    int total;
    int defenders;
    int attackers;
    int expected;
};

void run(const Case* cases, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const Case& c = cases[i];
        Board bd = board(c.placement);
        prepare_pawn_rows(bd);
        int s = sq(c.square);
        EXPECT_EQ(tact_pawn(bd, c.side, s % 8, s / 8, context_with_total(c.total), c.defenders,
                            c.attackers),
                  c.expected)
            << c.name;
    }
}

TEST_F(PawnTerm, MiddleGame) {
    const Case cases[] = {
        // e4 defended and attacked once at T = 78: half the advance bonus (2); the weak-pawn
        // cost only with an own pawn diagonally in front.
        {"e4 even", "4k3/8/8/8/4P3/8/8/4K3", "e4", WHITE, 78, 1, 1, 102},
        {"e4 with d5", "4k3/8/8/3P4/4P3/8/8/4K3", "e4", WHITE, 78, 1, 1, 94},
        {"e4 with f5", "4k3/8/8/5P2/4P3/8/8/4K3", "e4", WHITE, 78, 1, 1, 94},
        {"e4 with f5, defended", "4k3/8/8/5P2/4P3/8/8/4K3", "e4", WHITE, 78, 2, 1, 102},
        {"e4 attacked", "4k3/8/8/8/4P3/8/8/4K3", "e4", WHITE, 78, 0, 1, 100},
        // On its initial row the weak-pawn cost applies when not defended more than attacked.
        {"e2 at home", "4k3/8/8/8/8/8/4P3/4K3", "e2", WHITE, 78, 0, 0, 92},
        {"e7 at home", "4k3/4p3/8/8/8/8/8/4K3", "e7", BLACK, 78, 0, 0, 92},
        // Doubled c-pawns with no b- or d-pawns at T = 70: each loses 16 + 4.
        {"c4 doubled", "4k3/8/8/8/2P5/8/2P5/4K3", "c4", WHITE, 70, 0, 0, 102 - 20},
        {"c2 doubled", "4k3/8/8/8/2P5/8/2P5/4K3", "c2", WHITE, 70, 0, 0, 92 - 20},
        {"c4 doubled, b-pawn", "4k3/8/8/8/2P5/8/1PP5/4K3", "c4", WHITE, 70, 0, 0, 102 - 16},
        // At T = 60: 20 + 4 for the doubled pawn, then passed: 4 + 18.
        {"c4 doubled, T = 60", "4k3/8/8/8/2P5/8/2P5/4K3", "c4", WHITE, 60, 0, 0, 102 - 24 + 4 + 18},
        // From T = 61 the doubled pawn pays 16 (+ 4) and the support is halved.
        {"c4 doubled, T = 61", "4k3/8/8/8/2P5/8/2P5/4K3", "c4", WHITE, 61, 0, 0, 102 - 20 + 4 + 9},
        // At T = 60 the advance bonus is the half one; at 59 the full one.
        {"e5 passed at 60", "4k3/8/8/4P3/8/8/8/4K3", "e5", WHITE, 60, 0, 0, 100 + 4 + 8 + 18},
        {"e5 passed at 59", "4k3/8/8/4P3/8/8/8/4K3", "e5", WHITE, 59, 0, 0, 100 + 8 + 8 + 18},
        // Above 60 the support is halved; above 65 there is no passed-pawn step.
        {"e5 passed at 61", "4k3/8/8/4P3/8/8/8/4K3", "e5", WHITE, 61, 0, 0, 100 + 4 + 8 + 9},
        {"e5 passed at 65", "4k3/8/8/4P3/8/8/8/4K3", "e5", WHITE, 65, 0, 0, 100 + 4 + 8 + 9},
        {"e5 passed at 66", "4k3/8/8/4P3/8/8/8/4K3", "e5", WHITE, 66, 0, 0, 100 + 4},
        {"e5 passed, defended", "4k3/8/8/4P3/8/8/8/4K3", "e5", WHITE, 55, 1, 0, 100 + 8 + 8 + 26},
        {"e5 passed, attacked", "4k3/8/8/4P3/8/8/8/4K3", "e5", WHITE, 55, 0, 1, 100 + 8},
        // An enemy pawn ahead on a neighbouring file: +6 (n = 1), +3 (n = 2); halved above 60.
        {"e5, d7 ahead", "4k3/3p4/8/4P3/8/8/8/4K3", "e5", WHITE, 55, 0, 0, 100 + 8 + 8 + 6},
        {"e5, d7 f7 ahead", "4k3/3p1p2/8/4P3/8/8/8/4K3", "e5", WHITE, 55, 0, 0, 100 + 8 + 8 + 3},
        {"e5, d7 ahead, 60", "4k3/3p4/8/4P3/8/8/8/4K3", "e5", WHITE, 60, 0, 0, 100 + 4 + 8 + 6},
        {"e5, d7 ahead, 62", "4k3/3p4/8/4P3/8/8/8/4K3", "e5", WHITE, 62, 0, 0, 100 + 4 + 8 + 3},
        // A pawn behind on the neighbouring file does not count.
        {"e5, d4 behind", "4k3/8/8/4P3/3p4/8/8/4K3", "e5", WHITE, 55, 0, 0, 100 + 8 + 8 + 18},
        // Blocked on its own file: no passed bonus; r = 3 gets no isolation step.
        {"e5 blocked", "4k3/4p3/8/4P3/8/8/8/4K3", "e5", WHITE, 55, 0, 0, 100 + 8},
    };
    run(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(PawnTerm, IsolatedAndUnsupported) {
    const Case cases[] = {
        // e4 (r = 4) blocked by e5: the isolation step runs. No neighbours: -32.
        {"isolated", "4k3/8/8/4p3/4P3/8/8/4K3", "e4", WHITE, 60, 0, 0, 100 + 2 - 32},
        // A defender diagonally behind on the left: +2.
        {"defended from d3", "4k3/8/8/4p3/4P3/3P4/8/4K3", "e4", WHITE, 60, 0, 0, 100 + 2 + 2},
        // A pawn beside it on the left ends the step with no change.
        {"d4 beside", "4k3/8/8/4p3/3PP3/8/8/4K3", "e4", WHITE, 60, 0, 0, 100 + 2},
        // Left file holds a pawn elsewhere, right file empty: -12; both files: -5.
        {"d2 only", "4k3/8/8/4p3/4P3/8/3P4/4K3", "e4", WHITE, 60, 0, 0, 100 + 2 - 12},
        {"d2 and f2", "4k3/8/8/4p3/4P3/8/3P1P2/4K3", "e4", WHITE, 60, 0, 0, 100 + 2 - 5},
        // The left file is looked at first: a pawn beside on the left stops before the right
        // file's defender is seen.
        {"left first", "4k3/8/8/4p3/3PP3/5P2/8/4K3", "e4", WHITE, 60, 0, 0, 100 + 2},
        {"right defender", "4k3/8/8/4p3/4P3/5P2/8/4K3", "e4", WHITE, 60, 0, 0, 100 + 2 + 2},
        // Above T = 65 the step is skipped; for r < 4 too.
        {"isolated, 65", "4k3/8/8/4p3/4P3/8/8/4K3", "e4", WHITE, 65, 0, 0, 100 + 2 - 32},
        {"isolated, 66", "4k3/8/8/4p3/4P3/8/8/4K3", "e4", WHITE, 66, 0, 0, 100 + 2},
        {"isolated e2", "4k3/8/8/8/8/8/4P3/4K3", "e2", WHITE, 60, 1, 0, 100 - 32},
        // A passed pawn on r = 4 does not get it.
        {"passed e4", "4k3/8/8/8/4P3/8/8/4K3", "e4", WHITE, 60, 0, 0, 100 + 2 + 4 + 18},
        // Black mirrored: d5 blocked by d4, c6 defends from behind on the left.
        {"black defended", "4k3/8/2p5/3p4/3P4/8/8/4K3", "d5", BLACK, 60, 0, 0, 100 + 2 + 2},
        {"black isolated", "4k3/8/8/3p4/3P4/8/8/4K3", "d5", BLACK, 60, 0, 0, 100 + 2 - 32},
    };
    run(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(PawnTerm, EndgameRacesAndConnectedPassers) {
    const Case cases[] = {
        // The a7 passer at T = 12, black king on h8, nothing black besides: advance 48, passed
        // 48 + 18 + 2 * 6, out of reach 14 + 48 + 400; the white king on c6 is near (+5).
        {"a7 passer", "7k/P7/2K5/8/8/8/8/8", "a7", WHITE, 12, 0, 0,
         100 + 48 + 48 + 18 + 12 + 14 + 48 + 400 + 5},
        {"a7 passer, king far", "7k/P7/8/8/8/8/8/4K3", "a7", WHITE, 12, 0, 0,
         100 + 48 + 48 + 18 + 12 + 14 + 48 + 400},
        // Own king near counts 3 from T = 20 to 39, nothing from 40; file bonus once at 20+.
        {"a7 passer, T 20", "7k/P7/2K5/8/8/8/8/8", "a7", WHITE, 20, 0, 0,
         100 + 48 + 48 + 18 + 6 + 14 + 48 + 400 + 3},
        {"a7 passer, T 40", "7k/P7/2K5/8/8/8/8/8", "a7", WHITE, 40, 0, 0,
         100 + 48 + 48 + 18 + 6 + 14 + 48 + 400},
        {"a7 passer, T 19", "7k/P7/2K5/8/8/8/8/8", "a7", WHITE, 19, 0, 0,
         100 + 48 + 48 + 18 + 12 + 14 + 48 + 400 + 5},
        {"a7 passer, T 39", "7k/P7/2K5/8/8/8/8/8", "a7", WHITE, 39, 0, 0,
         100 + 48 + 48 + 18 + 6 + 14 + 48 + 400 + 3},
        // The file bonus of a passer comes in at T = 49 (a5: 6), not at 50.
        {"a5 passer, T 49", "4k3/8/8/P7/8/8/8/4K3", "a5", WHITE, 49, 0, 0,
         100 + 8 + 8 + 18 + 6 + 14 + 8 + 400},
        {"a5 passer, T 50", "4k3/8/8/P7/8/8/8/4K3", "a5", WHITE, 50, 0, 0,
         100 + 8 + 8 + 18 + 14 + 8 + 400},
        // A pawn behind its fourth row is tested for passing only from T = 39 down (e3, with
        // its own king two rows behind: +3); at 40 it gets the isolation step instead.
        {"e3 at T 39", "4k3/8/8/8/8/4P3/8/4K3", "e3", WHITE, 39, 0, 0, 100 + 0 + 18 - 2 + 3},
        {"e3 at T 40", "4k3/8/8/8/8/4P3/8/4K3", "e3", WHITE, 40, 0, 0, 100 - 32},
        // The race steps begin at T = 53: a black knight in front of the passer costs 3.
        {"e5, knight e6, T 53", "4k3/8/4n3/4P3/8/8/8/4K3", "e5", WHITE, 53, 0, 0,
         100 + 8 + 8 + 18 - 3},
        {"e5, knight e6, T 54", "4k3/8/4n3/4P3/8/8/8/4K3", "e5", WHITE, 54, 0, 0, 100 + 8 + 8 + 18},
        // With a black knight on the board: no race bonus, but still +14.
        {"a7 passer, knight", "7k/P7/8/8/8/8/8/4K2n", "a7", WHITE, 12, 0, 0,
         100 + 48 + 48 + 18 + 12 + 14},
        // Black king in the square of the pawn: no out-of-reach bonus.
        {"a7 caught", "1k6/P7/8/8/8/8/8/4K3", "a7", WHITE, 12, 0, 0, 100 + 48 + 48 + 18 + 12},
        // d6 and e6 side by side, both passed, black king far behind (h1): the d-pawn gets
        // u = 160 and no +400; the e-pawn gets the +400.
        {"d6 connected", "K7/8/3PP3/8/8/8/8/7k", "d6", WHITE, 12, 0, 0,
         100 + 24 + 24 + 18 - 4 + 160 + 14 + 24},
        {"e6 connected", "K7/8/3PP3/8/8/8/8/7k", "e6", WHITE, 12, 0, 0,
         100 + 24 + 24 + 18 - 4 + 14 + 24 + 400},
        // The black king next to d6 (and within its reach): 160 shifted right once.
        {"d6 connected, king near", "8/2k5/3PP3/8/8/8/8/4K3", "d6", WHITE, 12, 0, 0,
         100 + 24 + 24 + 18 - 4 + 80},
        // On the seventh rank a pair side by side is worth 240; shifted right by the enemy's
        // minor pieces and queen (knight and bishop: 240 / 4).
        {"c7 connected", "7K/2PP4/8/8/8/8/8/7k", "c7", WHITE, 12, 0, 0,
         100 + 48 + 48 + 18 + 0 + 240 + 14 + 48},
        {"c7 against minors", "7K/2PP4/8/8/8/8/8/nb5k", "c7", WHITE, 12, 0, 0,
         100 + 48 + 48 + 18 + 0 + 60 + 14},
        // A diagonal pair: 200 on the rear pawn (which also pays the weak-pawn 8).
        {"d6 with e7", "K7/4P3/3P4/8/8/8/8/7k", "d6", WHITE, 12, 0, 0,
         100 + 24 - 8 + 24 + 18 - 4 + 200 + 14 + 24},
        // Blockade: a white rook in front of a black pawn costs 11, a knight 3.
        {"black e5, rook e4", "7k/8/8/4p3/4R3/8/8/K7", "e5", BLACK, 30, 0, 0,
         100 + 4 + 4 + 18 - 2 - 11},
        {"black e5, rook a4", "7k/8/8/4p3/R7/8/8/K7", "e5", BLACK, 30, 0, 0, 100 + 4 + 4 + 18 - 2},
        {"black e5, knight e4", "7k/8/8/4p3/4N3/8/8/K7", "e5", BLACK, 30, 0, 0,
         100 + 4 + 4 + 18 - 2 - 3},
        // Own rook behind the passer: +12 (the first piece behind it on the file).
        {"rook behind", "7k/8/8/4P3/8/8/8/K3R3", "e5", WHITE, 30, 0, 0, 100 + 8 + 8 + 18 - 2 + 12},
        {"rook behind a knight", "7k/8/8/4P3/8/4N3/8/K3R3", "e5", WHITE, 30, 0, 0,
         100 + 8 + 8 + 18 - 2},
    };
    run(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(PawnTerm, PawnsOnTheEdgeRowsStayOnTheBoard) {
    // Outside the term's domain, but the reads must stay on the board (the sanitizer build
    // checks); only that a value comes back is asserted.
    const char* placements[] = {"P3k3/8/8/8/8/8/8/4K2p", "4k2P/8/8/8/8/8/8/p3K3",
                                "PPPPPPPP/8/8/8/8/8/8/pppppppp", "pppppppp/8/8/8/8/8/8/PPPPPPPP"};
    for (const char* p : placements) {
        Board bd = board(p);
        prepare_pawn_rows(bd);
        for (int s = 0; s < 64; s++) {
            int piece = bd.squares[s];
            if (piece != PAWN && piece != -PAWN) continue;
            for (int total : {5, 30, 60, 78}) {
                int v = tact_pawn(bd, piece > 0 ? WHITE : BLACK, s % 8, s / 8,
                                  context_with_total(total), 0, 0);
                EXPECT_GT(v, -1000) << p;
                EXPECT_LT(v, 2000) << p;
            }
        }
    }
}

}  // namespace
