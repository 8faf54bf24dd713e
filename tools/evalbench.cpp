// Evaluation speed: scores a fixed list of positions over and over for about two seconds of
// processor time and prints the evaluations per second. Usage: varnokin-evalbench [data-folder]
// (default: $VARNOKIN_PATH, else the shipped data); the folder must hold chessdat.dat.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/context.h"
#include "board/fen.h"
#include "eval/eval.h"
#include "io/console.h"
#include "io/paths.h"
#include "io/platform.h"
#include "tool_paths.h"

namespace {

// Openings, middle games with castling rights, and each kind of ending the evaluation hands
// to its own evaluator.
const char* const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R",
    "r2q1rk1/1b2bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP2PPP/R2Q1RK1",
    "2rr2k1/pp3ppp/2n1b3/4p3/4P3/1PN1B3/P4PPP/2RR2K1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1",
    "6k1/5ppp/8/8/8/8/5PPP/6K1",
    "8/5pk1/6p1/3P4/2K5/8/6PP/8",
    "8/2n2pk1/6p1/8/3N4/8/5PPP/6K1",
    "8/3b1pk1/6p1/8/3B4/8/5PPP/6K1",
    "8/5pk1/1r4p1/8/8/1R6/5PPP/6K1",
    "3q2k1/5ppp/8/8/8/8/5PPP/3Q2K1",
};

SearchContext context_for(const Board& bd) {
    return root_context({bd, WHITE, {1, 1, 1, 1}, NO_MOVE}, {0, 0, 0});
}

}  // namespace

int main(int argc, char** argv) {
    const bool help =
        argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (help || argc > 2 || (argc > 1 && argv[1][0] == '-')) {
        out_puts("usage: varnokin-evalbench [DATA-FOLDER]");
        out_flush();
        return help ? 0 : 2;
    }
    std::string folder = shipped_data_folder();
    const char* env = platform.get_env("VARNOKIN_PATH");
    if (env != nullptr && *env != '\0') folder = env;
    if (argc > 1) folder = argv[1];
    if (!folder.empty() && folder.back() != '/') folder += '/';
    set_work_path(folder);
    init_eval();

    std::vector<Board> boards;
    std::vector<SearchContext> contexts;
    for (const char* fen : POSITIONS) {
        boards.push_back(get_board_fen(fen));
        contexts.push_back(context_for(boards.back()));
    }

    const int64_t budget = 2000000;  // microseconds of processor time
    int64_t evaluations = 0;
    int64_t checksum = 0;
    const int64_t start = platform.cpu_microseconds();
    int64_t elapsed = 0;
    while (elapsed < budget) {
        for (int rep = 0; rep < 1000; rep++) {
            for (size_t i = 0; i < boards.size(); i++) {
                checksum += defsc(WHITE, boards[i], contexts[i]);
                evaluations++;
            }
        }
        elapsed = platform.cpu_microseconds() - start;
    }
    const double seconds = static_cast<double>(elapsed) / 1e6;
    out_printf("%zu positions, %lld evaluations in %.2f s (checksum %lld)\n", boards.size(),
               static_cast<long long>(evaluations), seconds, static_cast<long long>(checksum));
    out_printf("%.0f evaluations per second\n", static_cast<double>(evaluations) / seconds);
    out_flush();
    return 0;
}
