// The evaluation as it was first written, square by square and ray by ray, kept as the
// reference that the faster evaluation must match exactly (see reference_eval_test.cpp).
#include "reference_eval.h"

#include <algorithm>
#include <cstdlib>

#include "eval/endings.h"

namespace eval_reference {

EvalScratch scratch;

namespace {

int piece_at(const Board& bd, int x, int y) {
    if (x < 0 || x > 7 || y < 0 || y > 7) return 0;
    return bd.squares[y * 8 + x];
}

int own_code(int side, int piece) {
    return side == WHITE ? piece : -piece;
}

int piece_count(const Board& bd, int side, int code) {
    return bd.piece_count[side - 1][code - 2];
}

int pawns_on_file(const Board& bd, int side, int x) {
    if (x < 0 || x > 7) return 0;
    return bd.pawn_count[x][side - 1];
}

}  // namespace

namespace {

int row_for(int side, int y) {
    return side == WHITE ? y : 7 - y;
}

// A minor piece or queen on d3/e3 (d6/e6 for Black) in front of its own unmoved centre pawn.
int blocks_centre_pawn(const Board& bd, int side, int x, int y) {
    if (x != 3 && x != 4) return 0;
    if (side == WHITE) return y == 5 && piece_at(bd, x, 6) == PAWN ? 4 : 0;
    return y == 2 && piece_at(bd, x, 1) == -PAWN ? 4 : 0;
}

// Material points of a side and of its enemy, from the context record.
int own_points(const SearchContext& ctx, int side) {
    return side == WHITE ? ctx.white_points : ctx.black_points;
}

}  // namespace

int pawn_threat(const Board& bd, int x, int y, int side) {
    // fwd is the direction in which the piece's own pawns advance; enemy pawns come the other
    // way.
    int fwd = side == WHITE ? -1 : 1;
    int enemy_pawn = side == WHITE ? -PAWN : PAWN;
    if (side == WHITE ? y <= 2 : y >= 5) return 0;
    int start_row = side == WHITE ? 1 : 6;  // the enemy pawns' initial row
    int total = 0;
    for (int f = x - 1; f <= x + 1; f += 2) {
        if (f < 0 || f > 7) continue;
        if (piece_at(bd, f, y + fwd) != 0) continue;
        if (piece_at(bd, f, y + 2 * fwd) == enemy_pawn) {
            total += 7;
        } else if (y == (side == WHITE ? 4 : 3) && piece_at(bd, f, start_row) == enemy_pawn &&
                   piece_at(bd, f, start_row - fwd) == 0) {
            total += 4;
        }
    }
    return total;
}

int knight_term(const Board& bd, int side, int x, int y, const SearchContext& ctx) {
    const int t = ctx.total_points;
    const int r = row_for(side, y);
    const KingSquare& ek = bd.king[2 - side];
    int base = t <= 49 ? 260 + t : t <= 60 ? 310 : 250 + t;
    int v = eval_tables.piece_square[KNIGHT - 1][r * 8 + x] + base;
    if (t > 76 && r <= 3) v -= 7 - r;
    v -= pawn_threat(bd, x, y, side);
    v -= std::abs(y - ek.y) + std::abs(x - ek.x);
    v -= blocks_centre_pawn(bd, side, x, y);
    return v;
}

int bishop_term(const Board& bd, int side, int x, int y, const SearchContext& ctx) {
    const int t = ctx.total_points;
    const int r = row_for(side, y);
    int v = eval_tables.piece_square[BISHOP - 1][r * 8 + x] + (t >= 50 ? 325 : 375 - t);
    v -= blocks_centre_pawn(bd, side, x, y);
    return v;
}

int rook_term(const Board& bd, int side, int x, int y) {
    const int r = row_for(side, y);
    const KingSquare& ek = bd.king[2 - side];
    int base = pawns_on_file(bd, side, x) > 0       ? 510
               : pawns_on_file(bd, 3 - side, x) > 0 ? 516
                                                    : 518;
    int v = eval_tables.piece_square[ROOK - 1][r * 8 + x] + base;
    v -= pawn_threat(bd, x, y, side);
    v -= 3 * std::min(std::abs(y - ek.y), std::abs(x - ek.x));
    for (int f = x - 1; f <= x + 1; f += 2) {
        int p = own_code(side, piece_at(bd, f, y));
        if (p == PAWN || p == KNIGHT || p == BISHOP || p == KING) v -= 3;
    }
    int m = 0;
    for (int f = x - 1; f >= 0 && bd.squares[y * 8 + f] == 0; f--) m++;
    for (int f = x + 1; f <= 7 && bd.squares[y * 8 + f] == 0; f++) m++;
    v += 2 * m;
    if (m == 0) v -= 6;
    return v;
}

int queen_term(const Board& bd, int side, int x, int y, const SearchContext& ctx) {
    const int t = ctx.total_points;
    const int r = row_for(side, y);
    const KingSquare& ek = bd.king[2 - side];
    int base = pawns_on_file(bd, side, x) > 0       ? 965
               : pawns_on_file(bd, 3 - side, x) > 0 ? 968
                                                    : 971;
    int v = eval_tables.piece_square[QUEEN - 1][r * 8 + x] + base;
    if (t <= 34) v += 5 * (35 - t);
    if (r <= 6) {
        if (t == 78) v -= eval_tables.queen_row_penalty[r];
        // Knights and bishops still at home while the queen is already out.
        int home = side == WHITE ? 7 : 0;
        int n = (own_code(side, piece_at(bd, 1, home)) == KNIGHT) +
                (own_code(side, piece_at(bd, 6, home)) == KNIGHT) +
                (own_code(side, piece_at(bd, 2, home)) == BISHOP) +
                (own_code(side, piece_at(bd, 5, home)) == BISHOP);
        if (n == 4) v -= 16;
        if (n == 3) v -= 8;
        if (n == 2) v -= 3;
    }
    v -= eval_tables.half_table[pawn_threat(bd, x, y, side)];
    v -= blocks_centre_pawn(bd, side, x, y);
    if (piece_count(bd, 3 - side, QUEEN) == 0) v += 35;
    int dx = std::abs(x - ek.x);
    int dy = std::abs(y - ek.y);
    v += 2 * (8 - dx - dy) + 4 * ((dx == dy ? 1 : 0) - std::min(dx, dy));
    return v;
}

int king_term(const Board& bd, int side, int x, int y, const SearchContext& ctx) {
    const int t = ctx.total_points;
    const int r = row_for(side, y);
    const int s = r * 8 + x;
    const int enemy = 3 - side;
    const KingSquare& ek = bd.king[enemy - 1];
    const int mine = own_points(ctx, side);
    const int theirs = own_points(ctx, enemy);
    const bool enemy_heavy = piece_count(bd, enemy, ROOK) > 0 || piece_count(bd, enemy, QUEEN) > 0;
    int v = eval_tables.piece_square[KING - 1][s];
    if (t > 50) {
        v += eval_tables.edge_table[s];
    } else if (t > 43) {
        // the middle of the game: the king's square alone
    } else if (t > 30) {
        v += eval_tables.centre_table[s];
    } else if (t > 20) {
        v += 2 * eval_tables.centre_table[s];
    } else {
        int c = 4 * eval_tables.centre_table[s];
        v += c;
        if (mine <= theirs && enemy_heavy) v += c;
    }
    if (t <= 43 && theirs <= 4) v += 18 - 3 * (std::abs(x - ek.x) + std::abs(y - ek.y));
    if (t <= 49 && (y == 0 || y == 7)) {
        int ny = y == 0 ? 1 : 6;
        bool crowded = true;
        for (int f = x - 1; f <= x + 1; f++)
            if (f >= 0 && f <= 7 && bd.squares[ny * 8 + f] == 0) crowded = false;
        if (crowded) v -= 6;
    }
    if (enemy_heavy || piece_count(bd, enemy, BISHOP) > 0) v += king_safety(bd, x, y, side);
    return v;
}

int king_safety(const Board& bd, int x, int y, int side) {
    const int enemy = 3 - side;
    int sum = 0;
    for (int zy = std::max(0, y - 2); zy <= std::min(7, y + 2); zy++) {
        for (int zx = std::max(0, x - 2); zx <= std::min(7, x + 2); zx++) {
            if (zx == x && zy == y) continue;
            int p = own_code(side, bd.squares[zy * 8 + zx]);
            switch (p) {
                case QUEEN:
                    sum += 2;
                    break;
                case ROOK:
                case KNIGHT:
                case BISHOP:
                    sum += 1;
                    break;
                case PAWN:
                    // Pawns between the king and the middle of the board shelter it.
                    if ((y <= 3 && zy > y) || (y >= 4 && zy < y) || (zy == y && y >= 2 && y <= 5))
                        sum += 1;
                    break;
                case -QUEEN:
                    sum -= 4;
                    break;
                case -ROOK:
                case -KNIGHT:
                case -BISHOP:
                    sum -= 2;
                    break;
                case -PAWN:
                    sum -= 1;
                    break;
                default:
                    break;
            }
        }
    }
    if (pawns_on_file(bd, side, x) == 0) sum -= pawns_on_file(bd, enemy, x) == 0 ? 10 : 4;
    if (side == WHITE ? y >= 3 : y <= 4) {
        int fy = side == WHITE ? y - 1 : y + 1;
        int pawn = side == WHITE ? PAWN : -PAWN;
        for (int f = x - 1; f <= x + 1; f++)
            if (piece_at(bd, f, fy) == pawn) sum += 1;
    }
    int heavy = piece_count(bd, enemy, QUEEN) + piece_count(bd, enemy, ROOK);
    return sum * (heavy == 0 ? 1 : heavy == 1 ? 2 : 3);
}

namespace {

// Whether the least advanced enemy pawn on file f stands in front of row y, so that some enemy
// pawn is ahead of the pawn of `side` there.
bool enemy_pawn_ahead(int side, int f, int y) {
    if (f < 0 || f > 7) return false;
    if (side == WHITE) return scratch.rear_pawn_row[f][1] < y;
    return scratch.rear_pawn_row[f][0] > y;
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
    if (total <= 65 && (r <= 4 || total <= 39) && !enemy_pawn_ahead(side, x, y)) {
        blocked = false;
        int n = enemy_pawn_ahead(side, x - 1, y) + enemy_pawn_ahead(side, x + 1, y);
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
        for (int ry = y - fwd; ry >= 0 && ry <= 7; ry -= fwd) {
            int p = own_code(side, bd.squares[ry * 8 + x]);
            if (p == 0) continue;
            if (p == ROOK || p == QUEEN) v += 12;
            break;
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

namespace {

constexpr int KNIGHT_STEPS[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                    {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KING_STEPS[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                  {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int ROOK_LINES[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int BISHOP_LINES[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

void mark(int32_t* map, int x, int y) {
    if (x >= 0 && x <= 7 && y >= 0 && y <= 7) map[y * 8 + x]++;
}

// Every square along the lines up to and including the first occupied one.
void mark_lines(const Board& bd, int32_t* map, int x, int y, const int (*lines)[2]) {
    for (int i = 0; i < 4; i++) {
        int cx = x + lines[i][0];
        int cy = y + lines[i][1];
        while (cx >= 0 && cx <= 7 && cy >= 0 && cy <= 7) {
            map[cy * 8 + cx]++;
            if (bd.squares[cy * 8 + cx] != 0) break;
            cx += lines[i][0];
            cy += lines[i][1];
        }
    }
}

// (pawns on light squares) - (pawns on dark squares); a8 is light.
int colour_tally(int x, int y) {
    return (x + y) % 2 == 0 ? 1 : -1;
}

int shelter(const Board& bd, const SearchContext& ctx, int side) {
    const KingSquare& k = bd.king[side - 1];
    const int home = side == WHITE ? 7 : 0;
    const int rook = side == WHITE ? ROOK : -ROOK;
    bool sheltered = true;
    if (k.y == home) {
        bool centre = ctx.total_points > 64 && k.x >= 3 && k.x <= 5;
        bool queen_wing = (k.x == 1 || k.x == 2) &&
                          (bd.squares[home * 8 + 0] == rook || bd.squares[home * 8 + 1] == rook);
        bool king_wing = (k.x == 5 || k.x == 6) &&
                         (bd.squares[home * 8 + 6] == rook || bd.squares[home * 8 + 7] == rook);
        sheltered = !(centre || queen_wing || king_wing);
    }
    if (sheltered) return 28;
    int rights = side == WHITE ? (ctx.castle_wk != 0) + (ctx.castle_wq != 0)
                               : (ctx.castle_bk != 0) + (ctx.castle_bq != 0);
    return rights == 2 ? 16 : rights == 1 ? 9 : 0;
}

// 3 points that are a single knight or a single bishop cannot mate.
bool drawish(const Board& bd, int side, int points) {
    return points == 0 || (points == 3 && (piece_count(bd, side, KNIGHT) == 1 ||
                                           piece_count(bd, side, BISHOP) == 1));
}

bool can_mate_bare_king(const Board& bd, int side) {
    return piece_count(bd, side, ROOK) > 0 || piece_count(bd, side, QUEEN) > 0 ||
           piece_count(bd, side, BISHOP) > 1;
}

int heavy_on_king_file(int king_file, int attacker) {
    if (king_file < 0 || king_file > 7) return 0;
    int n = scratch.heavy_on_file[king_file][attacker - 1];
    return n == 0 ? 0 : n == 1 ? 10 : 30;
}

}  // namespace

void count_attacks(const Board& bd) {
    EvalScratch& e = scratch;
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            int p = bd.squares[y * 8 + x];
            if (p == 0) continue;
            int side = p > 0 ? WHITE : BLACK;
            int32_t* map = p > 0 ? e.white_attacks : e.black_attacks;
            switch (std::abs(p)) {
                case PAWN:
                    if (p > 0) {
                        if (y == 0) break;
                        mark(map, x - 1, y - 1);
                        mark(map, x + 1, y - 1);
                        e.rear_pawn_row[x][0] = std::max(e.rear_pawn_row[x][0], y);
                    } else {
                        if (y == 7) break;
                        mark(map, x - 1, y + 1);
                        mark(map, x + 1, y + 1);
                        e.rear_pawn_row[x][1] = std::min(e.rear_pawn_row[x][1], y);
                    }
                    break;
                case KNIGHT:
                    for (const auto& s : KNIGHT_STEPS) mark(map, x + s[0], y + s[1]);
                    break;
                case KING:
                    for (const auto& s : KING_STEPS) mark(map, x + s[0], y + s[1]);
                    break;
                case BISHOP:
                    mark_lines(bd, map, x, y, BISHOP_LINES);
                    break;
                case ROOK:
                    mark_lines(bd, map, x, y, ROOK_LINES);
                    e.heavy_on_file[x][side - 1]++;
                    break;
                case QUEEN:
                    mark_lines(bd, map, x, y, ROOK_LINES);
                    mark_lines(bd, map, x, y, BISHOP_LINES);
                    e.heavy_on_file[x][side - 1]++;
                    break;
                default:
                    break;
            }
        }
    }
}

int defsc(int side, const Board& bd, const SearchContext& ctx) {
    const EvalTables& t = eval_tables;
    EvalScratch& e = scratch;
    const int total = ctx.total_points;
    if (total == 0) return 0;

    if (total <= 30 && piece_count(bd, WHITE, QUEEN) == 0 && piece_count(bd, BLACK, QUEEN) == 0) {
        int knights = piece_count(bd, WHITE, KNIGHT) + piece_count(bd, BLACK, KNIGHT);
        int bishops = piece_count(bd, WHITE, BISHOP) + piece_count(bd, BLACK, BISHOP);
        int rooks = piece_count(bd, WHITE, ROOK) + piece_count(bd, BLACK, ROOK);
        if (bishops == 0 && rooks == 0) {
            return knights == 0 ? pawn_ending(side, bd, ctx) : knight_ending(side, bd, ctx);
        }
        if (knights == 0 && rooks == 0) return bishop_ending(side, bd, ctx);
        if (knights == 0 && bishops == 0) return rook_ending(side, bd, ctx);
    }

    for (int f = 0; f < 8; f++) {
        e.rear_pawn_row[f][0] = -1;
        e.rear_pawn_row[f][1] = 8;
        e.heavy_on_file[f][0] = e.heavy_on_file[f][1] = 0;
    }
    eval_reference::count_attacks(bd);

    int score = 0;
    int pawns[2] = {0, 0};
    int tally[2] = {0, 0};
    int dark_bishop[2] = {0, 0};
    int seventh[2] = {0, 0};
    int king_file[2] = {-1, -1};
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            const int s = y * 8 + x;
            const int p = bd.squares[s];
            const int aw = e.white_attacks[s];
            const int ab = e.black_attacks[s];
            const int d = aw - ab;
            e.white_attacks[s] = 0;
            e.black_attacks[s] = 0;
            const bool white_hangs = aw == 0 && ab > 0;
            const bool black_hangs = ab == 0 && aw > 0;
            switch (p) {
                case 0:
                    score += d * t.centre_table[s];
                    break;
                case PAWN:
                    score += 2 * d - (d < 0 ? 5 : 0) + tact_pawn(bd, WHITE, x, y, ctx, aw, ab);
                    pawns[0]++;
                    tally[0] += colour_tally(x, y);
                    break;
                case ROOK:
                    score += rook_term(bd, WHITE, x, y) - (white_hangs ? 30 : 0);
                    if (y == 1) seventh[0]++;
                    break;
                case KNIGHT:
                    score += d + knight_term(bd, WHITE, x, y, ctx) - (d < 0 ? 5 : 0) -
                             (white_hangs ? 20 : 0);
                    break;
                case BISHOP:
                    score += d + bishop_term(bd, WHITE, x, y, ctx) - (d < 0 ? 5 : 0) -
                             (white_hangs ? 20 : 0);
                    if ((x + y) % 2 == 1) dark_bishop[0] = 1;
                    break;
                case QUEEN:
                    score += queen_term(bd, WHITE, x, y, ctx) - (white_hangs ? 50 : 0);
                    if (y == 1) seventh[0]++;
                    break;
                case KING:
                    score += king_term(bd, WHITE, x, y, ctx);
                    king_file[0] = x;
                    break;
                case -PAWN:
                    score += 2 * d + (d > 0 ? 5 : 0) - tact_pawn(bd, BLACK, x, y, ctx, ab, aw);
                    pawns[1]++;
                    tally[1] += colour_tally(x, y);
                    break;
                case -ROOK:
                    score += -rook_term(bd, BLACK, x, y) + (black_hangs ? 30 : 0);
                    if (y == 6) seventh[1]++;
                    break;
                case -KNIGHT:
                    score += d - knight_term(bd, BLACK, x, y, ctx) + (d > 0 ? 5 : 0) +
                             (black_hangs ? 20 : 0);
                    break;
                case -BISHOP:
                    score += d - bishop_term(bd, BLACK, x, y, ctx) + (d > 0 ? 5 : 0) +
                             (black_hangs ? 20 : 0);
                    if ((x + y) % 2 == 1) dark_bishop[1] = 1;
                    break;
                case -QUEEN:
                    score += -queen_term(bd, BLACK, x, y, ctx) + (black_hangs ? 50 : 0);
                    if (y == 6) seventh[1]++;
                    break;
                case -KING:
                    score -= king_term(bd, BLACK, x, y, ctx);
                    king_file[1] = x;
                    break;
                default:
                    break;
            }
        }
    }

    for (int f = 0; f < 8; f++) {
        if (e.heavy_on_file[f][0] >= 2) score += 16;
        if (e.heavy_on_file[f][1] >= 2) score -= 16;
    }
    if (pawns[0] == 0) score -= 12;
    if (pawns[1] == 0) score += 12;
    score -= heavy_on_king_file(king_file[0], BLACK);
    score += heavy_on_king_file(king_file[1], WHITE);

    // With one bishop the pawns on the other colour count for it; otherwise a dark-square
    // bishop (with two bishops, the pair) earns a flat bonus.
    if (piece_count(bd, WHITE, BISHOP) == 1) {
        score += dark_bishop[0] ? 2 * tally[0] : -2 * tally[0];
    } else if (dark_bishop[0]) {
        score += 18;
    }
    if (piece_count(bd, BLACK, BISHOP) == 1) {
        score -= dark_bishop[1] ? 2 * tally[1] : -2 * tally[1];
    } else if (dark_bishop[1]) {
        score -= 18;
    }

    check_point_sum(bd, ctx);

    if (ctx.white_points > ctx.black_points) score += 78 - total;
    if (ctx.black_points > ctx.white_points) score -= 78 - total;

    if (seventh[0] >= 2) score += bd.king[1].y == 0 ? 20 : 10;
    if (seventh[1] >= 2) score -= bd.king[0].y == 7 ? 20 : 10;

    score += shelter(bd, ctx, WHITE) - shelter(bd, ctx, BLACK);

    if (total > 45) {
        score += pawns_on_file(bd, WHITE, 3) + pawns_on_file(bd, WHITE, 4) > 0 ? 3 : -6;
        score += pawns_on_file(bd, BLACK, 3) + pawns_on_file(bd, BLACK, 4) > 0 ? -3 : 6;
    }

    if (drawish(bd, WHITE, ctx.white_points)) score = std::min(score, 0);
    if (drawish(bd, BLACK, ctx.black_points)) score = std::max(score, 0);

    if (ctx.black_points == 0 && can_mate_bare_king(bd, WHITE)) score += 10000;
    if (ctx.white_points == 0 && can_mate_bare_king(bd, BLACK)) score -= 10000;

    return side == WHITE ? score : -score;
}

}  // namespace eval_reference
