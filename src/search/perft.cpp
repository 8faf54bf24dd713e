/*
 * Counts the move paths of a given length from a position, a check on move generation. A FEN text
 * is turned into a position record, whose board, side, rights and last move are then passed to the
 * counting functions. These recurse by making a move, counting below it with the other side to
 * move, and unmaking it, so the board is restored on return. Each level uses its own `move_list`
 * entry, indexed by ply.
 */
#include "search/perft.h"

#include <sstream>

#include "board/castling.h"
#include "board/fen.h"
#include "board/movelist.h"
#include "board/rules.h"
#include "board/state.h"
#include "search/movegen.h"

namespace {

int generate(Board& bd, int side, const int32_t castle[4], const Move* last, int ply,
             bool full_rules) {
    int ck = side == WHITE ? castle[0] : castle[2];
    int cq = side == WHITE ? castle[1] : castle[3];
    return full_rules ? gen_legal_moves(bd, side, ck, cq, last, ply)
                      : gen_moves(bd, side, ck, cq, last, 1, ply);
}

int64_t perft_below(Board& bd, int side, const int32_t castle[4], Move& m, int depth, int ply,
                    bool full_rules) {
    // The rights are copied because unmake_move is not given them: the caller's array must stay as
    // it was for the next sibling move.
    int32_t rights[4] = {castle[0], castle[1], castle[2], castle[3]};
    update_castling_rights(rights, m, side);
    make_move(bd, m, side);
    int64_t count = perft(bd, 3 - side, rights, &m, depth - 1, ply + 1, full_rules);
    unmake_move(bd, m, side);
    return count;
}

}  // namespace

bool perft_position(const std::string& fen, Position& pos) {
    std::istringstream in(fen);
    std::string placement, side, castling, ep;
    // Only the first four fields are needed; move counters after them are ignored.
    if (!(in >> placement >> side >> castling >> ep)) return false;
    if (!placement_well_formed(placement) || (side != "w" && side != "b")) return false;
    if (castling != "-" && castling.find_first_not_of("KQkq") != std::string::npos) return false;
    if (ep != "-" &&
        (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || (ep[1] != '3' && ep[1] != '6')))
        return false;
    pos.bd = get_board_fen(placement.c_str());
    int kings[2] = {0, 0};
    for (int32_t p : pos.bd.squares)
        if (p == KING || p == -KING) kings[p > 0 ? 0 : 1]++;
    // By this point `pos.bd` is already overwritten, so a false return does not leave `pos`
    // unchanged.
    if (kings[0] != 1 || kings[1] != 1) return false;
    pos.side = side == "b" ? BLACK : WHITE;
    castling_rights_from_text(pos.castle, castling, pos.bd.squares);
    // En passant is conveyed as the pawn's double step: "e3" gives x = 4 and a last move from (4,
    // 6) to (4, 4).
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

int64_t perft(Board& bd, int side, const int32_t castle[4], const Move* last, int depth, int ply,
              bool full_rules) {
    if (depth <= 0) return 1;
    if (state_of(bd) == nullptr) {
        const KeptBoard kept(bd);
        // Recurses at most once, since the state is now found; otherwise the count goes on without
        // it.
        if (state_of(bd) != nullptr) return perft(bd, side, castle, last, depth, ply, full_rules);
    }
    // The last level is counted, not played: at depth 2 from the starting position, 20 moves with
    // 20 replies each give 400.
    if (depth == 1) {
        int ck = side == WHITE ? castle[0] : castle[2];
        int cq = side == WHITE ? castle[1] : castle[3];
        return count_moves(bd, side, ck, cq, last, ply, full_rules);
    }
    int n = generate(bd, side, castle, last, ply, full_rules);
    int64_t total = 0;
    MoveList& list = move_list[ply];
    for (int i = 0; i < n; i++)
        total += perft_below(bd, side, castle, list.moves[i], depth, ply, full_rules);
    return total;
}

std::vector<PerftSplit> perft_split(Board& bd, int side, const int32_t castle[4], const Move* last,
                                    int depth, bool full_rules) {
    const KeptBoard kept(bd);
    int n = generate(bd, side, castle, last, 0, full_rules);
    std::vector<PerftSplit> split;
    for (int i = 0; i < n; i++) split.push_back(PerftSplit{move_list[0].moves[i], 0});
    for (PerftSplit& s : split)
        s.count = perft_below(bd, side, castle, s.move, depth, 0, full_rules);
    return split;
}
