#include "eval/pawn.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "eval/attack_sets.h"
#include "eval/eval.h"
#include "eval/pieces.h"

namespace {

using namespace eval_bits;

// The pawn term's points (centipawns) and the material totals T at which its parts change; T
// counts both sides' material (78 at the start), so a lower T is a later stage of the game.
constexpr int PAWN_BASE = 100;           // every pawn, before its square's weight
constexpr int WEAK_PAWN = 8;             // not held by more than attack it, yet exposed
constexpr int DOUBLED = 20;              // each pawn of a file holding two or more
constexpr int DOUBLED_EARLY = 16;        // ... while most pieces are on (T > 60)
constexpr int DOUBLED_ALONE = 4;         // ... with no own pawn beside the file either
constexpr int NEAR_PASSER_ONE = 6;       // one neighbouring file still holds an enemy pawn
constexpr int NEAR_PASSER_TWO = 3;       // both do
constexpr int PASSER_HELD = 26;          // a passer defended more often than attacked
constexpr int PASSER_EVEN = 18;          // ... as often
constexpr int DEFENDED_FROM_BEHIND = 2;  // an own pawn diagonally behind
constexpr int ISOLATED = 32;             // no own pawn on either neighbouring file
constexpr int ONE_NEIGHBOUR_FILE = 12;   // own pawns on one neighbouring file, none beside
constexpr int TWO_NEIGHBOUR_FILES = 5;   // ... on both
constexpr int BLOCKED_BY_HEAVY = 11;     // an enemy rook or queen on the square in front
constexpr int BLOCKED_BY_OTHER = 3;      // any other enemy piece there
constexpr int ROOK_BEHIND = 12;          // an own rook or queen behind a passer
constexpr int CONNECTED_DIAGONAL = 200;  // passers on the sixth and seventh, one diagonally ahead
constexpr int CONNECTED_SEVENTH = 240;   // ... side by side on the seventh
constexpr int CONNECTED_SIXTH = 160;     // ... side by side on the sixth
constexpr int OUT_OF_REACH = 6;          // the enemy king cannot catch the pawn
constexpr int OUT_OF_REACH_PASSER = 8;   // ... and it is passed
constexpr int UNSTOPPABLE = 400;         // ... against a bare king, with no connected passer
constexpr int KING_NEAR_LATE = 5;        // own king within two squares, T <= 19
constexpr int KING_NEAR_ENDING = 3;      // ... T 20 to 39

constexpr int T_LATE_ENDING = 19;  // the file bonus counts twice, the own king more
constexpr int T_ENDING = 39;       // passers are looked for on every row
constexpr int T_FILE_BONUS = 49;   // a passer adds the bonus of its file
constexpr int T_RACE = 53;         // the kings and the race are weighed
constexpr int T_HALF_BONUS = 60;   // above it (from it, for the advance bonus) bonuses halve
constexpr int T_STRUCTURE = 65;    // passed and isolated pawns are weighed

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

// The squares with an own pawn diagonally in front on a neighbouring file.
inline uint64_t diag_front(int side, uint64_t own) {
    return side == WHITE ? (((own << 9) & ~FILE_A) | ((own << 7) & ~FILE_H))
                         : (((own >> 7) & ~FILE_A) | ((own >> 9) & ~FILE_H));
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
    ps.diag_front = diag_front(side, own);
    ps.beside_right = (own >> 1) & ~FILE_H;
    ps.beside_left = (own << 1) & ~FILE_A;
    ps.behind_left = side == WHITE ? (own >> 7) & ~FILE_A : (own << 9) & ~FILE_A;
    ps.behind_right = side == WHITE ? (own >> 9) & ~FILE_H : (own << 7) & ~FILE_H;
    return ps;
}

// What the pawn term asks of the board's pawn counts of a side's files, as masks of files (bit
// x for file x): more than none, two or more, exactly none.
struct PawnFiles {
    uint32_t some;
    uint32_t doubled;
    uint32_t none;
};

// The three file masks of both sides from the board's counts, interleaved: bit 2x + side - 1 of
// each 16-bit field is file x of that side; the fields are some, doubled and none.
uint64_t packed_pawn_files(const Board& bd) {
#if defined(__SSE2__)
    // Packed down to bytes with signed saturation, each count keeps its sign and whether it is
    // above one, which is all the three tests ask.
    const __m128i* q = reinterpret_cast<const __m128i*>(&bd.pawn_count[0][0]);
    const __m128i lo = _mm_packs_epi32(_mm_loadu_si128(q), _mm_loadu_si128(q + 1));
    const __m128i hi = _mm_packs_epi32(_mm_loadu_si128(q + 2), _mm_loadu_si128(q + 3));
    const __m128i c = _mm_packs_epi16(lo, hi);
    auto mask = [](__m128i m) {
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(m)));
    };
    const uint64_t some = mask(_mm_cmpgt_epi8(c, _mm_setzero_si128()));
    const uint64_t doubled = mask(_mm_cmpgt_epi8(c, _mm_set1_epi8(1)));
    const uint64_t none = mask(_mm_cmpeq_epi8(c, _mm_setzero_si128()));
    return some | doubled << 16 | none << 32;
#else
    uint64_t packed = 0;
    for (int i = 0; i < 16; i++) {
        const int32_t n = bd.pawn_count[i / 2][i % 2];
        packed |= (uint64_t{n > 0} << i) | (uint64_t{n >= 2} << (16 + i)) |
                  (uint64_t{n == 0} << (32 + i));
    }
    return packed;
#endif
}

// One side's masks out of the packed form: every other bit of each field, gathered.
PawnFiles unpack_pawn_files(uint64_t packed, int side) {
    uint64_t m = packed >> (side - 1) & 0x0000555555555555ull;
    m = (m | m >> 1) & 0x0000333333333333ull;
    m = (m | m >> 2) & 0x00000f0f0f0f0f0full;
    m = (m | m >> 4) & 0x000000ff00ff00ffull;
    return PawnFiles{static_cast<uint32_t>(m & 0xff), static_cast<uint32_t>(m >> 16 & 0xff),
                     static_cast<uint32_t>(m >> 32 & 0xff)};
}

PawnFiles pawn_files(const Board& bd, int side) {
    return unpack_pawn_files(packed_pawn_files(bd), side);
}

// The isolation step of the pawn of `side` on square s = (x, y); the neighbouring files are
// looked at only when the board counts own pawns on them, the left one first.
inline int isolation(const PawnFiles& pf, const PawnSets& ps, int s) {
    const int x = s & 7;
    const uint64_t me = bit(s);
    const bool left = x > 0 && (pf.some >> (x - 1) & 1) != 0;
    const bool right = x < 7 && (pf.some >> (x + 1) & 1) != 0;
    if (left && (ps.behind_left & me) != 0) return DEFENDED_FROM_BEHIND;
    if (left && (ps.beside_left & me) != 0) return 0;
    if (right && (ps.behind_right & me) != 0) return DEFENDED_FROM_BEHIND;
    if (right && (ps.beside_right & me) != 0) return 0;
    return left + right == 0   ? -ISOLATED
           : left + right == 1 ? -ONE_NEIGHBOUR_FILE
                               : -TWO_NEIGHBOUR_FILES;
}

// The part of the pawn term that depends on nothing but where the pawns stand, the board's
// pawn counts and T: the doubled pawn, the passed pawn's fixed bonuses and the isolation step.
// `passed` tells whether the pawn counts as passed.
template <int side>
int structure_value(const PawnSets& ps, const PawnFiles& pf, int s, int total, bool& passed) {
    const EvalTables& t = eval_tables;
    const int x = s & 7, y = s >> 3;
    const int r = side == WHITE ? y : 7 - y;
    const uint64_t me = bit(s);
    int v = 0;
    passed = false;
    if ((pf.doubled >> x & 1) != 0) {
        v -= total <= T_HALF_BONUS ? DOUBLED : DOUBLED_EARLY;
        // A file off the board holds no pawns.
        const bool none_left = x == 0 || (pf.none >> (x - 1) & 1) != 0;
        const bool none_right = x == 7 || (pf.none >> (x + 1) & 1) != 0;
        if (none_left && none_right) v -= DOUBLED_ALONE;
    }
    if (total > T_STRUCTURE) return v;

    // Passed pawns; `blocked` also covers the pawns the test was not made for.
    bool blocked = true;
    if ((r <= 4 || total <= T_ENDING) && (ps.blocked & me) == 0) {
        blocked = false;
        int n = ((ps.ahead_left & me) != 0) + ((ps.ahead_right & me) != 0);
        if (n == 0) {
            passed = true;
            v += t.passed_rank_bonus[r];
            if (total <= T_FILE_BONUS) v += t.wing_file_bonus[x] * (total <= T_LATE_ENDING ? 2 : 1);
        } else {
            int extra = n == 1 ? NEAR_PASSER_ONE : NEAR_PASSER_TWO;
            if (total > T_HALF_BONUS) extra /= 2;
            v += t.passed_rank_bonus[r] + extra;
        }
    }
    if (r >= 4 && blocked) v += isolation(pf, ps, s);
    return v;
}

// structure_value summed over all the side's pawns, as sets; `passed` receives the pawns that
// count as passed.
template <int side>
int structure_sum(const PawnSets& ps, const PawnFiles& pf, uint64_t pawns, int total,
                  uint64_t& passed) {
    const EvalTables& t = eval_tables;
    // A mask of files as the squares on them.
    auto on_files = [](uint32_t files) { return uint64_t{files & 0xff} * FILE_A; };
    passed = 0;
    const uint64_t doubled = pawns & on_files(pf.doubled);
    // A file off the board holds no pawns.
    const uint32_t alone = (pf.none << 1 | 1) & (pf.none >> 1 | 0x80);
    int v = -(total <= T_HALF_BONUS ? DOUBLED : DOUBLED_EARLY) * count(doubled) -
            DOUBLED_ALONE * count(doubled & on_files(alone));
    if (total > T_STRUCTURE) return v;

    // The passed-pawn test, for the pawns it is made for and not blocked on their own file.
    const uint64_t near_rows = side == WHITE ? rows_above(5) : rows_below(2);  // r <= 4
    const uint64_t tested = pawns & ~ps.blocked & (total <= T_ENDING ? ~uint64_t{0} : near_rows);
    passed = tested & ~ps.ahead_left & ~ps.ahead_right;
    for (uint64_t b = tested; b != 0; b &= b - 1) {
        const int s = first_square(b);
        v += t.passed_rank_bonus[side == WHITE ? s >> 3 : 7 - (s >> 3)];
    }
    if (total <= T_FILE_BONUS) {
        int files = 0;
        for (uint64_t b = passed; b != 0; b &= b - 1)
            files += t.wing_file_bonus[first_square(b) & 7];
        v += files * (total <= T_LATE_ENDING ? 2 : 1);
    }
    const int one = total > T_HALF_BONUS ? NEAR_PASSER_ONE / 2 : NEAR_PASSER_ONE;
    const int two = total > T_HALF_BONUS ? NEAR_PASSER_TWO / 2 : NEAR_PASSER_TWO;
    v += one * count(tested & (ps.ahead_left ^ ps.ahead_right)) +
         two * count(tested & ps.ahead_left & ps.ahead_right);

    // The isolation step of the pawns on r >= 4 the test was not made for or found blocked,
    // in the order isolation takes its steps.
    const uint64_t far_rows = side == WHITE ? rows_below(3) : rows_above(4);  // r >= 4
    const uint64_t step = pawns & far_rows & ~tested;
    const uint64_t left = on_files(pf.some << 1), right = on_files(pf.some >> 1);
    const uint64_t left_behind = left & ps.behind_left;
    const uint64_t left_beside = left & ps.beside_left & ~left_behind;
    const uint64_t rest_left = ~(left_behind | left_beside);
    const uint64_t right_behind = rest_left & right & ps.behind_right;
    const uint64_t right_beside = rest_left & right & ps.beside_right & ~right_behind;
    const uint64_t rest = step & rest_left & ~(right_behind | right_beside);
    return v + DEFENDED_FROM_BEHIND * count(step & (left_behind | right_behind)) -
           ISOLATED * count(rest & ~left & ~right) -
           ONE_NEIGHBOUR_FILE * count(rest & (left ^ right)) -
           TWO_NEIGHBOUR_FILES * count(rest & left & right);
}

// The bands of T within which structure_value does not change: it asks of T whether it is
// above T_LATE_ENDING, T_ENDING, T_FILE_BONUS, T_HALF_BONUS and T_STRUCTURE, and nothing else.
inline int32_t structure_band(int total) {
    return (total > T_LATE_ENDING) + (total > T_ENDING) + (total > T_FILE_BONUS) +
           (total > T_HALF_BONUS) + (total > T_STRUCTURE);
}

// The squares on which a pawn of `side` loses WEAK_PAWN points when the enemy attacks it at least
// as often as its own side: its initial row, and those with an own pawn diagonally in front.
template <int side>
uint64_t exposed_squares(uint64_t own_pawns) {
    return diag_front(side, own_pawns) | row_mask(side == WHITE ? 6 : 1);
}

// The part that weighs the attack counts, a own and b enemy attackers of the pawn's square:
// the rank bonus of attack_bonus when the pawn is held, 8 less on an exposed square when it
// is not held by more; a passed pawn adds passed_support.
inline const int32_t* attack_bonus(int total) {
    return total < T_HALF_BONUS ? eval_tables.passed_rank_bonus : eval_tables.passed_rank_half;
}

template <int side>
inline int attack_value(int s, const int32_t* bonus, int a, int b, bool exposed) {
    const int r = side == WHITE ? s >> 3 : 7 - (s >> 3);
    int v = a >= b ? bonus[r] : 0;
    if (a <= b && exposed) v -= WEAK_PAWN;
    return v;
}

inline int passed_support(int total, int a, int b) {
    const int support = a > b ? PASSER_HELD : a == b ? PASSER_EVEN : 0;
    return total > T_HALF_BONUS ? support / 2 : support;
}

template <int side>
int pawn_race(const EvalBoard& eb, const PawnSets& ps, int x, int y, const SearchContext& ctx,
              int v, bool passed);

// The whole term of one pawn: its square's weight, the structure, the attack counts and, for
// 53 points or fewer, the race (pawn_race).
template <int side>
int pawn_value(const EvalBoard& eb, const PawnSets& ps, const PawnFiles& pf, int s,
               const SearchContext& ctx, int a, int b) {
    const int total = ctx.total_points;
    const int r = side == WHITE ? s >> 3 : 7 - (s >> 3);
    bool passed;
    int v = eval_tables.pawn_square_copy[r * 8 + (s & 7)] + PAWN_BASE;
    v += structure_value<side>(ps, pf, s, total, passed);
    v += attack_value<side>(s, attack_bonus(total), a, b,
                            (exposed_squares<side>(side_pieces(eb, side, PAWN)) & bit(s)) != 0);
    if (passed) v += passed_support(total, a, b);
    if (total > T_RACE) return v;
    return pawn_race<side>(eb, ps, s & 7, s >> 3, ctx, v, passed);
}

// The race steps that only a passed pawn takes: an own rook or queen behind it, a connected
// passer beside or diagonally ahead, and, when the enemy king cannot catch it (`out_of_reach`),
// its bonuses against a bare king.
template <int side>
int passer_race(const EvalBoard& eb, const PawnSets& ps, int x, int y, bool out_of_reach) {
    const Board& bd = *eb.bd;
    const int enemy = 3 - side;
    const int r = side == WHITE ? y : 7 - y;
    const uint64_t me = bit(y * 8 + x);
    const KingSquare& ek = bd.king[enemy - 1];
    int v = 0;
    // The first occupied square behind the pawn on its file.
    const uint64_t rear = eb.occupied & file_mask(x) & rows_in_front(3 - side, y);
    if (rear != 0) {
        int p = own_code(side, bd.squares[side == WHITE ? first_square(rear) : last_square(rear)]);
        if (p == ROOK || p == QUEEN) v += ROOK_BEHIND;
    }
    int connected = 0;
    if (r <= 2) {
        // Each pair counts once: on the rear pawn of a diagonal pair, on the left pawn of a
        // pair side by side.
        if ((ps.diag_front & me) != 0) {
            connected = CONNECTED_DIAGONAL;
        } else if ((ps.beside_right & me) != 0) {
            connected = r == 1 ? CONNECTED_SEVENTH : CONNECTED_SIXTH;
        }
        int m = (piece_count(bd, enemy, KNIGHT) > 0) + (piece_count(bd, enemy, BISHOP) > 0) +
                (piece_count(bd, enemy, QUEEN) > 0) +
                (std::abs(ek.x - x) <= 1 && std::abs(ek.y - y) <= 1);
        v += connected >> m;
    }
    if (out_of_reach) {
        v += OUT_OF_REACH_PASSER;
        bool bare = piece_count(bd, enemy, ROOK) == 0 && piece_count(bd, enemy, KNIGHT) == 0 &&
                    piece_count(bd, enemy, BISHOP) == 0 && piece_count(bd, enemy, QUEEN) == 0;
        if (bare) {
            v += eval_tables.passed_rank_bonus[r];
            if (connected == 0) v += UNSTOPPABLE;
        }
    }
    return v;
}

// What the own king within two squares adds at T = total.
inline int king_near(int total) {
    return total <= T_LATE_ENDING ? KING_NEAR_LATE : total <= T_ENDING ? KING_NEAR_ENDING : 0;
}

// Steps 7 to 13: the kings, blockade, rook behind and connected passers.
template <int side>
int pawn_race(const EvalBoard& eb, const PawnSets& ps, int x, int y, const SearchContext& ctx,
              int v, bool passed) {
    const Board& bd = *eb.bd;
    const int enemy = 3 - side;
    const int fwd = side == WHITE ? -1 : 1;
    const KingSquare& ek = bd.king[enemy - 1];
    const KingSquare& ok = bd.king[side - 1];
    const int to_go = side == WHITE ? y : 7 - y;
    const bool behind = side == WHITE ? ek.y > y : ek.y < y;
    const bool out_of_reach = behind || std::abs(ek.x - x) > to_go;

    int in_front = y + fwd >= 0 && y + fwd <= 7 ? own_code(side, bd.squares[(y + fwd) * 8 + x]) : 0;
    if (in_front == -ROOK || in_front == -QUEEN) {
        v -= BLOCKED_BY_HEAVY;
    } else if (in_front < 0) {
        v -= BLOCKED_BY_OTHER;
    }
    if (passed) v += passer_race<side>(eb, ps, x, y, out_of_reach);
    if (out_of_reach) v += OUT_OF_REACH;
    if (std::max(std::abs(ok.x - x), std::abs(ok.y - y)) <= 2) v += king_near(ctx.total_points);
    return v;
}

// The squares on which a pawn of either side is out of reach of the enemy king on a square (as
// pawn_race decides it), and the squares within two king steps of a square.
struct RaceTables {
    uint64_t out_of_reach[2][64];  // [side - 1][enemy king's square]
    uint64_t king_near[64];
};

constexpr RaceTables make_race_tables() {
    RaceTables t{};
    for (int k = 0; k < 64; k++) {
        const int kx = k % 8, ky = k / 8;
        for (int s = 0; s < 64; s++) {
            const int x = s % 8, y = s / 8;
            const int dx = kx > x ? kx - x : x - kx, dy = ky > y ? ky - y : y - ky;
            if (ky > y || dx > y) t.out_of_reach[0][k] |= uint64_t{1} << s;
            if (ky < y || dx > 7 - y) t.out_of_reach[1][k] |= uint64_t{1} << s;
            if (dx <= 2 && dy <= 2) t.king_near[k] |= uint64_t{1} << s;
        }
    }
    return t;
}

constexpr RaceTables RACE_TABLES = make_race_tables();

inline bool king_on_board(const KingSquare& k) {
    return k.x >= 0 && k.x <= 7 && k.y >= 0 && k.y <= 7;
}

}  // namespace

int pawn_isolation(const EvalBoard& eb, int side, int x, int y) {
    return isolation(pawn_files(*eb.bd, side), pawn_sets(eb, side), y * 8 + x);
}

int pawn_isolation(const Board& bd, int side, int x, int y) {
    return pawn_isolation(make_eval_board(bd), side, x, y);
}

int tact_pawn(const Board& bd, int side, int x, int y, const SearchContext& ctx, int defenders,
              int attackers) {
    const EvalBoard eb = make_eval_board(bd);
    const PawnSets ps = pawn_sets(eb, side);
    const PawnFiles pf = pawn_files(bd, side);
    return side == WHITE ? pawn_value<WHITE>(eb, ps, pf, y * 8 + x, ctx, defenders, attackers)
                         : pawn_value<BLACK>(eb, ps, pf, y * 8 + x, ctx, defenders, attackers);
}

namespace {

constexpr int PAWN_CACHE_BITS = 13;

PawnEntry pawn_cache[1 << PAWN_CACHE_BITS];

template <int side>
void fill_side(PawnEntry& e, const EvalBoard& eb, const PawnFiles& pf, int total) {
    const PawnSets ps = pawn_sets(eb, side);
    const uint64_t pawns = side_pieces(eb, side, PAWN);
    uint64_t passed_set;
    e.fixed[side - 1] = structure_sum<side>(ps, pf, pawns, total, passed_set);
    e.passed[side - 1] = passed_set;
    e.attack_centre[side - 1] = sum_over(eval_tables.centre_table, pawn_attacks_a(side, pawns)) +
                                sum_over(eval_tables.centre_table, pawn_attacks_h(side, pawns));
}

}  // namespace

const PawnEntry& pawn_entry(const EvalBoard& eb, int total) {
    const uint64_t white = pieces_of(eb, PAWN), black = pieces_of(eb, -PAWN);
    const uint64_t files = packed_pawn_files(*eb.bd);
    const int32_t band = structure_band(total);
    uint64_t h = (white ^ (black * 0x9e3779b97f4a7c15ull) ^ (files * 0xc2b2ae3d27d4eb4full)) +
                 static_cast<uint32_t>(band);
    h *= 0xff51afd7ed558ccdull;
    PawnEntry& e = pawn_cache[h >> (64 - PAWN_CACHE_BITS)];
    if (e.pawns[0] == white && e.pawns[1] == black && e.files == files && e.band == band) return e;
    e.pawns[0] = white;
    e.pawns[1] = black;
    e.files = files;
    e.band = band;
    fill_side<WHITE>(e, eb, unpack_pawn_files(files, WHITE), total);
    fill_side<BLACK>(e, eb, unpack_pawn_files(files, BLACK), total);
    return e;
}

namespace {

// pawn_race summed over the side's pawns: as sets, the steps that every pawn takes, pawn by pawn
// only those of the passed pawns. Boards with a king off the board or codes that are no piece
// go pawn by pawn.
template <int side>
int race_terms(const EvalBoard& eb, uint64_t pawns, uint64_t passed, const SearchContext& ctx) {
    const Board& bd = *eb.bd;
    const int enemy = 3 - side;
    const KingSquare& ek = bd.king[enemy - 1];
    const KingSquare& ok = bd.king[side - 1];
    if (!king_on_board(ek) || !king_on_board(ok) || eb.sets[13] != 0) {
        const PawnSets ps = pawn_sets(eb, side);
        int sum = 0;
        for (uint64_t b = pawns; b != 0; b &= b - 1) {
            const int s = first_square(b);
            sum += pawn_race<side>(eb, ps, s & 7, s >> 3, ctx, 0, (passed >> s & 1) != 0);
        }
        return sum;
    }
    uint64_t enemy_pieces = 0;
    for (int kind = PAWN; kind <= KING; kind++) enemy_pieces |= side_pieces(eb, enemy, kind);
    const uint64_t heavy = side_pieces(eb, enemy, ROOK) | side_pieces(eb, enemy, QUEEN);
    // The squares in front of the pawns.
    const uint64_t front = side == WHITE ? pawns >> 8 : pawns << 8;
    const uint64_t reach = RACE_TABLES.out_of_reach[side - 1][ek.y * 8 + ek.x] & pawns;
    int sum = OUT_OF_REACH * count(reach) - BLOCKED_BY_HEAVY * count(front & heavy) -
              BLOCKED_BY_OTHER * count(front & enemy_pieces & ~heavy) +
              king_near(ctx.total_points) * count(pawns & RACE_TABLES.king_near[ok.y * 8 + ok.x]);
    if ((pawns & passed) == 0) return sum;
    const PawnSets ps = pawn_sets(eb, side);
    for (uint64_t b = pawns & passed; b != 0; b &= b - 1) {
        const int s = first_square(b);
        sum += passer_race<side>(eb, ps, s & 7, s >> 3, (reach >> s & 1) != 0);
    }
    return sum;
}

template <int side>
int side_pawn_terms(const EvalBoard& eb, const PawnEntry& e, const SearchContext& ctx,
                    const uint8_t* own_attacks, const uint8_t* enemy_attacks) {
    const int total = ctx.total_points;
    const int32_t* weights = eval_tables.pawn_square_copy;
    const int32_t* bonus = attack_bonus(total);
    const uint64_t pawns = side_pieces(eb, side, PAWN);
    const uint64_t passed = e.passed[side - 1];
    const uint64_t exposed = exposed_squares<side>(pawns);
    int sum = e.fixed[side - 1];
    for (uint64_t b = pawns; b != 0; b &= b - 1) {
        const int s = first_square(b);
        const int a = own_attacks[s], d = enemy_attacks[s];
        // The square seen from the side's own end of the board.
        const int own_square = side == WHITE ? s : s ^ 56;
        sum += 2 * (a - d) - (a < d ? 5 : 0) + weights[own_square] + PAWN_BASE +
               attack_value<side>(s, bonus, a, d, (exposed >> s & 1) != 0);
    }
    for (uint64_t b = pawns & passed; b != 0; b &= b - 1) {
        const int s = first_square(b);
        sum += passed_support(total, own_attacks[s], enemy_attacks[s]);
    }
    if (total > T_RACE) return sum;
    return sum + race_terms<side>(eb, pawns, passed, ctx);
}

}  // namespace

void clear_pawn_cache() {
    std::memset(pawn_cache, 0, sizeof pawn_cache);
}

int pawn_terms(const EvalBoard& eb, const PawnEntry& e, const SearchContext& ctx,
               const uint8_t* white_attacks, const uint8_t* black_attacks) {
    return side_pawn_terms<WHITE>(eb, e, ctx, white_attacks, black_attacks) -
           side_pawn_terms<BLACK>(eb, e, ctx, black_attacks, white_attacks);
}
