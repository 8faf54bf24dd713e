// varnokin-perft: counts the leaf positions of the search's move generator, or of the full
// rules of chess.
//
//   varnokin-perft [-s] [-f] PLACEMENT SIDE CASTLING EP [HALFMOVE FULLMOVE] DEPTH
//   (the FEN may also be given as one quoted argument; -s splits the count by root move, -f
//   counts with the full rules)

#include <cstdlib>
#include <cstring>
#include <string>

#include "board/display.h"
#include "io/console.h"
#include "io/platform.h"
#include "search/perft.h"

namespace {

// Joins the arguments that are not options into one line, splits the depth off its end and gives
// the rest to perft_position, so a quoted FEN and separate fields take the same path. The count
// then comes from perft_split, one entry per root move summed in main, or from a single perft
// call. Bad input prints the usage text and returns 2. The clock starts once the input has been
// accepted.
constexpr const char* USAGE =
    "usage: varnokin-perft [-s] [-f] PLACEMENT SIDE CASTLING EP [HALFMOVE FULLMOVE] DEPTH";

int usage() {
    out_puts(USAGE);
    out_flush();
    return 2;
}

int help() {
    out_puts(USAGE);
    out_puts(
        "Counts the positions DEPTH plies below a FEN position (the FEN may be one quoted\n"
        "argument). The last ply is counted in bulk: its moves are generated and counted,\n"
        "not made. Time is processor time.\n"
        "  (default)    the search's move generator: a pawn on the last rank becomes a\n"
        "               queen, a knight or a bishop, never a rook\n"
        "  -f, --full   the full rules: rook promotions too (the published counts)\n"
        "  -s, --split  the count below each root move, then the total\n"
        "  -h, --help   this text");
    out_flush();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool split = false;
    bool full_rules = false;
    std::string text;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) return help();
        if (std::strcmp(argv[i], "-s") == 0 || std::strcmp(argv[i], "--split") == 0) {
            split = true;
            continue;
        }
        if (std::strcmp(argv[i], "-f") == 0 || std::strcmp(argv[i], "--full") == 0) {
            full_rules = true;
            continue;
        }
        if (!text.empty()) text += ' ';
        text += argv[i];
    }
    // The last space separates the depth from the FEN: "... w KQkq - 0 1 5" gives depth 5 and a
    // FEN ending in "0 1". A single word has no space and gets the usage text.
    size_t cut = text.find_last_of(' ');
    if (cut == std::string::npos) return usage();
    const std::string depth_text = text.substr(cut + 1);
    int depth = std::atoi(depth_text.c_str());
    // The length and digit tests turn away "-1", "3x" and "007" before the number is used; what
    // passes must still be below MAX_PLY.
    if (depth_text.empty() || depth_text.size() > 2 ||
        depth_text.find_first_not_of("0123456789") != std::string::npos || depth >= MAX_PLY) {
        out_printf("varnokin-perft: DEPTH must be a number from 0 to %d, not \"%s\"\n", MAX_PLY - 1,
                   depth_text.c_str());
        return usage();
    }
    Position pos;
    if (!perft_position(text.substr(0, cut), pos)) {
        out_printf("varnokin-perft: not a position the rules can play from: \"%s\"\n",
                   text.substr(0, cut).c_str());
        return usage();
    }

    const Move* last = last_move_of(pos);
    int64_t start = platform.cpu_microseconds();
    int64_t total = 0;
    // Depth 0 has no root moves to list, so it goes to the plain count even with -s.
    if (split && depth >= 1) {
        for (PerftSplit& s : perft_split(pos.bd, pos.side, pos.castle, last, depth, full_rules)) {
            out_printf("%s: %lld\n", move_coord_text(s.move).c_str(),
                       static_cast<long long>(s.count));
            total += s.count;
        }
        out_printf("\n");
    } else {
        total = perft(pos.bd, pos.side, pos.castle, last, depth, 0, full_rules);
    }
    double seconds = (platform.cpu_microseconds() - start) * 1e-6;
    out_printf("Nodes: %lld\n", static_cast<long long>(total));
    out_printf("Time: %.3f s\n", seconds);
    // A short count can measure as zero time, and the rate would then divide by zero.
    if (seconds > 0) out_printf("Leaves per second: %.0f\n", total / seconds);
    out_flush();
    return 0;
}
