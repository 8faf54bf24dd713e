// The evaluation against its square-by-square reference (reference_eval.cpp): every score,
// every term and the attack maps must be exactly equal, on positions from random legal games
// and on arbitrary placements, with zero, shipped and random weights.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eval/endings.h"
#include "eval/eval.h"
#include "eval/pawn.h"
#include "eval/pieces.h"
#include "eval_support.h"
#include "io/platform.h"
#include "reference_eval.h"

using namespace eval_test;

namespace {

int draw(int n) {
    return static_cast<int>(platform.random() % n);
}

// Random piece-square tables, within the magnitudes a weights file may give.
void random_weights() {
    Block blocks[6];
    for (auto& b : blocks) {
        for (int& v : b.v) v = draw(601) - 300;
        b.shift = draw(41) - 20;
        b.scale = 1 + draw(3);
    }
    ASSERT_TRUE(load_weights_text(weights_text(blocks)));
}

// A context for the board: its material points, or, now and then, other points that still add
// up, so that every band of T is met with every kind of board; random castling rights.
SearchContext random_context(const Board& bd, int side) {
    SearchContext ctx = context(bd, side);
    if (draw(3) == 0) {
        ctx.white_points = draw(45);
        ctx.black_points = draw(45);
        ctx.total_points = ctx.white_points + ctx.black_points;
    }
    ctx.castle_wk = draw(2);
    ctx.castle_wq = draw(2);
    ctx.castle_bk = draw(2);
    ctx.castle_bq = draw(2);
    return ctx;
}

// Compares everything the evaluation computes for one position; returns the number of
// differences (each one is reported).
int compare(const Board& bd, const SearchContext& ctx, const std::string& label) {
    int diffs = 0;
    auto check = [&](const char* what, int got, int want, int s) {
        if (got == want) return;
        diffs++;
        ADD_FAILURE() << label << ": " << what << " at square " << s << ": " << got
                      << " instead of " << want;
    };

    for (int side : {WHITE, BLACK}) {
        SearchContext c = ctx;
        c.side = side;
        check("defsc", defsc(side, bd, c), eval_reference::defsc(side, bd, c), -1);
        if (!maps_clear()) check("maps after defsc", 1, 0, -1);
        // The ending evaluators on any board, not only on those defsc hands them.
        check("pawn_ending", pawn_ending(side, bd, c), eval_reference::pawn_ending(side, bd, c),
              -1);
        check("knight_ending", knight_ending(side, bd, c),
              eval_reference::knight_ending(side, bd, c), -1);
        check("bishop_ending", bishop_ending(side, bd, c),
              eval_reference::bishop_ending(side, bd, c), -1);
        check("rook_ending", rook_ending(side, bd, c), eval_reference::rook_ending(side, bd, c),
              -1);
    }

    // The attack maps and the file counters that count_attacks fills.
    EvalScratch& e = eval_scratch;
    EvalScratch& r = eval_reference::scratch;
    for (int f = 0; f < 8; f++) {
        e.rear_pawn_row[f][0] = r.rear_pawn_row[f][0] = -1;
        e.rear_pawn_row[f][1] = r.rear_pawn_row[f][1] = 8;
        e.heavy_on_file[f][0] = e.heavy_on_file[f][1] = 0;
        r.heavy_on_file[f][0] = r.heavy_on_file[f][1] = 0;
    }
    count_attacks(bd);
    eval_reference::count_attacks(bd);
    for (int s = 0; s < 64; s++) {
        check("white_attacks", e.white_attacks[s], r.white_attacks[s], s);
        check("black_attacks", e.black_attacks[s], r.black_attacks[s], s);
    }
    for (int f = 0; f < 8; f++)
        for (int i = 0; i < 2; i++) {
            check("heavy_on_file", e.heavy_on_file[f][i], r.heavy_on_file[f][i], f);
            check("rear_pawn_row", e.rear_pawn_row[f][i], r.rear_pawn_row[f][i], f);
        }

    // Every term on every square it may be asked about, with the attack counts of the maps.
    for (int s = 0; s < 64; s++) {
        const int x = s % 8, y = s / 8;
        const int a_w = e.white_attacks[s], a_b = e.black_attacks[s];
        for (int side : {WHITE, BLACK}) {
            const int own = side == WHITE ? a_w : a_b;
            const int other = side == WHITE ? a_b : a_w;
            switch (std::abs(bd.squares[s])) {
                case PAWN:
                    check("tact_pawn", tact_pawn(bd, side, x, y, ctx, own, other),
                          eval_reference::tact_pawn(bd, side, x, y, ctx, own, other), s);
                    check("pawn_isolation", pawn_isolation(bd, side, x, y),
                          eval_reference::pawn_isolation(bd, side, x, y), s);
                    check("pawn_pressure", pawn_pressure(bd, side, x, y),
                          eval_reference::pawn_pressure(bd, side, x, y), s);
                    for (int f = -2; f <= 2; f++) {
                        check("tact_pawn_kp", tact_pawn_kp(bd, side, x, y, f),
                              eval_reference::tact_pawn_kp(bd, side, x, y, f), s);
                        check("tact_pawn_kpn", tact_pawn_kpn(bd, side, x, y, ctx, f),
                              eval_reference::tact_pawn_kpn(bd, side, x, y, ctx, f), s);
                        check("tact_pawn_kpb", tact_pawn_kpb(bd, side, x, y, ctx, f),
                              eval_reference::tact_pawn_kpb(bd, side, x, y, ctx, f), s);
                        check("tact_pawn_kpr", tact_pawn_kpr(bd, side, x, y, ctx, f),
                              eval_reference::tact_pawn_kpr(bd, side, x, y, ctx, f), s);
                    }
                    break;
                case KNIGHT:
                    check("knight_term", knight_term(bd, side, x, y, ctx),
                          eval_reference::knight_term(bd, side, x, y, ctx), s);
                    break;
                case BISHOP:
                    check("bishop_term", bishop_term(bd, side, x, y, ctx),
                          eval_reference::bishop_term(bd, side, x, y, ctx), s);
                    break;
                case ROOK:
                    check("rook_term", rook_term(bd, side, x, y),
                          eval_reference::rook_term(bd, side, x, y), s);
                    break;
                case QUEEN:
                    check("queen_term", queen_term(bd, side, x, y, ctx),
                          eval_reference::queen_term(bd, side, x, y, ctx), s);
                    break;
                case KING:
                    check("king_term", king_term(bd, side, x, y, ctx),
                          eval_reference::king_term(bd, side, x, y, ctx), s);
                    check("king_safety", king_safety(bd, x, y, side),
                          eval_reference::king_safety(bd, x, y, side), s);
                    break;
                default:
                    break;
            }
            check("pawn_threat", pawn_threat(bd, x, y, side),
                  eval_reference::pawn_threat(bd, x, y, side), s);
        }
    }
    std::memset(e.white_attacks, 0, sizeof e.white_attacks);
    std::memset(e.black_attacks, 0, sizeof e.black_attacks);
    std::memset(r.white_attacks, 0, sizeof r.white_attacks);
    std::memset(r.black_attacks, 0, sizeof r.black_attacks);
    return diffs;
}

enum class WeightSet { zero, shipped, random };

void use_weights(WeightSet w) {
    init_tables();
    if (w == WeightSet::zero) zero_weights();
    if (w == WeightSet::random) random_weights();
}

class ReferenceEval : public ::testing::TestWithParam<WeightSet> {
  protected:
    void TearDown() override { platform_reset(); }
};

TEST_P(ReferenceEval, RandomGames) {
    platform.seed_random(31 + static_cast<int>(GetParam()));
    use_weights(GetParam());
    int positions = 0, diffs = 0;
    for (int g = 0; g < 40 && diffs < 20; g++) {
        Board bd = reset_board();
        int side = WHITE;
        for (int ply = 0; ply < 200 && diffs < 20; ply++) {
            SearchContext ctx = random_context(bd, side);
            diffs += compare(bd, ctx, "game " + std::to_string(g) + " ply " + std::to_string(ply));
            positions++;
            std::vector<Move> moves = legal_moves(bd, side);
            if (moves.empty() || side_points(bd, WHITE) + side_points(bd, BLACK) == 0) break;
            make_move(bd, moves[static_cast<size_t>(draw(static_cast<int>(moves.size())))], side);
            side = 3 - side;
        }
    }
    EXPECT_GT(positions, 3000);
    EXPECT_EQ(diffs, 0);
}

TEST_P(ReferenceEval, ArbitraryPlacements) {
    // Pawns on the edge rows, missing and extra kings, crowded and nearly empty boards, codes
    // that are no piece, and boards whose king squares and counters were left as another board
    // had them.
    platform.seed_random(77 + static_cast<int>(GetParam()));
    use_weights(GetParam());
    const int32_t codes[] = {1, 1, 1, 2, 3, 4, 5, 6, -1, -1, -1, -2, -3, -4, -5, -6};
    int diffs = 0;
    for (int round = 0; round < 3000 && diffs < 20; round++) {
        int32_t squares[64] = {};
        int pieces = 1 + draw(round % 2 == 0 ? 12 : 48);
        for (int i = 0; i < pieces; i++) squares[draw(64)] = codes[draw(16)];
        if (round % 5 == 1) {
            const int32_t no_piece[] = {7, -7, 9, -12, 1000, -1000};
            for (int i = 0; i < 3; i++) squares[draw(64)] = no_piece[draw(6)];
        }
        Board bd = board_from_squares(squares);
        if (round % 7 == 0) {
            // Stale fields: the squares of one board with the kings and counters of another.
            int32_t other[64] = {};
            for (int i = 0; i < pieces; i++) other[draw(64)] = codes[draw(16)];
            Board stale = board_from_squares(other);
            std::memcpy(stale.squares, bd.squares, sizeof bd.squares);
            bd = stale;
        }
        diffs += compare(bd, random_context(bd, WHITE), "placement " + std::to_string(round));
    }
    EXPECT_EQ(diffs, 0);
}

// The evaluation keeps what follows from the pawn placement between calls: the same placement
// must still score as the reference after the weights change without init_eval (a weights
// file read again, an entry set alone as the tuner does), at another T, and with other pawn
// counts on the board than its squares hold.
TEST(ReferenceEvalCache, SamePawnsAfterOtherWeightsAndCounts) {
    platform.seed_random(5);
    init_tables();
    int diffs = 0;
    Board bd = reset_board();
    int side = WHITE;
    for (int ply = 0; ply < 120 && diffs < 20; ply++) {
        const SearchContext ctx = random_context(bd, side);
        diffs += compare(bd, ctx, "ply " + std::to_string(ply));
        if (ply % 10 == 3) {
            random_weights();
            diffs += compare(bd, ctx, "reloaded weights, ply " + std::to_string(ply));
        }
        if (ply % 10 == 6) {
            // One pawn entry changed in both copies, as the tuner changes them.
            const int s = 8 + draw(48);
            eval_tables.piece_square[0][s] += 50;
            eval_tables.pawn_square_copy[s] += 50;
            diffs += compare(bd, ctx, "one weight changed, ply " + std::to_string(ply));
        }
        // The same board at every band of T.
        for (int total : {78, 66, 65, 61, 60, 54, 53, 50, 49, 40, 39, 20, 19, 5}) {
            SearchContext c = ctx;
            c.white_points = total / 2;
            c.black_points = total - total / 2;
            c.total_points = total;
            diffs += compare(bd, c, "T " + std::to_string(total) + " ply " + std::to_string(ply));
        }
        // Counters that disagree with the squares: none, one, two, more.
        const struct {
            int file;
            int side;
            int32_t count;
        } counts[] = {{0, 0, 0}, {3, 1, 1}, {4, 0, 2}, {7, 1, 3}, {2, 0, 9}, {5, 1, 0}};
        for (const auto& c : counts) {
            Board stale = bd;
            stale.pawn_count[c.file][c.side] = c.count;
            diffs += compare(stale, ctx,
                             "pawn count " + std::to_string(c.file) + "/" + std::to_string(c.side) +
                                 " ply " + std::to_string(ply));
        }
        std::vector<Move> moves = legal_moves(bd, side);
        if (moves.empty() || side_points(bd, WHITE) + side_points(bd, BLACK) == 0) break;
        make_move(bd, moves[static_cast<size_t>(draw(static_cast<int>(moves.size())))], side);
        side = 3 - side;
    }
    EXPECT_EQ(diffs, 0);
    platform_reset();
}

INSTANTIATE_TEST_SUITE_P(Weights, ReferenceEval,
                         ::testing::Values(WeightSet::zero, WeightSet::shipped, WeightSet::random));

}  // namespace
