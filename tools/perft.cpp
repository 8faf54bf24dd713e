// varnokin-perft: counts the leaf positions of the search's move generator.
//
//   varnokin-perft [-s] PLACEMENT SIDE CASTLING EP [HALFMOVE FULLMOVE] DEPTH
//   (the FEN may also be given as one quoted argument; -s splits the count by root move)

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "board/rules.h"
#include "io/console.h"
#include "io/platform.h"
#include "search/movegen.h"
#include "search/perft.h"

namespace {

std::string coord(const Move& m) {
    if (m.castle == 1) return m.fy == 7 ? "e1g1" : "e8g8";
    if (m.castle == 2) return m.fy == 7 ? "e1c1" : "e8c8";
    std::string s;
    s += static_cast<char>('a' + m.fx);
    s += static_cast<char>('0' + 8 - m.fy);
    s += static_cast<char>('a' + m.tx);
    s += static_cast<char>('0' + 8 - m.ty);
    switch (m.promotion < 0 ? -m.promotion : m.promotion) {
        case QUEEN:
            s += 'q';
            break;
        case KNIGHT:
            s += 'n';
            break;
        case BISHOP:
            s += 'b';
            break;
        case ROOK:
            s += 'r';
            break;
        default:
            break;
    }
    return s;
}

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
        int side = pos.side;
        int ck = side == WHITE ? pos.castle[0] : pos.castle[2];
        int cq = side == WHITE ? pos.castle[1] : pos.castle[3];
        int n = gen_moves(pos.board, side, ck, cq, last, 1, 0);
        std::vector<Move> roots(move_list[0].moves, move_list[0].moves + n);
        for (Move& m : roots) {
            // Each root move is counted from a one-move position so the rights follow it.
            int32_t rights[4] = {pos.castle[0], pos.castle[1], pos.castle[2], pos.castle[3]};
            int piece =
                m.castle != 0 ? (side == WHITE ? KING : -KING) : pos.board.squares[m.fy * 8 + m.fx];
            if (piece == KING || piece == -KING) {
                rights[side == WHITE ? 0 : 2] = rights[side == WHITE ? 1 : 3] = 0;
            }
            int corners[4][2] = {{7, 7}, {0, 7}, {7, 0}, {0, 0}};
            for (int c = 0; c < 4; c++) {
                bool from = m.fx == corners[c][0] && m.fy == corners[c][1];
                bool to = m.tx == corners[c][0] && m.ty == corners[c][1];
                if (m.castle == 0 && (from || to)) rights[c] = 0;
            }
            make_move(pos.board, m, side);
            int64_t count = perft(pos.board, 3 - side, rights, &m, depth - 1, 1);
            unmake_move(pos.board, m, side);
            out_printf("%s: %lld\n", coord(m).c_str(), static_cast<long long>(count));
            total += count;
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
