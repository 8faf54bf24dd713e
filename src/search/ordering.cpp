#include "search/ordering.h"

#include <cstdlib>
#include <utility>

#include "board/geometry.h"
#include "board/movelist.h"
#include "board/rules.h"
#include "board/state.h"
#include "eval/eval.h"
#include "eval/view.h"
#include "search/movegen.h"
#include "search/search.h"

namespace {

// Distance of a file from the centre: 3 for a and h, 0 for d and e.
inline int file_distance(int f) {
    return f <= 3 ? 3 - f : f - 4;
}

// Whether (x, y) holds `code`, for a row y on the board; x may be off it.
inline int pawn_at(const Board& bd, int x, int y, int code) {
    return static_cast<unsigned>(x) < 8 && bd.squares[y * 8 + x] == code;
}

// Whether every square strictly between (x, y) and (kx, ky), on one line, is empty once the
// move has left `vacated` (and, en passant, `taken`).
bool line_clear_after(const Board& bd, int x, int y, int kx, int ky, int vacated, int taken) {
    const int dx = (kx > x) - (kx < x);
    const int dy = (ky > y) - (ky < y);
    for (x += dx, y += dy; x != kx || y != ky; x += dx, y += dy) {
        const int s = y * 8 + x;
        if (bd.squares[s] != 0 && s != vacated && s != taken) return false;
    }
    return true;
}

// What make_move would record as the move's capture and whether attacks_king would then find
// the piece on the target attacking the enemy king, worked out on the board as it stands: the
// move changes only its own squares, and nothing of the enemy king. False for a move this does
// not follow (castling, an unknown side, squares off the board), which is made instead.
bool arrival(const Board& bd, const Move& mv, int side, int32_t& captured, bool& check) {
    if ((side != WHITE && side != BLACK) || mv.castle != 0 || !move_on_board(mv)) return false;
    const int from = mv.fy * 8 + mv.fx;
    const int to = mv.ty * 8 + mv.tx;
    int taken = -1;
    int32_t p;  // the piece on the target after the move
    if (mv.ep != 0) {
        const int32_t sign = side == WHITE ? 1 : -1;
        captured = -PAWN * sign;
        p = PAWN * sign;
        taken = mv.fy * 8 + mv.tx;
    } else {
        const int32_t piece = bd.squares[from];
        captured = bd.squares[to];
        p = std::abs(piece) == PAWN && mv.promotion != 0 ? mv.promotion : piece;
    }
    check = false;
    if (p == 0) return true;
    const KingSquare& k = bd.king[p > 0 ? BLACK - 1 : WHITE - 1];
    const int dx = k.x - mv.tx;
    const int dy = k.y - mv.ty;
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    bool orth = false;
    bool diag = false;
    switch (std::abs(p)) {
        case PAWN:
            check = ax == 1 && dy == (p > 0 ? -1 : 1);
            return true;
        case KNIGHT:
            check = (ax == 1 && ay == 2) || (ax == 2 && ay == 1);
            return true;
        case KING:
            check = ax <= 1 && ay <= 1 && (ax | ay) != 0;
            return true;
        case ROOK:
            orth = true;
            break;
        case BISHOP:
            diag = true;
            break;
        case QUEEN:
            orth = diag = true;
            break;
        default:
            return true;
    }
    if (dx == 0 && dy == 0) return true;
    const bool line = (orth && (dx == 0 || dy == 0)) || (diag && ax == ay);
    check = line && line_clear_after(bd, mv.tx, mv.ty, k.x, k.y, from, taken);
    return true;
}

// The squares from which a pawn of each side attacks each square: [side - 1][square]. A white
// pawn takes towards row 0, so its attackers stand one row nearer row 7.
struct PawnAttackers {
    uint64_t from[2][64];
};

constexpr PawnAttackers make_pawn_attackers() {
    PawnAttackers t{};
    for (int s = 0; s < 64; s++) {
        const int x = s % 8, y = s / 8;
        for (int dx = -1; dx <= 1; dx += 2) {
            if (x + dx < 0 || x + dx > 7) continue;
            if (y + 1 < 8) t.from[WHITE - 1][s] |= uint64_t{1} << ((y + 1) * 8 + x + dx);
            if (y - 1 >= 0) t.from[BLACK - 1][s] |= uint64_t{1} << ((y - 1) * 8 + x + dx);
        }
    }
    return t;
}

constexpr PawnAttackers pawn_attackers = make_pawn_attackers();

// The pieces of `sliders` that stand first on a line from `s` (the orthogonal ones when
// `orth`), given the occupied squares.
inline uint64_t line_attackers(int s, uint64_t occupied, uint64_t sliders, bool orth) {
    uint64_t found = 0;
    if (((orth ? geometry.orth_lines[s] : geometry.diag_lines[s]) & sliders) == 0) return 0;
    for (int d = orth ? 0 : 4, end = d + 4; d < end; d++) {
        const uint64_t blockers = geometry.ray_set[s][d] & occupied;
        if ((blockers & sliders) == 0) continue;
        const int first = first_on_ray(blockers, d);
        if (has_square(sliders, first)) found |= uint64_t{1} << first;
    }
    return found;
}

// The board as a move of `side` would leave it, in sets: enough for the check test of the
// enemy king's side and for finding its replies.
struct AfterMove {
    uint64_t mine[7];    // [kind]: the mover's pieces
    uint64_t theirs[7];  // [kind]: the checked side's
    uint64_t occupied;
    uint64_t near;  // the squares next to the mover's king, and its own
    int side;
};

// The mover's pieces other than its king that attack `s`, with `occupied` the occupied
// squares and the pieces on `taken` gone.
inline uint64_t attackers_of(const AfterMove& a, int s, uint64_t occupied, uint64_t taken) {
    const uint64_t* mine = a.mine;
    return ((pawn_attackers.from[a.side - 1][s] & mine[PAWN]) |
            (geometry.knight_set[s] & mine[KNIGHT]) |
            line_attackers(s, occupied, mine[ROOK] | mine[QUEEN], true) |
            line_attackers(s, occupied, mine[BISHOP] | mine[QUEEN], false)) &
           ~taken;
}

// Whether the checked side has a reply other than a king step that no_legal_move would find
// legal: a capture of the only checker or a step between it and the king, by a piece that is
// not held to its king. False also when it did not look (two checkers, the mover's king next
// to the other, a capture en passant being the only way).
bool checker_answered(const AfterMove& a, int ks) {
    const int enemy = 3 - a.side;
    if (has_square(a.near, ks)) return false;
    const uint64_t checkers = attackers_of(a, ks, a.occupied, 0);
    if (checkers == 0 || (checkers & (checkers - 1)) != 0) return false;
    const int c = __builtin_ctzll(checkers);
    uint64_t targets = checkers;
    if (has_square(a.mine[ROOK] | a.mine[BISHOP] | a.mine[QUEEN], c))
        targets |= squares_between(ks, c);
    const uint64_t* theirs = a.theirs;
    const int forward = enemy == WHITE ? -8 : 8;  // the checked side's pawn step
    const int start_row = enemy == WHITE ? 6 : 1;
    for (; targets != 0; targets &= targets - 1) {
        const int b = __builtin_ctzll(targets);
        const uint64_t b_bit = uint64_t{1} << b;
        uint64_t movers = (geometry.knight_set[b] & theirs[KNIGHT]) |
                          line_attackers(b, a.occupied, theirs[ROOK] | theirs[QUEEN], true) |
                          line_attackers(b, a.occupied, theirs[BISHOP] | theirs[QUEEN], false);
        if (b == c) {
            movers |= pawn_attackers.from[enemy - 1][b] & theirs[PAWN];
        } else {
            // A step onto the empty square, or two from the first row over an empty one.
            const int one = b - forward;
            if (one >= 0 && one < 64 && has_square(theirs[PAWN], one)) {
                movers |= uint64_t{1} << one;
            } else if (one >= 0 && one < 64 && !has_square(a.occupied, one)) {
                const int two = one - forward;
                if (two >= 0 && two < 64 && two / 8 == start_row && has_square(theirs[PAWN], two))
                    movers |= uint64_t{1} << two;
            }
        }
        for (; movers != 0; movers &= movers - 1) {
            const uint64_t from_bit = movers & (0 - movers);
            const uint64_t occupied = (a.occupied & ~from_bit) | b_bit;
            if (attackers_of(a, ks, occupied, b_bit) == 0) return true;
        }
    }
    return false;
}

// Whether the king checked by `mv` of `side` (not yet made; `p` the code it puts on its target)
// has a reply once it is made, found from the kept sets of the board as it stands: a safe step,
// the first thing no_legal_move looks for and mostly found, or a capture of the checker or a
// step between it and the king. False when none is found that way (the move is then made and
// the whole test run), and for a board this does not follow.
bool check_answered(const Board& bd, const BoardState& st, const Move& mv, int side, int32_t p) {
    const int enemy = 3 - side;
    const int32_t s = side == WHITE ? 1 : -1;
    const KingSquare& k = bd.king[enemy - 1];
    if (!on_board(k.x, k.y)) return false;
    const int ks = k.y * 8 + k.x;
    if (bd.squares[ks] != -KING * s) return false;
    const uint64_t* pieces = st.pieces;
    const int from = mv.fy * 8 + mv.fx;
    const int to = mv.ty * 8 + mv.tx;
    const uint64_t from_bit = uint64_t{1} << from;
    const uint64_t to_bit = uint64_t{1} << to;
    const uint64_t taken_bit = mv.ep != 0 ? uint64_t{1} << (mv.fy * 8 + mv.tx) : 0;
    const int32_t moved = bd.squares[from];
    AfterMove a;
    a.side = side;
    uint64_t mover = 0;
    for (int kind = PAWN; kind <= KING; kind++) {
        a.mine[kind] = pieces[s * kind + 6];
        a.theirs[kind] = pieces[-s * kind + 6] & ~to_bit & ~taken_bit;
    }
    a.mine[std::abs(moved)] &= ~from_bit;
    a.mine[std::abs(p)] |= to_bit;
    for (int kind = PAWN; kind <= KING; kind++) mover |= a.mine[kind];
    a.occupied = (~pieces[6] & ~from_bit & ~taken_bit) | to_bit;
    const uint64_t own = a.occupied & ~mover;  // the checked side's pieces
    a.near = 0;
    if (std::abs(moved) == KING) {
        a.near = geometry.king_set[to] | to_bit;
    } else if (on_board(bd.king[side - 1].x, bd.king[side - 1].y)) {
        const int m = bd.king[side - 1].y * 8 + bd.king[side - 1].x;
        a.near = geometry.king_set[m] | uint64_t{1} << m;
    }
    const uint64_t without_king = a.occupied & ~(uint64_t{1} << ks);
    for (uint64_t steps = geometry.king_set[ks] & ~own; steps != 0; steps &= steps - 1) {
        // A piece the step takes attacks nothing from its own square, so the sets may keep it.
        const int t = __builtin_ctzll(steps);
        if (!has_square(a.near, t) && attackers_of(a, t, without_king, 0) == 0) return true;
    }
    return checker_answered(a, ks);
}

// What the scores of one node's moves read of its position, worked out once for them all.
struct NodeFacts {
    int side;
    int32_t sign;  // of the side's pieces
    int king;      // the enemy king's square; -1 when it is off the board or the side unknown
    uint64_t occupied;
    // [kind]: the squares from which a piece of the side of that kind gives check, and the
    // enemy king's lines along which it does when nothing stands between.
    uint64_t direct[7];
    uint64_t lines[7];
    // [0 White, 1 Black][0, 1]: the squares a piece of that colour is poor on for an enemy pawn
    // on the a-side and on the h-side of the row ahead of it (a guard's row must be on the
    // board, and a pawn on its own first row guards nothing here).
    uint64_t guards[2][2];
};

using eval_bits::FILE_A;
using eval_bits::FILE_H;
using eval_bits::ROW_0;
using eval_bits::ROW_7;

// Fills in what a node's scores read: the check sets only with an enemy king on the board and
// a known side, the guards only when asked (the quiescence scores leave them out).
void find_node_facts(NodeFacts& f, const Board& bd, int side, bool guards) {
    f.side = side;
    f.sign = side == WHITE ? 1 : -1;
    f.king = -1;
    const BoardState* st = state_of(bd);
    const KingSquare& k = bd.king[side == WHITE ? BLACK - 1 : WHITE - 1];
    if ((side == WHITE || side == BLACK) && on_board(k.x, k.y)) {
        const int ks = k.y * 8 + k.x;
        f.king = ks;
        f.occupied = st != nullptr ? ~st->pieces[6] : occupied_set(bd.squares);
        f.direct[0] = f.lines[0] = 0;
        f.direct[PAWN] = pawn_attackers.from[side - 1][ks];
        f.direct[KNIGHT] = geometry.knight_set[ks];
        f.direct[KING] = geometry.king_set[ks];
        f.direct[ROOK] = f.direct[BISHOP] = f.direct[QUEEN] = 0;
        f.lines[PAWN] = f.lines[KNIGHT] = f.lines[KING] = 0;
        f.lines[ROOK] = geometry.orth_lines[ks];
        f.lines[BISHOP] = geometry.diag_lines[ks];
        f.lines[QUEEN] = geometry.orth_lines[ks] | geometry.diag_lines[ks];
    }
    if (guards) {
        uint64_t white_pawns = 0;
        uint64_t black_pawns = 0;
        if (st != nullptr) {
            white_pawns = st->pieces[PAWN + 6];
            black_pawns = st->pieces[-PAWN + 6];
        } else {
            for (int s = 0; s < 64; s++) {
                white_pawns |= uint64_t{bd.squares[s] == PAWN} << s;
                black_pawns |= uint64_t{bd.squares[s] == -PAWN} << s;
            }
        }
        black_pawns &= ~ROW_0;
        white_pawns &= ~ROW_7;
        f.guards[0][0] = (black_pawns & ~FILE_H) << 9;
        f.guards[0][1] = (black_pawns & ~FILE_A) << 7;
        f.guards[1][0] = (white_pawns & ~FILE_H) >> 7;
        f.guards[1][1] = (white_pawns & ~FILE_A) >> 9;
    }
}

// arrival for a move of the side's own piece (`piece` on its from-square), from the node's
// facts: false when they do not answer for it (a castling move, squares off the board, another
// side's piece, no enemy king), and arrival then does.
inline bool quick_arrival(const NodeFacts& f, const int32_t* sq, const Move& mv, int32_t piece,
                          int32_t& captured, bool& check) {
    const int fx = mv.fx, fy = mv.fy, tx = mv.tx, ty = mv.ty;
    if (f.king < 0 || mv.castle != 0 || ((fx | fy | tx | ty) & ~7) != 0) return false;
    if (piece * f.sign <= 0) return false;
    const int from = fy * 8 + fx;
    const int to = ty * 8 + tx;
    uint64_t cleared = uint64_t{1} << from | uint64_t{1} << to;  // what cannot block the line
    int32_t p;                                                   // the piece on the target after
    if (mv.ep != 0) {
        captured = -PAWN * f.sign;
        p = PAWN * f.sign;
        cleared |= uint64_t{1} << (fy * 8 + tx);
    } else {
        captured = sq[to];
        p = piece * f.sign == PAWN && mv.promotion != 0 ? mv.promotion : piece;
    }
    const int kind = p * f.sign;
    if (kind <= 0 || kind > KING) return false;
    check = has_square(f.direct[kind], to);
    if (!check && has_square(f.lines[kind], to))
        check = (squares_between(f.king, to) & f.occupied & ~cleared) == 0;
    return true;
}

// The ordering score of one move (capture, check, mate, promotion) added to `score`; 1 when the
// move mates, with its mark and score set. The move's capture and check are recorded in it.
inline int score_one(Board& bd, const NodeFacts& f, Move& mv, int& score) {
    const EvalTables& et = eval_tables;
    const int side = f.side;
    const int t = std::abs(bd.squares[mv.fy * 8 + mv.fx]);
    // Only a check needs the move made: to find whether it mates.
    int32_t captured = 0;
    bool check = false;
    if (quick_arrival(f, bd.squares, mv, bd.squares[mv.fy * 8 + mv.fx], captured, check)) {
        mv.captured = captured;
    } else if (mv.castle != 0 && mv.ep == 0 && mv.promotion == 0) {
        mv.captured = 0;  // what make_move records for castling, which never checks here
    } else if (arrival(bd, mv, side, captured, check)) {
        mv.captured = captured;
    } else {
        make_move(bd, mv, side);
        check = mv.castle == 0 && attacks_king(bd, mv.tx, mv.ty);
        unmake_move(bd, mv, side);
        captured = mv.captured;
    }
    const int victim = std::abs(captured);
    if (check) {
        mv.check = 1;
        int epx = -1;
        int epy = -1;
        if (t == PAWN && std::abs(mv.fy - mv.ty) == 2) {
            epx = mv.fx;
            epy = (mv.fy + mv.ty) / 2;
        }
        const BoardState* st = state_of(bd);
        const int32_t piece = bd.squares[mv.fy * 8 + mv.fx];
        const int32_t p = mv.promotion != 0 && t == PAWN ? mv.promotion : piece;
        int mates = 0;
        const int32_t sign = side == WHITE ? 1 : -1;
        if (st == nullptr || (side != WHITE && side != BLACK) || mv.castle != 0 ||
            piece * sign <= 0 || p * sign <= 0 || !trackable_code(p) ||
            !check_answered(bd, *st, mv, side, p)) {
            make_move(bd, mv, side);
            mates = no_legal_move(3 - side, bd, bd.squares[mv.ty * 8 + mv.tx], epx, epy);
            unmake_move(bd, mv, side);
        }
        if (mates) {
            mv.mate_mark = 1;
            mv.score = MATE_IN_ONE;
            return 1;
        }
    }
    // The tables give nothing for an empty square or no promotion, so only a capture and a
    // promotion add to the score.
    if (victim != 0) score += et.capture_value[victim] - et.attacker_value[t] + 10000;
    if (mv.check) score += 1000;
    if (mv.promotion != 0) score += et.attacker_value[std::abs(mv.promotion)];
    return 0;
}

}  // namespace

void score_move(Board& bd, Move& mv, const SearchContext& ctx) {
    search.nodes++;
    int score = mv.score;
    NodeFacts f;
    find_node_facts(f, bd, ctx.side, false);
    if (!score_one(bd, f, mv, score)) mv.score = score;
}

namespace {

// score_moves for one kind of node: the quiescence search's leaves out the history, the
// centralisation and the pawn guards.
template <bool Quiescence>
int score_list(int root, int ply, int n, const SearchContext& ctx, Board& bd) {
    Move* moves = move_list[ply].moves;
    const EvalTables& et = eval_tables;
    // What the loop reads of the tables, which it never writes.
    int follow = ctx.follow_pv;
    const Move& previous = search.saved_pv[ply];
    const int hash_code = root ? -1 : ctx.hash_move_code;
    const int hash_extra = ctx.hash_move_extra;
    const int killer1_from = search.killer1[ply][0];
    const int killer1_to = search.killer1[ply][1];
    const int killer2_from = search.killer2[ply][0];
    const int killer2_to = search.killer2[ply][1];
    const int refutation = search.refutation_square[ply];
    const int32_t* sq = bd.squares;
    NodeFacts f;
    find_node_facts(f, bd, ctx.side, !Quiescence);
    int best = -1;
    int best_score = 0;
    for (int i = 0; i < n; i++) {
        Move& m = moves[i];
        const int fx = m.fx, fy = m.fy, tx = m.tx, ty = m.ty;
        const int s = fy * 8 + fx;
        const int d = ty * 8 + tx;
        int score = 0;
        if (follow == 1 && moves_equal(&m, &previous)) {
            score = 10000000;
            follow = 0;
        } else if (hash_code >= 0 && hash_code == move_code(m) && hash_extra == move_extra(m)) {
            score = 5000000;
        }
        const int32_t piece = sq[s];
        const int32_t promotion = m.promotion;
        int32_t captured = 0;
        bool check = false;
        if (quick_arrival(f, sq, m, piece, captured, check) && !check) {
            // Neither made nor tried for mate: the common case.
            m.check = 0;
            m.hash_mark = 0;
            m.captured = captured;
            m.mate_mark = 0;
            if (captured != 0)
                score += et.capture_value[std::abs(captured)] - et.attacker_value[std::abs(piece)] +
                         10000;
            if (promotion != 0) score += et.attacker_value[std::abs(promotion)];
        } else {
            m.check = 0;
            m.hash_mark = 0;
            m.captured = 0;
            m.mate_mark = 0;
            if (score_one(bd, f, m, score)) {
                search.nodes += i + 1;
                return i;
            }
        }
        if (s == killer1_from && d == killer1_to) score += 1000;
        if (s == killer2_from && d == killer2_to) score += 500;
        if (d == refutation && sq[d] != 0) score += 1000;
        if (!Quiescence) {
            score += search.history_score[s][d];
            if (m.ep == 0 && m.castle == 0) {
                // The same file gives 0.
                if (std::abs(piece) != BISHOP) score += 8 * (file_distance(fx) - file_distance(tx));
                // Squares guarded by enemy pawns are poor destinations.
                if (((fx | fy | tx | ty) & ~7) == 0) {
                    if (piece != 0) {
                        const uint64_t* g = f.guards[piece > 0 ? 0 : 1];
                        score -= 4 * (has_square(g[0], d) + has_square(g[1], d));
                    }
                } else if (piece > 0 && ty >= 2 && ty <= 8) {
                    score -= 4 * pawn_at(bd, tx - 1, ty - 1, -PAWN);
                    score -= 4 * pawn_at(bd, tx + 1, ty - 1, -PAWN);
                } else if (piece < 0 && ty <= 5 && ty >= -1) {
                    score -= 4 * pawn_at(bd, tx - 1, ty + 1, PAWN);
                    score -= 4 * pawn_at(bd, tx + 1, ty + 1, PAWN);
                }
            }
        }
        m.score = score;
        if (best < 0 || score > best_score) {
            best = i;
            best_score = score;
        }
    }
    if (n > 0) search.nodes += n;
    return best;
}

}  // namespace

int score_moves(int root, int ply, int n, const SearchContext& ctx, Board& bd, int quiescence) {
    return quiescence ? score_list<true>(root, ply, n, ctx, bd)
                      : score_list<false>(root, ply, n, ctx, bd);
}

void pick_best(int n, int i, int ply) {
    Move* first = move_list[ply].moves + i;
    Move* best = first;
    int top = first->score;
    // Two moves a step: the loop's own work is most of it.
    Move* const last = move_list[ply].moves + n - 1;
    Move* m = first + 1;
    for (; m < last; m += 2) {
        if (m[0].score > top) {
            top = m[0].score;
            best = m;
        }
        if (m[1].score > top) {
            top = m[1].score;
            best = m + 1;
        }
    }
    if (m == last && m->score > top) best = m;
    if (best == first) return;
    const Move taken = *best;
    *best = *first;
    *first = taken;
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
