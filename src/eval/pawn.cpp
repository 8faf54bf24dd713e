#include "eval/pawn.h"

#include <algorithm>
#include <cstdlib>

#include "eval/eval.h"
#include "eval/pieces.h"

namespace {

using namespace eval_bits;

// The rows in front of row y for a pawn of `side`.
uint64_t rows_in_front(int side, int y) {
    return side == WHITE ? rows_above(y) : rows_below(y);
}

}  // namespace

int pawn_isolation(const Board& bd, int side, int x, int y) {
    const int pawn = side == WHITE ? PAWN : -PAWN;
    const int back = side == WHITE ? 1 : -1;
    for (int f = x - 1; f <= x + 1; f += 2) {
        if (pawns_on_file(bd, side, f) == 0) continue;
        if (piece_at(bd, f, y + back) == pawn) return 2;
        if (piece_at(bd, f, y) == pawn) return 0;
    }
    int files = (pawns_on_file(bd, side, x - 1) > 0) + (pawns_on_file(bd, side, x + 1) > 0);
    return files == 0 ? -32 : files == 1 ? -12 : -5;
}

int tact_pawn(const Board& bd, int side, int x, int y, const SearchContext& ctx, int defenders,
              int attackers) {
    return tact_pawn(make_eval_board(bd), side, x, y, ctx, defenders, attackers);
}

int tact_pawn(const EvalBoard& eb, int side, int x, int y, const SearchContext& ctx, int defenders,
              int attackers) {
    const Board& bd = *eb.bd;
    const EvalTables& t = eval_tables;
    const int total = ctx.total_points;
    const int enemy = 3 - side;
    const int r = side == WHITE ? y : 7 - y;
    const int fwd = side == WHITE ? -1 : 1;
    const int pawn = side == WHITE ? PAWN : -PAWN;
    const int a = defenders;
    const int b = attackers;

    int v = t.pawn_square_copy[r * 8 + x] + 100;
    if (a >= b) v += total < 60 ? t.passed_rank_bonus[r] : t.passed_rank_half[r];
    if (a <= b &&
        (r == 6 || piece_at(bd, x - 1, y + fwd) == pawn || piece_at(bd, x + 1, y + fwd) == pawn))
        v -= 8;
    if (pawns_on_file(bd, side, x) >= 2) {
        v -= total < 61 ? 20 : 16;
        if (pawns_on_file(bd, side, x - 1) == 0 && pawns_on_file(bd, side, x + 1) == 0) v -= 4;
    }

    // Passed pawns; `blocked` also covers the pawns the test was not made for.
    bool passed = false;
    bool blocked = true;
    // The enemy pawns in front of the pawn, on its file and on the neighbouring files.
    const uint64_t ahead = side_pieces(eb, enemy, PAWN) & rows_in_front(side, y);
    if (total <= 65 && (r <= 4 || total <= 39) && (ahead & file_mask(x)) == 0) {
        blocked = false;
        int n =
            (x > 0 && (ahead & file_mask(x - 1)) != 0) + (x < 7 && (ahead & file_mask(x + 1)) != 0);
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
    if (total <= 65 && r >= 4 && blocked) v += pawn_isolation(bd, side, x, y);

    if (total > 53) return v;

    const KingSquare& ek = bd.king[enemy - 1];
    const KingSquare& ok = bd.king[side - 1];
    const int to_go = side == WHITE ? y : 7 - y;
    const bool behind = side == WHITE ? ek.y > y : ek.y < y;
    const bool out_of_reach = behind || std::abs(ek.x - x) > to_go;

    int in_front = own_code(side, piece_at(bd, x, y + fwd));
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
            if (piece_at(bd, x - 1, y + fwd) == pawn || piece_at(bd, x + 1, y + fwd) == pawn) {
                connected = 200;
            } else if (piece_at(bd, x + 1, y) == pawn) {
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
