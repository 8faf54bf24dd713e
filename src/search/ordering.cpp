#include "search/ordering.h"

#include <cstdlib>

#include "board/movelist.h"
#include "board/rules.h"
#include "eval/eval.h"
#include "search/movegen.h"
#include "search/search.h"

namespace {

// Distance of a file from the centre: 3 for a and h, 0 for d and e.
inline int file_distance(int f) {
    return f <= 3 ? 3 - f : f - 4;
}

inline int pawn_at(const Board& bd, int x, int y, int code) {
    return on_board(x, y) && bd.squares[y * 8 + x] == code;
}

}  // namespace

void score_move(Board& bd, Move& mv, const SearchContext& ctx) {
    const EvalTables& et = eval_tables;
    int t = std::abs(bd.squares[mv.fy * 8 + mv.fx]);
    search.nodes++;
    make_move(bd, mv, ctx.side);
    int victim = std::abs(mv.captured);
    mv.score += et.capture_value[victim];
    if (victim != 0) mv.score -= et.attacker_value[t];
    if (mv.castle == 0 && attacks_king(bd, mv.tx, mv.ty)) {
        mv.check = 1;
        int epx = -1;
        int epy = -1;
        if (t == PAWN && std::abs(mv.fy - mv.ty) == 2) {
            epx = mv.fx;
            epy = (mv.fy + mv.ty) / 2;
        }
        if (no_legal_move(3 - ctx.side, bd, bd.squares[mv.ty * 8 + mv.tx], epx, epy)) {
            mv.mate_mark = 1;
            mv.score = MATE_IN_ONE;
            unmake_move(bd, mv, ctx.side);
            return;
        }
    }
    unmake_move(bd, mv, ctx.side);
    if (mv.check) mv.score += 1000;
    if (victim != 0) mv.score += 10000;
    mv.score += et.attacker_value[std::abs(mv.promotion)];
}

int score_moves(int root, int ply, int n, const SearchContext& ctx, Board& bd, int quiescence) {
    MoveList& list = move_list[ply];
    int follow = ctx.follow_pv;
    int best = -1;
    int best_score = 0;
    for (int i = 0; i < n; i++) {
        Move& m = list.moves[i];
        m.score = 0;
        m.check = 0;
        m.hash_mark = 0;
        m.captured = 0;
        m.mate_mark = 0;
        if (follow == 1 && moves_equal(&m, &search.saved_pv[ply])) {
            m.score = 10000000;
            follow = 0;
        } else if (!root && ctx.hash_move_code >= 0 && ctx.hash_move_code == move_code(m) &&
                   ctx.hash_move_extra == move_extra(m)) {
            m.score = 5000000;
        }
        score_move(bd, m, ctx);
        if (m.mate_mark) return i;
        int s = m.fy * 8 + m.fx;
        int d = m.ty * 8 + m.tx;
        if (!quiescence) m.score += search.history_score[s][d];
        if (s == search.killer1[ply][0] && d == search.killer1[ply][1]) m.score += 1000;
        if (s == search.killer2[ply][0] && d == search.killer2[ply][1]) m.score += 500;
        if (d == search.refutation_square[ply] && bd.squares[d] != 0) m.score += 1000;
        if (!quiescence && m.ep == 0 && m.castle == 0) {
            int piece = bd.squares[s];
            if (m.fx != m.tx && std::abs(piece) != BISHOP) {
                m.score += 8 * (file_distance(m.fx) - file_distance(m.tx));
            }
            // Squares guarded by enemy pawns are poor destinations.
            if (piece > 0 && m.ty >= 2) {
                m.score -= 4 * pawn_at(bd, m.tx - 1, m.ty - 1, -PAWN);
                m.score -= 4 * pawn_at(bd, m.tx + 1, m.ty - 1, -PAWN);
            } else if (piece < 0 && m.ty <= 5) {
                m.score -= 4 * pawn_at(bd, m.tx - 1, m.ty + 1, PAWN);
                m.score -= 4 * pawn_at(bd, m.tx + 1, m.ty + 1, PAWN);
            }
        }
        if (best < 0 || m.score > best_score) {
            best = i;
            best_score = m.score;
        }
    }
    return best;
}

void pick_best(int n, int i, int ply) {
    Move* moves = move_list[ply].moves;
    int best = i;
    for (int j = i + 1; j < n; j++) {
        if (moves[j].score > moves[best].score) best = j;
    }
    if (best != i) {
        Move tmp = moves[i];
        moves[i] = moves[best];
        moves[best] = tmp;
    }
}

int moves_equal(const Move* a, const Move* b) {
    if (a == nullptr || b == nullptr) return 0;
    if (a->castle == b->castle && a->castle != 0) return 1;
    return a->fx == b->fx && a->fy == b->fy && a->tx == b->tx && a->ty == b->ty &&
           a->castle == b->castle && a->ep == b->ep && a->promotion == b->promotion;
}

void record_killer(int ply, int from, int to, int score) {
    int32_t* k1 = search.killer1[ply];
    int32_t* k2 = search.killer2[ply];
    bool is_k1 = k1[0] == from && k1[1] == to;
    if (score > search.killer1_score[ply]) {
        if (!is_k1) {
            k2[0] = k1[0];
            k2[1] = k1[1];
            search.killer2_score[ply] = search.killer1_score[ply];
            k1[0] = from;
            k1[1] = to;
        }
        search.killer1_score[ply] = score;
    } else if (score > search.killer2_score[ply] && !is_k1) {
        k2[0] = from;
        k2[1] = to;
        search.killer2_score[ply] = score;
    }
}

void record_history(int from, int to, int depth) {
    search.history_score[from][to] += depth;
}
