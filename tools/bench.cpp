// varnokin-bench: searches a fixed list of positions to a fixed depth (table size 14, no time
// limit, analysis flag set) and prints the node total, the signature of the search.
//
//   varnokin-bench [DEPTH [POSITIONS-FILE]]
//
// The weights are read from VARNOKIN_PATH, else from the repository's data folder.

#include <cstdlib>
#include <fstream>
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

namespace {

constexpr int BENCH_DEPTH = 4;
constexpr int BENCH_QUIESCENCE = 1;
constexpr int BENCH_TABLE = 14;

std::string repo_dir() {
    std::string here = __FILE__;
    size_t cut = here.rfind("/tools/");
    return cut == std::string::npos ? std::string("./") : here.substr(0, cut + 1);
}

void fill_root(const PerftPosition& pos, Board& bd) {
    SearchContext& c = search.ctx[0];
    c.side = pos.side;
    c.under_check = in_check(bd, pos.side);
    c.skill = 12;
    c.quiesce_base = BENCH_QUIESCENCE;
    c.castle_wk = pos.castle[0];
    c.castle_wq = pos.castle[1];
    c.castle_bk = pos.castle[2];
    c.castle_bq = pos.castle[3];
    c.last_move = pos.last.fx >= 0 ? &pos.last : nullptr;
    c.spare1 = c.spare2 = 0;
    c.white_points = side_points(bd, WHITE);
    c.black_points = side_points(bd, BLACK);
    c.total_points = c.white_points + c.black_points;
    c.time_allowance = 0;
    c.quiesce_bonus = 0;
    get_poslist(c, -1, bd);
}

}  // namespace

int main(int argc, char** argv) {
    int depth = argc > 1 ? std::atoi(argv[1]) : BENCH_DEPTH;
    std::string file = argc > 2 ? argv[2] : repo_dir() + "tools/bench.fens";
    const char* env = platform.get_env("VARNOKIN_PATH");
    set_work_path(env != nullptr && *env != '\0' ? std::string(env) : repo_dir() + "data/");

    std::ifstream in(file);
    if (!in) {
        out_printf("cannot read %s\n", file.c_str());
        out_flush();
        return 1;
    }
    std::vector<PerftPosition> positions;
    std::string line;
    while (std::getline(in, line)) {
        PerftPosition pos;
        if (!line.empty() && line[0] != '#' && perft_position(line, pos)) positions.push_back(pos);
    }

    platform.seed_random(1);  // fixed position keys: the same search every run
    init_eval();
    init_search();

    std::string discard;
    int64_t nodes = 0;
    int64_t evals = 0;
    int64_t start = platform.cpu_microseconds();
    for (size_t i = 0; i < positions.size(); i++) {
        PerftPosition& pos = positions[i];
        Board bd = pos.board;
        fill_root(pos, bd);
        console_capture(&discard, &discard);
        Move best = comp(bd, BENCH_TABLE, 0, 1, depth);
        console_capture(nullptr, nullptr);
        discard.clear();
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
    if (seconds > 0) out_printf("Nodes per second: %.0f\n", nodes / seconds);
    out_flush();
    return 0;
}
