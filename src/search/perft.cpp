#include "search/perft.h"

#include <sstream>

#include "board/fen.h"
#include "board/movelist.h"
#include "board/rules.h"
#include "search/movegen.h"

namespace {

// Castling rights after a move: a king or rook leaving home, or a rook taken on its corner.
void update_rights(int32_t castle[4], const Move& m, int piece) {
    int type = piece < 0 ? -piece : piece;
    if (m.castle != 0 || type == KING) {
        if (piece > 0 || (m.castle != 0 && m.fy == 7)) {
            castle[0] = castle[1] = 0;
        } else {
            castle[2] = castle[3] = 0;
        }
    }
    auto corner = [castle](int x, int y) {
        if (y == 7 && x == 7) castle[0] = 0;
        if (y == 7 && x == 0) castle[1] = 0;
        if (y == 0 && x == 7) castle[2] = 0;
        if (y == 0 && x == 0) castle[3] = 0;
    };
    if (m.castle == 0) {
        corner(m.fx, m.fy);
        corner(m.tx, m.ty);
    }
}

}  // namespace

bool perft_position(const std::string& fen, PerftPosition& pos) {
    std::istringstream in(fen);
    std::string placement, side, castling, ep;
    if (!(in >> placement >> side >> castling >> ep)) return false;
    pos.board = get_board_fen(placement.c_str());
    pos.side = side == "b" ? BLACK : WHITE;
    for (int32_t& c : pos.castle) c = 0;
    for (char c : castling) {
        if (c == 'K') pos.castle[0] = 1;
        if (c == 'Q') pos.castle[1] = 1;
        if (c == 'k') pos.castle[2] = 1;
        if (c == 'q') pos.castle[3] = 1;
    }
    pos.last = NO_MOVE;
    if (ep.size() == 2 && ep[0] >= 'a' && ep[0] <= 'h' && (ep[1] == '3' || ep[1] == '6')) {
        int x = ep[0] - 'a';
        // e3: a white pawn went e2-e4 (rows 6 to 4); e6: a black pawn e7-e5 (rows 1 to 3).
        bool white_pawn = ep[1] == '3';
        pos.last.fx = x;
        pos.last.tx = x;
        pos.last.fy = white_pawn ? 6 : 1;
        pos.last.ty = white_pawn ? 4 : 3;
    }
    return true;
}

int64_t perft(Board& bd, int side, const int32_t castle[4], const Move* last, int depth, int ply) {
    if (depth <= 0) return 1;
    int ck = side == WHITE ? castle[0] : castle[2];
    int cq = side == WHITE ? castle[1] : castle[3];
    int n = gen_moves(bd, side, ck, cq, last, 1, ply);
    if (depth == 1) return n;
    int64_t total = 0;
    MoveList& list = move_list[ply];
    for (int i = 0; i < n; i++) {
        Move& m = list.moves[i];
        int piece = m.castle != 0 ? 0 : bd.squares[m.fy * 8 + m.fx];
        int32_t rights[4] = {castle[0], castle[1], castle[2], castle[3]};
        update_rights(rights, m, piece == 0 ? (side == WHITE ? KING : -KING) : piece);
        make_move(bd, m, side);
        total += perft(bd, 3 - side, rights, &m, depth - 1, ply + 1);
        unmake_move(bd, m, side);
    }
    return total;
}
