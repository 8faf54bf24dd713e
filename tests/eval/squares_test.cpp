#include <gtest/gtest.h>

#include "board/board.h"
#include "board/fen.h"
#include "eval/squares.h"

namespace {

int square(const char* name) {
    return ('8' - name[1]) * 8 + (name[0] - 'a');
}

TEST(SquareAnalysis, InitialPositionCountsPawnsAndKnights) {
    Board bd = reset_board();
    const Board before = bd;
    SquareTable white = sdef(WHITE, bd);
    const int rank3[8] = {2, 2, 3, 2, 2, 3, 2, 2};
    for (int x = 0; x < 8; x++) {
        EXPECT_EQ(white.v[5 * 8 + x], rank3[x]) << "rank 3, file " << x;
        EXPECT_EQ(white.v[2 * 8 + x], -rank3[x]) << "rank 6, file " << x;
        EXPECT_EQ(white.v[4 * 8 + x], 0) << "rank 4, file " << x;
        EXPECT_EQ(white.v[3 * 8 + x], 0) << "rank 5, file " << x;
    }
    // The king's square counts once for each piece of its side that covers it (the queen).
    EXPECT_EQ(white.v[square("e1")], 1);
    EXPECT_EQ(white.v[square("e8")], -1);
    // Black's view is the same table negated, and the board is left as it was.
    SquareTable black = sdef(BLACK, bd);
    for (int sq = 0; sq < 64; sq++) EXPECT_EQ(black.v[sq], -white.v[sq]) << "square " << sq;
    for (int sq = 0; sq < 64; sq++) EXPECT_EQ(bd.squares[sq], before.squares[sq]);
}

TEST(SquareAnalysis, PinsAndBalances) {
    struct Case {
        const char* placement;
        const char* square;
        int expected;  // White's view
    } cases[] = {
        // The knight on e2 is pinned by the rook on e8: its squares get nothing from it...
        {"4r2k/8/8/8/8/8/4N3/4K3", "c3", 0},
        {"4r2k/8/8/8/8/8/4N3/4K3", "g1", 0},
        // ...unless the pin is gone...
        {"r6k/8/8/8/8/8/4N3/4K3", "c3", 1},
        // ...or the square holds a king.
        {"4r3/8/8/8/8/2k5/4N3/4K3", "c3", 1},
        // One attacker of each side cancel out.
        {"r3k3/8/8/8/8/8/8/R3K3", "a4", 0},
        // A rook line stops at the first piece, which it still covers; a pawn controls its
        // diagonal squares, empty or not, and not the square it would be pushed to.
        {"4k3/8/8/8/P7/8/8/R3K3", "a4", 1},
        {"4k3/8/8/8/P7/8/8/R3K3", "b5", 1},
        {"4k3/8/8/8/P7/8/8/R3K3", "a5", 0},
    };
    for (const Case& c : cases) {
        Board bd = get_board_fen(c.placement);
        EXPECT_EQ(sdef(WHITE, bd).v[square(c.square)], c.expected)
            << c.placement << " " << c.square;
    }
}

}  // namespace
