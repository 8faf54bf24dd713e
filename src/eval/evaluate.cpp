#include <algorithm>
#include <cstdlib>

#include "board/display.h"
#include "eval/endings.h"
#include "eval/eval.h"
#include "eval/pawn.h"
#include "eval/pieces.h"
#include "io/console.h"

EvalScratch eval_scratch;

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
    int n = eval_scratch.heavy_on_file[king_file][attacker - 1];
    return n == 0 ? 0 : n == 1 ? 10 : 30;
}

}  // namespace

void check_point_sum(const Board& bd, const SearchContext& ctx) {
    int sum = ctx.white_points + ctx.black_points;
    if (sum == ctx.total_points) return;
    con_printf("PTS DON'T ADD UP IN DEFSC! (%d vs %d)\n", sum, ctx.total_points);
    print_board(bd);
    con_flush();
    std::exit(0);
}

void count_attacks(const Board& bd) {
    EvalScratch& e = eval_scratch;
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
    EvalScratch& e = eval_scratch;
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
    count_attacks(bd);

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
