#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/display.h"
#include "eval/attack_sets.h"
#include "eval/endings.h"
#include "eval/eval.h"
#include "eval/eval_cache.h"
#include "eval/pawn.h"
#include "eval/pieces.h"
#include "eval/view.h"
#include "io/console.h"

EvalScratch eval_scratch;

namespace {

using namespace eval_bits;

// The sums of the centre table over the squares a knight or king attacks, and over the
// attacks of each slot of the sliders' table (attack_sets.h), so that the sum over an attack
// set is found without a walk over its squares. A slot's sum fits a byte for the board's
// centre table (-2..4 a square). The pawns' sums are kept with their structure (pawn.h).
struct CentreSums {
    int32_t knight[64];
    int32_t king[64];
    int8_t slider[SLIDER_SLOTS];
};

CentreSums centre_sums;

// The attacks of one slider, as the set of squares and the centre sum over all of them (the
// first occupied square of each ray included).
struct SliderAttacks {
    uint64_t set;
    int32_t centre;
};

inline SliderAttacks slider_attacks(uint32_t slot) {
    return {slider_tables.attacks[slot], centre_sums.slider[slot]};
}

// Calls f(set, centre) with the attack set of every piece of `side` and the centre sum over
// the whole set: one set per piece, and the pawns' in two sets, towards file a and towards file
// h (no square is in either set twice; the pawns' centre sum comes with the first).
template <int side, class F>
void for_each_attack_set(const EvalBoard& v, int pawn_centre, F&& f) {
    const uint64_t occ = v.occupied;
    const uint64_t pawns = side_pieces(v, side, PAWN);
    f(pawn_attacks_a(side, pawns), pawn_centre);
    f(pawn_attacks_h(side, pawns), 0);
    for (uint64_t b = side_pieces(v, side, KNIGHT); b != 0; b &= b - 1) {
        const int s = first_square(b);
        f(STEP_TABLES.knight[s], centre_sums.knight[s]);
    }
    for (uint64_t b = side_pieces(v, side, KING); b != 0; b &= b - 1) {
        const int s = first_square(b);
        f(STEP_TABLES.king[s], centre_sums.king[s]);
    }
    for (uint64_t b = side_pieces(v, side, BISHOP); b != 0; b &= b - 1) {
        const SliderAttacks a = slider_attacks(bishop_slot(first_square(b), occ));
        f(a.set, a.centre);
    }
    for (uint64_t b = side_pieces(v, side, ROOK); b != 0; b &= b - 1) {
        const SliderAttacks a = slider_attacks(rook_slot(first_square(b), occ));
        f(a.set, a.centre);
    }
    for (uint64_t b = side_pieces(v, side, QUEEN); b != 0; b &= b - 1) {
        const int s = first_square(b);
        const SliderAttacks r = slider_attacks(rook_slot(s, occ));
        const SliderAttacks d = slider_attacks(bishop_slot(s, occ));
        f(r.set | d.set, r.centre + d.centre);
    }
}

// Rooks and queens per file.
void heavy_per_file(const EvalBoard& v, int side, int32_t out[8]) {
    for (int f = 0; f < 8; f++) out[f] = 0;
    for (uint64_t b = side_pieces(v, side, ROOK) | side_pieces(v, side, QUEEN); b != 0; b &= b - 1)
        out[first_square(b) & 7]++;
}

// A king that has castled or left the centre is sheltered; one still in the centre in the
// middle game, or standing between its rooks and their corner, is paid for the castling rights
// it keeps instead, since they are its way to shelter.
constexpr int SHELTERED_KING = 28;
constexpr int BOTH_CASTLING_RIGHTS = 16;
constexpr int ONE_CASTLING_RIGHT = 9;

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
    if (sheltered) return SHELTERED_KING;
    int rights = side == WHITE ? (ctx.castle_wk != 0) + (ctx.castle_wq != 0)
                               : (ctx.castle_bk != 0) + (ctx.castle_bq != 0);
    return rights == 2 ? BOTH_CASTLING_RIGHTS : rights == 1 ? ONE_CASTLING_RIGHT : 0;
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

// Rooks and queens on the enemy king's file: two threaten far more than one.
constexpr int ONE_HEAVY_ON_KING_FILE = 10;
constexpr int HEAVIES_ON_KING_FILE = 30;

// Rooks and queens of the set `heavies` on the enemy king's file.
int heavy_on_king_file(int king_file, uint64_t heavies) {
    if (king_file < 0) return 0;
    const uint64_t on_file = heavies & file_mask(king_file);
    return on_file == 0                     ? 0
           : (on_file & (on_file - 1)) == 0 ? ONE_HEAVY_ON_KING_FILE
                                            : HEAVIES_ON_KING_FILE;
}

// The number of files holding two or more of the set's pieces.
int doubled_files(uint64_t set) {
    unsigned once = 0, twice = 0;
    for (; set != 0; set &= set - 1) {
        const unsigned file = 1u << (first_square(set) & 7);
        twice |= once & file;
        once |= file;
    }
    return count(twice);
}

// A piece that hangs (only the enemy attacks it) is likely lost, the dearer the piece the more;
// a minor piece attacked more often than defended costs a little.
constexpr int HANGING_ROOK = 30;
constexpr int HANGING_MINOR = 20;
constexpr int HANGING_QUEEN = 50;
constexpr int OUTNUMBERED_MINOR = 5;

// Rooks and queens doubled on a file; a side without pawns can hardly win.
constexpr int DOUBLED_HEAVIES = 16;
constexpr int NO_PAWNS = 12;
// A dark-square bishop, or the pair, where no single bishop counts the pawns.
constexpr int DARK_BISHOP = 18;
// Two rooks or queens on the seventh row, worth more while the enemy king is on its home row.
constexpr int SEVENTH_ROW_HEAVIES = 10;
constexpr int SEVENTH_ROW_KING_AT_HOME = 20;
// Above this many points the game is still in its opening or middle game, when a pawn on the
// d or e file holds the centre.
constexpr int CENTRE_PAWN_PHASE = 45;
constexpr int CENTRE_PAWN = 3;
constexpr int NO_CENTRE_PAWN = 6;

}  // namespace

void init_centre_sums() {
    CentreSums& c = centre_sums;
    for (int s = 0; s < 64; s++) {
        c.knight[s] = sum_over(eval_tables.centre_table, STEP_TABLES.knight[s]);
        c.king[s] = sum_over(eval_tables.centre_table, STEP_TABLES.king[s]);
    }
    init_slider_tables();
    for (int i = 0; i < SLIDER_SLOTS; i++)
        c.slider[i] =
            static_cast<int8_t>(sum_over(eval_tables.centre_table, slider_tables.attacks[i]));
}

void check_point_sum(const Board& bd, const SearchContext& ctx) {
    int sum = ctx.white_points + ctx.black_points;
    if (sum == ctx.total_points) return;
    con_printf("PTS DON'T ADD UP IN DEFSC! (%d vs %d)\n", sum, ctx.total_points);
    print_board(bd);
    con_flush();
    std::exit(0);
}

namespace {

// The side's attacks added to its map in eval_scratch, its rooks and queens to the file counts.
template <int side>
void map_side_attacks(const EvalBoard& v) {
    EvalScratch& e = eval_scratch;
    int32_t* map = side == WHITE ? e.white_attacks : e.black_attacks;
    for_each_attack_set<side>(v, 0, [map](uint64_t set, int) {
        for (; set != 0; set &= set - 1) map[first_square(set)]++;
    });
    int32_t heavy[8];
    heavy_per_file(v, side, heavy);
    for (int f = 0; f < 8; f++) e.heavy_on_file[f][side - 1] += heavy[f];
}

}  // namespace

void count_attacks(const Board& bd) {
    EvalScratch& e = eval_scratch;
    const EvalBoard v = make_eval_board(bd);
    map_side_attacks<WHITE>(v);
    map_side_attacks<BLACK>(v);
    for (uint64_t b = pieces_of(v, PAWN) & ~ROW_0; b != 0; b &= b - 1) {
        const int s = first_square(b);
        e.rear_pawn_row[s & 7][0] = std::max(e.rear_pawn_row[s & 7][0], s >> 3);
    }
    for (uint64_t b = pieces_of(v, -PAWN) & ~ROW_7; b != 0; b &= b - 1) {
        const int s = first_square(b);
        e.rear_pawn_row[s & 7][1] = std::min(e.rear_pawn_row[s & 7][1], s >> 3);
    }
}

namespace {

// The attack counts of the side's pieces on the occupied squares into n, which starts at zero,
// and the squares it attacks at all into `attacked`; returns the centre sum over its attacks.
// The pawns, knights and bishops weigh the counts; rooks and queens only ask whether a side
// attacks them at all, kings not even that. An empty square's count only weighs its centre
// value: the sum over each whole attack set less that of its occupied squares.
template <int side>
int count_side_attacks(const EvalBoard& v, int pawn_centre, uint8_t* n, uint64_t& attacked) {
    const uint64_t occupied = v.occupied;
    const int32_t* centre_of = eval_tables.centre_table;
    int centre = 0;
    uint64_t any = 0;
    for_each_attack_set<side>(v, pawn_centre, [&](uint64_t set, int set_centre) {
        any |= set;
        centre += set_centre;
        for (uint64_t b = set & occupied; b != 0; b &= b - 1) {
            const int q = first_square(b);
            n[q]++;
            centre -= centre_of[q];
        }
    });
    attacked = any;
    return centre;
}

// The terms of the side's rooks, knights, bishops, queens and kings in its own view, with the
// side's attack counts and the enemy's, and its heavy pieces that hang (attacked by the enemy
// and not by their own side). A piece hangs when only the enemy attacks it.
template <int side>
int side_piece_terms(const EvalBoard& v, const SearchContext& ctx, const uint8_t* own_of,
                     const uint8_t* enemy_of, uint64_t hanging) {
    int sum = 0;
    const PawnThreats threats = pawn_threats(v, side);
    for (uint64_t b = side_pieces(v, side, ROOK); b != 0; b &= b - 1) {
        const int s = first_square(b);
        const bool hangs = (hanging & bit(s)) != 0;
        sum += rook_term(v, threats, side, s & 7, s >> 3) - (hangs ? HANGING_ROOK : 0);
    }
    auto minor = [&](int s, int term) {
        const int a = own_of[s], e = enemy_of[s];
        const bool hangs = a == 0 && e > 0;
        return a - e + term - (a < e ? OUTNUMBERED_MINOR : 0) - (hangs ? HANGING_MINOR : 0);
    };
    for (uint64_t b = side_pieces(v, side, KNIGHT); b != 0; b &= b - 1) {
        const int s = first_square(b);
        sum += minor(s, knight_term(v, threats, side, s & 7, s >> 3, ctx));
    }
    for (uint64_t b = side_pieces(v, side, BISHOP); b != 0; b &= b - 1) {
        const int s = first_square(b);
        sum += minor(s, bishop_term(v, side, s & 7, s >> 3, ctx));
    }
    for (uint64_t b = side_pieces(v, side, QUEEN); b != 0; b &= b - 1) {
        const int s = first_square(b);
        const bool hangs = (hanging & bit(s)) != 0;
        sum += queen_term(v, threats, side, s & 7, s >> 3, ctx) - (hangs ? HANGING_QUEEN : 0);
    }
    for (uint64_t b = side_pieces(v, side, KING); b != 0; b &= b - 1) {
        const int s = first_square(b);
        sum += king_term(v, side, s & 7, s >> 3, ctx);
    }
    return sum;
}

int evaluate_position(int side, const Board& bd, const SearchContext& ctx) {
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

    const EvalBoard v = make_eval_board(bd);

    const PawnEntry& pawns = pawn_entry(v, total);
    int score = 0;
    alignas(16) uint8_t attacks[2][64];
    std::memset(attacks, 0, sizeof attacks);
    uint64_t attacked[2] = {0, 0};
    score += count_side_attacks<WHITE>(v, pawns.attack_centre[0], attacks[0], attacked[0]) -
             count_side_attacks<BLACK>(v, pawns.attack_centre[1], attacks[1], attacked[1]);
    const uint8_t* aw_of = attacks[0];
    const uint8_t* ab_of = attacks[1];
    score += pawn_terms(v, pawns, ctx, aw_of, ab_of);

    score += side_piece_terms<WHITE>(v, ctx, aw_of, ab_of, attacked[1] & ~attacked[0]) -
             side_piece_terms<BLACK>(v, ctx, ab_of, aw_of, attacked[0] & ~attacked[1]);

    bool no_pawns[2] = {}, seventh[2] = {};
    int dark_bishop[2] = {}, king_file[2] = {};
    uint64_t heavy[2] = {};
    for (int i = 0; i < 2; i++) {
        const int sd = i + 1;
        no_pawns[i] = side_pieces(v, sd, PAWN) == 0;
        dark_bishop[i] = (side_pieces(v, sd, BISHOP) & DARK) != 0;
        heavy[i] = side_pieces(v, sd, ROOK) | side_pieces(v, sd, QUEEN);
        // Two or more of them on the seventh row.
        const uint64_t on_seventh = heavy[i] & row_mask(sd == WHITE ? 1 : 6);
        seventh[i] = (on_seventh & (on_seventh - 1)) != 0;
        // The last king in the order of the squares, as a walk over them would leave it.
        const uint64_t k = side_pieces(v, sd, KING);
        king_file[i] = k != 0 ? last_square(k) & 7 : -1;
    }
    // A side's pawns on light squares less those on dark ones.
    auto tally = [&](int sd) {
        const uint64_t p = side_pieces(v, sd, PAWN);
        return count(p & ~DARK) - count(p & DARK);
    };

    score += DOUBLED_HEAVIES * (doubled_files(heavy[0]) - doubled_files(heavy[1]));
    if (no_pawns[0]) score -= NO_PAWNS;
    if (no_pawns[1]) score += NO_PAWNS;
    score -= heavy_on_king_file(king_file[0], heavy[1]);
    score += heavy_on_king_file(king_file[1], heavy[0]);

    // With one bishop the pawns on the other colour count for it; otherwise a dark-square
    // bishop (with two bishops, the pair) earns a flat bonus.
    if (piece_count(bd, WHITE, BISHOP) == 1) {
        score += dark_bishop[0] ? 2 * tally(WHITE) : -2 * tally(WHITE);
    } else if (dark_bishop[0]) {
        score += DARK_BISHOP;
    }
    if (piece_count(bd, BLACK, BISHOP) == 1) {
        score -= dark_bishop[1] ? 2 * tally(BLACK) : -2 * tally(BLACK);
    } else if (dark_bishop[1]) {
        score -= DARK_BISHOP;
    }

    check_point_sum(bd, ctx);

    // Trading down when ahead: the side with more points gains what has left the board.
    if (ctx.white_points > ctx.black_points) score += ALL_MATERIAL_POINTS - total;
    if (ctx.black_points > ctx.white_points) score -= ALL_MATERIAL_POINTS - total;

    if (seventh[0]) score += bd.king[1].y == 0 ? SEVENTH_ROW_KING_AT_HOME : SEVENTH_ROW_HEAVIES;
    if (seventh[1]) score -= bd.king[0].y == 7 ? SEVENTH_ROW_KING_AT_HOME : SEVENTH_ROW_HEAVIES;

    score += shelter(bd, ctx, WHITE) - shelter(bd, ctx, BLACK);

    if (total > CENTRE_PAWN_PHASE) {
        score += pawns_on_file(bd, WHITE, 3) + pawns_on_file(bd, WHITE, 4) > 0 ? CENTRE_PAWN
                                                                               : -NO_CENTRE_PAWN;
        score += pawns_on_file(bd, BLACK, 3) + pawns_on_file(bd, BLACK, 4) > 0 ? -CENTRE_PAWN
                                                                               : NO_CENTRE_PAWN;
    }

    if (drawish(bd, WHITE, ctx.white_points)) score = std::min(score, 0);
    if (drawish(bd, BLACK, ctx.black_points)) score = std::max(score, 0);

    if (ctx.black_points == 0 && can_mate_bare_king(bd, WHITE)) score += WINNING_MATERIAL;
    if (ctx.white_points == 0 && can_mate_bare_king(bd, BLACK)) score -= WINNING_MATERIAL;

    return side == WHITE ? score : -score;
}

}  // namespace

int defsc(int side, const Board& bd, const SearchContext& ctx) {
    const BoardState* st = state_of(bd);
    EvalCacheKey key;
    if (st == nullptr || !eval_cache_key(*st, bd, ctx, side, key))
        return evaluate_position(side, bd, ctx);
    EvalCacheEntry& e = eval_cache_slot(*st);
    if (e.hash == key.hash && e.rest == key.rest) {
#ifndef NDEBUG
        if (evaluate_position(side, bd, ctx) != e.score) {
            con_printf("Kept score differs from the evaluation\n");
            print_board(bd);
            con_flush();
            std::abort();
        }
#endif
        return e.score;
    }
    const int score = evaluate_position(side, bd, ctx);
    e = {key.hash, key.rest, score};
    return score;
}
