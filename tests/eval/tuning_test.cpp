/*
 * Checks the weight fitter against the real evaluation, together with the file text, row parser
 * and scale fit around it. Positions are built from BASES, each paired with a copy whose knight
 * stands on d5, then scored under the weights in force and handed to fit_weights, which leaves its
 * fitted weights in place. Those weights are shared state, so a test that runs several fits keeps
 * a copy of the start and restores it with set_weights before each one. Targets travel in a vector
 * parallel to the positions, and an index list says which pairs count.
 */
#include "eval/tuning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval/weights.h"
#include "eval_support.h"
#include "support/test_files.h"

using namespace eval_test;

namespace {

// Quiet positions, each with a white knight, an empty d5 and no black knight on d4 (which would
// read the d5 entry too).
const char* const BASES[] = {
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/4P3/2N2N2/PPPP1PPP/R1BQKB1R",
    "rnbqkb1r/ppp2ppp/4pn2/8/2pP4/2N2N2/PP2PPPP/R1BQKB1R",
    "r2q1rk1/pp2bppp/2n1pn2/8/3P4/2NB1N2/PP3PPP/R2Q1RK1",
    "6k1/5ppp/8/8/8/2N5/5PPP/6K1",
    "r4rk1/pp3ppp/8/8/8/5N2/PP3PPP/R4RK1",
    "2kr3r/ppp2ppp/8/8/8/2N5/PPP2PPP/2KR3R",
};
// Row 3 counted down from rank 8, file d as 3: index 27.
constexpr int D5 = 3 * 8 + 3;

TunePosition position(const Board& bd, double result) {
    // The braces give the fields not set below, such as game and engine_cp, their default values.
    TunePosition p{};
    p.board = bd;
    p.ctx = context(bd);
    p.result = result;
    return p;
}

// The same board with its first white knight moved to d5.
Board knight_to_d5(Board bd) {
    // The scan runs from a8, so with knights on c3 (42) and f3 (45) the one on c3 moves.
    for (int s = 0; s < 64; s++) {
        if (bd.squares[s] == KNIGHT) {
            bd.squares[s] = 0;
            bd.squares[D5] = KNIGHT;
            // Only squares was edited, so the board is rebuilt from it; anything else a Board
            // holds would still describe the old placement.
            return board_from_squares(bd.squares);
        }
    }
    // This records a failure without leaving the function, so a base lacking a knight fails the
    // test instead of passing as an unchanged duplicate.
    ADD_FAILURE() << "no white knight";
    return bd;
}

// Selects every position: n = 3 gives 0, 1, 2.
std::vector<int32_t> all_indices(size_t n) {
    std::vector<int32_t> v;
    for (size_t i = 0; i < n; i++) v.push_back(static_cast<int32_t>(i));
    return v;
}

// Scores the positions afresh, so the answer depends on which weights were last put in place.
// targets[i] must belong to positions[i].
double real_error(const std::vector<TunePosition>& positions, const std::vector<double>& targets,
                  double k) {
    const std::vector<double> scores = score_positions(positions, nullptr);
    return mean_error(scores, targets, all_indices(positions.size()), k);
}

class Tuning : public ::testing::Test {
  protected:
    // Runs before each test, so weights fitted by one test are not the starting point of the next.
    void SetUp() override { init_tables(); }
};

// The bases and their knight-on-d5 variants, labelled with the cycle 1, 0.5, 0, which no set
// of weights explains, so the fit has to trade errors against each other.
std::vector<TunePosition> mixed_positions() {
    std::vector<TunePosition> v;
    const double labels[3] = {1, 0.5, 0};
    int n = 0;
    for (const char* fen : BASES) {
        // The counter advances twice per base, so the pairs are labelled 1 and 0.5, then 0 and 1,
        // then 0.5 and 0, and round again: the move to d5 helps in one pair and hurts in the
        // others.
        v.push_back(position(board(fen), labels[n++ % 3]));
        v.push_back(position(knight_to_d5(board(fen)), labels[n++ % 3]));
    }
    return v;
}

struct NeverRisesCase {
    const char* name;
    double prior;
    double smooth;
    bool keep_means;
    bool only_knight;
};

TEST_F(Tuning, FittedErrorNeverRisesAndIsTheRealEvaluationsError) {
    const NeverRisesCase cases[] = {
        {"no pull", 0, 0, false, false},
        {"pull toward the start", 100, 0, true, false},
        {"smoothed", 10, 1000, true, false},
        {"pull so strong nothing moves", 1e9, 0, true, false},
        {"knight table only", 0, 0, false, true},
    };
    const std::vector<TunePosition> positions = mixed_positions();
    std::vector<double> targets;
    for (const TunePosition& p : positions) targets.push_back(p.result);
    const WeightTables start = current_weights();
    for (const NeverRisesCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case left its fitted weights in place; without this they would be the start
        // of the next fit and the comparisons with start would fail.
        set_weights(start);
        FitOptions o;
        o.prior = c.prior;
        o.smooth = c.smooth;
        o.keep_means = c.keep_means;
        // Tables are indexed by piece number less one.
        for (int t = 0; t < 6; t++) o.tables[t] = !c.only_knight || t == KNIGHT - 1;
        // Must be taken before the fit, which replaces the weights that real_error reads.
        const double before = real_error(positions, targets, o.k);
        const FitResult r = fit_weights(positions, targets, all_indices(positions.size()), o);
        EXPECT_DOUBLE_EQ(r.error_before, before);
        // Equality is allowed because a very strong pull may leave every weight where it was.
        EXPECT_LE(r.error_after, r.error_before);
        // The weights left in place are the fitted ones, and the error is theirs.
        EXPECT_EQ(std::memcmp(current_weights().v, r.weights.v, sizeof r.weights.v), 0);
        EXPECT_DOUBLE_EQ(r.error_after, real_error(positions, targets, o.k));
        // No pawn stands on ranks 1 and 8: those entries keep their values.
        for (int x = 0; x < 8; x++) {
            // Row 0 is rank 8 and row 7, from index 56, is rank 1. This must hold in the smoothed
            // and mean-keeping cases too, where entries are tied to others.
            EXPECT_EQ(r.weights.v[0][x], start.v[0][x]);
            EXPECT_EQ(r.weights.v[0][56 + x], start.v[0][56 + x]);
        }
        if (c.only_knight) {
            for (int t = 0; t < 6; t++) {
                if (t == KNIGHT - 1) continue;
                EXPECT_EQ(std::memcmp(r.weights.v[t], start.v[t], sizeof start.v[t]), 0) << t;
            }
        }
    }
}

TEST_F(Tuning, AnEntryThatExplainsTheResultsMovesTheRightWay) {
    // The bases are labelled with what today's evaluation expects of them; their variants, which
    // differ by the knight on d5 (an entry no base reads), are all won or all lost.
    struct Case {
        double variant_result;
        bool keep_means;
        int direction;
    };
    const Case cases[] = {{1, false, +1}, {0, false, -1}, {1, true, +1}, {0, true, -1}};
    const WeightTables start = current_weights();
    const double k = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "result " << c.variant_result << " keep means " << c.keep_means);
        set_weights(start);
        std::vector<TunePosition> positions;
        std::vector<double> targets;
        for (const char* fen : BASES) {
            positions.push_back(position(board(fen), 0));
            // Scored under the starting weights, so each base begins with no error and whatever
            // the fit has to remove comes from the variants.
            targets.push_back(expected_score(white_score(positions.back()), k));
            positions.push_back(position(knight_to_d5(board(fen)), c.variant_result));
            targets.push_back(c.variant_result);
        }
        FitOptions o;
        o.k = k;
        o.prior = 1;
        o.keep_means = c.keep_means;
        const FitResult r = fit_weights(positions, targets, all_indices(positions.size()), o);
        const int32_t moved = r.weights.v[KNIGHT - 1][D5] - start.v[KNIGHT - 1][D5];
        // The product is positive only when the entry moved in the expected direction: -5 times -1
        // passes, and no movement at all fails.
        EXPECT_GT(moved * c.direction, 0) << moved;
        for (int t = 0; t < 6; t++) {
            for (int s = 0; s < 64; s++) {
                if (t == KNIGHT - 1 && s == D5) continue;
                // Other entries may shift a little, but d5 must move the furthest.
                EXPECT_LT(std::abs(r.weights.v[t][s] - start.v[t][s]), std::abs(moved))
                    << "table " << t << " square " << s;
            }
        }
        EXPECT_LT(r.error_after, r.error_before);
    }
}

TEST_F(Tuning, WrittenFileReadsBackToTheFittedNumbers) {
    const std::vector<TunePosition> positions = mixed_positions();
    std::vector<double> targets;
    for (const TunePosition& p : positions) targets.push_back(p.result);
    FitOptions o;
    o.prior = 0;
    o.keep_means = false;
    const FitResult r = fit_weights(positions, targets, all_indices(positions.size()), o);
    WeightTables fitted = r.weights;
    fitted.v[5][63] = -1234;  // a negative number of several digits in the last place
    const std::string text = weights_file_text(fitted);
    EXPECT_EQ(text.compare(0, 23, "CHESS DATA FILE\n\n-----\n"), 0) << text;
    // A shift of 0 and a scale of 1 make each entry load as written.
    EXPECT_NE(text.find("\nSHIFT=0\nSCALE=1\n-----\n"), std::string::npos);

    // The fit left its weights in place, so they are cleared first; otherwise the comparison could
    // pass on leftovers.
    zero_weights();
    ASSERT_TRUE(load_weights_text(text));
    EXPECT_EQ(std::memcmp(current_weights().v, fitted.v, sizeof fitted.v), 0);
    // Loading must also refresh the separate copy of the pawn table.
    EXPECT_EQ(std::memcmp(eval_tables.pawn_square_copy, fitted.v[0], sizeof fitted.v[0]), 0);
}

TEST(TunePositions, ReadsRowsAndNumbersTheGames) {
    const std::string text =
        "fen\tresult\tsf_cp\tsource\n"
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 9\t1\t120\ta.pgn\n"
        "4k3/8/8/8/8/4P3/8/4K3 b - - 0 9\t1/2\t-3000\ta.pgn\n"
        "r3k3/8/8/8/8/8/8/R3K3 w Qq - 0 12\t0\t5\ta.pgn\n"
        "4k3/8/8/8/8/8/8/4KQ2 w - - 0 9\t0.5\t0\ta.pgn\n"  // move number falls: next game
        "4k3/8/8/8/8/8/8/3QK3 w - - 0 30\t1\t0\tb.pgn\n";  // another source: next game
    std::vector<TunePosition> v;
    std::string error;
    ASSERT_TRUE(read_tune_positions(text, v, error)) << error;
    ASSERT_EQ(v.size(), 5u);
    const double results[] = {1, 0.5, 0, 0.5, 1};
    const int games[] = {0, 0, 0, 1, 2};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(v[i].result, results[i]) << i;
        EXPECT_EQ(v[i].game, games[i]) << i;
    }
    EXPECT_EQ(v[1].engine_cp, -3000);
    EXPECT_EQ(v[1].ctx.side, BLACK);
    EXPECT_EQ(v[2].ctx.castle_wq, 1);
    EXPECT_EQ(v[2].ctx.castle_bq, 1);
    EXPECT_EQ(v[2].ctx.castle_wk, 0);
    // One rook a side at 5 points each; the kings are not counted.
    EXPECT_EQ(v[2].ctx.white_points, 5);
    EXPECT_EQ(v[2].ctx.total_points, 10);
}

TEST(TunePositions, RefusesRowsTheEvaluationCannotTake) {
    const char* const rows[] = {
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 9\t2\t0\ta",     // no such result
        "4k3/8/8/8/8/8/4P3/4K3 w - - 0 9\t1\tmany\ta",  // no score
        "4k3/8/8/8/8/8/4P3/4K3 x - - 0 9\t1\t0\ta",     // no side
        "4k3/8/8/8/8/8/8/4K2P w - - 0 9\t1\t0\ta",      // a pawn on the first rank
        "8/8/8/8/8/8/4P3/4K3 w - - 0 9\t1\t0\ta",       // no black king
        "4k3/8/8/8/8/8/4P3/4K3/8 w - - 0 9\t1\t0\ta",   // nine ranks
        "4k3/9/8/8/8/8/4P3/4K3 w - - 0 9\t1\t0\ta",     // a rank too long
    };
    for (const char* row : rows) {
        std::vector<TunePosition> v;
        std::string error;
        const std::string text =
            std::string("header\n4k3/8/8/8/8/8/4P3/4K3 w - - 0 9\t1\t0\ta\n") + row + "\n";
        EXPECT_FALSE(read_tune_positions(text, v, error)) << row;
        EXPECT_EQ(error.compare(0, 7, "line 3:"), 0) << error;
    }
}

TEST(TuneLogistic, ScaleFitsTheResults) {
    // Scores whose results follow the logistic of scale 0.7 exactly (as fractions) give 0.7 back.
    std::vector<double> scores;
    std::vector<double> targets;
    for (int s = -600; s <= 600; s += 50) {
        scores.push_back(s);
        // These targets carry no noise, so scale 0.7 fits them with zero error.
        targets.push_back(expected_score(s, 0.7));
    }
    EXPECT_NEAR(fit_scale(scores, targets, all_indices(scores.size())), 0.7, 1e-4);
    EXPECT_DOUBLE_EQ(expected_score(0, 3), 0.5);
    // At scale 1 a lead of 400 gives 1 / (1 + 10^-1), which is 10/11.
    EXPECT_NEAR(expected_score(400, 1), 10.0 / 11.0, 1e-12);
}

}  // namespace
