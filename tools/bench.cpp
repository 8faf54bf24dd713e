// varnokin-bench: searches a fixed list of positions to a fixed depth (table size 14, no time
// limit, analysis flag set) and prints the node total, the signature of the search.
//
//   varnokin-bench [DEPTH [POSITIONS-FILE]]
//
// The positions are built in (a file of FEN lines may replace them); the weights are read
// from VARNOKIN_PATH, else from the shipped data.

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board/poslist.h"
#include "board/rules.h"
#include "eval/eval.h"
#include "io/console.h"
#include "io/paths.h"
#include "io/platform.h"
#include "search/perft.h"
#include "search/search.h"
#include "tool_paths.h"

namespace {

// Scores search work rather than playing strength. The arguments and the complete list of
// positions are checked first, so a bad depth or an unplayable line ends the run before any
// search. Then the seed, the evaluation and the search tables are set up once, and each position
// gets a fresh root context before comp searches it with its console text captured. The results
// come back through the global search object, whose node and evaluation counters are read after
// each call and summed.
constexpr int BENCH_DEPTH = 4;
constexpr int BENCH_QUIESCENCE = 1;
constexpr int BENCH_TABLE = 14;

// The bench positions: openings, middle games, endings and the perft positions.
const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/5N2/PP2PPPP/RNBQKB1R w KQkq - 0 4",
    "r1bq1rk1/ppp2ppp/2np1n2/2b1p3/2B1P3/2PP1N2/PP3PPP/RNBQ1RK1 w - - 0 7",
    "2rq1rk1/pp1bppbp/2np1np1/8/3NP3/1BN1BP2/PPPQ2PP/2KR3R b - - 0 11",
    "r1b2rk1/2q1b1pp/p2ppn2/1p6/3QP3/1BN1B3/PPP3PP/R4RK1 w - - 0 1",
    "2r3k1/pp2rppp/8/3Rp3/8/2P5/PP3PPP/3R2K1 w - - 0 1",
    "3r1k2/4npp1/1ppr3p/p6P/P2PPPP1/1NR5/5K2/2R5 w - - 0 1",
    "r1bbk1nr/pp3p1p/2n5/1N4p1/2Np1B2/8/PPP2PPP/2KR1B1R w kq - 0 13",
    "2q1rr1k/3bbnnp/p2p1pp1/2pPp3/PpP1P1P1/1P2BNNP/2BQ1PRK/7R b - - 0 1",
    "r1bqk2r/pp2bppp/2p5/3pP3/P2Q1P2/2N1B3/1PP3PP/R4RK1 b kq - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "2kr1b1r/pp3ppp/2p1b2q/4B3/4Q3/2PB2R1/PPP2PPP/3R2K1 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1",
    "r1b1kb1r/1p1n1ppp/p2ppn2/6BB/2qNP3/2N5/PPP2PPP/R2Q1RK1 w kq - 0 1",
    "8/8/1p1k4/p1pP4/P1P5/1P6/8/4K3 w - - 0 1",
    "8/5k2/8/3KP3/8/8/8/8 w - - 0 1",
    "8/8/8/4k3/8/8/3KP3/8 b - - 0 1",
    "8/3k4/8/8/3N4/8/3KB3/8 w - - 0 1",
    "8/8/3k4/3p4/8/3K4/8/8 w - - 0 1",
    "6k1/6p1/8/8/8/8/1P4r1/1R4K1 b - - 0 1",
    "8/4kp2/8/4P3/5K2/8/8/8 w - - 0 1",
    "8/2b3k1/8/3p4/3P4/8/2B2K2/8 w - - 0 1",
    "8/1n4k1/8/5p2/5P2/8/1N3K2/8 b - - 0 1",
    "4r1k1/pp3ppp/8/8/8/8/PPP2PPP/4R1K1 w - - 0 1",
    "k7/8/1K6/8/8/8/8/1Q6 w - - 0 1",
};

}  // namespace

int main(int argc, char** argv) {
    const char* usage = "usage: varnokin-bench [DEPTH (1..40, default 4) [POSITIONS-FILE]]";
    // Help asked for exits with 0, while wrong arguments print the same text and exit with 2.
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        out_puts(usage);
        out_flush();
        return 0;
    }
    const std::string depth_text = argc > 1 ? argv[1] : "";
    int depth = argc > 1 ? std::atoi(argv[1]) : BENCH_DEPTH;
    // Guards atoi, which would read "12x" as 12. With no argument the text is empty and passes,
    // leaving the default depth; an explicit empty argument gives depth 0 and is refused by the
    // range test.
    const bool digits = depth_text.find_first_not_of("0123456789") == std::string::npos;
    // Two characters at most keep the number far from overflow, so "007" is refused although its
    // value is in range.
    if (argc > 3 || !digits || depth_text.size() > 2 || depth < 1 || depth > 40) {
        out_puts(usage);
        out_flush();
        return 2;
    }
    const char* env = platform.get_env("VARNOKIN_PATH");
    // Must come before init_eval, which loads the weights from this folder. A variable set to
    // nothing counts as unset.
    set_work_path(env != nullptr && *env != '\0' ? std::string(env) : shipped_data_folder());

    std::vector<std::string> lines(std::begin(POSITIONS), std::end(POSITIONS));
    if (argc > 2) {
        std::ifstream in(argv[2]);
        if (!in) {
            out_printf("cannot read %s\n", argv[2]);
            out_flush();
            return 1;
        }
        lines.clear();
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    std::vector<Position> positions;
    for (size_t n = 0; n < lines.size(); n++) {
        const std::string& line = lines[n];
        // Skipped lines still advance n, so the number in the error message below is the line's
        // place in the file.
        if (line.empty() || line[0] == '#') continue;
        Position pos;
        if (!perft_position(line, pos)) {
            out_printf("varnokin-bench: line %zu is not a position the rules can play from: %s\n",
                       n + 1, line.c_str());
            out_flush();
            return 2;
        }
        positions.push_back(pos);
    }

    platform.seed_random(1);  // fixed position keys: the same search every run
    init_eval();
    init_search();

    std::string discard;
    int64_t nodes = 0;
    int64_t evals = 0;
    // Processor time, started after the tables are loaded, so loading does not lower the speed
    // reported.
    int64_t start = platform.cpu_microseconds();
    for (size_t i = 0; i < positions.size(); i++) {
        const Position& pos = positions[i];
        // A copy for comp to work on; the parsed position stays as it was.
        Board bd = pos.bd;
        set_up_root(pos, {12, BENCH_QUIESCENCE, 0});
        console_capture(&discard, &discard);
        Move best = comp(bd, BENCH_TABLE, 0, 1, depth);
        // Capturing has to end before the result row is printed, or the row would land in discard
        // too.
        console_capture(nullptr, nullptr);
        discard.clear();
        // Row 0 is the eighth rank, so fx 4, fy 6 to tx 4, ty 4 prints e2e4. A negative fx means
        // no move and prints -0-0. The leading number counts parsed positions, not file lines.
        out_printf("%2zu  nodes %10lld  evals %10lld  best %c%d%c%d\n", i + 1,
                   static_cast<long long>(search.nodes), static_cast<long long>(search.evals),
                   best.fx >= 0 ? 'a' + best.fx : '-', best.fx >= 0 ? 8 - best.fy : 0,
                   best.fx >= 0 ? 'a' + best.tx : '-', best.fx >= 0 ? 8 - best.ty : 0);
        nodes += search.nodes;
        evals += search.evals;
    }
    double seconds = (platform.cpu_microseconds() - start) * 1e-6;
    out_printf("\nPositions: %zu  depth %d\n", positions.size(), depth);
    out_printf("Nodes: %lld\n", static_cast<long long>(nodes));
    out_printf("Evals: %lld\n", static_cast<long long>(evals));
    out_printf("Time: %.3f s\n", seconds);
    // With no positions, or a run too short for the clock, the time can be 0 and the rate is left
    // out.
    if (seconds > 0) out_printf("Nodes per second: %.0f\n", nodes / seconds);
    out_flush();
    return 0;
}
