// The search's board keeps the scores it was evaluated at: along random lines (taken kings and
// promotions included), every score of the kept board must be that of a copy evaluated afresh,
// for either side and any castling rights, the first time and when met again; and a board
// kept anew after the weights change must be scored with the new weights.
#include <random>
#include <vector>

#include "board/state.h"
#include "board/support.h"
#include "eval/eval_cache.h"
#include "eval_support.h"

namespace {

// The contexts a position is scored in: its own points, with every castling right and none.
std::vector<SearchContext> contexts(const Position& p) {
    std::vector<SearchContext> out;
    for (int rights : {0, 15, 5, 10}) {
        Position q = p;
        for (int i = 0; i < 4; i++) q.castle[i] = rights >> i & 1;
        out.push_back(root_context(q, {0, 0, 0}));
    }
    return out;
}

int compare_scores(const Position& p, int& hits) {
    int diffs = 0;
    const Board copy = p.bd;
    for (const SearchContext& ctx : contexts(p)) {
        for (int side : {WHITE, BLACK}) {
            const int fresh = defsc(side, copy, ctx);
            const int first = defsc(side, p.bd, ctx);
            EvalCacheKey key;
            if (eval_cache_key(*state_of(p.bd), p.bd, ctx, side, key)) {
                const EvalCacheEntry& e = eval_cache_slot(*state_of(p.bd));
                hits += e.hash == key.hash && e.rest == key.rest && e.score == fresh;
            }
            const int again = defsc(side, p.bd, ctx);
            diffs += first != fresh || again != fresh;
            EXPECT_EQ(first, fresh) << "side " << side;
            EXPECT_EQ(again, fresh) << "side " << side;
        }
    }
    return diffs;
}

TEST(EvalCache, KeptBoardScoresAreThoseOfTheSquares) {
    eval_test::init_tables();
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    };
    std::mt19937 random(2112);
    int positions = 0, hits = 0, diffs = 0;
    for (const char* fen : fens) {
        for (int line = 0; line < 8 && diffs == 0; line++) {
            Position p = board_test::parse_fen(fen);
            const KeptBoard kept(p.bd);
            ASSERT_NE(state_of(p.bd), nullptr);
            for (int ply = 0; ply < 30 && diffs == 0; ply++) {
                diffs += compare_scores(p, hits);
                positions++;
                // Mostly legal moves; now and then any move, so that kings get taken.
                std::vector<Move> moves =
                    random() % 3 == 0 ? board_test::pseudo_moves(p) : board_test::legal_moves(p);
                if (moves.empty()) break;
                Move m = moves[random() % moves.size()];
                make_move(p.bd, m, p.side);
                board_test::after_move(p, m);
            }
        }
    }
    EXPECT_EQ(diffs, 0);
    EXPECT_GT(positions, 600);
    // Most scores are kept (a few slots are taken over by another position before the lookup).
    EXPECT_GT(hits, positions * 8 * 9 / 10);
}

TEST(EvalCache, ABoardKeptAfterTheWeightsChangeIsScoredWithTheNewWeights) {
    eval_test::init_tables();
    Position p =
        board_test::parse_fen("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq");
    const SearchContext ctx = root_context(p, {0, 0, 0});
    int before;
    {
        const KeptBoard kept(p.bd);
        before = defsc(WHITE, p.bd, ctx);
    }
    eval_tables.piece_square[2][5 * 8 + 5] += 40;  // the knight on f3
    const Board copy = p.bd;
    const int changed = defsc(WHITE, copy, ctx);
    EXPECT_NE(changed, before);
    {
        const KeptBoard kept(p.bd);
        EXPECT_EQ(defsc(WHITE, p.bd, ctx), changed);
    }
    eval_test::init_tables();
}

}  // namespace
