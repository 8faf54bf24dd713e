#include "eval/pawn.h"

#include <algorithm>
#include <cstdlib>

#include "eval/eval.h"
#include "eval/pieces.h"

namespace {

using namespace eval_bits;

// What the pawn term asks about a pawn of one side, for every square at once: each set holds
// the squares on which the statement is true.
struct PawnSets {
    uint64_t blocked;       // an enemy pawn stands in front on the pawn's file
    uint64_t ahead_left;    // ... on the file to its left (x - 1)
    uint64_t ahead_right;   // ... on the file to its right (x + 1)
    uint64_t diag_front;    // an own pawn stands diagonally in front on a neighbouring file
    uint64_t beside_right;  // an own pawn stands beside it on the file to its right
    uint64_t beside_left;   // ... on the file to its left
    uint64_t behind_left;   // an own pawn stands diagonally behind it on the file to its left
    uint64_t behind_right;  // ... on the file to its right
};

// The rows in front of row y for a pawn of `side`.
uint64_t rows_in_front(int side, int y) {
    return side == WHITE ? rows_above(y) : rows_below(y);
}

PawnSets pawn_sets(const EvalBoard& eb, int side) {
    const uint64_t own = side_pieces(eb, side, PAWN);
    const uint64_t enemy = side_pieces(eb, 3 - side, PAWN);
    PawnSets ps;
    // The squares behind enemy pawns, seen from the side's pawns: in front of which they are.
    const uint64_t span = side == WHITE ? fill_down(enemy << 8) : fill_up(enemy >> 8);
    ps.blocked = span;
    ps.ahead_left = (span << 1) & ~FILE_A;
    ps.ahead_right = (span >> 1) & ~FILE_H;
    const uint64_t front = side == WHITE ? (((own << 9) & ~FILE_A) | ((own << 7) & ~FILE_H))
                                         : (((own >> 7) & ~FILE_A) | ((own >> 9) & ~FILE_H));
    ps.diag_front = front;
    ps.beside_right = (own >> 1) & ~FILE_H;
    ps.beside_left = (own << 1) & ~FILE_A;
    ps.behind_left = side == WHITE ? (own >> 7) & ~FILE_A : (own << 9) & ~FILE_A;
    ps.behind_right = side == WHITE ? (own >> 9) & ~FILE_H : (own << 7) & ~FILE_H;
    return ps;
}

// The isolation step of the pawn of `side` on square s = (x, y); the neighbouring files are
// looked at only when the board counts own pawns on them, the left one first.
inline int isolation(const Board& bd, const PawnSets& ps, int side, int s) {
    const int x = s & 7;
    const uint64_t me = bit(s);
    const bool left = pawns_on_file(bd, side, x - 1) > 0;
    const bool right = pawns_on_file(bd, side, x + 1) > 0;
    if (left && (ps.behind_left & me) != 0) return 2;
    if (left && (ps.beside_left & me) != 0) return 0;
    if (right && (ps.behind_right & me) != 0) return 2;
    if (right && (ps.beside_right & me) != 0) return 0;
    return left + right == 0 ? -32 : left + right == 1 ? -12 : -5;
}

template <int side>
int pawn_race(const EvalBoard& eb, const PawnSets& ps, int x, int y, const SearchContext& ctx,
              int v, bool passed);

// Steps 1 to 6 of the pawn term, which are all the middle game needs; the rest, for fewer
// points, is pawn_race.
template <int side>
inline __attribute__((always_inline)) int pawn_value(const EvalBoard& eb, const PawnSets& ps, int x,
                                                     int y, const SearchContext& ctx, int a,
                                                     int b) {
    const Board& bd = *eb.bd;
    const EvalTables& t = eval_tables;
    const int total = ctx.total_points;
    const int r = side == WHITE ? y : 7 - y;
    const uint64_t me = bit(y * 8 + x);

    int v = t.pawn_square_copy[r * 8 + x] + 100;
    if (a >= b) v += total < 60 ? t.passed_rank_bonus[r] : t.passed_rank_half[r];
    if (a <= b && (r == 6 || (ps.diag_front & me) != 0)) v -= 8;
    if (pawns_on_file(bd, side, x) >= 2) {
        v -= total < 61 ? 20 : 16;
        if (pawns_on_file(bd, side, x - 1) == 0 && pawns_on_file(bd, side, x + 1) == 0) v -= 4;
    }
    if (total > 65) return v;

    // Passed pawns; `blocked` also covers the pawns the test was not made for.
    bool passed = false;
    bool blocked = true;
    if ((r <= 4 || total <= 39) && (ps.blocked & me) == 0) {
        blocked = false;
        int n = ((ps.ahead_left & me) != 0) + ((ps.ahead_right & me) != 0);
        if (n == 0) {
            passed = true;
            v += t.passed_rank_bonus[r];
            int support = a > b ? 26 : a == b ? 18 : 0;
            if (total > 49) {
                v += total <= 60 ? support : support / 2;
            } else {
                v += support + t.wing_file_bonus[x] * (total <= 19 ? 2 : 1);
            }
        } else {
            int extra = n == 1 ? 6 : 3;
            if (total > 60) extra /= 2;
            v += t.passed_rank_bonus[r] + extra;
        }
    }
    if (r >= 4 && blocked) v += isolation(bd, ps, side, y * 8 + x);

    if (total > 53) return v;
    return pawn_race<side>(eb, ps, x, y, ctx, v, passed);
}

// Steps 7 to 13: the kings, blockade, rook behind and connected passers.
template <int side>
int pawn_race(const EvalBoard& eb, const PawnSets& ps, int x, int y, const SearchContext& ctx,
              int v, bool passed) {
    const Board& bd = *eb.bd;
    const EvalTables& t = eval_tables;
    const int total = ctx.total_points;
    const int enemy = 3 - side;
    const int r = side == WHITE ? y : 7 - y;
    const int fwd = side == WHITE ? -1 : 1;
    const uint64_t me = bit(y * 8 + x);
    const KingSquare& ek = bd.king[enemy - 1];
    const KingSquare& ok = bd.king[side - 1];
    const int to_go = side == WHITE ? y : 7 - y;
    const bool behind = side == WHITE ? ek.y > y : ek.y < y;
    const bool out_of_reach = behind || std::abs(ek.x - x) > to_go;

    int in_front = y + fwd >= 0 && y + fwd <= 7 ? own_code(side, bd.squares[(y + fwd) * 8 + x]) : 0;
    if (in_front == -ROOK || in_front == -QUEEN) {
        v -= 11;
    } else if (in_front < 0) {
        v -= 3;
    }

    int connected = 0;
    if (passed) {
        // The first occupied square behind the pawn on its file.
        const uint64_t rear = eb.occupied & file_mask(x) & rows_in_front(3 - side, y);
        if (rear != 0) {
            int p =
                own_code(side, bd.squares[side == WHITE ? first_square(rear) : last_square(rear)]);
            if (p == ROOK || p == QUEEN) v += 12;
        }
        if (r <= 2) {
            // Each pair counts once: on the rear pawn of a diagonal pair, on the left pawn of a
            // pair side by side.
            if ((ps.diag_front & me) != 0) {
                connected = 200;
            } else if ((ps.beside_right & me) != 0) {
                connected = r == 1 ? 240 : 160;
            }
            int m = (piece_count(bd, enemy, KNIGHT) > 0) + (piece_count(bd, enemy, BISHOP) > 0) +
                    (piece_count(bd, enemy, QUEEN) > 0) +
                    (std::abs(ek.x - x) <= 1 && std::abs(ek.y - y) <= 1);
            v += connected >> m;
        }
    }

    if (out_of_reach) {
        v += 6;
        if (passed) {
            v += 8;
            bool bare = piece_count(bd, enemy, ROOK) == 0 && piece_count(bd, enemy, KNIGHT) == 0 &&
                        piece_count(bd, enemy, BISHOP) == 0 && piece_count(bd, enemy, QUEEN) == 0;
            if (bare) {
                v += t.passed_rank_bonus[r];
                if (connected == 0) v += 400;
            }
        }
    }

    if (std::max(std::abs(ok.x - x), std::abs(ok.y - y)) <= 2) {
        if (total <= 19) {
            v += 5;
        } else if (total <= 39) {
            v += 3;
        }
    }
    return v;
}

}  // namespace

int pawn_isolation(const Board& bd, int side, int x, int y) {
    return isolation(bd, pawn_sets(make_eval_board(bd), side), side, y * 8 + x);
}

int tact_pawn(const Board& bd, int side, int x, int y, const SearchContext& ctx, int defenders,
              int attackers) {
    const EvalBoard eb = make_eval_board(bd);
    const PawnSets ps = pawn_sets(eb, side);
    return side == WHITE ? pawn_value<WHITE>(eb, ps, x, y, ctx, defenders, attackers)
                         : pawn_value<BLACK>(eb, ps, x, y, ctx, defenders, attackers);
}

namespace {

template <int side>
int side_pawn_terms(const EvalBoard& eb, const SearchContext& ctx, const uint8_t* own_attacks,
                    const uint8_t* enemy_attacks) {
    const PawnSets ps = pawn_sets(eb, side);
    int sum = 0;
    for (uint64_t b = side_pieces(eb, side, PAWN); b != 0; b &= b - 1) {
        const int s = first_square(b);
        const int a = own_attacks[s], e = enemy_attacks[s];
        sum += 2 * (a - e) - (a < e ? 5 : 0) + pawn_value<side>(eb, ps, s & 7, s >> 3, ctx, a, e);
    }
    return sum;
}

}  // namespace

int pawn_terms(const EvalBoard& eb, int side, const SearchContext& ctx, const uint8_t* own_attacks,
               const uint8_t* enemy_attacks) {
    return side == WHITE ? side_pawn_terms<WHITE>(eb, ctx, own_attacks, enemy_attacks)
                         : side_pawn_terms<BLACK>(eb, ctx, own_attacks, enemy_attacks);
}
