// varnokin-tune: fits the six piece-square tables of chessdat.dat to labelled positions with
// the program's own static evaluation (see the usage text below and data/chessdat.md).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "eval/tuning.h"
#include "io/atomic_file.h"
#include "io/console.h"
#include "io/paths.h"
#include "tool_paths.h"

namespace {

// Printed by --help and after every usage error. The defaults quoted in this text are typed by
// hand, while the working ones are the initial values of the locals at the top of main, so a
// change to one needs the same change in the other.
const char* const USAGE =
    "usage: varnokin-tune [options] POSITIONS.tsv\n"
    "\n"
    "Fits the pawn, rook, knight, bishop, queen and king tables of chessdat.dat to the game\n"
    "results of labelled positions (a header line, then tab-separated FEN, result from White's\n"
    "side 1/0.5/0, an engine score in centipawns from White's side, and the source). The score\n"
    "is the program's static evaluation; the error is the mean squared difference between\n"
    "1 / (1 + 10^(-K score / 400)) and the result. K is fitted first, with the starting weights;\n"
    "then the tables are fitted together (Gauss-Newton steps on the scores' linear dependence on\n"
    "the entries, measured with the evaluation, then rounded and checked with the evaluation so\n"
    "that the error on the fitted positions never rises). Every entry is pulled toward its\n"
    "starting value as if PRIOR positions held it there, so entries few positions reach stay\n"
    "close to it and entries none reaches (pawns on ranks 1 and 8) keep it; SMOOTH pulls the\n"
    "changes of neighbouring squares together, and each table's mean stays. Every HOLDOUT-th\n"
    "game is held out: never fitted, only measured. The error on both parts is printed before\n"
    "and after, and with the fitted values of each table alone.\n"
    "\n"
    "  --weights W     the starting weights: a folder holding chessdat.dat, or a weights\n"
    "                  file (default: the shipped data)\n"
    "  --out FILE      write the fitted tables there (SHIFT=0, SCALE=1); default: none\n"
    "  --holdout N     hold out every N-th game (default 10; 0 holds out nothing)\n"
    "  --blend B       fit to (1-B) x result + B x the engine score's expected score, the\n"
    "                  engine score read through its own logistic fitted to the results\n"
    "                  (default 0)\n"
    "  --prior M       strength of the pull toward the starting values (default 200)\n"
    "  --smooth M      strength of the pull between the changes of neighbouring squares of a\n"
    "                  table (left-right, up-down), so that a table changes in smooth shapes\n"
    "                  (default 0)\n"
    "  --tables LIST   fit only these tables, e.g. pawn,knight (default: all six)\n"
    "  --free-means    let each table's mean move too (by default the means stay, so the\n"
    "                  worth of each piece is not refitted, only its squares)\n"
    "  --rounds R      measure the coefficients again and refit up to R times (default 3)\n"
    "  --threads T     threads for the fit's sums over the positions (default 1: at 50,000\n"
    "                  positions they take well under a second, and the evaluation itself\n"
    "                  keeps process-wide scratch state, so it runs in one thread)\n"
    "\n"
    "The shipped data/chessdat.dat holds hand-chosen tables. The fits measured against them\n"
    "in games (data/chessdat.md: the data, the errors before and after, the matches) are\n"
    "repeated from the source folder with, for the one that came closest,\n"
    "  build/varnokin-tune --weights data --blend 1 --prior 300 --smooth 3000 \\\n"
    "      --out fitted.dat ../shared/data/tuning/positions.tsv\n"
    "and the other lines of the table there with their options.\n";

// The order is the table index used throughout: entry t names tables[t] in the options and v[t] in
// WeightTables. Reordering the names would make --tables select, and the report label, the wrong
// table.
const char* const TABLE_NAMES[6] = {"pawn", "rook", "knight", "bishop", "queen", "king"};

// Returns the exit status instead of exiting, so main can write `return usage_error(...)`. Status
// 2 covers bad arguments and a positions or --weights file that cannot be read; status 1 is kept
// for positions that do not parse and for trouble with the output file.
int usage_error(const char* message) {
    con_printf("varnokin-tune: %s\n", message);
    out_printf("%s", USAGE);
    out_flush();
    con_flush();
    return 2;
}

// Accepts the text only if strtod consumes all of it and the value lies in lo..hi, both ends
// included: "10x" and "" fail. The range test is written as a negated "inside" so that NaN, for
// which each comparison is false, is rejected too. `out` is left untouched on failure, so a
// default survives.
bool number_arg(const char* text, double lo, double hi, double& out) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

// A comma-separated list of table names.
bool table_list(const std::string& text, bool tables[6]) {
    // Clears the all-true default first, so the list replaces the selection and does not add to
    // it. On a bad name the array stays partly filled; main then ends with a usage error and does
    // not use it.
    for (int t = 0; t < 6; t++) tables[t] = false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        const std::string name =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // An empty name matches no table, so an empty list, "pawn,,king" and a trailing comma are
        // all refused. With "pawn," start becomes 5, equal to the size, the loop runs once more
        // and finds "". A repeated name merely sets the same flag again.
        bool known = false;
        for (int t = 0; t < 6; t++) {
            if (name == TABLE_NAMES[t]) tables[t] = known = true;
        }
        if (!known) return false;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

void progress_line(const std::string& line) {
    con_printf("  ... %s\n", line.c_str());
    con_flush();
}

// Mean errors of one set of weights, over the fitted positions and over the held-out ones.
struct Errors {
    double fit;
    double held;
};

// Scores the positions with whatever weights are set process-wide at the moment, so the caller
// must call set_weights first. `fit` and `held` contain indices into `positions`, and `targets`
// must run parallel to it.
Errors errors_with(const std::vector<TunePosition>& positions, const std::vector<double>& targets,
                   const std::vector<int32_t>& fit, const std::vector<int32_t>& held, double k) {
    const std::vector<double> scores = score_positions(positions, nullptr);
    return {mean_error(scores, targets, fit, k), mean_error(scores, targets, held, k)};
}

}  // namespace

// Runs in a fixed order: parse the options, read the positions, load the starting weights, split
// by game, fit K, build the targets, fit the tables, measure each variant, then report and
// optionally write. The evaluation reads process-wide weights, so each scoring pass depends on
// which weights were set last.
int main(int argc, char** argv) {
    std::string weights_folder = shipped_data_folder();
    std::string out_file;
    std::string data_file;
    // The numeric options are doubles because number_arg fills a double. The whole-number ones are
    // cut down to int32_t where they are used, so --rounds 2.9 means 2; their upper limits keep
    // that conversion in range.
    double holdout = 10;
    double blend = 0;
    double prior = 200;
    double smooth = 0;
    bool tables[6] = {true, true, true, true, true, true};
    bool keep_means = true;
    double rounds = 3;
    double threads = 1;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        // An option that needs a value but comes last matches none of its branches and falls
        // through to the final usage error. The same happens to a second positions file, since
        // data_file is already filled.
        const bool has_value = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            out_printf("%s", USAGE);
            out_flush();
            return 0;
        } else if (a == "--weights" && has_value) {
            weights_folder = argv[++i];
        } else if (a == "--out" && has_value) {
            out_file = argv[++i];
        } else if (a == "--holdout" && has_value) {
            if (!number_arg(argv[++i], 0, 1000000, holdout)) return usage_error("bad --holdout");
        } else if (a == "--blend" && has_value) {
            if (!number_arg(argv[++i], 0, 1, blend)) return usage_error("bad --blend");
        } else if (a == "--prior" && has_value) {
            if (!number_arg(argv[++i], 0, 1e9, prior)) return usage_error("bad --prior");
        } else if (a == "--smooth" && has_value) {
            if (!number_arg(argv[++i], 0, 1e9, smooth)) return usage_error("bad --smooth");
        } else if (a == "--tables" && has_value) {
            if (!table_list(argv[++i], tables)) return usage_error("bad --tables");
        } else if (a == "--free-means") {
            keep_means = false;
        } else if (a == "--rounds" && has_value) {
            if (!number_arg(argv[++i], 1, 100, rounds)) return usage_error("bad --rounds");
        } else if (a == "--threads" && has_value) {
            if (!number_arg(argv[++i], 1, 256, threads)) return usage_error("bad --threads");
        } else if (!a.empty() && a[0] != '-' && data_file.empty()) {
            data_file = a;
        } else {
            return usage_error(("unknown or incomplete option " + a).c_str());
        }
    }
    if (data_file.empty()) return usage_error("no positions file");
    // --weights names a folder holding chessdat.dat, or a weights file of any name.
    std::string weights_file;
    if (std::filesystem::is_regular_file(weights_folder)) {
        weights_file = weights_folder;
        // init_eval still needs a folder to load from, so the shipped one serves as a base and the
        // named file is loaded over it afterwards.
        weights_folder = shipped_data_folder();
    } else {
        // The file name is appended by plain concatenation, so the folder must end in a slash: "w"
        // becomes "w/" and then "w/chessdat.dat". An empty name is left alone, as adding a slash
        // would turn it into the root folder.
        if (!weights_folder.empty() && weights_folder.back() != '/') weights_folder += '/';
        weights_file = weights_folder + "chessdat.dat";
    }

    std::ifstream in(data_file, std::ios::binary);
    if (!in) return usage_error(("cannot read " + data_file).c_str());
    std::stringstream text;
    text << in.rdbuf();
    std::vector<TunePosition> positions;
    std::string error;
    if (!read_tune_positions(text.str(), positions, error)) {
        con_printf("varnokin-tune: %s: %s\n", data_file.c_str(), error.c_str());
        return 1;
    }
    // The folder must be set before init_eval, which loads its weights from there.
    set_work_path(weights_folder);
    init_eval();  // ends the program with its message when the weights file is missing
    // Skipped when init_eval has already loaded this very file.
    if (weights_file != weights_folder + "chessdat.dat") {
        std::ifstream wf(weights_file, std::ios::binary);
        std::stringstream wtext;
        wtext << wf.rdbuf();
        // Reading through rdbuf() does not change the state of wf, so !wf only catches a failed
        // open; the content is judged by load_weights_text.
        if (!wf || !load_weights_text(wtext.str())) return usage_error("unreadable --weights file");
    }
    // Copied now because the measurements below replace the process-wide weights; the rows and the
    // table of changes are taken against this copy.
    const WeightTables start = current_weights();

    std::vector<int32_t> fit;
    std::vector<int32_t> held;
    const int32_t every = static_cast<int32_t>(holdout);
    for (size_t i = 0; i < positions.size(); i++) {
        // Whole games are held out, because positions of one game share its result and would
        // otherwise tie the held-out part to the fitted one. With every = 10, games 9, 19, 29 and
        // so on are held out. The test for every > 0 comes first, so --holdout 0 never reaches the
        // modulo by zero.
        const bool out = every > 0 && positions[i].game % every == every - 1;
        (out ? held : fit).push_back(static_cast<int32_t>(i));
    }
    // Takes the game count from the last position, which relies on games being numbered from 0 in
    // file order.
    const int32_t games = positions.empty() ? 0 : positions.back().game + 1;
    out_printf("%zu positions of %d games from %s: %zu fitted, %zu held out (every %d-th game)\n",
               positions.size(), games, data_file.c_str(), fit.size(), held.size(), every);
    out_printf("starting weights: %s\n", weights_file.c_str());
    out_flush();

    std::vector<double> results;
    for (const TunePosition& p : positions) results.push_back(p.result);
    const std::vector<double> scores = score_positions(
        positions, [&](size_t n) { progress_line("scored " + std::to_string(n) + " positions"); });
    // K is fitted to the real results, even when the targets are blended, and on the fitted
    // positions alone, so the held-out part has no influence on it. The same K serves in each row
    // of the report, so differences between rows come from the tables only.
    const double k = fit_scale(scores, results, fit);
    out_printf("logistic scale K = %.4f (fitted to the results with the starting weights)\n", k);

    std::vector<double> targets = results;
    if (blend > 0) {
        std::vector<double> engine;
        for (const TunePosition& p : positions) engine.push_back(p.engine_cp);
        // The engine's centipawns need not be on the scale of this evaluation, so they get their
        // own logistic scale. For example, with blend 0.25, a won game (1) and an engine expected
        // score of 0.6, the target is 0.75 x 1 + 0.25 x 0.6 = 0.90.
        const double ke = fit_scale(engine, results, fit);
        for (size_t i = 0; i < positions.size(); i++)
            targets[i] = (1 - blend) * results[i] + blend * expected_score(engine[i], ke);
        out_printf(
            "targets: %.2f x result + %.2f x engine expected score (engine K = %.4f; "
            "its own error on the results: fitted %.6f, held out %.6f)\n",
            1 - blend, blend, ke, mean_error(engine, results, fit, ke),
            mean_error(engine, results, held, ke));
    } else {
        out_printf("targets: the game results\n");
    }
    out_flush();

    FitOptions options;
    options.k = k;
    options.prior = prior;
    options.smooth = smooth;
    options.keep_means = keep_means;
    // `tables` is a true array here, so sizeof covers all six flags; in table_list, where it is a
    // parameter, sizeof would give the size of a pointer.
    std::memcpy(options.tables, tables, sizeof tables);
    options.rounds = static_cast<int32_t>(rounds);
    options.threads = static_cast<int32_t>(threads);
    options.progress = progress_line;
    const FitResult fitted = fit_weights(positions, targets, fit, options);

    // The errors against the results, and against the blended targets when they differ.
    struct Row {
        std::string name;
        Errors result;
        Errors target;
    };
    std::vector<Row> rows;
    // Makes one report row and leaves `w` set as the process-wide weights. Each row scores the
    // positions twice, once against the results and once against the targets, even when the two
    // are equal and the second pair is not printed.
    auto measure = [&](const std::string& name, const WeightTables& w) {
        set_weights(w);
        rows.push_back({name, errors_with(positions, results, fit, held, k),
                        errors_with(positions, targets, fit, held, k)});
    };
    measure("before (starting weights)", start);
    for (int t = 0; t < 6; t++) {
        // Starts from the starting weights for each table, so a row shows the effect of that table
        // alone and the changes do not pile up from row to row.
        WeightTables w = start;
        std::memcpy(w.v[t], fitted.weights.v[t], sizeof w.v[t]);
        measure(std::string("only the ") + TABLE_NAMES[t] + " table fitted", w);
    }
    measure("after (every fitted table)", fitted.weights);
    set_weights(fitted.weights);

    out_printf("\n%-34s %12s %12s", "mean squared error vs results", "fitted", "held out");
    if (blend > 0) out_printf(" %12s %12s", "fit target", "held target");
    out_printf("\n");
    for (const Row& r : rows) {
        out_printf("%-34s %12.6f %12.6f", r.name.c_str(), r.result.fit, r.result.held);
        if (blend > 0) out_printf(" %12.6f %12.6f", r.target.fit, r.target.held);
        out_printf("\n");
    }
    out_printf("rounds that lowered the error: %d\n", fitted.rounds_kept);

    out_printf("\nchange per table (fitted - starting): mean |change|, largest change\n");
    for (int t = 0; t < 6; t++) {
        int sum = 0;
        int largest = 0;
        for (int s = 0; s < 64; s++) {
            const int d = fitted.weights.v[t][s] - start.v[t][s];
            sum += std::abs(d);
            // Compares sizes but keeps the sign, so the report shows the direction of the change.
            // On a tie the first square wins: changes of +3, -7, +7 give -7.
            if (std::abs(d) > std::abs(largest)) largest = d;
        }
        // The mean is over all 64 squares, unchanged ones included: a sum of 96 prints as 1.50.
        out_printf("  %-7s %6.2f %+5d\n", TABLE_NAMES[t], sum / 64.0, largest);
    }

    if (!out_file.empty()) {
        const std::string written = weights_file_text(fitted.weights);
        AtomicFile af;
        // The && chain stops at the first failure, so the commit is reached only after the file
        // was opened and the whole text was accepted by fputs, which returns a negative value on
        // error.
        bool ok = atomic_open(af, out_file) &&
                  std::fputs(written.c_str(), atomic_stream(af)) >= 0 && atomic_commit(af);
        if (!ok) {
            out_flush();
            con_printf("varnokin-tune: cannot write %s\n", out_file.c_str());
            return 1;
        }
        load_weights_text(written);
        // Compares the tables byte for byte, so a single entry altered by the trip through text
        // counts as a mismatch.
        const bool same =
            std::memcmp(current_weights().v, fitted.weights.v, sizeof fitted.weights.v) == 0;
        out_printf("\nwrote %s (%s)\n", out_file.c_str(),
                   same ? "it reads back to the fitted numbers" : "IT DOES NOT READ BACK");
        // The file has already been committed here; the exit status 1 tells a calling script not
        // to rely on it.
        if (!same) {
            out_flush();
            return 1;
        }
    }
    out_flush();
    return 0;
}
