// varnokin-perft: counts the leaf positions of the search's move generator.
//
//   varnokin-perft [-s] PLACEMENT SIDE CASTLING EP [HALFMOVE FULLMOVE] DEPTH
//   (the FEN may also be given as one quoted argument; -s splits the count by root move)

#include <cstdlib>
#include <cstring>
#include <string>

#include "board/display.h"
#include "io/console.h"
#include "io/platform.h"
#include "search/perft.h"

namespace {

int usage() {
    out_puts("usage: varnokin-perft [-s] PLACEMENT SIDE CASTLING EP [HALFMOVE FULLMOVE] DEPTH");
    out_flush();
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool split = false;
    std::string text;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-s") == 0 || std::strcmp(argv[i], "--split") == 0) {
            split = true;
            continue;
        }
        if (!text.empty()) text += ' ';
        text += argv[i];
    }
    size_t cut = text.find_last_of(' ');
    if (cut == std::string::npos) return usage();
    int depth = std::atoi(text.c_str() + cut + 1);
    PerftPosition pos;
    if (!perft_position(text.substr(0, cut), pos) || depth < 0 || depth >= MAX_PLY) return usage();

    const Move* last = pos.last.fx >= 0 ? &pos.last : nullptr;
    int64_t start = platform.cpu_microseconds();
    int64_t total = 0;
    if (split && depth >= 1) {
        for (PerftSplit& s : perft_split(pos.board, pos.side, pos.castle, last, depth)) {
            out_printf("%s: %lld\n", move_coord_text(s.move).c_str(),
                       static_cast<long long>(s.count));
            total += s.count;
        }
        out_printf("\n");
    } else {
        total = perft(pos.board, pos.side, pos.castle, last, depth, 0);
    }
    double seconds = (platform.cpu_microseconds() - start) * 1e-6;
    out_printf("Nodes: %lld\n", static_cast<long long>(total));
    out_printf("Time: %.3f s\n", seconds);
    if (seconds > 0) out_printf("Leaves per second: %.0f\n", total / seconds);
    out_flush();
    return 0;
}
