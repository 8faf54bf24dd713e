#include "board/rules.h"

#include "board/bits.h"
#include "board/geometry.h"
#include "board/movelist.h"
#include "board/state.h"

namespace {

constexpr int knight_steps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                    {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int king_steps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                  {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
// Rook lines: towards file a, towards file h, towards row 0, towards row 7.
constexpr int rook_steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int bishop_steps[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};

inline int32_t& at(Board& bd, int x, int y) {
    return bd.squares[y * 8 + x];
}
inline int32_t at(const Board& bd, int x, int y) {
    return bd.squares[y * 8 + x];
}

// Side index (0 White, 1 Black) of a nonzero piece code.
inline int owner(int32_t code) {
    return code > 0 ? 0 : 1;
}

inline int32_t abs_code(int32_t code) {
    return code < 0 ? -code : code;
}

// Sign of `side`'s pieces: +1 White, -1 Black.
inline int32_t sign_of(int side) {
    return side == WHITE ? 1 : -1;
}

inline bool king_on_board(const Board& bd, int side) {
    return on_board(bd.king[side - 1].x, bd.king[side - 1].y);
}

inline void count_off(Board& bd, int32_t code, int file) {
    int32_t a = abs_code(code);
    if (a >= ROOK && a <= QUEEN) bd.piece_count[owner(code)][a - 2]--;
    if (a == PAWN) bd.pawn_count[file][owner(code)]--;
}

inline void count_on(Board& bd, int32_t code, int file) {
    int32_t a = abs_code(code);
    if (a >= ROOK && a <= QUEEN) bd.piece_count[owner(code)][a - 2]++;
    if (a == PAWN) bd.pawn_count[file][owner(code)]++;
}

// Castling squares by wing: king from e, king to g/c, rook from h/a, rook to f/d.
inline void castle_files(int32_t castle, int& king_to, int& rook_from, int& rook_to) {
    if (castle == 1) {
        king_to = 6;
        rook_from = 7;
        rook_to = 5;
    } else {
        king_to = 2;
        rook_from = 0;
        rook_to = 3;
    }
}

inline int back_row(int side) {
    return side == WHITE ? 7 : 0;
}

// Tries `mv` for `side` in place: 1 when the side's king is then safe.
bool legal_after(Board& bd, Move mv, int side) {
    const TrialMoves trial(bd);
    make_move(bd, mv, side);
    bool safe = in_check(bd, side) == 0;
    unmake_move(bd, mv, side);
    return safe;
}

bool try_step(Board& bd, int side, int fx, int fy, int tx, int ty, int32_t promotion) {
    Move mv = {};
    mv.fx = fx;
    mv.fy = fy;
    mv.tx = tx;
    mv.ty = ty;
    mv.promotion = promotion;
    return legal_after(bd, mv, side);
}

// king_safe_on for the king of a kept board: the check test's answer for the king on `to`,
// read from the kept sets without changing the board. Only `from` and `to` would change, and
// neither is a square the test reads from `to` (`occupied` already leaves `from` out); the
// piece counts are those after `target` is taken, as the test gates on them.
bool kept_king_step_safe(const Board& bd, const BoardState& st, int side, int to, int32_t target,
                         uint64_t occupied) {
    const int enemy = 3 - side;
    const int32_t es = sign_of(enemy);
    const uint64_t* pieces = st.pieces;
    const int x = to & 7, y = to >> 3;
    const int py = side == WHITE ? y - 1 : y + 1;
    if (static_cast<unsigned>(py) < 8u) {
        uint64_t pawn_squares = 0;
        if (x > 0) pawn_squares |= uint64_t{1} << (py * 8 + x - 1);
        if (x < 7) pawn_squares |= uint64_t{1} << (py * 8 + x + 1);
        if ((pawn_squares & pieces[es * PAWN + 6]) != 0) return false;
    }
    if (king_on_board(bd, enemy)) {
        const int dx = bd.king[enemy - 1].x - x, dy = bd.king[enemy - 1].y - y;
        if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) return false;
    }
    const int32_t* counts = bd.piece_count[enemy - 1];
    if (counts[KNIGHT - 2] > 0 && (geometry.knight_set[to] & pieces[es * KNIGHT + 6]) != 0)
        return false;
    const int32_t* sq = bd.squares;
    const int queens = counts[QUEEN - 2] - (target == es * QUEEN);
    const uint64_t queen_set = pieces[es * QUEEN + 6];
    for (int orth = 1; orth >= 0; orth--) {
        const int32_t kind = orth ? ROOK : BISHOP;
        if (counts[kind - 2] - (target == es * kind) <= 0 && queens <= 0) continue;
        const uint64_t sliders = pieces[es * kind + 6] | queen_set;
        if (((orth ? geometry.orth_lines[to] : geometry.diag_lines[to]) & sliders) == 0) continue;
        for (int d = orth ? 0 : 4, end = d + 4; d < end; d++) {
            const uint64_t blockers = geometry.ray_set[to][d] & occupied;
            if ((blockers & sliders) == 0) continue;
            const int32_t code = sq[first_on_ray(blockers, d)];
            if (code == es * kind || code == es * QUEEN) return false;
        }
    }
    return true;
}

// Whether `side` is safe after the piece on `from` (its king, unless a search line has taken
// it) steps to `to`: the board changes exactly as far as make_move would change what the
// check test reads (squares, king fields, piece counts), and is restored after.
bool king_safe_on(Board& bd, int side, int from, int to, uint64_t occupied) {
    int32_t* sq = bd.squares;
    const int32_t piece = sq[from], target = sq[to];
    if (piece == KING * sign_of(side)) {
        if (const BoardState* st = state_of(bd))
            return kept_king_step_safe(bd, *st, side, to, target,
                                       occupied & ~(uint64_t{1} << from));
    }
    const KingSquare saved = bd.king[owner(piece)];
    const bool king = abs_code(piece) == KING;
    const int32_t kind = abs_code(target);
    int32_t* count =
        kind >= ROOK && kind <= QUEEN ? &bd.piece_count[owner(target)][kind - 2] : nullptr;
    // After a search line has taken the king the piece stepping is the enemy's; the kept sets
    // would not show it on its new square, so the check test then works from the squares.
    const bool paused = piece * sign_of(side) <= 0 && kept_state.board == &bd;
    if (paused) kept_state.board = nullptr;
    sq[to] = piece;
    sq[from] = 0;
    if (king) bd.king[owner(piece)] = {to % 8, to / 8};
    if (count != nullptr) --*count;
    occupied &= ~(uint64_t{1} << from | uint64_t{1} << to);
    if (piece != 0) occupied |= uint64_t{1} << to;
    const bool safe = in_check_on(bd, side, occupied) == 0;
    if (paused) kept_state.board = &bd;
    if (count != nullptr) ++*count;
    sq[from] = piece;
    sq[to] = target;
    if (king) bd.king[owner(piece)] = saved;
    return safe;
}

// 1 when the piece of `side` on (x, y) has a legal move (its king is handled separately).
bool piece_has_move(Board& bd, int side, int x, int y) {
    int32_t sign = sign_of(side);
    int32_t kind = abs_code(at(bd, x, y));
    if (kind == PAWN) {
        int dir = side == WHITE ? -1 : 1;
        int start = side == WHITE ? 6 : 1;
        int last = side == WHITE ? 0 : 7;
        int ny = y + dir;
        if (!on_board(x, ny)) return false;
        // Any promoted piece gives the same answer, so the queen stands for all four.
        int32_t promotion = ny == last ? QUEEN * sign : 0;
        if (at(bd, x, ny) == 0) {
            if (try_step(bd, side, x, y, x, ny, promotion)) return true;
            int ny2 = ny + dir;
            if (y == start && on_board(x, ny2) && at(bd, x, ny2) == 0 &&
                try_step(bd, side, x, y, x, ny2, 0))
                return true;
        }
        for (int dx = -1; dx <= 1; dx += 2) {
            int nx = x + dx;
            if (!on_board(nx, ny)) continue;
            if (at(bd, nx, ny) * sign < 0 && try_step(bd, side, x, y, nx, ny, promotion))
                return true;
        }
        return false;
    }
    if (kind == KNIGHT) {
        for (const auto& s : knight_steps) {
            int nx = x + s[0], ny = y + s[1];
            if (on_board(nx, ny) && at(bd, nx, ny) * sign <= 0 &&
                try_step(bd, side, x, y, nx, ny, 0))
                return true;
        }
        return false;
    }
    bool lines = kind == ROOK || kind == QUEEN;
    bool diagonals = kind == BISHOP || kind == QUEEN;
    for (int d = 0; d < 8; d++) {
        if (d < 4 ? !lines : !diagonals) continue;
        const int* s = d < 4 ? rook_steps[d] : bishop_steps[d - 4];
        for (int nx = x + s[0], ny = y + s[1]; on_board(nx, ny); nx += s[0], ny += s[1]) {
            int32_t target = at(bd, nx, ny);
            if (target * sign > 0) break;
            if (try_step(bd, side, x, y, nx, ny, 0)) return true;
            if (target != 0) break;
        }
    }
    return false;
}

// Appends the safe king steps of `side` onto empty squares (when `quiet`) and enemy pieces,
// in the order of the squares (a8 first), given the board's square sets.
int gen_king(Board& bd, int side, int ply, bool quiet, const SideSets& sets) {
    if (side != WHITE && side != BLACK) return 0;
    if (!king_on_board(bd, side)) return 0;
    const int x = bd.king[side - 1].x, y = bd.king[side - 1].y;
    const int from = y * 8 + x;
    const uint64_t own = side == WHITE ? sets.white : sets.black;
    const uint64_t enemy = side == WHITE ? sets.black : sets.white;
    const uint64_t occupied = sets.white | sets.black;
    int added = 0;
    for (uint64_t targets = geometry.king_set[from] & (quiet ? ~own : enemy); targets != 0;
         targets &= targets - 1) {
        const int to = __builtin_ctzll(targets);
        if (!king_safe_on(bd, side, from, to, occupied)) continue;
        if (ply < 0 || ply >= MAX_PLY) continue;
        int before = move_list[ply].count;
        append_move(ply, x, y, to % 8, to / 8);
        added += move_list[ply].count - before;
    }
    return added;
}

}  // namespace

namespace {

// The check test, given how to find the first occupied square of a line from the king.
template <typename FirstOnLine>
int check_test(const Board& bd, int side, FirstOnLine first_on_line) {
    if (side != WHITE && side != BLACK) return 0;
    if (!king_on_board(bd, side)) return 0;
    const int x = bd.king[side - 1].x, y = bd.king[side - 1].y;
    const int enemy = 3 - side;
    const int32_t es = sign_of(enemy);  // sign of the attacking pieces
    const int32_t* sq = bd.squares;
    const int k = y * 8 + x;

    // Pawns: a black pawn attacks towards row 7, so it stands one row nearer row 0 than its
    // target; a white pawn one row nearer row 7.
    int py = side == WHITE ? y - 1 : y + 1;
    if (static_cast<unsigned>(py) < 8u) {
        if (x > 0 && sq[py * 8 + x - 1] == es * PAWN) return PAWN;
        if (x < 7 && sq[py * 8 + x + 1] == es * PAWN) return PAWN;
    }

    if (king_on_board(bd, enemy)) {
        int dx = bd.king[enemy - 1].x - x, dy = bd.king[enemy - 1].y - y;
        if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) return KING;
    }

    // With the board kept, a group whose pieces stand on none of the king's knight squares or
    // lines is skipped. The kept sets may still hold an enemy piece that a trial step has just
    // taken (legal_target, king_safe_on), never one it has put on, so they only skip more.
    const BoardState* st = state_of(bd);
    const uint64_t all = ~uint64_t{0};
    const int32_t* counts = bd.piece_count[enemy - 1];
    if (counts[KNIGHT - 2] > 0 &&
        (st == nullptr || (geometry.knight_set[k] & st->pieces[es * KNIGHT + 6]) != 0)) {
        const int32_t knight = es * KNIGHT;
        const int8_t* t = geometry.knight[k];
        for (int i = 0, n = geometry.knight_count[k]; i < n; i++)
            if (sq[t[i]] == knight) return KNIGHT;
    }

    // Each line answers with its first occupied square, in this order of lines.
    bool queens = counts[QUEEN - 2] > 0;
    const uint64_t queen_set = st != nullptr ? st->pieces[es * QUEEN + 6] : all;
    if (counts[ROOK - 2] > 0 || queens) {
        const uint64_t sliders = st != nullptr ? st->pieces[es * ROOK + 6] | queen_set : all;
        if ((geometry.orth_lines[k] & sliders) != 0) {
            for (int d : {DIR_W, DIR_E, DIR_N, DIR_S}) {
                if ((geometry.ray_set[k][d] & sliders) == 0) continue;
                int32_t code = first_on_line(k, d);
                if (code == es * ROOK) return ROOK;
                if (code == es * QUEEN) return QUEEN;
            }
        }
    }
    if (counts[BISHOP - 2] > 0 || queens) {
        const uint64_t sliders = st != nullptr ? st->pieces[es * BISHOP + 6] | queen_set : all;
        if ((geometry.diag_lines[k] & sliders) != 0) {
            for (int d : {DIR_NW, DIR_NE, DIR_SW, DIR_SE}) {
                if ((geometry.ray_set[k][d] & sliders) == 0) continue;
                int32_t code = first_on_line(k, d);
                if (code == es * BISHOP) return BISHOP;
                if (code == es * QUEEN) return QUEEN;
            }
        }
    }
    return 0;
}

}  // namespace

int in_check(const Board& bd, int side) {
    const int32_t* sq = bd.squares;
    return check_test(bd, side, [sq](int k, int d) {
        const int8_t* r = geometry.ray[k][d];
        for (int i = 0, n = geometry.ray_length[k][d]; i < n; i++)
            if (sq[r[i]] != 0) return sq[r[i]];
        return 0;
    });
}

int in_check_on(const Board& bd, int side, uint64_t occupied) {
    const int32_t* sq = bd.squares;
    return check_test(bd, side, [sq, occupied](int k, int d) {
        const uint64_t blockers = geometry.ray_set[k][d] & occupied;
        return blockers != 0 ? sq[first_on_ray(blockers, d)] : 0;
    });
}

namespace {

// Writes one square of a board, and when the board is kept (Kept) its state follows.
template <bool Kept>
inline void place(Board& bd, int x, int y, int32_t code) {
    int32_t& square = at(bd, x, y);
    if (Kept) track_square(y * 8 + x, square, code);
    square = code;
}

// The general cases, out of line: play_step takes almost every move.
template <bool Kept>
[[gnu::noinline]] void play(Board& bd, Move& mv, int side) {
    mv.captured = 0;
    if (side != WHITE && side != BLACK) return;
    const int32_t sign = sign_of(side);
    if (mv.castle != 0 && mv.ep == 0) {
        int king_to, rook_from, rook_to;
        castle_files(mv.castle, king_to, rook_from, rook_to);
        int row = back_row(side);
        place<Kept>(bd, 4, row, 0);
        place<Kept>(bd, rook_from, row, 0);
        place<Kept>(bd, king_to, row, KING * sign);
        place<Kept>(bd, rook_to, row, ROOK * sign);
        bd.king[side - 1].x = king_to;
        return;
    }
    // Moves off the board are left alone (make and unmake both refuse them alike).
    if (!move_on_board(mv)) return;
    if (mv.ep != 0) {
        const int enemy = 3 - side;
        place<Kept>(bd, mv.fx, mv.fy, 0);
        place<Kept>(bd, mv.tx, mv.fy, 0);
        place<Kept>(bd, mv.tx, mv.ty, PAWN * sign);
        bd.pawn_count[mv.tx][enemy - 1]--;
        bd.pawn_count[mv.fx][side - 1]--;
        bd.pawn_count[mv.tx][side - 1]++;
        mv.captured = -PAWN * sign;
        return;
    }
    const int32_t piece = at(bd, mv.fx, mv.fy);
    const int32_t target = at(bd, mv.tx, mv.ty);
    const int32_t kind = abs_code(piece);
    const bool promotes = kind == PAWN && mv.promotion != 0;
    mv.captured = target;
    place<Kept>(bd, mv.tx, mv.ty, promotes ? mv.promotion : piece);
    place<Kept>(bd, mv.fx, mv.fy, 0);
    if (target != 0) count_off(bd, target, mv.tx);
    if (kind == KING) bd.king[owner(piece)] = {mv.tx, mv.ty};
    if (kind == PAWN) {
        if (promotes) {
            count_on(bd, mv.promotion, mv.tx);
            bd.pawn_count[mv.fx][owner(piece)]--;
        } else {
            bd.pawn_count[mv.fx][owner(piece)]--;
            bd.pawn_count[mv.tx][owner(piece)]++;
        }
    }
}

template <bool Kept>
[[gnu::noinline]] void take_back(Board& bd, const Move& mv, int side) {
    if (side != WHITE && side != BLACK) return;
    const int32_t sign = sign_of(side);
    if (mv.castle != 0 && mv.ep == 0) {
        int king_to, rook_from, rook_to;
        castle_files(mv.castle, king_to, rook_from, rook_to);
        int row = back_row(side);
        place<Kept>(bd, king_to, row, 0);
        place<Kept>(bd, rook_to, row, 0);
        place<Kept>(bd, 4, row, KING * sign);
        place<Kept>(bd, rook_from, row, ROOK * sign);
        bd.king[side - 1].x = 4;
        return;
    }
    if (!move_on_board(mv)) return;
    if (mv.ep != 0) {
        const int enemy = 3 - side;
        place<Kept>(bd, mv.fx, mv.fy, PAWN * sign);
        place<Kept>(bd, mv.tx, mv.ty, 0);
        place<Kept>(bd, mv.tx, mv.fy, -PAWN * sign);
        bd.pawn_count[mv.tx][enemy - 1]++;
        bd.pawn_count[mv.fx][side - 1]++;
        bd.pawn_count[mv.tx][side - 1]--;
        return;
    }
    const int32_t piece = at(bd, mv.tx, mv.ty);
    const int32_t pawn = mv.promotion > 0 ? PAWN : -PAWN;
    place<Kept>(bd, mv.tx, mv.ty, mv.captured);
    place<Kept>(bd, mv.fx, mv.fy, mv.promotion != 0 ? pawn : piece);
    if (mv.captured != 0) count_on(bd, mv.captured, mv.tx);
    if (abs_code(piece) == KING) bd.king[owner(piece)] = {mv.fx, mv.fy};
    if (mv.promotion != 0) {
        count_off(bd, mv.promotion, mv.tx);
        bd.pawn_count[mv.fx][owner(pawn)]++;
    } else if (abs_code(piece) == PAWN) {
        bd.pawn_count[mv.tx][owner(piece)]--;
        bd.pawn_count[mv.fx][owner(piece)]++;
    }
}

// The key change of squares `a` and `b` going from codes (a_before, b_before) to (a_after,
// b_after), both keys in one 64-bit sum as track_square adds them.
inline void track_two(int a, int32_t a_before, int32_t a_after, int b, int32_t b_before,
                      int32_t b_after) {
    BoardState& st = kept_state.state;
    const uint64_t a_bit = uint64_t{1} << a, b_bit = uint64_t{1} << b;
    st.pieces[a_before + 6] ^= a_bit;
    st.pieces[a_after + 6] ^= a_bit;
    st.pieces[b_before + 6] ^= b_bit;
    st.pieces[b_after + 6] ^= b_bit;
    const PosKey* ka = kept_state.square_keys[a];
    const PosKey* kb = kept_state.square_keys[b];
    uint64_t key, a_add, a_take, b_add, b_take;
    std::memcpy(&key, &st.key, 8);
    std::memcpy(&a_add, &ka[a_after + 6], 8);
    std::memcpy(&a_take, &ka[a_before + 6], 8);
    std::memcpy(&b_add, &kb[b_after + 6], 8);
    std::memcpy(&b_take, &kb[b_before + 6], 8);
    key += (a_add - a_take) + (b_add - b_take);
    std::memcpy(&st.key, &key, 8);
}

// Most moves are a piece stepping from one square to another, neither castling, en passant
// nor a promotion: play and take_back in a few stores, with exactly their effect.
inline bool plain_step(const Move& mv, int side) {
    return mv.castle == 0 && mv.ep == 0 && mv.promotion == 0 && (side == WHITE || side == BLACK) &&
           move_on_board(mv) && (mv.fx != mv.tx || mv.fy != mv.ty);
}

// The king field and the pawn counts after `piece` has stepped from file fx to (tx, ty).
inline void step_counts(Board& bd, int32_t piece, int fx, int tx, int ty) {
    const int32_t kind = abs_code(piece);
    if (kind == KING) bd.king[owner(piece)] = {tx, ty};
    if (kind == PAWN) {
        bd.pawn_count[fx][owner(piece)]--;
        bd.pawn_count[tx][owner(piece)]++;
    }
}

template <bool Kept>
inline void play_step(Board& bd, Move& mv) {
    const int from = mv.fy * 8 + mv.fx, to = mv.ty * 8 + mv.tx;
    int32_t* sq = bd.squares;
    const int32_t piece = sq[from], target = sq[to];
    mv.captured = target;
    if (Kept) track_two(to, target, piece, from, piece, 0);
    sq[to] = piece;
    sq[from] = 0;
    if (target != 0) count_off(bd, target, mv.tx);
    step_counts(bd, piece, mv.fx, mv.tx, mv.ty);
}

template <bool Kept>
inline void take_back_step(Board& bd, const Move& mv) {
    const int from = mv.fy * 8 + mv.fx, to = mv.ty * 8 + mv.tx;
    int32_t* sq = bd.squares;
    const int32_t piece = sq[to], vacated = sq[from];
    if (Kept) track_two(to, piece, mv.captured, from, vacated, piece);
    sq[to] = mv.captured;
    sq[from] = piece;
    if (mv.captured != 0) count_on(bd, mv.captured, mv.tx);
    step_counts(bd, piece, mv.tx, mv.fx, mv.fy);
}

}  // namespace

void make_move(Board& bd, Move& mv, int side) {
    const bool plain = plain_step(mv, side);
    if (kept_state.board != &bd) {
        if (plain) {
            play_step<false>(bd, mv);
        } else {
            play<false>(bd, mv, side);
        }
        return;
    }
    if (plain) {
        play_step<true>(bd, mv);
        check_kept_board(bd, "make_move");
        return;
    }
    // Every other code written comes from the squares or is a whole piece of the side.
    if (mv.promotion != 0 && !trackable_code(mv.promotion)) {
        kept_state.board = nullptr;
        return play<false>(bd, mv, side);
    }
    play<true>(bd, mv, side);
    check_kept_board(bd, "make_move");
}

void unmake_move(Board& bd, const Move& mv, int side) {
    const bool plain = plain_step(mv, side);
    if (kept_state.board != &bd) {
        if (plain) {
            take_back_step<false>(bd, mv);
        } else {
            take_back<false>(bd, mv, side);
        }
        return;
    }
    if (plain && trackable_code(mv.captured)) {
        take_back_step<true>(bd, mv);
        check_kept_board(bd, "unmake_move");
        return;
    }
    if (!trackable_code(mv.captured)) {
        kept_state.board = nullptr;
        return take_back<false>(bd, mv, side);
    }
    take_back<true>(bd, mv, side);
    check_kept_board(bd, "unmake_move");
}

int ep_status(Board& bd, const Move* last, int side) {
    if (last == nullptr || last->castle != 0 || last->ep != 0) return -1;
    // A move of two rows first: most moves are none, and it reads no square (in 64 bits, as
    // the rows are not known to be on the board yet).
    const int64_t rows = int64_t{last->fy} - last->ty;
    if (rows != 2 && rows != -2) return -1;
    if (side != WHITE && side != BLACK) return -1;
    if (!move_on_board(*last)) return -1;
    if (abs_code(at(bd, last->tx, last->ty)) != PAWN) return -1;

    const int32_t sign = sign_of(side);
    const int from_row = side + 2;
    const int to_row = side == WHITE ? 2 : 5;
    const int tx = last->tx;
    // The pawn to be taken must stand beside the capturer with the square behind it free;
    // anything else is not a double step this side can answer, and trying it would corrupt
    // the board on the take-back.
    if (at(bd, tx, from_row) != -PAWN * sign || at(bd, tx, to_row) != 0) return -1;

    Move trial = {};
    trial.fy = from_row;
    trial.tx = tx;
    trial.ty = to_row;
    bool left = false, right = false;
    if (tx - 1 >= 0 && at(bd, tx - 1, from_row) == PAWN * sign) {
        trial.fx = tx - 1;
        trial.ep = -1;
        left = legal_after(bd, trial, side);
    }
    if (tx + 1 <= 7 && at(bd, tx + 1, from_row) == PAWN * sign) {
        trial.fx = tx + 1;
        trial.ep = 1;
        right = legal_after(bd, trial, side);
    }
    if (left && right) return 2;
    if (left) return 0;
    if (right) return 1;
    return -1;
}

int castle_legal(int side, int wing, Board& bd, int right_ks, int right_qs) {
    if (side != WHITE && side != BLACK) return -1;
    if (wing != 1 && wing != 2) return -1;
    if ((wing == 1 ? right_ks : right_qs) == 0) return 0;
    const int32_t sign = sign_of(side);
    const int row = back_row(side);
    const int rook_file = wing == 1 ? 7 : 0;
    if (at(bd, rook_file, row) != ROOK * sign || at(bd, 4, row) != KING * sign) return 0;
    // The squares between first: they are cheaper to look at than the check test.
    if (wing == 1) {
        if (at(bd, 5, row) != 0 || at(bd, 6, row) != 0) return 0;
    } else {
        if (at(bd, 1, row) != 0 || at(bd, 2, row) != 0 || at(bd, 3, row) != 0) return 0;
    }
    const uint64_t occupied = board_occupied(bd);
    if (in_check_on(bd, side, occupied)) return 0;
    // The king walks alone over the square next to it and onto its destination.
    const int step = wing == 1 ? 1 : -1;
    const KingSquare saved = bd.king[side - 1];
    const uint64_t without_king = occupied & ~(uint64_t{1} << (row * 8 + 4));
    int legal = 1;
    for (int n = 1; n <= 2 && legal; n++) {
        int file = 4 + step * n;
        at(bd, 4, row) = 0;
        at(bd, file, row) = KING * sign;
        bd.king[side - 1] = {file, row};
        if (in_check_on(bd, side, without_king | uint64_t{1} << (row * 8 + file))) legal = 0;
        at(bd, file, row) = 0;
        at(bd, 4, row) = KING * sign;
    }
    bd.king[side - 1] = saved;
    return legal;
}

int no_legal_move(int side, Board& bd, int kind, int epx, int epy) {
    (void)kind;  // a shortcut hint only: the full test gives the same answer
    if (side != WHITE && side != BLACK) return 1;
    const int32_t sign = sign_of(side);

    if (king_on_board(bd, side)) {
        int x = bd.king[side - 1].x, y = bd.king[side - 1].y;
        const uint64_t occupied = board_occupied(bd);
        for (const auto& s : king_steps) {
            int nx = x + s[0], ny = y + s[1];
            if (on_board(nx, ny) && at(bd, nx, ny) * sign <= 0 &&
                king_safe_on(bd, side, y * 8 + x, ny * 8 + nx, occupied))
                return 0;
        }
    }

    for (int i = 0; i < 64; i++) {
        int32_t code = bd.squares[i] * sign;
        if (code <= 0 || code == KING || code > KING) continue;
        if (piece_has_move(bd, side, i % 8, i / 8)) return 0;
    }

    // En passant onto the given file; the rows follow from the side (the capturer stands on
    // row 3 for White, row 4 for Black) whatever row the caller named.
    if (epx >= 0 && epy >= 0 && epx < 8) {
        const int from_row = side + 2;
        const int to_row = side == WHITE ? 2 : 5;
        if (at(bd, epx, from_row) == -PAWN * sign && at(bd, epx, to_row) == 0) {
            for (int dx = -1; dx <= 1; dx += 2) {
                int fx = epx + dx;
                if (fx < 0 || fx > 7 || at(bd, fx, from_row) != PAWN * sign) continue;
                Move trial = {};
                trial.fx = fx;
                trial.fy = from_row;
                trial.tx = epx;
                trial.ty = to_row;
                trial.ep = fx - epx;
                if (legal_after(bd, trial, side)) return 0;
            }
        }
    }
    return 1;
}

int gen_king_moves(Board& bd, int side, int ply) {
    return gen_king(bd, side, ply, true, board_side_sets(bd));
}

int gen_king_captures(Board& bd, int side, int ply) {
    return gen_king(bd, side, ply, false, board_side_sets(bd));
}

int gen_king_moves(Board& bd, int side, int ply, const SideSets& sets) {
    return gen_king(bd, side, ply, true, sets);
}

int gen_king_captures(Board& bd, int side, int ply, const SideSets& sets) {
    return gen_king(bd, side, ply, false, sets);
}

int insufficient_material(const Board& bd, int total) {
    if (total == 0) return 1;
    if (total != 3) return 0;
    for (const auto& counts : bd.piece_count)
        if (counts[KNIGHT - 2] == 1 || counts[BISHOP - 2] == 1) return 1;
    return 0;
}

int mating_material(const Board& bd, int side, int a, int b) {
    if (a > 0 && b > 0) return 0;
    if (side != WHITE && side != BLACK) return 0;
    auto can_mate = [&bd](int s) {
        const int32_t* c = bd.piece_count[s - 1];
        return c[ROOK - 2] > 0 || c[QUEEN - 2] > 0 || c[BISHOP - 2] > 1;
    };
    if (a != 0) return can_mate(side) ? 1 : 0;
    return can_mate(3 - side) ? -1 : 0;
}

int pawn_path_clear(const Board& bd, int x, int y, int step) {
    if (y < 1 || y > 6) return 1;
    if (x < 0 || x > 7) return 1;
    if (abs_code(at(bd, x, y)) == PAWN) return 0;
    const int dir = step > 0 ? 1 : -1;
    const int end = dir > 0 ? 6 : 1;
    for (int r = y + dir; dir > 0 ? r <= end : r >= end; r += dir)
        if (abs_code(at(bd, x, r)) == PAWN) return 0;
    return 1;
}

std::string unplayable_reason(const int32_t squares[64], int side) {
    int kings[2] = {0, 0}, pieces[2] = {0, 0};
    for (int i = 0; i < 64; i++) {
        int p = squares[i];
        if (p == 0) continue;
        int s = p > 0 ? 0 : 1;
        pieces[s]++;
        if (p == KING || p == -KING) kings[s]++;
        if ((p == PAWN || p == -PAWN) && (i < 8 || i >= 56))
            return "Pawn on the First or Last Rank";
    }
    if (kings[0] != 1 || kings[1] != 1) return "Each Side Needs Exactly One King";
    if (pieces[0] > 16 || pieces[1] > 16) return "More Than 16 Pieces of One Side";
    Board bd = board_from_squares(squares);
    if (in_check(bd, 3 - side)) return "The Side Not to Move is in Check";
    return "";
}

bool move_on_board(const Move& mv) {
    return on_board(mv.fx, mv.fy) && on_board(mv.tx, mv.ty);
}
