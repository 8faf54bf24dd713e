// Fitting the six piece-square tables to labelled positions (the varnokin-tune tool).
//
// Every table entry reaches the static evaluation as a plain sum (a white piece adds the entry
// of its square, a black one subtracts the mirrored entry), so around a set of weights the
// score of a position is its score there plus a few coefficients times the changes of the
// entries its pieces stand on. The coefficients are measured with the evaluation itself (one
// entry changed at a time), which also covers the ending evaluators that ignore a table. The
// fit minimises the mean squared difference between a logistic of that linear score and the
// target (the game result, optionally blended with the engine's expected score) plus pulls
// that keep the tables regular: every entry toward the weights it started from, neighbouring
// entries' changes toward each other, and each table's mean where it was (so the worth of a
// piece is not refitted). Entries no position reaches keep their values. The result is rounded
// and checked with the real evaluation: a step that would raise the error on the fitted
// positions is shortened, and given up if it still does.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/context.h"

// The six tables in centipawns (after SHIFT and SCALE): pawn, rook, knight, bishop, queen, king.
struct WeightTables {
    int32_t v[6][64];
};

// One labelled position: the board and context the evaluation reads, the result from White's
// side (1, 0.5, 0), the engine's score from White's side, and the number of its game.
struct TunePosition {
    Board board;
    SearchContext ctx;
    double result;
    int32_t engine_cp;
    int32_t game;
};

// Reads the tab-separated positions (a header line, then fen, result, engine score, source).
// A new game starts where the move number falls or the source changes. False with a message in
// `error` (naming the line) for a row that cannot be read.
bool read_tune_positions(const std::string& text, std::vector<TunePosition>& out,
                         std::string& error);

// The tables the evaluation uses now, and putting a set in place (the pawn copy too).
WeightTables current_weights();
void set_weights(const WeightTables& w);

// The text of a weights file holding `w` as written, with SHIFT=0 and SCALE=1 after each table.
std::string weights_file_text(const WeightTables& w);

// White's static score of a position with the weights now in place.
int32_t white_score(const TunePosition& p);

// The expected score of a centipawn score under the logistic of scale k: 1 / (1 + 10^(-k s/400)).
double expected_score(double score, double k);

// Mean squared error of expected_score(scores[i], k) against targets[i], over the indices given.
double mean_error(const std::vector<double>& scores, const std::vector<double>& targets,
                  const std::vector<int32_t>& indices, double k);

// The scale k in [0.05, 5] that minimises mean_error (a golden-section search).
double fit_scale(const std::vector<double>& scores, const std::vector<double>& targets,
                 const std::vector<int32_t>& indices);

// White's scores of the positions with the weights now in place. `progress` (may be empty) is
// called now and then with the number done.
std::vector<double> score_positions(const std::vector<TunePosition>& positions,
                                    const std::function<void(size_t)>& progress);

struct FitOptions {
    double k = 1.0;           // scale of the logistic
    double prior = 200.0;     // weight of the pull toward the starting weights, in positions
    double smooth = 0.0;      // weight of the pull between neighbouring entries' changes
    int32_t rounds = 3;       // measure the coefficients again and refit this many times at most
    int32_t iterations = 30;  // Newton steps per round
    int32_t threads = 1;      // threads for the sums over the positions
    bool tables[6] = {true, true, true, true, true, true};  // the tables to fit; others stay
    bool keep_means = true;  // each table's mean stays (the pieces' worth is not refitted)
    std::function<void(const std::string&)> progress;  // may be empty
};

struct FitResult {
    WeightTables weights;     // the fitted tables (also left in place in the evaluation)
    double error_before = 0;  // on the fitted positions, with the real evaluation
    double error_after = 0;
    int32_t rounds_kept = 0;  // rounds whose step lowered the error
};

// Fits the tables, starting from the weights in place, to targets[i] on the positions named by
// `fit` (the others are never read). Entries a position set never reaches keep their values.
FitResult fit_weights(const std::vector<TunePosition>& positions,
                      const std::vector<double>& targets, const std::vector<int32_t>& fit,
                      const FitOptions& options);
