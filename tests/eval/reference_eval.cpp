// The evaluation as it was first written, square by square and ray by ray, endings included,
// kept as the reference that the faster evaluation must match exactly (see
// reference_eval_test.cpp).
#include "reference_eval.h"

#include <algorithm>
#include <cstdlib>

namespace eval_reference {

// Working memory shared by this namespace. defsc resets the per-file entries, count_attacks fills
// everything, and enemy_pawn_ahead and heavy_on_king_file read it. As a single global it serves
// one evaluation at a time, and tact_pawn gives meaningful results only after count_attacks has
// run on the same board.
EvalScratch scratch;

namespace {

// A square off the board reads as 0, the same as an empty one. Callers rely on this to probe x - 1
// and x + 1 on the edge files, or a row past the end, without checks of their own.
int piece_at(const Board& bd, int x, int y) {
    if (x < 0 || x > 7 || y < 0 || y > 7) return 0;
    return bd.squares[y * 8 + x];
}

int own_code(int side, int piece) {
    // Flips the sign for Black so that own pieces come out positive and enemy pieces negative for
    // either side; an empty square stays 0.
    return side == WHITE ? piece : -piece;
}

int piece_count(const Board& bd, int side, int code) {
    // The table starts at piece code 2, so a smaller code would index in front of the array. Pawns
    // are counted through pawns_on_file instead.
    return bd.piece_count[side - 1][code - 2];
}

int pawns_on_file(const Board& bd, int side, int x) {
    // Files beyond the edge count as having no pawns, so an a-file or h-file pawn is treated as if
    // its outer neighbour file were empty. Note the index order: file first, then side.
    if (x < 0 || x > 7) return 0;
    return bd.pawn_count[x][side - 1];
}

}  // namespace

namespace {

// Row 0 of the board is rank 8. Mirroring the row for Black makes 7 the own back row and 0 the
// promotion row for both sides, so one table serves both: a black bishop on c5 (y = 3) reads row
// 4, the entry of a white one on c4.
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

// Scores enemy pawns that could attack the piece after one move, looking at the two neighbouring
// files separately. For a white knight on e4, a black pawn on d6 can step to d5 and adds 7, and
// one on f7 can reach f5 by a double step and adds 4, making 11. The result lies between 0 and 14,
// which queen_term relies on when it uses it as a table index.
int pawn_threat(const Board& bd, int x, int y, int side) {
    // fwd is the direction in which the piece's own pawns advance; enemy pawns come the other
    // way.
    int fwd = side == WHITE ? -1 : 1;
    int enemy_pawn = side == WHITE ? -PAWN : PAWN;
    // On these rows the square two steps ahead is the enemy's back row or off the board, so no
    // enemy pawn can be waiting there.
    if (side == WHITE ? y <= 2 : y >= 5) return 0;
    int start_row = side == WHITE ? 1 : 6;  // the enemy pawns' initial row
    int total = 0;
    for (int f = x - 1; f <= x + 1; f += 2) {
        if (f < 0 || f > 7) continue;
        // This is the square from which the pawn would attack. If a piece of either colour stands
        // on it, the pawn cannot arrive and the file adds nothing.
        if (piece_at(bd, f, y + fwd) != 0) continue;
        if (piece_at(bd, f, y + 2 * fwd) == enemy_pawn) {
            total += 7;
        } else if (y == (side == WHITE ? 4 : 3) && piece_at(bd, f, start_row) == enemy_pawn &&
                   piece_at(bd, f, start_row - fwd) == 0) {
            // A double step ends beside the piece only from one row, y = 4 for White and y = 3 for
            // Black. The square passed over must be empty too, so a piece on f6 stops the pawn on
            // f7.
            total += 4;
        }
    }
    return total;
}

// The base value joins without a jump at both borders: 309 at 49 points, 310 from 50 to 60, 311 at
// 61. The king distance is the sum of file and row steps, so with a zero table entry and 78 points
// a knight on e4 facing a king on e8 gives 328 - 4 = 324.
int knight_term(const Board& bd, int side, int x, int y, const SearchContext& ctx) {
    const int t = ctx.total_points;
    const int r = row_for(side, y);
    const KingSquare& ek = bd.king[2 - side];
    int base = t <= 49 ? 260 + t : t <= 60 ? 310 : 250 + t;
    int v = eval_tables.piece_square[KNIGHT - 1][r * 8 + x] + base;
    // Only with nearly all material on the board does an advanced knight pay, and more the further
    // it has gone: 4 on r = 3, 7 on r = 0.
    if (t > 76 && r <= 3) v -= 7 - r;
    v -= pawn_threat(bd, x, y, side);
    v -= std::abs(y - ek.y) + std::abs(x - ek.x);
    v -= blocks_centre_pawn(bd, side, x, y);
    return v;
}

int bishop_term(const Board& bd, int side, int x, int y, const SearchContext& ctx) {
    const int t = ctx.total_points;
    const int r = row_for(side, y);
    // Below 50 points the bishop gains one for each point that leaves the board: 326 at 49, 345 at
    // 30. At 50 the two branches meet at 325.
    int v = eval_tables.piece_square[BISHOP - 1][r * 8 + x] + (t >= 50 ? 325 : 375 - t);
    v -= blocks_centre_pawn(bd, side, x, y);
    return v;
}

// Adds file, distance, neighbours and row mobility. With a zero table entry, a rook on d1 beside
// its king on e1, against a king on e8, gets 518 for the pawnless file, -3 for one file of
// distance, -3 for the king beside it and +6 for three free squares, which is 518.
int rook_term(const Board& bd, int side, int x, int y) {
    const int r = row_for(side, y);
    const KingSquare& ek = bd.king[2 - side];
    int base = pawns_on_file(bd, side, x) > 0       ? 510
               : pawns_on_file(bd, 3 - side, x) > 0 ? 516
                                                    : 518;
    int v = eval_tables.piece_square[ROOK - 1][r * 8 + x] + base;
    v -= pawn_threat(bd, x, y, side);
    // The smaller of the two distances is taken, so a rook already on the enemy king's file or row
    // pays nothing.
    v -= 3 * std::min(std::abs(y - ek.y), std::abs(x - ek.x));
    for (int f = x - 1; f <= x + 1; f += 2) {
        int p = own_code(side, piece_at(bd, f, y));
        // An own rook or queen beside the rook is left out of the penalty, and so are enemy
        // pieces, whose codes are negative here.
        if (p == PAWN || p == KNIGHT || p == BISHOP || p == KING) v -= 3;
    }
    int m = 0;
    // Both scans stop at the first piece of either colour, and its square is not counted.
    for (int f = x - 1; f >= 0 && bd.squares[y * 8 + f] == 0; f--) m++;
    for (int f = x + 1; f <= 7 && bd.squares[y * 8 + f] == 0; f++) m++;
    v += 2 * m;
    if (m == 0) v -= 6;
    return v;
}

// Combines file, material, development and closeness to the enemy king. The development part
// applies only once the queen has left its own back row (r <= 6).
int queen_term(const Board& bd, int side, int x, int y, const SearchContext& ctx) {
    const int t = ctx.total_points;
    const int r = row_for(side, y);
    const KingSquare& ek = bd.king[2 - side];
    int base = pawns_on_file(bd, side, x) > 0       ? 965
               : pawns_on_file(bd, 3 - side, x) > 0 ? 968
                                                    : 971;
    int v = eval_tables.piece_square[QUEEN - 1][r * 8 + x] + base;
    // Starts at 5 for 34 points and grows by 5 with each further point gone: 125 at 10 points.
    if (t <= 34) v += 5 * (35 - t);
    if (r <= 6) {
        // The row penalty needs a total of exactly 78, so it ends with the first point that leaves
        // the board. The count of undeveloped minor pieces below has no such limit.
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
    // The threat is used as an index, so its range of 0 to 14 has to stay within the table.
    v -= eval_tables.half_table[pawn_threat(bd, x, y, side)];
    v -= blocks_centre_pawn(bd, side, x, y);
    if (piece_count(bd, 3 - side, QUEEN) == 0) v += 35;
    int dx = std::abs(x - ek.x);
    int dy = std::abs(y - ek.y);
    // Rewards closeness and, with the extra 1, standing on a diagonal with the king. For a queen
    // on e4 and a king on b7, dx = dy = 3 gives 2 * (8 - 6) + 4 * (1 - 3) = -4. The smaller
    // distance is 0 on a shared file or row, which removes the second penalty.
    v += 2 * (8 - dx - dy) + 4 * ((dx == dy ? 1 : 0) - std::min(dx, dy));
    return v;
}

// The total material picks the table: the edge table above 50 points, nothing from 44 to 50, then
// the centre table with growing weight. The remaining terms are added on top, each with its own
// material limit.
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
        // A side that is not ahead and faces a rook or queen gets the centre weight twice, eight
        // times the table entry in all: an entry of 4 gives 32 instead of 16.
        if (mine <= theirs && enemy_heavy) v += c;
    }
    // Pulls the king towards an enemy king that has little left to support it. Two steps apart
    // gives 18 - 6 = 12; beyond six steps the term turns negative.
    if (t <= 43 && theirs <= 4) v += 18 - 3 * (std::abs(x - ek.x) + std::abs(y - ek.y));
    // Applies on either edge row of the board, not just the king's own. Files off the board are
    // skipped, so a king in the corner is crowded by two occupied squares, and the colour of the
    // pieces in front does not matter.
    if (t <= 49 && (y == 0 || y == 7)) {
        int ny = y == 0 ? 1 : 6;
        bool crowded = true;
        for (int f = x - 1; f <= x + 1; f++)
            if (f >= 0 && f <= 7 && bd.squares[ny * 8 + f] == 0) crowded = false;
        if (crowded) v -= 6;
    }
    // Safety is skipped when the enemy has no rook, queen or bishop; knights and pawns alone do
    // not bring it in.
    if (enemy_heavy || piece_count(bd, enemy, BISHOP) > 0) v += king_safety(bd, x, y, side);
    return v;
}

// Sums the pieces in the five by five zone around the king, clipped at the board edge, then pawn
// cover on the file and directly in front, and scales the sum by the enemy's heavy pieces. The
// enemy king falls into the default case and adds nothing.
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
    // The king's file costs 4 when only the enemy has a pawn on it and 10 when nobody has. An own
    // pawn anywhere on the file, even behind the king, avoids both.
    if (pawns_on_file(bd, side, x) == 0) sum -= pawns_on_file(bd, enemy, x) == 0 ? 10 : 4;
    // A pawn right in front usually counts here and in the zone as well. A white king on g1 behind
    // f2, g2 and h2 gets 3 + 3 = 6. The shield is skipped on the three rows furthest from the
    // king's own side.
    if (side == WHITE ? y >= 3 : y <= 4) {
        int fy = side == WHITE ? y - 1 : y + 1;
        int pawn = side == WHITE ? PAWN : -PAWN;
        for (int f = x - 1; f <= x + 1; f++)
            if (piece_at(bd, f, fy) == pawn) sum += 1;
    }
    // Queens and rooks are counted together: none leaves the sum as it is, one doubles it, two or
    // more triple it. A positive sum is scaled as well, so good cover is worth more against heavy
    // pieces.
    int heavy = piece_count(bd, enemy, QUEEN) + piece_count(bd, enemy, ROOK);
    return sum * (heavy == 0 ? 1 : heavy == 1 ? 2 : 3);
}

namespace {

// Whether the least advanced enemy pawn on file f stands in front of row y, so that some enemy
// pawn is ahead of the pawn of `side` there.
bool enemy_pawn_ahead(int side, int f, int y) {
    // Relies on the markers defsc sets for files without pawns, 8 for Black and -1 for White,
    // which make both comparisons false. The comparison is strict, so an enemy pawn level with
    // this one is not ahead.
    if (f < 0 || f > 7) return false;
    if (side == WHITE) return scratch.rear_pawn_row[f][1] < y;
    return scratch.rear_pawn_row[f][0] > y;
}

}  // namespace

// Looks at the left file before the right, and the first neighbour found decides. A pawn beside on
// the left gives 0 even if one on the right stands diagonally behind, which alone would have given
// 2.
int pawn_isolation(const Board& bd, int side, int x, int y) {
    const int pawn = side == WHITE ? PAWN : -PAWN;
    const int back = side == WHITE ? 1 : -1;
    for (int f = x - 1; f <= x + 1; f += 2) {
        if (pawns_on_file(bd, side, f) == 0) continue;
        if (piece_at(bd, f, y + back) == pawn) return 2;
        if (piece_at(bd, f, y) == pawn) return 0;
    }
    // With no neighbour close by, the penalty depends on how many neighbouring files hold own
    // pawns at all: -32 for none, -12 for one, -5 for both.
    int files = (pawns_on_file(bd, side, x - 1) > 0) + (pawns_on_file(bd, side, x + 1) > 0);
    return files == 0 ? -32 : files == 1 ? -12 : -5;
}

// Values one pawn from its own side's view. Structure and passed-pawn terms come first; king
// distance, blockade and connected passers follow only at 53 points or less. The attack counts are
// passed in because defsc clears the maps as it walks.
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
    // Being defended at least as often as attacked is enough, so a pawn that nobody attacks or
    // defends gets the bonus too.
    if (a >= b) v += total < 60 ? t.passed_rank_bonus[r] : t.passed_rank_half[r];
    if (a <= b &&
        (r == 6 || piece_at(bd, x - 1, y + fwd) == pawn || piece_at(bd, x + 1, y + fwd) == pawn))
        v -= 8;
    // Each pawn on the file pays this when its own turn comes, so a doubled pair costs twice the
    // amount.
    if (pawns_on_file(bd, side, x) >= 2) {
        v -= total < 61 ? 20 : 16;
        if (pawns_on_file(bd, side, x - 1) == 0 && pawns_on_file(bd, side, x + 1) == 0) v -= 4;
    }

    // Passed pawns; `blocked` also covers the pawns the test was not made for.
    bool passed = false;
    bool blocked = true;
    // Above 39 points only pawns on r <= 4 are tested. With 50 points a pawn on r = 6 skips the
    // block, keeps blocked set, and so still gets the isolation term below.
    if (total <= 65 && (r <= 4 || total <= 39) && !enemy_pawn_ahead(side, x, y)) {
        blocked = false;
        // Counts neighbouring files with an enemy pawn ahead, 0 to 2, however many pawns a file
        // holds. Only 0 makes a passed pawn.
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
            // A pawn with a clear file but guarded neighbours gets 6 or 3. Above 60 points integer
            // division makes that 3 or 1.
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
    // The king cannot catch the pawn if it is already behind it or needs more file steps than the
    // pawn has rows to go. For a white pawn on h5 (three to go), a king on d8 is four files away
    // and too far, while one on e8 is three away and in reach. Whose move it is plays no part.
    const bool out_of_reach = behind || std::abs(ek.x - x) > to_go;

    int in_front = own_code(side, piece_at(bd, x, y + fwd));
    if (in_front == -ROOK || in_front == -QUEEN) {
        v -= 11;
    } else if (in_front < 0) {
        v -= 3;
    }

    int connected = 0;
    if (passed) {
        // Walks back from the pawn to the first piece behind it. Only if that is an own rook or
        // queen does the pawn gain 12; any other piece ends the search.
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
            // Each kind of enemy piece still present, and an enemy king next to the pawn, halves
            // the pair bonus once. A diagonal pair facing a knight and a bishop gets 200 >> 2 =
            // 50.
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
                // Tests the pair value before it was halved. A pawn credited as part of a pair
                // above does not get the 400 as well.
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

// The facts about one pawn that every ending pawn term starts from. Rows "in front" lie
// towards the pawn's promotion row.
struct PawnView {
    int32_t r;        // row from the pawn's own side
    int32_t fwd;      // row step towards promotion
    int32_t pawn;     // own pawn code
    int32_t enemy;    // enemy side
    int32_t blocked;  // an enemy pawn stands somewhere in front on the file
    // Two means a clear passage. Doubled enemy pawns can push it below zero, which is why users
    // test only for 2 and 1 and treat everything else alike.
    int32_t p_count;  // 2 - enemy pawns in front on the two neighbouring files
    int32_t out_of_reach;
    int32_t enemy_near;  // enemy king within one file and one row
};

// Counts strictly ahead of y, so the pawn's own square is left out. The step must be 1 or -1,
// since 0 would never leave the board.
int count_in_front(const Board& bd, int x, int y, int fwd, int piece) {
    if (x < 0 || x > 7) return 0;
    int n = 0;
    for (int ry = y + fwd; ry >= 0 && ry <= 7; ry += fwd) n += bd.squares[ry * 8 + x] == piece;
    return n;
}

bool any_pawn_in_front(const Board& bd, int x, int y, int fwd) {
    return count_in_front(bd, x, y, fwd, PAWN) + count_in_front(bd, x, y, fwd, -PAWN) > 0;
}

int distance(int ax, int ay, int bx, int by) {
    return std::abs(ax - bx) + std::abs(ay - by);
}

bool adjacent(const KingSquare& k, int x, int y) {
    // Exactly one step in any direction; a king on the square itself is not adjacent.
    return std::max(std::abs(k.x - x), std::abs(k.y - y)) == 1;
}

PawnView view_pawn(const Board& bd, int side, int x, int y) {
    PawnView w;
    w.r = side == WHITE ? y : 7 - y;
    w.fwd = side == WHITE ? -1 : 1;
    w.pawn = side == WHITE ? PAWN : -PAWN;
    w.enemy = 3 - side;
    w.blocked = count_in_front(bd, x, y, w.fwd, -w.pawn) > 0;
    w.p_count = 2 - count_in_front(bd, x - 1, y, w.fwd, -w.pawn) -
                count_in_front(bd, x + 1, y, w.fwd, -w.pawn);
    const KingSquare& ek = bd.king[w.enemy - 1];
    const int to_go = side == WHITE ? y : 7 - y;
    const bool behind = side == WHITE ? ek.y > y : ek.y < y;
    w.out_of_reach = behind || std::abs(ek.x - x) > to_go;
    w.enemy_near = std::abs(ek.x - x) <= 1 && std::abs(ek.y - y) <= 1;
    return w;
}

// Kings close to the pawn: the enemy's distance counts for it, the own king's against.
int king_distances(const Board& bd, int side, int x, int y) {
    // With the enemy king six steps away and the own king two, the pawn gains 2 * (6 - 2) = 8.
    // Steps are file and row steps added together.
    const KingSquare& ok = bd.king[side - 1];
    const KingSquare& ek = bd.king[2 - side];
    return 2 * (distance(ek.x, ek.y, x, y) - distance(ok.x, ok.y, x, y));
}

// The pieces of one ending kind, and how its pawn term differs from the others.
struct EndingKind {
    int32_t piece;         // KNIGHT, BISHOP or ROOK
    int32_t connected[3];  // diagonal pair, side by side on the 7th, side by side on the 6th
    int32_t reach_extra;   // out-of-reach passer without a connected partner
};

constexpr EndingKind KNIGHT_KIND = {KNIGHT, {200, 240, 160}, 36};
constexpr EndingKind BISHOP_KIND = {BISHOP, {100, 120, 80}, 32};
constexpr EndingKind ROOK_KIND = {ROOK, {200, 240, 160}, 20};

// Shared pawn term of the knight, bishop and rook endings. The kind supplies the constants, and
// the branches on kind.piece hold the rules that differ. Negative pressure means the pawn is
// supported more than it is threatened.
int ending_pawn(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure,
                const EndingKind& kind) {
    const EvalTables& t = eval_tables;
    const PawnView w = view_pawn(bd, side, x, y);
    // Without an enemy piece of this kind the pawn is judged as in a pawn ending. The pressure
    // then arrives as f, where only an exact 0 earns the extra 18.
    if (piece_count(bd, w.enemy, kind.piece) == 0) return tact_pawn_kp(bd, side, x, y, pressure);
    const int total = ctx.total_points;
    const int p = t.passed_rank_bonus[w.r];

    int v;
    if (kind.piece == ROOK) {
        v = p + t.pawn_square_copy[w.r * 8 + x] + 100;
        if (pawns_on_file(bd, side, x) >= 2) v -= 28;
    } else {
        v = 100 + (pressure <= 0 ? p : 0);
        // In the knight ending only an own pawn directly behind costs, so the front pawn of a
        // close pair pays. In the bishop ending any second pawn on the file does, and both pay.
        if (kind.piece == KNIGHT && piece_at(bd, x, y - w.fwd) == w.pawn) v -= 20;
        if (kind.piece == BISHOP && pawns_on_file(bd, side, x) >= 2) v -= 30;
    }

    bool passed = false;
    if (w.r <= 4) {
        // A blocked pawn gets its isolation term in place of any passed-pawn credit. On rows 5 and
        // 6 neither applies.
        if (w.blocked) {
            v += pawn_isolation(bd, side, x, y);
        } else if (w.p_count == 2) {
            passed = true;
            v += 2 * p + (pressure < 0 ? 36 : pressure == 0 ? 18 : 0);
            if (kind.piece == ROOK) {
                v += t.wing_file_bonus[x];
            } else if (total < 50) {
                v += t.wing_file_bonus[x] * (total < 20 ? 2 : 1);
            }
        } else {
            v += p + (w.p_count == 1 ? 6 : 3);
        }
    }

    int in_front = own_code(side, piece_at(bd, x, y + w.fwd));
    // The enemy king directly in front holds up the pawn in all three endings, an enemy rook only
    // in the rook ending.
    if (in_front == -KING || (kind.piece == ROOK && in_front == -ROOK)) v -= 11;

    int u = 0;
    if (passed && w.r <= 2) {
        if (piece_at(bd, x - 1, y + w.fwd) == w.pawn || piece_at(bd, x + 1, y + w.fwd) == w.pawn) {
            u = kind.connected[0];
        } else if (piece_at(bd, x + 1, y) == w.pawn) {
            u = w.r == 1 ? kind.connected[1] : kind.connected[2];
        }
        // Halving goes through the table, so the largest pair value, 240, must be a valid index.
        if (w.enemy_near) u = t.half_table[u];
        v += u;
    }

    if (w.out_of_reach) {
        if (passed) {
            // The extra for being out of reach replaces the pair bonus: it is given only when u
            // stayed 0.
            v += p + 14 + (u == 0 ? kind.reach_extra : 0);
        } else {
            v += 6;
        }
    }
    return v + king_distances(bd, side, x, y);
}

// Z of the king-and-pawn term: pairs of passers on the sixth and seventh rank.
int connected_kp(bool left_front, bool right_beside, bool right_front) {
    // The values add up: 200 for each own pawn diagonally in front and 160 for one beside on the
    // right, so all three give 560. A pawn beside on the left is not asked for, because that pair
    // is counted from the other pawn.
    if (left_front) return right_beside ? (right_front ? 560 : 360) : (right_front ? 400 : 200);
    return right_beside ? (right_front ? 360 : 160) : (right_front ? 200 : 0);
}

// Both sides' results of one walk, White's first.
struct SideTally {
    int32_t pawns[2];
    int32_t tally[2];  // pawns on light squares - pawns on dark squares
    int32_t dark_bishop[2];
};

int for_side(int side, int score) {
    return side == WHITE ? score : -score;
}

int sign_of(int side) {
    return side == WHITE ? 1 : -1;
}

int centre_at(const KingSquare& k) {
    // A king record that is off the board gives 0 instead of an index outside the table.
    if (k.x < 0 || k.x > 7 || k.y < 0 || k.y > 7) return 0;
    return eval_tables.centre_table[k.y * 8 + k.x];
}

// A free pawn of one side: no pawn of either colour in front of it on its file.
struct FreePawn {
    int32_t file;  // -1 none
    int32_t row;
};

// Whether the neighbouring file nf leaves the free pawn's flank clear.
bool clear_flank(const Board& bd, int side, const FreePawn& fp, int nf) {
    // The edge of the board counts as clear, as does a file without enemy pawns. Otherwise the
    // pawn must be one step from promotion, or the file ahead of it empty of pawns of both
    // colours.
    if (nf < 0 || nf > 7) return true;
    if (pawns_on_file(bd, 3 - side, nf) == 0) return true;
    int r = side == WHITE ? fp.row : 7 - fp.row;
    if (r == 1) return true;
    return !any_pawn_in_front(bd, nf, fp.row, side == WHITE ? -1 : 1);
}

int distant_free_pawns(const Board& bd, int side, const FreePawn& left, const FreePawn& right) {
    // Needs free pawns on two different files. With a single one, left and right name the same
    // file and nothing is added.
    if (left.file < 0 || left.file == right.file) return 0;
    // The gap between the outermost free pawns plus up to four clear flanks makes the index. Pawns
    // on the a and h files with every flank clear give 7 + 4 = 11.
    int k = right.file - left.file;
    k += clear_flank(bd, side, left, left.file - 1) + clear_flank(bd, side, left, left.file + 1);
    k +=
        clear_flank(bd, side, right, right.file - 1) + clear_flank(bd, side, right, right.file + 1);
    return eval_tables.square_table[std::min(k, 19)];
}

// Six for each own pawn on the three squares of the row behind the king.
int king_shelter_kp(const Board& bd, int side) {
    const KingSquare& k = bd.king[side - 1];
    int v = 4 * centre_at(k);
    // Pawns behind the king count only once it has left its two home rows.
    bool counted = side == WHITE ? k.y <= 5 : k.y >= 2;
    if (counted) {
        int by = side == WHITE ? k.y + 1 : k.y - 1;
        int pawn = side == WHITE ? PAWN : -PAWN;
        for (int f = k.x - 1; f <= k.x + 1; f++)
            if (piece_at(bd, f, by) == pawn) v += 6;
    }
    return v;
}

}  // namespace

// Positive when the pawn is more threatened than supported: the enemy king beside it and each
// enemy pawn attacking it add one, the own king beside it and each own pawn guarding it take one
// away. The range is -3 to 3.
int pawn_pressure(const Board& bd, int side, int x, int y) {
    const int fwd = side == WHITE ? -1 : 1;
    const int pawn = side == WHITE ? PAWN : -PAWN;
    int v = adjacent(bd.king[2 - side], x, y) - adjacent(bd.king[side - 1], x, y);
    for (int f = x - 1; f <= x + 1; f += 2) {
        v += piece_at(bd, f, y + fwd) == -pawn;
        v -= piece_at(bd, f, y - fwd) == pawn;
    }
    return v;
}

// Pawn term of a pure pawn ending, also used in the other endings when the enemy has no piece of
// that kind. A pawn alone on its file starts at p + 100, a doubled one at p + 84. The argument f
// matters only for being 0 or not.
int tact_pawn_kp(const Board& bd, int side, int x, int y, int f) {
    const EvalTables& t = eval_tables;
    const PawnView w = view_pawn(bd, side, x, y);
    const int p = t.passed_rank_bonus[w.r];
    int v = p + 84 + (pawns_on_file(bd, side, x) == 1 ? 16 : 0);

    bool passed = false;
    if (w.r <= 4 && !w.blocked) {
        if (w.p_count == 2) {
            passed = true;
            v += 2 * p + t.wing_file_bonus_kp[x] + 18 + (f == 0 ? 18 : 0);
            const KingSquare& ok = bd.king[side - 1];
            // The own king one or two rows ahead, on the pawn's file or next to it, escorts the
            // pawn and earns 28.
            if (std::abs(ok.x - x) <= 1 && (ok.y == y + w.fwd || ok.y == y + 2 * w.fwd)) v += 28;
        } else {
            v += w.p_count == 1 ? p + 6 : 3;
        }
    }
    // Here the isolation term is limited to blocked pawns on r = 4, unlike in ending_pawn, where
    // every blocked pawn up to r = 4 gets it.
    if (w.r == 4 && w.blocked) v += pawn_isolation(bd, side, x, y);

    const KingSquare& ek = bd.king[w.enemy - 1];
    if (ek.x == x && (side == WHITE ? ek.y < y : ek.y > y)) v -= ek.y == y + w.fwd ? 22 : 11;

    int z = 0;
    if (passed && w.r <= 2) {
        z = connected_kp(piece_at(bd, x - 1, y + w.fwd) == w.pawn, piece_at(bd, x + 1, y) == w.pawn,
                         piece_at(bd, x + 1, y + w.fwd) == w.pawn);
        // The pair value can reach 560, so the halving table must extend at least that far.
        if (w.enemy_near) z = t.half_table[z];
        v += z;
    }

    if (w.out_of_reach) {
        v += t.wing_file_bonus_kp[x] + 6;
        // The 400 for an uncatchable passer is left out when z already credits a connected pair.
        if (passed) v += p + (z == 0 ? 400 : 0);
    }
    return v + king_distances(bd, side, x, y);
}

int tact_pawn_kpn(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure) {
    return ending_pawn(bd, side, x, y, ctx, pressure, KNIGHT_KIND);
}

int tact_pawn_kpb(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure) {
    return ending_pawn(bd, side, x, y, ctx, pressure, BISHOP_KIND);
}

int tact_pawn_kpr(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure) {
    return ending_pawn(bd, side, x, y, ctx, pressure, ROOK_KIND);
}

int pawn_ending(int side, const Board& bd, const SearchContext& ctx) {
    const int total = ctx.total_points;
    int score = 0;
    int seen = 0;
    FreePawn left[2] = {{-1, 0}, {-1, 0}};
    FreePawn right[2] = {{-1, 0}, {-1, 0}};
    // Every material point of a pure pawn ending is a pawn, so the walk stops at the last one.
    for (int x = 0; x < 8 && seen < total; x++) {
        for (int y = 0; y < 8 && seen < total; y++) {
            int pc = bd.squares[y * 8 + x];
            if (pc != PAWN && pc != -PAWN) continue;
            int s = pc > 0 ? WHITE : BLACK;
            int fwd = s == WHITE ? -1 : 1;
            seen++;
            bool attacked =
                piece_at(bd, x - 1, y + fwd) == -pc || piece_at(bd, x + 1, y + fwd) == -pc;
            int f = attacked || adjacent(bd.king[2 - s], x, y) ? 1 : 0;
            score += sign_of(s) * tact_pawn_kp(bd, s, x, y, f);
            // Just the foremost pawn of a file can pass this test, so a side has at most one free
            // pawn per file. Enemy pawns on neighbouring files do not matter here.
            if (!any_pawn_in_front(bd, x, y, fwd)) {
                if (left[s - 1].file < 0) left[s - 1] = {x, y};
                right[s - 1] = {x, y};
            }
        }
    }
    score += king_shelter_kp(bd, WHITE) - king_shelter_kp(bd, BLACK);
    score += distant_free_pawns(bd, WHITE, left[0], right[0]);
    score -= distant_free_pawns(bd, BLACK, left[1], right[1]);

    check_point_sum(bd, ctx);
    // A side without any points cannot win, so the score may not favour it.
    if (ctx.white_points == 0) score = std::min(score, 0);
    if (ctx.black_points == 0) score = std::max(score, 0);
    return for_side(side, score);
}

int knight_ending(int side, const Board& bd, const SearchContext& ctx) {
    const int total = ctx.total_points;
    const int wn = piece_count(bd, WHITE, KNIGHT);
    const int bn = piece_count(bd, BLACK, KNIGHT);
    // defsc comes here only when knights are present, so these totals leave a lone knight, or one
    // knight each, with no pawns: a draw.
    if (total == 0 || total == 3 || (total == 6 && wn == 1 && bn == 1)) return 0;

    int score = 0;
    int pawns[2] = {0, 0};
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            int pc = bd.squares[y * 8 + x];
            if (pc == 0) continue;
            int s = pc > 0 ? WHITE : BLACK;
            int r = s == WHITE ? y : 7 - y;
            switch (std::abs(pc)) {
                case PAWN:
                    score +=
                        sign_of(s) * tact_pawn_kpn(bd, s, x, y, ctx, pawn_pressure(bd, s, x, y));
                    pawns[s - 1]++;
                    break;
                case KNIGHT: {
                    const KingSquare& ek = bd.king[2 - s];
                    int v = total + eval_tables.piece_square[KNIGHT - 1][r * 8 + x] + 280 -
                            4 * distance(x, y, ek.x, ek.y);
                    score += sign_of(s) * v;
                    break;
                }
                case KING:
                    score += sign_of(s) * king_term(bd, s, x, y, ctx);
                    break;
                default:
                    break;
            }
        }
    }
    check_point_sum(bd, ctx);
    // A side whose opponent has no pawns left gets 24; when neither side has any, the two terms
    // cancel.
    if (pawns[1] == 0) score += 24;
    if (pawns[0] == 0) score -= 24;

    const int wp = ctx.white_points;
    const int bp = ctx.black_points;
    // Bare, or with a single knight and nothing else, White cannot win, so its score is cut to 0
    // at most.
    if (wp == 0 || (wp == 3 && wn == 1)) score = std::min(score, 0);
    if (bp == 0) {
        score = std::max(score, 0);
        if (wp > wn) return for_side(side, score + 10000);
    }
    if (bp == 3 && bn == 1) score = std::max(score, 0);
    if (wp == 0 && bp > bn) score -= 10000;
    return for_side(side, score);
}

int bishop_ending(int side, const Board& bd, const SearchContext& ctx) {
    const int total = ctx.total_points;
    const int wb = piece_count(bd, WHITE, BISHOP);
    const int bb = piece_count(bd, BLACK, BISHOP);
    if (total == 3 && (wb == 1 || bb == 1)) return 0;

    int score = 0;
    SideTally st = {{0, 0}, {0, 0}, {0, 0}};
    for (int y = 0; y < 8; y++) {
        for (int x = 0; x < 8; x++) {
            int pc = bd.squares[y * 8 + x];
            if (pc == 0) continue;
            int s = pc > 0 ? WHITE : BLACK;
            switch (std::abs(pc)) {
                case PAWN:
                    score +=
                        sign_of(s) * tact_pawn_kpb(bd, s, x, y, ctx, pawn_pressure(bd, s, x, y));
                    st.pawns[s - 1]++;
                    // The sum of file and row is even on light squares, a8 being 0 + 0.
                    st.tally[s - 1] += (x + y) % 2 == 0 ? 1 : -1;
                    break;
                case BISHOP:
                    score += sign_of(s) * (2 * eval_tables.centre_table[y * 8 + x] - total + 380);
                    if ((x + y) % 2 == 1) st.dark_bishop[s - 1] = 1;
                    break;
                case KING:
                    score += sign_of(s) * king_term(bd, s, x, y, ctx);
                    break;
                default:
                    break;
            }
        }
    }
    check_point_sum(bd, ctx);
    if (st.pawns[1] == 0) score += 22;
    if (st.pawns[0] == 0) score -= 22;
    // A single bishop gains from own pawns on the other colour. With a dark-square bishop, three
    // pawns on light squares and one on dark give a tally of 2 and 8 points; a light-square bishop
    // would lose 8.
    if (wb == 1) {
        score += st.dark_bishop[0] ? 4 * st.tally[0] : -4 * st.tally[0];
    } else if (st.dark_bishop[0]) {
        score += 32;
    }
    if (bb == 1) {
        score -= st.dark_bishop[1] ? 4 * st.tally[1] : -4 * st.tally[1];
    } else if (st.dark_bishop[1]) {
        score -= 32;
    }

    const int wp = ctx.white_points;
    const int bp = ctx.black_points;
    if (wp == 0 || (wp == 3 && wb == 1)) score = std::min(score, 0);
    if (bp == 0 || (bp == 3 && bb == 1)) score = std::max(score, 0);
    // A lone bishop with an odd count of points (bishop and pawns) may fail to mate.
    if (wp == 0 && !(bp % 2 == 1 && bb <= 1)) score -= 10000;
    if (bp == 0 && !(wp % 2 == 1 && wb <= 1)) score += 10000;
    return for_side(side, score);
}

namespace {

// Grades the file by its pawns. With own and enemy pawns on it the rook is worth 494. With own
// pawns only, it reaches 546 if no enemy pawn stands on the neighbouring files and an own pawn is
// ahead of the rook; a rook in front of its pawn stays at 516.
int rook_value(const Board& bd, int side, int x, int y) {
    const int enemy = 3 - side;
    const int own = pawns_on_file(bd, side, x);
    const int theirs = pawns_on_file(bd, enemy, x);
    if (own == 0) return theirs == 0 ? 520 : 510;
    if (theirs > 0) return 494;
    if (pawns_on_file(bd, enemy, x - 1) > 0 || pawns_on_file(bd, enemy, x + 1) > 0) return 516;
    // Behind its own passed pawn.
    const int fwd = side == WHITE ? -1 : 1;
    return count_in_front(bd, x, y, fwd, side == WHITE ? PAWN : -PAWN) > 0 ? 546 : 516;
}

}  // namespace

int rook_ending(int side, const Board& bd, const SearchContext& ctx) {
    int score = 0;
    int pawns[2] = {0, 0};
    int rooks[2] = {0, 0};
    int per_file[8][2] = {};
    for (int y = 0; y < 8; y++) {
        // Starts afresh on each row, while per_file collects over the whole board. Two rooks
        // sharing a row or a file earn 16 once.
        int per_row[2] = {0, 0};
        for (int x = 0; x < 8; x++) {
            int pc = bd.squares[y * 8 + x];
            if (pc == 0) continue;
            int s = pc > 0 ? WHITE : BLACK;
            switch (std::abs(pc)) {
                case PAWN:
                    score +=
                        sign_of(s) * tact_pawn_kpr(bd, s, x, y, ctx, pawn_pressure(bd, s, x, y));
                    pawns[s - 1]++;
                    break;
                case KING:
                    score += sign_of(s) * king_term(bd, s, x, y, ctx);
                    break;
                case ROOK:
                    score += sign_of(s) * rook_value(bd, s, x, y);
                    rooks[s - 1]++;
                    per_row[s - 1]++;
                    per_file[x][s - 1]++;
                    break;
                default:
                    break;
            }
        }
        if (per_row[0] >= 2) score += 16;
        if (per_row[1] >= 2) score -= 16;
    }
    for (int x = 0; x < 8; x++) {
        if (per_file[x][0] >= 2) score += 16;
        if (per_file[x][1] >= 2) score -= 16;
    }
    if (pawns[1] == 0) score += 12;
    if (pawns[0] == 0) score -= 12;
    if (rooks[1] == 0) score += 50;
    if (rooks[0] == 0) score -= 50;
    // defsc calls this only with a rook on the board, so a side facing zero points holds it and
    // can force mate.
    if (ctx.black_points == 0) score += 10000;
    if (ctx.white_points == 0) score -= 10000;
    check_point_sum(bd, ctx);
    return for_side(side, score);
}

namespace {

constexpr int KNIGHT_STEPS[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                    {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KING_STEPS[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                  {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int ROOK_LINES[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int BISHOP_LINES[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Targets off the board are dropped here, so the knight, king and pawn steps need no edge checks.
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
            // The occupied square is counted before the line stops, whatever its colour. That is
            // how an own piece comes to count as defended. Pieces behind it are not reached.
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
    // A king away from its home row counts as sheltered. On the home row it fails in the centre
    // while more than 64 points remain, or when it shuts in its own rook, as a king on g1 does
    // with a rook on h1. With the rook on f1 it gets the full 28.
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
    // An unsheltered king is still credited for castling on both sides (16) or one (9).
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
    // A king that the walk in defsc did not meet leaves its file at -1, which gives 0. Otherwise
    // all enemy rooks and queens on the file count, even with pieces in between: 10 for one, 30
    // for more.
    if (king_file < 0 || king_file > 7) return 0;
    int n = scratch.heavy_on_file[king_file][attacker - 1];
    return n == 0 ? 0 : n == 1 ? 10 : 30;
}

}  // namespace

// Adds to the attack maps without clearing them, so they must be zero on entry; defsc sees to
// that. Pins are not considered. Rows of the rearmost pawns and the heavy pieces per file are
// gathered in the same walk.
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
                        // White pawns advance towards row 0, so the largest row is the one
                        // furthest back; for Black it is the smallest.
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

// Scores the position from White's view throughout and turns the sign for Black at the end. Small
// queenless positions with one kind of piece go to the special endings; the rest is counted by
// count_attacks and then walked square by square.
int defsc(int side, const Board& bd, const SearchContext& ctx) {
    const EvalTables& t = eval_tables;
    EvalScratch& e = scratch;
    const int total = ctx.total_points;
    if (total == 0) return 0;

    // The endings return before the scratch data is set up. This works because their pawn terms
    // look along the files themselves instead of asking enemy_pawn_ahead. Mixed pieces, such as a
    // knight against a bishop, stay with the general evaluation.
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
        // These values stand for no pawn: -1 lies behind every maximum for White, 8 behind every
        // minimum for Black.
        e.rear_pawn_row[f][0] = -1;
        e.rear_pawn_row[f][1] = 8;
        e.heavy_on_file[f][0] = e.heavy_on_file[f][1] = 0;
    }
    // The qualified name switches off argument-dependent lookup, so the call can only mean the
    // function of this namespace.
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
            // Each square is cleared once its counts are held in aw and ab, leaving the maps empty
            // for the next call.
            e.white_attacks[s] = 0;
            e.black_attacks[s] = 0;
            // A piece hangs when it is attacked at least once and defended by nothing.
            const bool white_hangs = aw == 0 && ab > 0;
            const bool black_hangs = ab == 0 && aw > 0;
            switch (p) {
                case 0:
                    // Empty squares are scored by control: one more white attacker than black adds
                    // the centre value of the square once.
                    score += d * t.centre_table[s];
                    break;
                case PAWN:
                    // A pawn defended once and attacked twice has d = -1 and loses 2 + 5 = 7
                    // before its own term is added.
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
                    // The attack counts change places because tact_pawn expects the pawn's own
                    // defenders first.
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
        // A queen and a rook on one file count as a pair just like two rooks.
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

    // The side ahead gains as material leaves the board, which favours exchanges: 38 at 40 points.
    // With equal points neither side gets it.
    if (ctx.white_points > ctx.black_points) score += 78 - total;
    if (ctx.black_points > ctx.white_points) score -= 78 - total;

    // Two rooks or queens on the row in front of the enemy's back row earn 10, or 20 while the
    // enemy king is still on that back row.
    if (seventh[0] >= 2) score += bd.king[1].y == 0 ? 20 : 10;
    if (seventh[1] >= 2) score -= bd.king[0].y == 7 ? 20 : 10;

    score += shelter(bd, ctx, WHITE) - shelter(bd, ctx, BLACK);

    if (total > 45) {
        // While more than 45 points remain, a side with any pawn on the d or e file gets 3 and one
        // without pays 6.
        score += pawns_on_file(bd, WHITE, 3) + pawns_on_file(bd, WHITE, 4) > 0 ? 3 : -6;
        score += pawns_on_file(bd, BLACK, 3) + pawns_on_file(bd, BLACK, 4) > 0 ? -3 : 6;
    }

    // The limits come before the mating bonus, so a mating side starts from a score that is not
    // against it and keeps the full 10000.
    if (drawish(bd, WHITE, ctx.white_points)) score = std::min(score, 0);
    if (drawish(bd, BLACK, ctx.black_points)) score = std::max(score, 0);

    if (ctx.black_points == 0 && can_mate_bare_king(bd, WHITE)) score += 10000;
    if (ctx.white_points == 0 && can_mate_bare_king(bd, BLACK)) score -= 10000;

    return side == WHITE ? score : -score;
}

}  // namespace eval_reference
