#include "eval/pieces.h"

#include <algorithm>

#include "eval/eval.h"

namespace {

using namespace eval_bits;

// A minor piece or queen in front of its own unmoved centre pawn stops the pawn advancing.
constexpr int BLOCKS_CENTRE_PAWN = 4;

// Rooks and queens are worth more the fewer pawns stand on their file: an own pawn there, only
// an enemy pawn, or none (an open file).
constexpr int ROOK_BEHIND_OWN_PAWN = 510;
constexpr int ROOK_ON_HALF_OPEN_FILE = 516;
constexpr int ROOK_ON_OPEN_FILE = 518;
constexpr int QUEEN_BEHIND_OWN_PAWN = 965;
constexpr int QUEEN_ON_HALF_OPEN_FILE = 968;
constexpr int QUEEN_ON_OPEN_FILE = 971;

// A rook hemmed in on its row by its own pieces beside it (one or both sides), or with no
// empty square on its row at all.
constexpr int ROOK_ONE_NEIGHBOUR = 3;
constexpr int ROOK_TWO_NEIGHBOURS = 6;
constexpr int ROOK_SHUT_IN_ROW = 6;

// A queen out early while the knights and bishops are still at home: four, three or two of
// them.
constexpr int QUEEN_OUT_FOUR_AT_HOME = 16;
constexpr int QUEEN_OUT_THREE_AT_HOME = 8;
constexpr int QUEEN_OUT_TWO_AT_HOME = 3;
// A queen is worth more once the enemy has none left.
constexpr int LAST_QUEEN = 35;

// A king on an edge row with the three squares of the next row occupied has no way out.
constexpr int KING_SHUT_IN = 6;
// A king without an own pawn on its file: more so with no enemy pawn either (an open file).
constexpr int KING_ON_OPEN_FILE = 10;
constexpr int KING_ON_HALF_OPEN_FILE = 4;

int row_for(int side, int y) {
    return side == WHITE ? y : 7 - y;
}

// A minor piece or queen on d3/e3 (d6/e6 for Black) in front of its own unmoved centre pawn.
int blocks_centre_pawn(const EvalBoard& eb, int side, int x, int y) {
    if (x != 3 && x != 4) return 0;
    if (side == WHITE)
        return y == 5 && (pieces_of(eb, PAWN) & bit(6 * 8 + x)) != 0 ? BLOCKS_CENTRE_PAWN : 0;
    return y == 2 && (pieces_of(eb, -PAWN) & bit(1 * 8 + x)) != 0 ? BLOCKS_CENTRE_PAWN : 0;
}

// What the distance to the enemy king (dx files, dy rows) adds to a knight, a rook and a queen:
// a knight loses the distance, a rook three times the smaller of the two, and a queen gains
// the nearer it stands, the more on a diagonal.
constexpr int knight_near_king(int dx, int dy) {
    return -(dx + dy);
}
constexpr int rook_near_king(int dx, int dy) {
    return -3 * (dx < dy ? dx : dy);
}
constexpr int queen_near_king(int dx, int dy) {
    return 2 * (8 - dx - dy) + 4 * ((dx == dy ? 1 : 0) - (dx < dy ? dx : dy));
}

constexpr int abs_of(int d) {
    return d < 0 ? -d : d;
}

// One of them for every square of the enemy king (first index) and of the piece.
struct NearKing {
    int8_t v[64][64];
};

constexpr NearKing make_near_king(int (*term)(int, int)) {
    NearKing t{};
    for (int k = 0; k < 64; k++)
        for (int s = 0; s < 64; s++)
            t.v[k][s] = static_cast<int8_t>(term(abs_of(s % 8 - k % 8), abs_of(s / 8 - k / 8)));
    return t;
}

constexpr NearKing KNIGHT_NEAR_KING = make_near_king(knight_near_king);
constexpr NearKing ROOK_NEAR_KING = make_near_king(rook_near_king);
constexpr NearKing QUEEN_NEAR_KING = make_near_king(queen_near_king);

// The term of the piece on (x, y) of the side whose pawn threats are pt; a board without the
// enemy king has it off the board.
inline int near_king(const NearKing& table, int (*term)(int, int), const EvalBoard& eb,
                     const PawnThreats& pt, int side, int x, int y) {
    if (pt.enemy_king < 0) {
        const KingSquare& k = eb.bd->king[2 - side];
        return term(abs_of(x - k.x), abs_of(y - k.y));
    }
    return table.v[pt.enemy_king][y * 8 + x];
}

// Material points of a side and of its enemy, from the context record.
int own_points(const SearchContext& ctx, int side) {
    return side == WHITE ? ctx.white_points : ctx.black_points;
}

}  // namespace

int pawn_threat(const Board& bd, int x, int y, int side) {
    return pawn_threat(pawn_threats(make_eval_board(bd), side), y * 8 + x);
}

// An enemy pawn that can attack the square by one step forward (7 points for each neighbouring
// file), or by the double step from its initial row when the piece stands two rows in front of
// it (4 points): the square the pawn steps to, and on the double step the one it crosses, must
// be empty. Pieces on their own three back rows are never threatened. Each set is moved so that
// its bits fall on the threatened squares.
PawnThreats pawn_threats(const EvalBoard& eb, int side) {
    const uint64_t empty = pieces_of(eb, 0);
    const uint64_t enemy_pawns = side_pieces(eb, 3 - side, PAWN);
    PawnThreats pt;
    if (side == WHITE) {
        // The enemy pawns come down the board (towards higher squares) onto row y - 1: the empty
        // squares one step and two steps in front of them, then moved onto the squares they
        // attack from there.
        const uint64_t one = empty & (enemy_pawns << 8);
        const uint64_t two = empty & (one << 8);
        const uint64_t rows = rows_below(2);
        pt.seven[0] = (one << 9) & ~FILE_A & rows;
        pt.seven[1] = (one << 7) & ~FILE_H & rows;
        pt.four[0] = (two << 9) & ~FILE_A & row_mask(4);
        pt.four[1] = (two << 7) & ~FILE_H & row_mask(4);
    } else {
        const uint64_t one = empty & (enemy_pawns >> 8);
        const uint64_t two = empty & (one >> 8);
        const uint64_t rows = rows_above(5);
        pt.seven[0] = (one >> 7) & ~FILE_A & rows;
        pt.seven[1] = (one >> 9) & ~FILE_H & rows;
        pt.four[0] = (two >> 7) & ~FILE_A & row_mask(3);
        pt.four[1] = (two >> 9) & ~FILE_H & row_mask(3);
    }
    pt.any = pt.seven[0] | pt.seven[1] | pt.four[0] | pt.four[1];
    const KingSquare& k = eb.bd->king[2 - side];
    pt.enemy_king = ((k.x | k.y) & ~7) == 0 ? k.y * 8 + k.x : -1;
    return pt;
}

int knight_term(const Board& bd, int side, int x, int y, const SearchContext& ctx) {
    const EvalBoard eb = make_eval_board(bd);
    return knight_term(eb, pawn_threats(eb, side), side, x, y, ctx);
}

int knight_term(const EvalBoard& eb, const PawnThreats& pt, int side, int x, int y,
                const SearchContext& ctx) {
    const int t = ctx.total_points;
    const int r = row_for(side, y);
    int base = t <= 49 ? 260 + t : t <= 60 ? 310 : 250 + t;
    int v = eval_tables.piece_square[KNIGHT - 1][r * 8 + x] + base;
    if (t > 76 && r <= 3) v -= 7 - r;
    v -= pawn_threat(pt, y * 8 + x);
    v += near_king(KNIGHT_NEAR_KING, knight_near_king, eb, pt, side, x, y);
    v -= blocks_centre_pawn(eb, side, x, y);
    return v;
}

int bishop_term(const Board& bd, int side, int x, int y, const SearchContext& ctx) {
    return bishop_term(make_eval_board(bd), side, x, y, ctx);
}

int bishop_term(const EvalBoard& eb, int side, int x, int y, const SearchContext& ctx) {
    const int t = ctx.total_points;
    const int r = row_for(side, y);
    int v = eval_tables.piece_square[BISHOP - 1][r * 8 + x] + (t >= 50 ? 325 : 375 - t);
    v -= blocks_centre_pawn(eb, side, x, y);
    return v;
}

namespace {

// What its row adds to a rook on file x, for every row: two points for each empty square from
// it towards file a and towards file h up to the first occupied one (by the occupied squares'
// bits of the row), less a penalty when there is none; and the penalty for its own pawns,
// knights, bishops or king beside it (by their bits of the row).
struct RookRows {
    int8_t runs[8][256];
    int8_t beside[8][256];
};

constexpr RookRows make_rook_rows() {
    RookRows t{};
    for (int x = 0; x < 8; x++) {
        for (int row = 0; row < 256; row++) {
            int m = 0;
            for (int f = x - 1; f >= 0 && (row >> f & 1) == 0; f--) m++;
            for (int f = x + 1; f <= 7 && (row >> f & 1) == 0; f++) m++;
            t.runs[x][row] = static_cast<int8_t>(2 * m - (m == 0 ? ROOK_SHUT_IN_ROW : 0));
            const int n =
                (x > 0 && (row >> (x - 1) & 1) != 0) + (x < 7 && (row >> (x + 1) & 1) != 0);
            t.beside[x][row] = static_cast<int8_t>(n == 0   ? 0
                                                   : n == 1 ? -ROOK_ONE_NEIGHBOUR
                                                            : -ROOK_TWO_NEIGHBOURS);
        }
    }
    return t;
}

constexpr RookRows ROOK_ROWS = make_rook_rows();

}  // namespace

int rook_term(const Board& bd, int side, int x, int y) {
    const EvalBoard eb = make_eval_board(bd);
    return rook_term(eb, pawn_threats(eb, side), side, x, y);
}

int rook_term(const EvalBoard& eb, const PawnThreats& pt, int side, int x, int y) {
    const Board& bd = *eb.bd;
    const int r = row_for(side, y);
    int base = pawns_on_file(bd, side, x) > 0       ? ROOK_BEHIND_OWN_PAWN
               : pawns_on_file(bd, 3 - side, x) > 0 ? ROOK_ON_HALF_OPEN_FILE
                                                    : ROOK_ON_OPEN_FILE;
    int v = eval_tables.piece_square[ROOK - 1][r * 8 + x] + base;
    v -= pawn_threat(pt, y * 8 + x);
    v += near_king(ROOK_NEAR_KING, rook_near_king, eb, pt, side, x, y);
    const uint64_t own = side_pieces(eb, side, PAWN) | side_pieces(eb, side, KNIGHT) |
                         side_pieces(eb, side, BISHOP) | side_pieces(eb, side, KING);
    v += ROOK_ROWS.beside[x][(own >> (8 * y)) & 0xff];
    v += ROOK_ROWS.runs[x][(eb.occupied >> (8 * y)) & 0xff];
    return v;
}

int queen_term(const Board& bd, int side, int x, int y, const SearchContext& ctx) {
    const EvalBoard eb = make_eval_board(bd);
    return queen_term(eb, pawn_threats(eb, side), side, x, y, ctx);
}

int queen_term(const EvalBoard& eb, const PawnThreats& pt, int side, int x, int y,
               const SearchContext& ctx) {
    const Board& bd = *eb.bd;
    const int t = ctx.total_points;
    const int r = row_for(side, y);
    int base = pawns_on_file(bd, side, x) > 0       ? QUEEN_BEHIND_OWN_PAWN
               : pawns_on_file(bd, 3 - side, x) > 0 ? QUEEN_ON_HALF_OPEN_FILE
                                                    : QUEEN_ON_OPEN_FILE;
    int v = eval_tables.piece_square[QUEEN - 1][r * 8 + x] + base;
    if (t <= 34) v += 5 * (35 - t);
    if (r <= 6) {
        if (t == ALL_MATERIAL_POINTS) v -= eval_tables.queen_row_penalty[r];
        // Knights and bishops still at home while the queen is already out.
        const int home = (side == WHITE ? 7 : 0) * 8;
        const uint64_t knights = side_pieces(eb, side, KNIGHT);
        const uint64_t bishops = side_pieces(eb, side, BISHOP);
        int n = ((knights & bit(home + 1)) != 0) + ((knights & bit(home + 6)) != 0) +
                ((bishops & bit(home + 2)) != 0) + ((bishops & bit(home + 5)) != 0);
        if (n == 4) v -= QUEEN_OUT_FOUR_AT_HOME;
        if (n == 3) v -= QUEEN_OUT_THREE_AT_HOME;
        if (n == 2) v -= QUEEN_OUT_TWO_AT_HOME;
    }
    v -= eval_tables.half_table[pawn_threat(pt, y * 8 + x)];
    v -= blocks_centre_pawn(eb, side, x, y);
    if (piece_count(bd, 3 - side, QUEEN) == 0) v += LAST_QUEEN;
    v += near_king(QUEEN_NEAR_KING, queen_near_king, eb, pt, side, x, y);
    return v;
}

namespace {

// Around each square: the squares within two files and two rows (the square itself left out);
// those of them whose own pawns shelter a king there (the rows between it and the middle of the
// board, and its own row while it stands in the middle rows); for each side, the three squares
// of the row in front of a king that has left its three home rows (none on those rows); and,
// on the two edge rows, the three squares of the next row that shut the king in.
struct KingZones {
    uint64_t zone[64];
    uint64_t shelter[64];
    uint64_t shield[2][64];
    uint64_t next_row[64];
};

constexpr KingZones make_king_zones() {
    KingZones t{};
    for (int s = 0; s < 64; s++) {
        const int x = s % 8, y = s / 8;
        for (int zy = y - 2; zy <= y + 2; zy++)
            for (int zx = x - 2; zx <= x + 2; zx++)
                if (zx >= 0 && zx <= 7 && zy >= 0 && zy <= 7 && zy * 8 + zx != s)
                    t.zone[s] |= uint64_t{1} << (zy * 8 + zx);
        const uint64_t shelter_rows =
            (y <= 3 ? rows_below(y) : rows_above(y)) | (y >= 2 && y <= 5 ? row_mask(y) : 0);
        t.shelter[s] = t.zone[s] & shelter_rows;
        const uint64_t files = file_mask(x) | neighbour_files(x);
        if (y >= 3) t.shield[WHITE - 1][s] = row_mask(y - 1) & files;
        if (y <= 4) t.shield[BLACK - 1][s] = row_mask(y + 1) & files;
        if (y == 0 || y == 7) t.next_row[s] = row_mask(y == 0 ? 1 : 6) & files;
    }
    return t;
}

constexpr KingZones KING_ZONES = make_king_zones();

}  // namespace

int king_term(const Board& bd, int side, int x, int y, const SearchContext& ctx) {
    return king_term(make_eval_board(bd), side, x, y, ctx);
}

int king_term(const EvalBoard& eb, int side, int x, int y, const SearchContext& ctx) {
    const Board& bd = *eb.bd;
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
    if (t <= 49) {
        // Every square of the next row on files x - 1 .. x + 1 occupied.
        const uint64_t next = KING_ZONES.next_row[y * 8 + x];
        if (next != 0 && (eb.occupied & next) == next) v -= KING_SHUT_IN;
    }
    if (enemy_heavy || piece_count(bd, enemy, BISHOP) > 0) v += king_safety(eb, x, y, side);
    return v;
}

int king_safety(const Board& bd, int x, int y, int side) {
    return king_safety(make_eval_board(bd), x, y, side);
}

int king_safety(const EvalBoard& eb, int x, int y, int side) {
    const Board& bd = *eb.bd;
    const int enemy = 3 - side;
    const int sq = y * 8 + x;
    const uint64_t zone = KING_ZONES.zone[sq];
    auto own = [&](int kind) { return side_pieces(eb, side, kind); };
    auto theirs = [&](int kind) { return side_pieces(eb, enemy, kind); };
    // Own queens count 2, own rooks, knights, bishops and sheltering pawns 1, and the pawns in
    // front of a king away from home 1 more; enemy queens 4, rooks, knights and bishops 2, pawns
    // 1 against. Few pieces stand in the zone, so they are counted one by one, each set of
    // the gain's once.
    const uint64_t own_pieces = own(ROOK) | own(KNIGHT) | own(BISHOP) | own(QUEEN);
    const int gain = sparse_count((zone & own_pieces) | (KING_ZONES.shelter[sq] & own(PAWN))) +
                     sparse_count(zone & own(QUEEN)) +
                     sparse_count(KING_ZONES.shield[side - 1][sq] & own(PAWN));
    const int loss = 4 * sparse_count(zone & theirs(QUEEN)) +
                     2 * sparse_count(zone & (theirs(ROOK) | theirs(KNIGHT) | theirs(BISHOP))) +
                     sparse_count(zone & theirs(PAWN));
    int sum = gain - loss;
    if (pawns_on_file(bd, side, x) == 0)
        sum -= pawns_on_file(bd, enemy, x) == 0 ? KING_ON_OPEN_FILE : KING_ON_HALF_OPEN_FILE;
    const int heavy = piece_count(bd, enemy, QUEEN) + piece_count(bd, enemy, ROOK);
    return sum * (heavy == 0 ? 1 : heavy == 1 ? 2 : 3);
}
