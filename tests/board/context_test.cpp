// The root context builder: what a search or an evaluation starts from, read from the position
// and the settings alone.
#include <gtest/gtest.h>

#include "board/context.h"
#include "support.h"

namespace {

using board_test::parse_fen;

struct RootCase {
    const char* fen;
    bool check;
    int32_t castle[4];
    int32_t white_points, black_points;
    bool last;  // the position names a double step
};

TEST(RootContext, TakesSideCheckRightsLastMoveAndPointsFromThePosition) {
    const RootCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
         false,
         {1, 1, 1, 1},
         39,
         39,
         false},
        {"r3k2r/8/8/8/8/8/8/R3K2R b Kq -", false, {1, 0, 0, 1}, 10, 10, false},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", false, {0, 0, 0, 0}, 1, 1, true},
        {"4k3/8/8/8/8/8/8/4R1K1 b - -", true, {0, 0, 0, 0}, 5, 0, false},
    };
    for (const RootCase& c : cases) {
        const Position pos = parse_fen(c.fen);
        const SearchContext ctx = root_context(pos, {7, 2, 55});
        EXPECT_EQ(ctx.side, pos.side) << c.fen;
        EXPECT_EQ(ctx.under_check != 0, c.check) << c.fen;
        EXPECT_EQ(ctx.castle_wk, c.castle[0]) << c.fen;
        EXPECT_EQ(ctx.castle_wq, c.castle[1]) << c.fen;
        EXPECT_EQ(ctx.castle_bk, c.castle[2]) << c.fen;
        EXPECT_EQ(ctx.castle_bq, c.castle[3]) << c.fen;
        EXPECT_EQ(ctx.white_points, c.white_points) << c.fen;
        EXPECT_EQ(ctx.black_points, c.black_points) << c.fen;
        EXPECT_EQ(ctx.total_points, c.white_points + c.black_points) << c.fen;
        // The last move is the position's own, not a copy that could go stale.
        EXPECT_EQ(ctx.last_move, c.last ? &pos.last : nullptr) << c.fen;
        EXPECT_EQ(ctx.skill, 7);
        EXPECT_EQ(ctx.quiesce_base, 2);
        EXPECT_EQ(ctx.time_allowance, 55);
        // Nothing of an earlier search: no window, no table move, no lists, nothing earned.
        EXPECT_EQ(ctx.alpha, 0);
        EXPECT_EQ(ctx.beta, 0);
        EXPECT_EQ(ctx.hash_move_code, -1);
        EXPECT_EQ(ctx.hash_move_extra, -1);
        EXPECT_EQ(ctx.lists, nullptr);
        EXPECT_EQ(ctx.follow_pv, 0);
        EXPECT_EQ(ctx.quiesce_bonus, 0);
        EXPECT_EQ(ctx.spare1, 0);
        EXPECT_EQ(ctx.spare2, 0);
    }
}

}  // namespace
