// The legal moves a referee accepts: the search's generator never plays a promotion to a rook,
// but a player or another engine may.
#pragma once

#include <vector>

#include "board/board.h"
#include "board/movelist.h"

// The first `n` moves of the root move list, and with `rook_promotions` a promotion to a rook
// beside every promotion to a queen.
inline std::vector<Move> root_moves(int n, bool rook_promotions) {
    std::vector<Move> moves(move_list[0].moves, move_list[0].moves + n);
    if (!rook_promotions) return moves;
    for (int i = 0; i < n; i++) {
        const Move& m = move_list[0].moves[i];
        if (m.promotion == QUEEN || m.promotion == -QUEEN) {
            Move r = m;
            r.promotion = m.promotion > 0 ? ROOK : -ROOK;
            moves.push_back(r);
        }
    }
    return moves;
}
