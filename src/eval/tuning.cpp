/*
 * Fits the piece-square tables to target results by least squares on the expected score. Text is
 * parsed into positions, which are scored with the real evaluation; each round then measures how
 * every score reacts to the table entries it reads, minimises the error of that linear model plus
 * a prior, and keeps the rounded step if the real error falls. The live evaluation tables are
 * shared state: probing changes them for a moment and fitting replaces them, so nothing else may
 * evaluate meanwhile. Worker threads touch just the linear model and their own sums, not the
 * tables.
 */
#include "eval/tuning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "board/fen.h"
#include "board/rules.h"
#include "eval/eval.h"

namespace {

// Entries are numbered table * 64 + square, 384 in all, and every vector of weights, changes or
// gradients here uses that numbering.
constexpr int ENTRIES = 6 * 64;

// The change of an entry by which its coefficient is measured: large enough that the integer
// terms built on the entry (none halve it today) move by whole steps, small enough to stay
// close to the weights.
constexpr int32_t PROBE = 8;

// The fields of a line between the separators (empty fields kept when `keep_empty`).
std::vector<std::string> split_at(const std::string& line, char separator, bool keep_empty) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        // A separator that is not found gives npos, which the minimum turns into the end of the
        // line, so the last field needs no special case.
        const size_t end = std::min(line.find(separator, start), line.size());
        // The fields of "a,,b" are "a", "" and "b" when empty ones are kept, otherwise "a" and
        // "b". An empty line still yields one empty field when they are kept, so the reader may
        // use its first field before counting them.
        if (keep_empty || end > start) fields.push_back(line.substr(start, end - start));
        if (end == line.size()) break;
        start = end + 1;
    }
    return fields;
}

// Takes the whole string or nothing: "12x" fails on the leftover character, and `out` is left
// untouched on failure. A number too large for long is clamped by strtol and then refused by the
// range test.
bool parse_int(const std::string& s, int32_t& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v < -1000000 || v > 1000000) return false;
    out = static_cast<int32_t>(v);
    return true;
}

// The factor in the derivative of the expected score e, which is this value times e * (1 - e).
// With k = 1 it is about 0.00576, so at e = 0.5 one centipawn is worth about 0.00144 of a point.
double sigmoid_slope(double k) {
    return k * std::log(10.0) / 400.0;
}

// The positions' entries and coefficients around one set of weights.
struct Linear {
    std::vector<double> base;    // score with the weights the coefficients were measured at
    std::vector<size_t> first;   // position i owns terms first[i] .. first[i + 1] - 1
    std::vector<int32_t> entry;  // table * 64 + square
    std::vector<double> coef;    // d score / d entry
};

// Refers to the live table, so a write through it takes effect at once; writes go through
// put_entry, which keeps the pawn copy in step.
int32_t& table_entry(int entry) {
    return eval_tables.piece_square[entry / 64][entry % 64];
}

void put_entry(int entry, int32_t value) {
    table_entry(entry) = value;
    // The first 64 entries exist twice in the evaluation tables, and both copies must hold the
    // same value whenever a position is scored.
    if (entry < 64) eval_tables.pawn_square_copy[entry] = value;
}

// The entries the pieces of a position read, each once (a white piece and a black piece on
// mirrored squares read the same one).
int position_entries(const Board& bd, int out[32]) {
    int n = 0;
    for (int s = 0; s < 64; s++) {
        int32_t p = bd.squares[s];
        if (p == 0) continue;
        int x = s % 8;
        int y = s / 8;
        int t = (p > 0 ? p : -p) - 1;
        if (t < 0 || t > 5) continue;
        // Black's squares are mirrored top to bottom: a black piece on square 12 (x 4, y 1) reads
        // (7 - 1) * 8 + 4 = 52, the entry of a white piece of its kind on square 52.
        int e = t * 64 + (p > 0 ? s : (7 - y) * 8 + x);
        bool seen = false;
        for (int i = 0; i < n; i++) seen = seen || out[i] == e;
        // The bound is the size of `out`; further distinct entries would be dropped rather than
        // written past its end.
        if (!seen && n < 32) out[n++] = e;
    }
    return n;
}

// Costs one evaluation per position plus one for each entry it reads. The tables must hold the
// weights to expand around on entry, and hold them again on return.
Linear linearise(const std::vector<TunePosition>& positions, const std::vector<int32_t>& fit,
                 const FitOptions& options, int round) {
    Linear lin;
    lin.base.reserve(fit.size());
    lin.first.reserve(fit.size() + 1);
    for (size_t n = 0; n < fit.size(); n++) {
        const TunePosition& p = positions[fit[n]];
        lin.first.push_back(lin.entry.size());
        const int32_t base = white_score(p);
        lin.base.push_back(base);
        int entries[32];
        int count = position_entries(p.board, entries);
        for (int i = 0; i < count; i++) {
            const int32_t old = table_entry(entries[i]);
            put_entry(entries[i], old + PROBE);
            const int32_t probed = white_score(p);
            // Restored before the next probe, so that each difference comes from one entry alone.
            put_entry(entries[i], old);
            // Entries without effect are not stored. With a white and a black piece on mirrored
            // squares, +8 and -8 can cancel; a single piece whose value enters the score unscaled
            // gives 8 / 8 = 1.
            if (probed != base) {
                lin.entry.push_back(entries[i]);
                lin.coef.push_back(static_cast<double>(probed - base) / PROBE);
            }
        }
        if (options.progress && (n + 1) % 10000 == 0) {
            char line[96];
            std::snprintf(line, sizeof line, "round %d: coefficients of %zu of %zu positions",
                          round, n + 1, fit.size());
            options.progress(line);
        }
    }
    // The closing mark gives the last position an end as well, so `first` has one element more
    // than `base`.
    lin.first.push_back(lin.entry.size());
    return lin;
}

// Sums over the positions of one linear model at the change `delta`: the data part of the
// error, and when asked its gradient and Gauss-Newton matrix (upper triangle).
struct Sums {
    double error = 0;
    std::vector<double> gradient;
    std::vector<double> matrix;
};

// Handles positions from..to-1 and leaves the sums undivided, so that parts can be added before
// the mean is taken. `targets` runs parallel to the model's positions, not to the full position
// list.
void add_sums(const Linear& lin, const std::vector<double>& targets,
              const std::vector<double>& delta, double k, size_t from, size_t to, bool derivatives,
              Sums& s) {
    const double slope = sigmoid_slope(k);
    if (derivatives) {
        // The vectors are sized when derivatives are wanted and stay empty otherwise; the matrix
        // has 384 * 384 = 147456 elements for each part.
        s.gradient.assign(ENTRIES, 0.0);
        s.matrix.assign(ENTRIES * ENTRIES, 0.0);
    }
    for (size_t i = from; i < to; i++) {
        double score = lin.base[i];
        for (size_t t = lin.first[i]; t < lin.first[i + 1]; t++)
            score += lin.coef[t] * delta[lin.entry[t]];
        const double e = expected_score(score, k);
        const double diff = e - targets[i];
        s.error += diff * diff;
        if (!derivatives) continue;
        const double d = slope * e * (1 - e);  // d expected / d score
        for (size_t a = lin.first[i]; a < lin.first[i + 1]; a++) {
            const int ea = lin.entry[a];
            const double ja = d * lin.coef[a];
            // The derivative of diff * diff by the chain rule: 2 * diff, times the slope at this
            // score, times the coefficient.
            s.gradient[ea] += 2 * diff * ja;
            for (size_t b = lin.first[i]; b < lin.first[i + 1]; b++) {
                const int eb = lin.entry[b];
                // The terms of a position are not sorted by entry, so the inner loop visits both
                // orders of a pair and this test keeps the one in the upper triangle.
                if (eb < ea) continue;
                // The Gauss-Newton form leaves out the curvature of the expected score itself.
                // What remains is a sum of squares, so the matrix cannot have a negative
                // direction, even far from the minimum.
                s.matrix[ea * ENTRIES + eb] += 2 * ja * d * lin.coef[b];
            }
        }
    }
}

Sums sums(const Linear& lin, const std::vector<double>& targets, const std::vector<double>& delta,
          double k, bool derivatives, int threads) {
    const size_t n = lin.base.size();
    // Small sets are not worth many threads: 5000 positions allow at most 5000 / 2000 + 1 = 3. A
    // request for zero or fewer becomes one.
    threads = std::max(1, std::min(threads, static_cast<int>(n / 2000) + 1));
    std::vector<Sums> parts(threads);
    std::vector<std::thread> workers;
    if (threads == 1) add_sums(lin, targets, delta, k, 0, n, derivatives, parts[0]);
    for (int t = 0; t < threads && threads > 1; t++) {
        // Neighbouring ranges share their bound, so every position falls in exactly one: 5000
        // positions on 3 threads split at 1666 and 3333.
        const size_t from = n * t / threads;
        const size_t to = n * (t + 1) / threads;
        // The loop values are captured by copy because the loop goes on while the worker runs;
        // each worker writes its own element of `parts`, so no lock is needed.
        workers.emplace_back([&, t, from, to] {
            add_sums(lin, targets, delta, k, from, to, derivatives, parts[t]);
        });
    }
    // All workers must finish before the parts are moved and added.
    for (std::thread& w : workers) w.join();
    Sums total = std::move(parts[0]);
    for (int t = 1; t < threads; t++) {
        total.error += parts[t].error;
        if (!derivatives) continue;
        for (int j = 0; j < ENTRIES; j++) total.gradient[j] += parts[t].gradient[j];
        for (int j = 0; j < ENTRIES * ENTRIES; j++) total.matrix[j] += parts[t].matrix[j];
    }
    // Means, not totals, so the prior's weights must be on the scale of one position's share. The
    // division needs at least one position, which fit_weights ensures by returning early on an
    // empty set.
    total.error /= static_cast<double>(n);
    if (derivatives) {
        for (double& g : total.gradient) g /= static_cast<double>(n);
        for (double& m : total.matrix) m /= static_cast<double>(n);
    }
    return total;
}

// Solves m x = b on the entries named by `active` (the others get 0), m symmetric positive
// definite there and given by its upper triangle over all entries (Cholesky).
std::vector<double> solve(const std::vector<double>& full, const std::vector<double>& rhs,
                          const std::vector<int>& active) {
    const int n = static_cast<int>(active.size());
    std::vector<double> m(static_cast<size_t>(n) * n);
    std::vector<double> b(n);
    for (int i = 0; i < n; i++) {
        b[i] = rhs[active[i]];
        for (int j = 0; j < n; j++) {
            const int lo = std::min(active[i], active[j]);
            const int hi = std::max(active[i], active[j]);
            // Packs the active rows and columns into a small dense matrix; ordering the two
            // indices reads the upper triangle for both halves.
            m[i * n + j] = full[lo * ENTRIES + hi];
        }
    }
    // Overwrites the lower half with the factor L, for which L times its transpose is the matrix,
    // column by column; each column needs the finished ones to its left.
    for (int j = 0; j < n; j++) {
        double d = m[j * n + j];
        for (int p = 0; p < j; p++) d -= m[j * n + p] * m[j * n + p];
        // Rounding can push a pivot to zero or below when the matrix is nearly singular; the floor
        // keeps the root real and the divisions by it defined.
        d = std::sqrt(std::max(d, 1e-300));
        m[j * n + j] = d;
        for (int i = j + 1; i < n; i++) {
            double v = m[i * n + j];
            for (int p = 0; p < j; p++) v -= m[i * n + p] * m[j * n + p];
            m[i * n + j] = v / d;
        }
    }
    // Forward substitution with L, in place: b[p] for p < i already holds solved values.
    for (int i = 0; i < n; i++) {
        double v = b[i];
        for (int p = 0; p < i; p++) v -= m[i * n + p] * b[p];
        b[i] = v / m[i * n + i];
    }
    // Back substitution with the transpose of L, hence m[p * n + i] with the indices swapped, from
    // the last unknown up.
    for (int i = n - 1; i >= 0; i--) {
        double v = b[i];
        for (int p = i + 1; p < n; p++) v -= m[p * n + i] * b[p];
        b[i] = v / m[i * n + i];
    }
    // Scattered back to full numbering; inactive entries keep a step of 0, so the caller can add
    // the whole vector.
    std::vector<double> x(ENTRIES, 0.0);
    for (int i = 0; i < n; i++) x[active[i]] = b[i];
    return x;
}

// The pull of every entry toward its starting value, and of the changes of neighbouring
// entries (left-right and up-down on one table) toward each other.
struct Prior {
    // The weights before the first round. They are not moved along with the rounds, so the pull
    // limits the total change and not just that of one round.
    std::vector<double> start;
    double lambda = 0;
    double mu = 0;
    double nu = 0;  // on the square of each table's summed change over the reached entries
    std::vector<bool> reached;
    std::vector<std::pair<int, int>> edges;
};

// The penalty to add to the mean data error. `at` is the centre of the current round and `delta`
// the change from it: with at 30, delta 2 and start 25 the distance is 7, costing 49 * lambda.
// add_prior must stay the exact derivative of this, or the steps would aim at another minimum than
// the one the line search measures.
double prior_term(const Prior& pr, const std::vector<double>& at,
                  const std::vector<double>& delta) {
    double sum = 0;
    for (int j = 0; j < ENTRIES; j++) {
        const double d = at[j] + delta[j] - pr.start[j];
        sum += pr.lambda * d * d;
    }
    for (const auto& e : pr.edges) {
        // Changes are compared, not weights: two neighbours that both rose by 5 cost nothing,
        // however different their values are.
        const double d = (at[e.first] + delta[e.first] - pr.start[e.first]) -
                         (at[e.second] + delta[e.second] - pr.start[e.second]);
        sum += pr.mu * d * d;
    }
    for (int t = 0; t < 6 && pr.nu > 0; t++) {
        double total = 0;
        for (int j = t * 64; j < t * 64 + 64; j++)
            if (pr.reached[j]) total += at[j] + delta[j] - pr.start[j];
        // Squares the sum and not the single changes, so +10 on one square and -10 on another are
        // free, while +10 alone costs 100 * nu.
        sum += pr.nu * total * total;
    }
    return sum;
}

// Adds the prior's gradient and matrix (upper triangle) at `at` + `delta`.
void add_prior(const Prior& pr, const std::vector<double>& at, const std::vector<double>& delta,
               std::vector<double>& gradient, std::vector<double>& matrix) {
    for (int j = 0; j < ENTRIES; j++) {
        gradient[j] += 2 * pr.lambda * (at[j] + delta[j] - pr.start[j]);
        // The penalty is quadratic, so its second derivatives are constants and do not depend on
        // `at` or `delta`.
        matrix[j * ENTRIES + j] += 2 * pr.lambda;
    }
    for (const auto& e : pr.edges) {
        const int a = e.first;
        const int b = e.second;
        const double d = (at[a] + delta[a] - pr.start[a]) - (at[b] + delta[b] - pr.start[b]);
        gradient[a] += 2 * pr.mu * d;
        gradient[b] -= 2 * pr.mu * d;
        matrix[a * ENTRIES + a] += 2 * pr.mu;
        matrix[b * ENTRIES + b] += 2 * pr.mu;
        // The two ends pull against each other, which makes the mixed derivative negative; it is
        // stored once, in the upper triangle that solve reads.
        matrix[std::min(a, b) * ENTRIES + std::max(a, b)] -= 2 * pr.mu;
    }
    for (int t = 0; t < 6 && pr.nu > 0; t++) {
        double total = 0;
        for (int j = t * 64; j < t * 64 + 64; j++)
            if (pr.reached[j]) total += at[j] + delta[j] - pr.start[j];
        for (int a = t * 64; a < t * 64 + 64; a++) {
            if (!pr.reached[a]) continue;
            gradient[a] += 2 * pr.nu * total;
            // Starting at `a` covers the diagonal and the upper triangle. The summed change ties
            // each pair of reached entries of a table together, not just neighbours.
            for (int b = a; b < t * 64 + 64; b++)
                if (pr.reached[b]) matrix[a * ENTRIES + b] += 2 * pr.nu;
        }
    }
}

// Neighbouring entries that positions reach (an entry nothing reads is not smoothed, so it
// keeps its starting value).
std::vector<bool> reached_entries(const Linear& lin) {
    std::vector<bool> reached(ENTRIES, false);
    // An entry counts once some position has a nonzero coefficient for it; one that is read but
    // never changed a score stays unreached.
    for (int32_t e : lin.entry) reached[e] = true;
    return reached;
}

std::vector<std::pair<int, int>> reached_edges(const std::vector<bool>& reached) {
    std::vector<std::pair<int, int>> edges;
    for (int j = 0; j < ENTRIES; j++) {
        const int s = j % 64;
        if (!reached[j]) continue;
        // The file test stops square 7 from being paired with square 8 on the next rank, and the
        // rank test below stops the last rank from running into the next table. Looking just right
        // and down lists each pair once.
        if (s % 8 < 7 && reached[j + 1]) edges.push_back({j, j + 1});
        if (s < 56 && reached[j + 8]) edges.push_back({j, j + 8});
    }
    return edges;
}

std::vector<double> as_vector(const WeightTables& w) {
    std::vector<double> v(ENTRIES);
    for (int j = 0; j < ENTRIES; j++) v[j] = w.v[j / 64][j % 64];
    return v;
}

// The judge of a finished step: it scores with whatever weights are live, so set_weights must come
// first. Here `targets` is indexed by position number, unlike in sums. An empty set gives 0.
double exact_error(const std::vector<TunePosition>& positions, const std::vector<double>& targets,
                   const std::vector<int32_t>& fit, double k) {
    double sum = 0;
    for (int32_t i : fit) {
        const double diff = expected_score(white_score(positions[i]), k) - targets[i];
        sum += diff * diff;
    }
    return fit.empty() ? 0 : sum / static_cast<double>(fit.size());
}

// The rounded weights at `at` + fraction * delta.
WeightTables stepped(const std::vector<double>& at, const std::vector<double>& delta,
                     double fraction) {
    WeightTables w;
    for (int j = 0; j < ENTRIES; j++)
        w.v[j / 64][j % 64] = static_cast<int32_t>(std::lround(at[j] + fraction * delta[j]));
    return w;
}

}  // namespace

// Appends to `out` and stops at the first bad line; positions read before it stay in `out`, and
// `error` is written just in that case.
bool read_tune_positions(const std::string& text, std::vector<TunePosition>& out,
                         std::string& error) {
    size_t pos = 0;
    int line_number = 0;
    int32_t game = -1;
    // Higher than an ordinary move number; the first position starts game 0 through the test for a
    // negative game anyway.
    int32_t last_move_number = 1 << 30;
    std::string last_source;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        line_number++;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The first line is taken as a heading and never parsed. It and blank lines still count,
        // so an error names the line as numbered in the text.
        if (line_number == 1 || line.empty()) continue;
        const std::vector<std::string> f = split_at(line, '\t', true);
        const std::vector<std::string> fen = split_at(f[0], ' ', false);
        TunePosition p{};
        int32_t move_number = 0;
        bool ok = f.size() >= 3 && fen.size() >= 2 && (fen[1] == "w" || fen[1] == "b") &&
                  parse_int(f[2], p.engine_cp);
        if (ok) {
            if (f[1] == "1") {
                p.result = 1;
            } else if (f[1] == "0.5" || f[1] == "1/2") {
                p.result = 0.5;
            } else if (f[1] == "0") {
                p.result = 0;
            } else {
                ok = false;
            }
        }
        std::string reason = "not a position, result and score";
        // The placement's form is checked before the board is built from it, and playability
        // after, since that test needs the squares.
        if (ok && !placement_well_formed(fen[0])) {
            ok = false;
            reason = "not a placement of eight ranks of eight squares";
        }
        if (ok) {
            p.board = get_board_fen(fen[0].c_str());
            std::string unplayable =
                unplayable_reason(p.board.squares, fen[1] == "w" ? WHITE : BLACK);
            if (!unplayable.empty()) {
                ok = false;
                reason = unplayable;
            }
        }
        if (!ok) {
            error = "line " + std::to_string(line_number) + ": " + reason;
            return false;
        }
        const std::string castling = fen.size() > 2 ? fen[2] : "-";
        // A missing or unreadable move number counts as 0.
        if (fen.size() > 5 && !parse_int(fen[5], move_number)) move_number = 0;
        const std::string source = f.size() > 3 ? f[3] : "";
        // Positions are grouped by order alone: move numbers 12, 12, 13, 5 from one source put the
        // last in a new game, as the number fell. An equal number stays in the game, since both
        // sides move under it.
        if (game < 0 || move_number < last_move_number || source != last_source) game++;
        last_move_number = move_number;
        last_source = source;
        p.game = game;
        const auto right = [&](char letter) {
            return castling.find(letter) != std::string::npos ? 1 : 0;
        };
        const Position at = {p.board,
                             fen[1] == "w" ? WHITE : BLACK,
                             {right('K'), right('Q'), right('k'), right('q')},
                             NO_MOVE};
        p.ctx = root_context(at, {1, 0, 0});
        out.push_back(p);
    }
    return true;
}

WeightTables current_weights() {
    WeightTables w;
    std::memcpy(w.v, eval_tables.piece_square, sizeof w.v);
    return w;
}

// Replaces the table and the pawn copy together; setting one alone would let the evaluation see
// two different pawn tables.
void set_weights(const WeightTables& w) {
    std::memcpy(eval_tables.piece_square, w.v, sizeof w.v);
    std::memcpy(eval_tables.pawn_square_copy, w.v[0], sizeof eval_tables.pawn_square_copy);
}

// Writes six blocks in table order, each with eight lines of eight comma-separated values and no
// comma at a line's end, followed by a fixed shift of 0 and scale of 1.
std::string weights_file_text(const WeightTables& w) {
    std::string text = "CHESS DATA FILE\n\n";
    for (int t = 0; t < 6; t++) {
        text += "-----\n";
        for (int s = 0; s < 64; s++) {
            text += std::to_string(w.v[t][s]);
            text += s % 8 == 7 ? "\n" : ",";
        }
        text += "SHIFT=0\nSCALE=1\n";
    }
    return text;
}

// Reads the live tables, so the same position scores differently after set_weights or during a
// probe.
int32_t white_score(const TunePosition& p) {
    return defsc(WHITE, p.board, p.ctx);
}

// The logistic curve in centipawns: 0 gives 0.5 and, with k = 1, 400 gives 1 / 1.1, about 0.909. A
// larger k makes the same score more decisive.
double expected_score(double score, double k) {
    return 1.0 / (1.0 + std::pow(10.0, -k * score / 400.0));
}

// Works on scores computed earlier, so trying another k costs no evaluation. `indices` selects
// from both vectors, and an empty selection gives 0.
double mean_error(const std::vector<double>& scores, const std::vector<double>& targets,
                  const std::vector<int32_t>& indices, double k) {
    double sum = 0;
    for (int32_t i : indices) {
        const double diff = expected_score(scores[i], k) - targets[i];
        sum += diff * diff;
    }
    return indices.empty() ? 0 : sum / static_cast<double>(indices.size());
}

// Golden-section search for the k between 0.05 and 5 with the least error, assuming a single
// valley there. With no indices all errors are equal and the result runs to the upper end.
double fit_scale(const std::vector<double>& scores, const std::vector<double>& targets,
                 const std::vector<int32_t>& indices) {
    const double golden = (std::sqrt(5.0) - 1) / 2;
    double lo = 0.05;
    double hi = 5.0;
    double a = hi - golden * (hi - lo);
    double b = lo + golden * (hi - lo);
    double ea = mean_error(scores, targets, indices, a);
    double eb = mean_error(scores, targets, indices, b);
    for (int i = 0; i < 60; i++) {
        // The minimum lies left of b or right of a, so the outer piece is dropped. The golden
        // ratio makes the surviving probe land where the next step needs one, leaving one new
        // error to compute; 60 steps shrink the interval to about 1e-12.
        if (ea < eb) {
            hi = b;
            b = a;
            eb = ea;
            a = hi - golden * (hi - lo);
            ea = mean_error(scores, targets, indices, a);
        } else {
            lo = a;
            a = b;
            ea = eb;
            b = lo + golden * (hi - lo);
            eb = mean_error(scores, targets, indices, b);
        }
    }
    return (lo + hi) / 2;
}

std::vector<double> score_positions(const std::vector<TunePosition>& positions,
                                    const std::function<void(size_t)>& progress) {
    std::vector<double> scores;
    scores.reserve(positions.size());
    for (size_t i = 0; i < positions.size(); i++) {
        scores.push_back(white_score(positions[i]));
        if (progress && (i + 1) % 10000 == 0) progress(i + 1);
    }
    return scores;
}

// Leaves the live tables at the returned weights, which are the starting ones if no round lowers
// the real error. Both `targets` and `fit` use position numbers.
FitResult fit_weights(const std::vector<TunePosition>& positions,
                      const std::vector<double>& targets, const std::vector<int32_t>& fit,
                      const FitOptions& options) {
    FitResult result;
    const WeightTables start_tables = current_weights();
    const std::vector<double> start = as_vector(start_tables);
    result.weights = start_tables;
    result.error_before = exact_error(positions, targets, fit, options.k);
    result.error_after = result.error_before;
    if (fit.empty()) return result;

    std::vector<double> fit_targets;
    fit_targets.reserve(fit.size());
    // Packed into the order of `fit`, because the linear model numbers its positions that way.
    for (int32_t i : fit) fit_targets.push_back(targets[i]);

    // The pull toward the starting weights counts as much as `prior` positions of average
    // steepness that read the entry with coefficient 1; the smoothing as much as `smooth`.
    Prior pr;
    pr.start = start;
    std::vector<double> at = start;
    std::vector<int> active;
    for (int round = 1; round <= options.rounds; round++) {
        const Linear lin = linearise(positions, fit, options, round);
        // The prior's strength and the set of moving entries are fixed in the first round, so
        // later rounds minimise the same penalty over the same entries.
        if (round == 1) {
            const double slope = sigmoid_slope(options.k);
            double steep = 0;
            for (double b : lin.base) {
                const double e = expected_score(b, options.k);
                const double d = slope * e * (1 - e);
                steep += d * d;
            }
            // The average of d * d over the positions, divided by their number once more because
            // sums returns means: this is what one average position adds to the matrix, up to the
            // common factor 2.
            const double unit = steep / static_cast<double>(fit.size() * fit.size());
            pr.lambda = options.prior * unit;
            pr.mu = options.smooth * unit;
            // Held as if a million positions knew each table's mean: the material the piece
            // terms carry stays where it is, and the tables only move weight between squares.
            pr.nu = options.keep_means ? 1e6 * unit : 0;
            pr.reached = reached_entries(lin);
            pr.edges = reached_edges(pr.reached);
            // Only the entries positions reach, on the tables being fitted, take steps.
            for (int j = 0; j < ENTRIES; j++)
                if (pr.reached[j] && options.tables[j / 64]) active.push_back(j);
        }
        // The change is kept in fractions during the iterations and rounded after them, so small
        // gains can add up.
        std::vector<double> delta(ENTRIES, 0.0);
        double loss = sums(lin, fit_targets, delta, options.k, false, options.threads).error +
                      prior_term(pr, at, delta);
        for (int it = 0; it < options.iterations; it++) {
            Sums s = sums(lin, fit_targets, delta, options.k, true, options.threads);
            std::vector<double> g = s.gradient;
            add_prior(pr, at, delta, g, s.matrix);
            // A tiny ridge keeps the step defined when there is no pull at all.
            double largest = 0;
            for (int j : active) largest = std::max(largest, s.matrix[j * ENTRIES + j]);
            // Without the ridge and with a prior of zero, entries that move the scores in the same
            // way would make the matrix singular.
            for (int j : active) s.matrix[j * ENTRIES + j] += 1e-9 * largest + 1e-300;
            for (double& v : g) v = -v;
            const std::vector<double> step = solve(s.matrix, g, active);
            bool improved = false;
            // The full step can overshoot because the error is not quadratic, so it is halved
            // until the loss falls, from 1 down to 1/8192.
            for (double fraction = 1; fraction > 1e-4 && !improved; fraction /= 2) {
                std::vector<double> trial = delta;
                for (int j = 0; j < ENTRIES; j++) trial[j] += fraction * step[j];
                const double l =
                    sums(lin, fit_targets, trial, options.k, false, options.threads).error +
                    prior_term(pr, at, trial);
                if (l < loss - 1e-12) {
                    loss = l;
                    delta = trial;
                    improved = true;
                }
            }
            // No fraction helped, so this model is at its minimum as far as the search can tell;
            // another iteration would repeat the same step.
            if (!improved) break;
        }

        // Rounded to whole centipawns and checked with the real evaluation; a step that raises
        // the error is shortened, and given up after four halvings.
        bool kept = false;
        for (double fraction = 1; fraction > 0.05 && !kept; fraction /= 2) {
            const WeightTables w = stepped(at, delta, fraction);
            set_weights(w);
            const double e = exact_error(positions, targets, fit, options.k);
            // Compares the data error without the prior, and strictly, so a step that rounds away
            // to nothing is not kept.
            if (e < result.error_after) {
                result.error_after = e;
                result.weights = w;
                // The next round must expand around the rounded weights that are live, not the
                // fractional ones, or its base scores would not match `at`.
                at = as_vector(w);
                kept = true;
            }
        }
        // The last trial may have been rejected while still live; the next round's probes and the
        // caller both need the best weights back.
        set_weights(result.weights);
        if (options.progress) {
            char line[128];
            std::snprintf(line, sizeof line, "round %d: error on the fitted positions %.6f%s",
                          round, result.error_after, kept ? "" : " (no step lowered it)");
            options.progress(line);
        }
        // Another round would start from the same weights and find the same step, so the fit ends
        // here.
        if (!kept) break;
        result.rounds_kept++;
    }
    return result;
}
