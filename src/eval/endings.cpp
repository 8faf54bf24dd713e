#include "eval/endings.h"

#include <algorithm>
#include <cstdlib>

#include "eval/eval.h"
#include "eval/pawn.h"
#include "eval/pieces.h"
#include "eval/view.h"

namespace {

using namespace eval_bits;

// The facts about one pawn that every ending pawn term starts from. Rows "in front" lie
// towards the pawn's promotion row.
struct PawnView {
    int32_t r;        // row from the pawn's own side
    int32_t fwd;      // row step towards promotion
    int32_t pawn;     // own pawn code
    int32_t enemy;    // enemy side
    int32_t blocked;  // an enemy pawn stands somewhere in front on the file
    int32_t p_count;  // 2 - enemy pawns in front on the two neighbouring files
    int32_t out_of_reach;
    int32_t enemy_near;  // enemy king within one file and one row
};

// The squares of file x in front of row y, towards row 0 (fwd = -1) or row 7 (fwd = 1).
uint64_t file_in_front(int x, int y, int fwd) {
    if (x < 0 || x > 7) return 0;
    return file_mask(x) & (fwd < 0 ? rows_above(y) : rows_below(y));
}

int count_in_front(const EvalBoard& eb, int x, int y, int fwd, int piece) {
    return count(pieces_of(eb, piece) & file_in_front(x, y, fwd));
}

bool any_pawn_in_front(const EvalBoard& eb, int x, int y, int fwd) {
    return ((pieces_of(eb, PAWN) | pieces_of(eb, -PAWN)) & file_in_front(x, y, fwd)) != 0;
}

int distance(int ax, int ay, int bx, int by) {
    return std::abs(ax - bx) + std::abs(ay - by);
}

bool adjacent(const KingSquare& k, int x, int y) {
    return std::max(std::abs(k.x - x), std::abs(k.y - y)) == 1;
}

PawnView view_pawn(const EvalBoard& eb, int side, int x, int y) {
    const Board& bd = *eb.bd;
    PawnView w;
    w.r = side == WHITE ? y : 7 - y;
    w.fwd = side == WHITE ? -1 : 1;
    w.pawn = side == WHITE ? PAWN : -PAWN;
    w.enemy = 3 - side;
    w.blocked = (pieces_of(eb, -w.pawn) & file_in_front(x, y, w.fwd)) != 0;
    w.p_count = 2 - count(pieces_of(eb, -w.pawn) &
                          (file_in_front(x - 1, y, w.fwd) | file_in_front(x + 1, y, w.fwd)));
    const KingSquare& ek = bd.king[w.enemy - 1];
    const int to_go = side == WHITE ? y : 7 - y;
    const bool behind = side == WHITE ? ek.y > y : ek.y < y;
    w.out_of_reach = behind || std::abs(ek.x - x) > to_go;
    w.enemy_near = std::abs(ek.x - x) <= 1 && std::abs(ek.y - y) <= 1;
    return w;
}

// Kings close to the pawn: the enemy's distance counts for it, the own king's against.
int king_distances(const Board& bd, int side, int x, int y) {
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

// The ending pawn terms' points (centipawns); p, the pawn's rank bonus, is added beside them.
constexpr int ENDING_PAWN_BASE = 100;       // a pawn of the knight, bishop and rook endings
constexpr int KP_PAWN_BASE = 84;            // a pawn of the king-and-pawn ending
constexpr int KP_ALONE_ON_FILE = 16;        // ... the only own pawn on its file
constexpr int KP_PASSER = 18;               // a passer of the king-and-pawn ending
constexpr int KP_PASSER_UNTOUCHED = 18;     // ... neither attacked by a pawn nor next to the king
constexpr int KP_KING_ESCORT = 28;          // ... with the own king one or two rows ahead of it
constexpr int DOUBLED_ROOK_ENDING = 28;     // two or more own pawns on the file
constexpr int DOUBLED_KNIGHT_ENDING = 20;   // an own pawn directly behind
constexpr int DOUBLED_BISHOP_ENDING = 30;   // two or more own pawns on the file
constexpr int PASSER_UNPRESSED = 36;        // a passer with more own than enemy men around it
constexpr int PASSER_EVEN = 18;             // ... as many
constexpr int NEAR_PASSER_ONE = 6;          // one neighbouring file still holds an enemy pawn ahead
constexpr int NEAR_PASSER_TWO = 3;          // both do
constexpr int KING_IN_FRONT = 11;           // the enemy king (or rook, in rook endings) ahead
constexpr int KING_DIRECTLY_IN_FRONT = 22;  // ... of a king-and-pawn pawn, on the next square
constexpr int OUT_OF_REACH = 6;             // the enemy king cannot catch the pawn
constexpr int OUT_OF_REACH_PASSER = 14;     // ... and it is passed
constexpr int UNSTOPPABLE = 400;            // an out-of-reach passer of a pure pawn ending
constexpr int T_FILE_BONUS = 50;            // below it a passer adds the bonus of its file
constexpr int T_LATE_ENDING = 20;           // below it that bonus counts twice

// Z of the king-and-pawn term, passers on the sixth and seventh: [an own pawn diagonally in
// front on the left][2 x one beside it on the right + one diagonally in front on the right].
constexpr int CONNECTED_KP[2][4] = {{0, 200, 160, 360}, {200, 400, 360, 560}};

int kp_term(const EvalBoard& eb, const PawnView& w, int side, int x, int y, int f);

int ending_pawn(const EvalBoard& eb, int side, int x, int y, const SearchContext& ctx, int pressure,
                const EndingKind& kind) {
    const Board& bd = *eb.bd;
    const EvalTables& t = eval_tables;
    const PawnView w = view_pawn(eb, side, x, y);
    if (piece_count(bd, w.enemy, kind.piece) == 0) return kp_term(eb, w, side, x, y, pressure);
    const int total = ctx.total_points;
    const int p = t.passed_rank_bonus[w.r];

    int v;
    if (kind.piece == ROOK) {
        v = p + t.pawn_square_copy[w.r * 8 + x] + ENDING_PAWN_BASE;
        if (pawns_on_file(bd, side, x) >= 2) v -= DOUBLED_ROOK_ENDING;
    } else {
        v = ENDING_PAWN_BASE + (pressure <= 0 ? p : 0);
        if (kind.piece == KNIGHT && piece_at(bd, x, y - w.fwd) == w.pawn)
            v -= DOUBLED_KNIGHT_ENDING;
        if (kind.piece == BISHOP && pawns_on_file(bd, side, x) >= 2) v -= DOUBLED_BISHOP_ENDING;
    }

    bool passed = false;
    if (w.r <= 4) {
        if (w.blocked) {
            v += pawn_isolation(eb, side, x, y);
        } else if (w.p_count == 2) {
            passed = true;
            v += 2 * p + (pressure < 0 ? PASSER_UNPRESSED : pressure == 0 ? PASSER_EVEN : 0);
            if (kind.piece == ROOK) {
                v += t.wing_file_bonus[x];
            } else if (total < T_FILE_BONUS) {
                v += t.wing_file_bonus[x] * (total < T_LATE_ENDING ? 2 : 1);
            }
        } else {
            v += p + (w.p_count == 1 ? NEAR_PASSER_ONE : NEAR_PASSER_TWO);
        }
    }

    int in_front = own_code(side, piece_at(bd, x, y + w.fwd));
    if (in_front == -KING || (kind.piece == ROOK && in_front == -ROOK)) v -= KING_IN_FRONT;

    int u = 0;
    if (passed && w.r <= 2) {
        if (piece_at(bd, x - 1, y + w.fwd) == w.pawn || piece_at(bd, x + 1, y + w.fwd) == w.pawn) {
            u = kind.connected[0];
        } else if (piece_at(bd, x + 1, y) == w.pawn) {
            u = w.r == 1 ? kind.connected[1] : kind.connected[2];
        }
        if (w.enemy_near) u = t.half_table[u];
        v += u;
    }

    if (w.out_of_reach) {
        if (passed) {
            v += p + OUT_OF_REACH_PASSER + (u == 0 ? kind.reach_extra : 0);
        } else {
            v += OUT_OF_REACH;
        }
    }
    return v + king_distances(bd, side, x, y);
}

// Z of the king-and-pawn term: pairs of passers on the sixth and seventh rank.
int connected_kp(bool left_front, bool right_beside, bool right_front) {
    return CONNECTED_KP[left_front][2 * right_beside + right_front];
}

// The king-and-pawn term (tact_pawn_kp) on a view of the board and of the pawn.
int kp_term(const EvalBoard& eb, const PawnView& w, int side, int x, int y, int f) {
    const Board& bd = *eb.bd;
    const EvalTables& t = eval_tables;
    const int p = t.passed_rank_bonus[w.r];
    int v = p + KP_PAWN_BASE + (pawns_on_file(bd, side, x) == 1 ? KP_ALONE_ON_FILE : 0);

    bool passed = false;
    if (w.r <= 4 && !w.blocked) {
        if (w.p_count == 2) {
            passed = true;
            v += 2 * p + t.wing_file_bonus_kp[x] + KP_PASSER + (f == 0 ? KP_PASSER_UNTOUCHED : 0);
            const KingSquare& ok = bd.king[side - 1];
            if (std::abs(ok.x - x) <= 1 && (ok.y == y + w.fwd || ok.y == y + 2 * w.fwd))
                v += KP_KING_ESCORT;
        } else {
            v += w.p_count == 1 ? p + NEAR_PASSER_ONE : NEAR_PASSER_TWO;
        }
    }
    if (w.r == 4 && w.blocked) v += pawn_isolation(eb, side, x, y);

    const KingSquare& ek = bd.king[w.enemy - 1];
    if (ek.x == x && (side == WHITE ? ek.y < y : ek.y > y))
        v -= ek.y == y + w.fwd ? KING_DIRECTLY_IN_FRONT : KING_IN_FRONT;

    int z = 0;
    if (passed && w.r <= 2) {
        z = connected_kp(piece_at(bd, x - 1, y + w.fwd) == w.pawn, piece_at(bd, x + 1, y) == w.pawn,
                         piece_at(bd, x + 1, y + w.fwd) == w.pawn);
        if (w.enemy_near) z = t.half_table[z];
        v += z;
    }

    if (w.out_of_reach) {
        v += t.wing_file_bonus_kp[x] + OUT_OF_REACH;
        if (passed) v += p + (z == 0 ? UNSTOPPABLE : 0);
    }
    return v + king_distances(bd, side, x, y);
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
    if (k.x < 0 || k.x > 7 || k.y < 0 || k.y > 7) return 0;
    return eval_tables.centre_table[k.y * 8 + k.x];
}

// A free pawn of one side: no pawn of either colour in front of it on its file.
struct FreePawn {
    int32_t file;  // -1 none
    int32_t row;
};

// Whether the neighbouring file nf leaves the free pawn's flank clear.
bool clear_flank(const EvalBoard& eb, int side, const FreePawn& fp, int nf) {
    const Board& bd = *eb.bd;
    if (nf < 0 || nf > 7) return true;
    if (pawns_on_file(bd, 3 - side, nf) == 0) return true;
    int r = side == WHITE ? fp.row : 7 - fp.row;
    if (r == 1) return true;
    return !any_pawn_in_front(eb, nf, fp.row, side == WHITE ? -1 : 1);
}

int distant_free_pawns(const EvalBoard& eb, int side, const FreePawn& left, const FreePawn& right) {
    if (left.file < 0 || left.file == right.file) return 0;
    int k = right.file - left.file;
    k += clear_flank(eb, side, left, left.file - 1) + clear_flank(eb, side, left, left.file + 1);
    k +=
        clear_flank(eb, side, right, right.file - 1) + clear_flank(eb, side, right, right.file + 1);
    return eval_tables.square_table[std::min(k, 19)];
}

// Six for each own pawn on the three squares of the row behind the king.
int king_shelter_kp(const Board& bd, int side) {
    const KingSquare& k = bd.king[side - 1];
    int v = 4 * centre_at(k);
    bool counted = side == WHITE ? k.y <= 5 : k.y >= 2;
    if (counted) {
        int by = side == WHITE ? k.y + 1 : k.y - 1;
        int pawn = side == WHITE ? PAWN : -PAWN;
        for (int f = k.x - 1; f <= k.x + 1; f++)
            if (piece_at(bd, f, by) == pawn) v += 6;
    }
    return v;
}

// The pieces' base values in the endings with one kind of piece, before the terms added to
// them: a knight's grows with the material left and near the enemy king, a bishop's as material
// leaves and in the centre.
constexpr int KNIGHT_ENDING_BASE = 280;
constexpr int BISHOP_ENDING_BASE = 380;
// A side without pawns can hardly win its ending.
constexpr int NO_PAWNS_KNIGHT_ENDING = 24;
constexpr int NO_PAWNS_BISHOP_ENDING = 22;
constexpr int NO_PAWNS_ROOK_ENDING = 12;
// A dark-square bishop, or the pair, where no single bishop counts the pawns.
constexpr int DARK_BISHOP_ENDING = 32;
// A rook ending: a rook on a file without pawns, with only an enemy pawn, with pawns of both
// sides, with only its own pawn (more behind that pawn when it is passed); two rooks on a row
// or a file; the side whose rooks are gone.
constexpr int ROOK_ON_OPEN_FILE_ENDING = 520;
constexpr int ROOK_ON_HALF_OPEN_FILE_ENDING = 510;
constexpr int ROOK_ON_BLOCKED_FILE_ENDING = 494;
constexpr int ROOK_BEHIND_OWN_PAWN_ENDING = 516;
constexpr int ROOK_BEHIND_PASSED_PAWN_ENDING = 546;
constexpr int DOUBLED_ROOKS_ENDING = 16;
constexpr int NO_ROOK_ENDING = 50;

}  // namespace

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

int tact_pawn_kp(const Board& bd, int side, int x, int y, int f) {
    const EvalBoard eb = make_eval_board(bd);
    return kp_term(eb, view_pawn(eb, side, x, y), side, x, y, f);
}

int tact_pawn_kpn(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure) {
    return ending_pawn(make_eval_board(bd), side, x, y, ctx, pressure, KNIGHT_KIND);
}

int tact_pawn_kpb(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure) {
    return ending_pawn(make_eval_board(bd), side, x, y, ctx, pressure, BISHOP_KIND);
}

int tact_pawn_kpr(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure) {
    return ending_pawn(make_eval_board(bd), side, x, y, ctx, pressure, ROOK_KIND);
}

int pawn_ending(int side, const Board& bd, const SearchContext& ctx) {
    const EvalBoard eb = make_eval_board(bd);
    const int total = ctx.total_points;
    int score = 0;
    int seen = 0;
    FreePawn left[2] = {{-1, 0}, {-1, 0}};
    FreePawn right[2] = {{-1, 0}, {-1, 0}};
    // Every material point of a pure pawn ending is a pawn, so the walk, file by file and down
    // each file, stops at the last one.
    const uint64_t pawns = pieces_of(eb, PAWN) | pieces_of(eb, -PAWN);
    for (int x = 0; x < 8 && seen < total; x++) {
        for (uint64_t b = pawns & file_mask(x); b != 0 && seen < total; b &= b - 1) {
            const int y = first_square(b) >> 3;
            int pc = bd.squares[y * 8 + x];
            int s = pc > 0 ? WHITE : BLACK;
            int fwd = s == WHITE ? -1 : 1;
            seen++;
            bool attacked =
                piece_at(bd, x - 1, y + fwd) == -pc || piece_at(bd, x + 1, y + fwd) == -pc;
            int f = attacked || adjacent(bd.king[2 - s], x, y) ? 1 : 0;
            score += sign_of(s) * kp_term(eb, view_pawn(eb, s, x, y), s, x, y, f);
            if (!any_pawn_in_front(eb, x, y, fwd)) {
                if (left[s - 1].file < 0) left[s - 1] = {x, y};
                right[s - 1] = {x, y};
            }
        }
    }
    score += king_shelter_kp(bd, WHITE) - king_shelter_kp(bd, BLACK);
    score += distant_free_pawns(eb, WHITE, left[0], right[0]);
    score -= distant_free_pawns(eb, BLACK, left[1], right[1]);

    check_point_sum(bd, ctx);
    if (ctx.white_points == 0) score = std::min(score, 0);
    if (ctx.black_points == 0) score = std::max(score, 0);
    return for_side(side, score);
}

int knight_ending(int side, const Board& bd, const SearchContext& ctx) {
    const int total = ctx.total_points;
    const int wn = piece_count(bd, WHITE, KNIGHT);
    const int bn = piece_count(bd, BLACK, KNIGHT);
    if (total == 0 || total == 3 || (total == 6 && wn == 1 && bn == 1)) return 0;
    const EvalBoard eb = make_eval_board(bd);

    int score = 0;
    int pawns[2] = {0, 0};
    for (int y = 0; y < 8; y++) {
        for (uint64_t b = eb.occupied & row_mask(y); b != 0; b &= b - 1) {
            const int x = first_square(b) & 7;
            int pc = bd.squares[y * 8 + x];
            int s = pc > 0 ? WHITE : BLACK;
            int r = s == WHITE ? y : 7 - y;
            switch (std::abs(pc)) {
                case PAWN:
                    score += sign_of(s) *
                             ending_pawn(eb, s, x, y, ctx, pawn_pressure(bd, s, x, y), KNIGHT_KIND);
                    pawns[s - 1]++;
                    break;
                case KNIGHT: {
                    const KingSquare& ek = bd.king[2 - s];
                    int v = total + eval_tables.piece_square[KNIGHT - 1][r * 8 + x] +
                            KNIGHT_ENDING_BASE - 4 * distance(x, y, ek.x, ek.y);
                    score += sign_of(s) * v;
                    break;
                }
                case KING:
                    score += sign_of(s) * king_term(eb, s, x, y, ctx);
                    break;
                default:
                    break;
            }
        }
    }
    check_point_sum(bd, ctx);
    if (pawns[1] == 0) score += NO_PAWNS_KNIGHT_ENDING;
    if (pawns[0] == 0) score -= NO_PAWNS_KNIGHT_ENDING;

    const int wp = ctx.white_points;
    const int bp = ctx.black_points;
    if (wp == 0 || (wp == 3 && wn == 1)) score = std::min(score, 0);
    if (bp == 0) {
        score = std::max(score, 0);
        if (wp > wn) return for_side(side, score + WINNING_MATERIAL);
    }
    if (bp == 3 && bn == 1) score = std::max(score, 0);
    if (wp == 0 && bp > bn) score -= WINNING_MATERIAL;
    return for_side(side, score);
}

int bishop_ending(int side, const Board& bd, const SearchContext& ctx) {
    const int total = ctx.total_points;
    const int wb = piece_count(bd, WHITE, BISHOP);
    const int bb = piece_count(bd, BLACK, BISHOP);
    if (total == 3 && (wb == 1 || bb == 1)) return 0;
    const EvalBoard eb = make_eval_board(bd);

    int score = 0;
    SideTally st = {{0, 0}, {0, 0}, {0, 0}};
    for (int y = 0; y < 8; y++) {
        for (uint64_t b = eb.occupied & row_mask(y); b != 0; b &= b - 1) {
            const int x = first_square(b) & 7;
            int pc = bd.squares[y * 8 + x];
            int s = pc > 0 ? WHITE : BLACK;
            switch (std::abs(pc)) {
                case PAWN:
                    score += sign_of(s) *
                             ending_pawn(eb, s, x, y, ctx, pawn_pressure(bd, s, x, y), BISHOP_KIND);
                    st.pawns[s - 1]++;
                    st.tally[s - 1] += (x + y) % 2 == 0 ? 1 : -1;
                    break;
                case BISHOP:
                    score += sign_of(s) *
                             (2 * eval_tables.centre_table[y * 8 + x] - total + BISHOP_ENDING_BASE);
                    if ((x + y) % 2 == 1) st.dark_bishop[s - 1] = 1;
                    break;
                case KING:
                    score += sign_of(s) * king_term(eb, s, x, y, ctx);
                    break;
                default:
                    break;
            }
        }
    }
    check_point_sum(bd, ctx);
    if (st.pawns[1] == 0) score += NO_PAWNS_BISHOP_ENDING;
    if (st.pawns[0] == 0) score -= NO_PAWNS_BISHOP_ENDING;
    if (wb == 1) {
        score += st.dark_bishop[0] ? 4 * st.tally[0] : -4 * st.tally[0];
    } else if (st.dark_bishop[0]) {
        score += DARK_BISHOP_ENDING;
    }
    if (bb == 1) {
        score -= st.dark_bishop[1] ? 4 * st.tally[1] : -4 * st.tally[1];
    } else if (st.dark_bishop[1]) {
        score -= DARK_BISHOP_ENDING;
    }

    const int wp = ctx.white_points;
    const int bp = ctx.black_points;
    if (wp == 0 || (wp == 3 && wb == 1)) score = std::min(score, 0);
    if (bp == 0 || (bp == 3 && bb == 1)) score = std::max(score, 0);
    // A lone bishop with an odd count of points (bishop and pawns) may fail to mate.
    if (wp == 0 && !(bp % 2 == 1 && bb <= 1)) score -= WINNING_MATERIAL;
    if (bp == 0 && !(wp % 2 == 1 && wb <= 1)) score += WINNING_MATERIAL;
    return for_side(side, score);
}

namespace {

int rook_value(const EvalBoard& eb, int side, int x, int y) {
    const Board& bd = *eb.bd;
    const int enemy = 3 - side;
    const int own = pawns_on_file(bd, side, x);
    const int theirs = pawns_on_file(bd, enemy, x);
    if (own == 0) return theirs == 0 ? ROOK_ON_OPEN_FILE_ENDING : ROOK_ON_HALF_OPEN_FILE_ENDING;
    if (theirs > 0) return ROOK_ON_BLOCKED_FILE_ENDING;
    if (pawns_on_file(bd, enemy, x - 1) > 0 || pawns_on_file(bd, enemy, x + 1) > 0)
        return ROOK_BEHIND_OWN_PAWN_ENDING;
    // Behind its own passed pawn.
    const int fwd = side == WHITE ? -1 : 1;
    return count_in_front(eb, x, y, fwd, side == WHITE ? PAWN : -PAWN) > 0
               ? ROOK_BEHIND_PASSED_PAWN_ENDING
               : ROOK_BEHIND_OWN_PAWN_ENDING;
}

}  // namespace

int rook_ending(int side, const Board& bd, const SearchContext& ctx) {
    const EvalBoard eb = make_eval_board(bd);
    int score = 0;
    int pawns[2] = {0, 0};
    int rooks[2] = {0, 0};
    int per_file[8][2] = {};
    for (int y = 0; y < 8; y++) {
        int per_row[2] = {0, 0};
        for (uint64_t b = eb.occupied & row_mask(y); b != 0; b &= b - 1) {
            const int x = first_square(b) & 7;
            int pc = bd.squares[y * 8 + x];
            int s = pc > 0 ? WHITE : BLACK;
            switch (std::abs(pc)) {
                case PAWN:
                    score += sign_of(s) *
                             ending_pawn(eb, s, x, y, ctx, pawn_pressure(bd, s, x, y), ROOK_KIND);
                    pawns[s - 1]++;
                    break;
                case KING:
                    score += sign_of(s) * king_term(eb, s, x, y, ctx);
                    break;
                case ROOK:
                    score += sign_of(s) * rook_value(eb, s, x, y);
                    rooks[s - 1]++;
                    per_row[s - 1]++;
                    per_file[x][s - 1]++;
                    break;
                default:
                    break;
            }
        }
        if (per_row[0] >= 2) score += DOUBLED_ROOKS_ENDING;
        if (per_row[1] >= 2) score -= DOUBLED_ROOKS_ENDING;
    }
    for (int x = 0; x < 8; x++) {
        if (per_file[x][0] >= 2) score += DOUBLED_ROOKS_ENDING;
        if (per_file[x][1] >= 2) score -= DOUBLED_ROOKS_ENDING;
    }
    if (pawns[1] == 0) score += NO_PAWNS_ROOK_ENDING;
    if (pawns[0] == 0) score -= NO_PAWNS_ROOK_ENDING;
    if (rooks[1] == 0) score += NO_ROOK_ENDING;
    if (rooks[0] == 0) score -= NO_ROOK_ENDING;
    if (ctx.black_points == 0) score += WINNING_MATERIAL;
    if (ctx.white_points == 0) score -= WINNING_MATERIAL;
    check_point_sum(bd, ctx);
    return for_side(side, score);
}
