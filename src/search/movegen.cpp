#include "search/movegen.h"

#include <algorithm>
#include <cstdlib>

#include "board/bits.h"
#include "board/castling.h"
#include "board/display.h"
#include "board/geometry.h"
#include "board/movelist.h"
#include "board/poslist.h"
#include "board/rules.h"
#include "board/state.h"
#include "eval/eval.h"
#include "io/console.h"
#include "search/ordering.h"
#include "search/search.h"

namespace {

// What a generator keeps of each piece's targets.
enum GenMode { GEN_ALL, GEN_CAPTURES, GEN_TACTICAL };

inline int sign(int v) {
    return (v > 0) - (v < 0);
}

inline bool is_enemy(int piece, int side) {
    return side == WHITE ? piece < 0 : piece > 0;
}

// Everything one generator call needs while it walks the pieces.
struct Gen {
    Board& bd;
    MoveList& list;
    int side;
    int full;     // the exact test was asked for
    int checked;  // the side starts in check (only then does the exact test differ)
    int kx;       // the enemy king, for the checking-move rules
    int ky;
    bool rook_promotions = false;  // the full rules: a pawn may also become a rook
    bool count_only = false;       // legal moves are counted, not written
    int64_t counted = 0;
    uint64_t own = 0;  // the squares of the side's pieces and of the enemy's
    uint64_t enemy = 0;
    // Outside check only a piece standing first on a line from its own king, with an enemy
    // slider of that line's kind next behind it, can uncover the king: `pinned` holds exactly
    // these pieces when pins_known. Without it every piece on a king line gets the line test.
    bool pins_known = false;
    uint64_t pinned = 0;
    // With the enemy king on the board: the empty squares from which a rook-like or a
    // bishop-like piece would see it along a clear line, and the knight squares around it.
    bool king_known = false;
    uint64_t orth_checks = 0;
    uint64_t diag_checks = 0;
    uint64_t knight_checks = 0;
    // In check, with the board kept and both kings where their fields say: the squares a
    // piece other than the king must move to for its move to be legal (the checking piece's
    // square and, for a slider, the squares between it and the king; none in double check).
    bool evasions_known = false;
    uint64_t evasions = 0;
    // Whether checked and the pins or evasions are worked out yet: a capture generator leaves
    // them until it finds its first target, which some of its calls never do.
    bool tests_ready = false;
};

// Every square strictly between two squares on one line is empty.
bool line_clear(const int32_t* sq, int x1, int y1, int x2, int y2) {
    int dx = sign(x2 - x1);
    int dy = sign(y2 - y1);
    int x = x1 + dx;
    int y = y1 + dy;
    while (x != x2 || y != y2) {
        if (sq[y * 8 + x] != 0) return false;
        x += dx;
        y += dy;
    }
    return true;
}

// Whether a rook-like (orth) or bishop-like (diag) piece on (x, y) would attack (kx, ky).
bool slider_would_check(const int32_t* sq, int x, int y, int kx, int ky, bool orth, bool diag) {
    int dx = kx - x;
    int dy = ky - y;
    if (dx == 0 && dy == 0) return false;
    bool line = (orth && (dx == 0 || dy == 0)) || (diag && std::abs(dx) == std::abs(dy));
    return line && line_clear(sq, x, y, kx, ky);
}

// Whether every target of the piece on `from` is legal without a test (legal_target's first
// answer).
inline bool free_to_leave(const Gen& g, int from) {
    return !(g.full && g.checked) && g.pins_known && !has_square(g.pinned, from);
}

bool test_target(Gen& g, int fx, int fy, int tx, int ty);

// Places the piece on the target, tests the mover's king, restores. True when legal.
inline bool legal_target(Gen& g, int fx, int fy, int tx, int ty) {
    const bool exact = g.full && g.checked;
    if (!exact) {
        if (g.pins_known) {
            if (!has_square(g.pinned, fy * 8 + fx)) return true;
        } else {
            // The pin test looks only at a line through the king and the vacated square.
            int dx = fx - g.bd.king[g.side - 1].x;
            int dy = fy - g.bd.king[g.side - 1].y;
            if (dx != 0 && dy != 0 && dx != dy && dx != -dy) return true;
        }
    }
    if (exact && g.evasions_known && !has_square(g.evasions, ty * 8 + tx)) return false;
    return test_target(g, fx, fy, tx, ty);
}

// legal_target's test on the board, out of line: most targets never need it.
[[gnu::noinline]] bool test_target(Gen& g, int fx, int fy, int tx, int ty) {
    const bool exact = g.full && g.checked;
    int32_t* sq = g.bd.squares;
    int from = fy * 8 + fx;
    int to = ty * 8 + tx;
    int piece = sq[from];
    int victim = sq[to];
    int vt = std::abs(victim);
    int opp = 3 - g.side;
    sq[to] = piece;
    sq[from] = 0;
    if (vt >= ROOK && vt <= QUEEN) g.bd.piece_count[opp - 1][vt - 2]--;
    // Out of check only a line through the vacated square can open onto the king, so there
    // the pin test gives exactly the answer of the full in-check test, at a fraction of its
    // cost; in check the full test is needed.
    const uint64_t occupied = ((g.own | g.enemy) & ~(uint64_t{1} << from)) | uint64_t{1} << to;
    bool attacked = exact ? in_check_on(g.bd, g.side, occupied) != 0
                          : discovered_check(g.bd, g.side, fx, fy, tx, ty) != 0;
    if (vt >= ROOK && vt <= QUEEN) g.bd.piece_count[opp - 1][vt - 2]++;
    sq[from] = piece;
    sq[to] = victim;
    return !attacked;
}

// The pieces of `side` that the line test could stop, found once per generation. A slider
// already giving check (the side's check flag was not asked for) leaves pins_known clear.
void find_pins(Gen& g) {
    g.pins_known = false;
    g.pinned = 0;
    const KingSquare k = g.bd.king[g.side - 1];
    if (!on_board(k.x, k.y)) return;
    const int32_t* sq = g.bd.squares;
    const int32_t* counts = g.bd.piece_count[2 - g.side];  // the opponent's
    const bool orth_sliders = counts[ROOK - 2] + counts[QUEEN - 2] != 0;
    const bool diag_sliders = counts[BISHOP - 2] + counts[QUEEN - 2] != 0;
    const int32_t es = g.side == WHITE ? -1 : 1;
    const int ks = k.y * 8 + k.x;
    const uint64_t occupied = g.own | g.enemy;
    // With the board kept the sets are those of the squares, and each enemy slider on a line
    // of its kind through the king is looked at alone: with no piece between them it gives
    // check, and with exactly one, that piece is pinned if it is the side's own.
    if (const BoardState* st = state_of(g.bd)) {
        const uint64_t queens = st->pieces[es * QUEEN + 6];
        const uint64_t orth_set = st->pieces[es * ROOK + 6] | queens;
        const uint64_t diag_set = st->pieces[es * BISHOP + 6] | queens;
        const uint64_t on_lines = (orth_sliders ? orth_set & geometry.orth_lines[ks] : 0) |
                                  (diag_sliders ? diag_set & geometry.diag_lines[ks] : 0);
        for (uint64_t set = on_lines; set != 0; set &= set - 1) {
            const uint64_t blockers = squares_between(ks, __builtin_ctzll(set)) & occupied;
            if (blockers == 0) return;
            if ((blockers & (blockers - 1)) == 0) g.pinned |= blockers & g.own;
        }
        g.pins_known = true;
        return;
    }
    for (int d = 0; d < 8; d++) {
        const bool orth = d < 4;
        if (!(orth ? orth_sliders : diag_sliders)) continue;
        uint64_t blockers = geometry.ray_set[ks][d] & occupied;
        if (blockers == 0) continue;
        const int32_t slider = es * (orth ? ROOK : BISHOP);
        const int32_t queen = es * QUEEN;
        const int first = first_on_ray(blockers, d);
        if (sq[first] == slider || sq[first] == queen) return;
        if (!has_square(g.own, first)) continue;  // an enemy piece shuts the line
        blockers &= ~(uint64_t{1} << first);
        if (blockers == 0) continue;
        const int second = first_on_ray(blockers, d);
        if (sq[second] == slider || sq[second] == queen) g.pinned |= uint64_t{1} << first;
    }
    g.pins_known = true;
}

// The evasion squares of a side in check (Gen::evasions), from the kept sets.
void find_evasions(Gen& g) {
    g.evasions_known = false;
    const BoardState* st = state_of(g.bd);
    if (st == nullptr) return;
    const int32_t* sq = g.bd.squares;
    const int32_t own = g.side == WHITE ? 1 : -1, es = -own;
    const KingSquare k = g.bd.king[g.side - 1];
    const KingSquare ek = g.bd.king[2 - g.side];
    if (!on_board(k.x, k.y) || sq[k.y * 8 + k.x] != own * KING) return;
    if (on_board(ek.x, ek.y) && sq[ek.y * 8 + ek.x] != es * KING) return;
    const int ks = k.y * 8 + k.x;
    const uint64_t* pieces = st->pieces;
    // The pawns that attack the king stand one row towards their own side of it.
    uint64_t pawn_squares = 0;
    const int py = g.side == WHITE ? k.y - 1 : k.y + 1;
    if (static_cast<unsigned>(py) < 8u) {
        if (k.x > 0) pawn_squares |= uint64_t{1} << (py * 8 + k.x - 1);
        if (k.x < 7) pawn_squares |= uint64_t{1} << (py * 8 + k.x + 1);
    }
    uint64_t checkers = (pawn_squares & pieces[es * PAWN + 6]) |
                        (geometry.knight_set[ks] & pieces[es * KNIGHT + 6]) |
                        (geometry.king_set[ks] & pieces[es * KING + 6]);
    uint64_t between = 0;
    const uint64_t occupied = g.own | g.enemy;
    const uint64_t queens = pieces[es * QUEEN + 6];
    for (int d = 0; d < 8; d++) {
        const uint64_t sliders = (d < 4 ? pieces[es * ROOK + 6] : pieces[es * BISHOP + 6]) | queens;
        const uint64_t blockers = geometry.ray_set[ks][d] & occupied;
        if (blockers == 0) continue;
        const int first = first_on_ray(blockers, d);
        if (!has_square(sliders, first)) continue;
        checkers |= uint64_t{1} << first;
        between |= geometry.ray_set[ks][d] & ~geometry.ray_set[first][d];
    }
    g.evasions = (checkers & (checkers - 1)) != 0 ? 0 : checkers | between;
    g.evasions_known = true;
}

// The squares from which a quiet move would give check, for gen_tactical.
void find_checking_squares(Gen& g) {
    g.king_known = on_board(g.kx, g.ky);
    g.orth_checks = g.diag_checks = g.knight_checks = 0;
    if (!g.king_known) return;
    const int ks = g.ky * 8 + g.kx;
    const uint64_t occupied = g.own | g.enemy;
    for (int d = 0; d < 8; d++) {
        // The line from the king up to its first piece, that piece left out.
        uint64_t line = geometry.ray_set[ks][d];
        const uint64_t blockers = line & occupied;
        if (blockers != 0) {
            const int first = first_on_ray(blockers, d);
            line &= ~(geometry.ray_set[first][d] | uint64_t{1} << first);
        }
        (d < 4 ? g.orth_checks : g.diag_checks) |= line;
    }
    g.knight_checks = geometry.knight_set[ks];
}

// The check flag and the pins (or, in check under the exact test, the evasions) the target
// tests read.
void prepare_tests(Gen& g) {
    g.tests_ready = true;
    g.checked = g.full ? in_check_on(g.bd, g.side, g.own | g.enemy) != 0 : 0;
    if (!(g.full && g.checked)) find_pins(g);
    if (g.full && g.checked) find_evasions(g);
}

// A capture generator's tests, worked out when it first needs them.
template <int Mode>
inline void tests_needed(Gen& g) {
    if (Mode == GEN_CAPTURES && !g.tests_ready) prepare_tests(g);
}

inline void push_move(MoveList& list, int fx, int fy, int tx, int ty, int castle, int ep,
                      int promotion) {
    // No legal game comes near the bound; a set-up position crowded with queens could.
    if (list.count >= MAX_MOVES) return;
    Move& m = list.moves[list.count++];
    m = Move{fx, fy, tx, ty, 0, castle, 0, ep, promotion, 0, 0, 0};
}

// A legal target becomes one move, or three promotions (queen, knight, bishop; a rook only
// under the full rules).
[[gnu::noinline, gnu::cold]] void report_king_target(const Gen& g, int fx, int fy, int tx, int ty) {
    con_printf("(%d,%d - %d,%d)", fx, fy, tx, ty);
    print_board(g.bd);
}

template <int Mode>
void add_target(Gen& g, int fx, int fy, int tx, int ty, bool pawn) {
    tests_needed<Mode>(g);
    if (Mode == GEN_TACTICAL && g.bd.squares[ty * 8 + tx] == (g.side == WHITE ? -KING : KING))
        report_king_target(g, fx, fy, tx, ty);
    if (!legal_target(g, fx, fy, tx, ty)) return;
    if (g.count_only) {
        g.counted += !pawn || (ty != 0 && ty != 7) ? 1 : g.rook_promotions ? 4 : 3;
        return;
    }
    if (pawn && (ty == 0 || ty == 7)) {
        int s = g.side == WHITE ? 1 : -1;
        push_move(g.list, fx, fy, tx, ty, 0, 0, s * QUEEN);
        push_move(g.list, fx, fy, tx, ty, 0, 0, s * KNIGHT);
        push_move(g.list, fx, fy, tx, ty, 0, 0, s * BISHOP);
        if (g.rook_promotions) push_move(g.list, fx, fy, tx, ty, 0, 0, s * ROOK);
    } else {
        push_move(g.list, fx, fy, tx, ty, 0, 0, 0);
    }
}

// Whether every target of the piece on `from` becomes one move with nothing to test, count or
// report: add_target would only write it.
template <int Mode>
inline bool writes_directly(Gen& g, int from) {
    tests_needed<Mode>(g);
    return Mode != GEN_TACTICAL && !g.count_only && free_to_leave(g, from);
}

// add_target, or the move written at once when `direct` (writes_directly, and for a pawn no
// promotion).
template <int Mode>
inline void add_step(Gen& g, bool direct, int x, int y, int tx, int ty, bool pawn) {
    if (direct) {
        push_move(g.list, x, y, tx, ty, 0, 0, 0);
    } else {
        add_target<Mode>(g, x, y, tx, ty, pawn);
    }
}

template <int Mode>
void gen_pawn(Gen& g, int x, int y) {
    const int32_t* sq = g.bd.squares;
    int dir = g.side == WHITE ? -1 : 1;
    int start = g.side == WHITE ? 6 : 1;
    int ny = y + dir;
    if (!on_board(x, ny)) return;
    const bool direct = ny != 0 && ny != 7 && writes_directly<Mode>(g, y * 8 + x);
    bool ahead_empty = sq[ny * 8 + x] == 0;
    bool double_ok = y == start && ahead_empty && sq[(y + 2 * dir) * 8 + x] == 0;
    if (Mode == GEN_ALL) {
        if (double_ok) add_step<Mode>(g, direct, x, y, x, y + 2 * dir, true);
        if (ahead_empty) add_step<Mode>(g, direct, x, y, x, ny, true);
    }
    if (x > 0 && is_enemy(sq[ny * 8 + x - 1], g.side))
        add_step<Mode>(g, direct, x, y, x - 1, ny, true);
    if (x < 7 && is_enemy(sq[ny * 8 + x + 1], g.side))
        add_step<Mode>(g, direct, x, y, x + 1, ny, true);
    if (Mode != GEN_TACTICAL || !ahead_empty) return;
    // Quiet pushes that reach the seventh or eighth rank, or that give check.
    bool deep = g.side == WHITE ? y <= 2 : y >= 5;
    bool checks = std::abs(g.kx - x) == 1 && g.ky == ny + dir;
    if (deep || checks) add_target<Mode>(g, x, y, x, ny, true);
    if (double_ok && std::abs(g.kx - x) == 1 && g.ky == y + 3 * dir) {
        add_target<Mode>(g, x, y, x, y + 2 * dir, true);
    }
}

template <int Mode>
void gen_knight(Gen& g, int from) {
    const int x = from & 7, y = from >> 3;
    // The targets the mode keeps: empty or enemy squares, enemy squares only, or enemy squares
    // and the empty squares a knight's move from the enemy king.
    uint64_t keep = g.enemy;
    if (Mode == GEN_ALL) {
        keep = ~g.own;
    } else if (Mode == GEN_TACTICAL) {
        uint64_t empty_checks = 0;
        if (g.king_known) {
            empty_checks = g.knight_checks;
        } else {
            for (int i = 0; i < geometry.knight_count[from]; i++) {
                const int to = geometry.knight[from][i];
                const int ax = std::abs(g.kx - (to & 7)), ay = std::abs(g.ky - (to >> 3));
                if ((ax == 1 && ay == 2) || (ax == 2 && ay == 1)) empty_checks |= uint64_t{1} << to;
            }
        }
        keep |= empty_checks & ~(g.own | g.enemy);
    }
    keep &= geometry.knight_set[from];
    if (keep == 0) return;
    if (g.count_only && free_to_leave(g, from)) {
        g.counted += square_count(keep);
        return;
    }
    const bool direct = writes_directly<Mode>(g, from);
    const int8_t* targets = geometry.knight[from];
    for (int i = 0, n = geometry.knight_count[from]; i < n; i++) {
        const int to = targets[i];
        if (has_square(keep, to)) add_step<Mode>(g, direct, x, y, to & 7, to >> 3, false);
    }
}

// The lines first_dir .. last_dir of a slider, each walked outward from its square.
template <int Mode>
void gen_slider(Gen& g, int from, int first_dir, int last_dir, bool orth, bool diag) {
    const int32_t* sq = g.bd.squares;
    const int x = from & 7, y = from >> 3;
    if (Mode == GEN_CAPTURES) {
        // A line without an enemy piece on it has nothing to take.
        const uint64_t occupied = g.own | g.enemy;
        int direct = -1;  // writes_directly, asked at the first capture
        for (int d = first_dir; d <= last_dir; d++) {
            const uint64_t line = geometry.ray_set[from][d];
            if ((line & g.enemy) == 0) continue;
            const int first = first_on_ray(line & occupied, d);
            if (!has_square(g.enemy, first)) continue;
            if (direct < 0) direct = writes_directly<Mode>(g, from);
            add_step<Mode>(g, direct != 0, x, y, first & 7, first >> 3, false);
        }
        return;
    }
    if (Mode == GEN_TACTICAL && g.king_known) {
        const uint64_t occupied = g.own | g.enemy;
        const uint64_t checks = (orth ? g.orth_checks : 0) | (diag ? g.diag_checks : 0);
        for (int d = first_dir; d <= last_dir; d++) {
            const uint64_t line = geometry.ray_set[from][d];
            if ((line & (g.enemy | checks)) == 0) continue;  // nothing to take, no check to give
            const uint64_t blockers = line & occupied;
            const int first = blockers != 0 ? first_on_ray(blockers, d) : -1;
            // The empty squares of the walk that give check, nearest first, then the capture.
            uint64_t quiet = checks & line;
            if (quiet != 0 && first >= 0)
                quiet &= ~(geometry.ray_set[first][d] | uint64_t{1} << first);
            while (quiet != 0) {
                const int to = first_on_ray(quiet, d);
                quiet &= ~(uint64_t{1} << to);
                add_target<Mode>(g, x, y, to & 7, to >> 3, false);
            }
            if (first >= 0 && has_square(g.enemy, first))
                add_target<Mode>(g, x, y, first & 7, first >> 3, false);
        }
        return;
    }
    if (g.count_only && Mode == GEN_ALL && free_to_leave(g, from)) {
        // Every square of each line up to the first piece, that piece too unless it is ours.
        const uint64_t occupied = g.own | g.enemy;
        for (int d = first_dir; d <= last_dir; d++) {
            uint64_t line = geometry.ray_set[from][d];
            const uint64_t blockers = line & occupied;
            if (blockers != 0) line &= ~geometry.ray_set[first_on_ray(blockers, d)][d];
            g.counted += square_count(line & ~g.own);
        }
        return;
    }
    if (Mode == GEN_ALL) {
        // Each line's squares up to its first piece, nearest first, and that piece if it is
        // the enemy's: the order of a walk along the line.
        const uint64_t occupied = g.own | g.enemy;
        const bool direct = writes_directly<Mode>(g, from);
        for (int d = first_dir; d <= last_dir; d++) {
            uint64_t line = geometry.ray_set[from][d];
            const uint64_t blockers = line & occupied;
            if (blockers != 0) line &= ~geometry.ray_set[first_on_ray(blockers, d)][d];
            for (uint64_t targets = line & ~g.own; targets != 0;) {
                const int to = first_on_ray(targets, d);
                targets &= ~(uint64_t{1} << to);
                add_step<Mode>(g, direct, x, y, to & 7, to >> 3, false);
            }
        }
        return;
    }
    for (int d = first_dir; d <= last_dir; d++) {
        const int8_t* r = geometry.ray[from][d];
        for (int i = 0, n = geometry.ray_length[from][d]; i < n; i++) {
            const int to = r[i];
            const int tx = to & 7, ty = to >> 3;
            int t = sq[to];
            if (t != 0) {
                if (is_enemy(t, g.side)) add_target<Mode>(g, x, y, tx, ty, false);
                break;
            }
            if (Mode == GEN_ALL || slider_would_check(sq, tx, ty, g.kx, g.ky, orth, diag)) {
                add_target<Mode>(g, x, y, tx, ty, false);
            }
        }
    }
}

// The pawns of the side that may have a target in the generator's mode: those with an enemy
// piece on a square they take on, and (unless only captures are asked for) those with the
// square ahead empty. gen_pawn adds nothing for the others.
template <int Mode>
uint64_t pawns_with_targets(const Gen& g) {
    constexpr uint64_t file_a = 0x0101010101010101ull;
    constexpr uint64_t file_h = file_a << 7;
    const uint64_t empty = ~(g.own | g.enemy);
    if (g.side == WHITE) {
        const uint64_t takers = (g.enemy << 9 & ~file_a) | (g.enemy << 7 & ~file_h);
        return Mode == GEN_CAPTURES ? takers : takers | empty << 8;
    }
    const uint64_t takers = (g.enemy >> 7 & ~file_a) | (g.enemy >> 9 & ~file_h);
    return Mode == GEN_CAPTURES ? takers : takers | empty >> 8;
}

template <int Mode>
void gen_pieces(Gen& g) {
    const int32_t* sq = g.bd.squares;
    const int32_t own_sign = g.side == WHITE ? 1 : -1;
    const uint64_t movers = pawns_with_targets<Mode>(g);
    // With the board kept, the king and the pawns without a target are left out at once.
    uint64_t todo = g.own;
    if (const BoardState* st = state_of(g.bd))
        todo &= ~((st->pieces[own_sign * PAWN + 6] & ~movers) | st->pieces[own_sign * KING + 6]);
    // Squares in index order, as the board is scanned.
    for (uint64_t own = todo; own != 0; own &= own - 1) {
        const int s = __builtin_ctzll(own);
        switch (sq[s] * own_sign) {
            case PAWN:
                if (has_square(movers, s)) gen_pawn<Mode>(g, s & 7, s >> 3);
                break;
            case ROOK:
                gen_slider<Mode>(g, s, DIR_E, DIR_N, true, false);
                break;
            case KNIGHT:
                gen_knight<Mode>(g, s);
                break;
            case BISHOP:
                gen_slider<Mode>(g, s, DIR_SE, DIR_NW, false, true);
                break;
            case QUEEN:
                gen_slider<Mode>(g, s, DIR_E, DIR_NW, true, true);
                break;
            default:  // the king's moves come from the rule layer
                break;
        }
    }
}

// gen_pieces for counting: the order does not matter, so the pieces go kind by kind, and the
// pawns that need no test are counted a whole set at a time.
void count_pieces(Gen& g) {
    const int32_t* sq = g.bd.squares;
    const int32_t own_sign = g.side == WHITE ? 1 : -1;
    uint64_t by_kind[8] = {};
    if (const BoardState* st = state_of(g.bd)) {
        for (int kind = PAWN; kind <= KING; kind++) by_kind[kind] = st->pieces[own_sign * kind + 6];
    } else {
        for (uint64_t own = g.own; own != 0; own &= own - 1) {
            const int s = __builtin_ctzll(own);
            const int kind = sq[s] * own_sign;
            by_kind[kind <= KING ? kind : 7] |= uint64_t{1} << s;
        }
    }
    uint64_t pawns = by_kind[PAWN];
    if (!(g.full && g.checked) && g.pins_known) {
        const uint64_t free = pawns & ~g.pinned;
        pawns &= g.pinned;
        const uint64_t empty = ~(g.own | g.enemy);
        constexpr uint64_t file_a = 0x0101010101010101ull;
        constexpr uint64_t file_h = file_a << 7;
        constexpr uint64_t row_1 = 0xffull << 56;  // row 7, White's first rank
        constexpr uint64_t row_8 = 0xffull;        // row 0
        uint64_t single, twice, left, right, last;
        if (g.side == WHITE) {
            single = free >> 8 & empty;
            twice = (free & row_1 >> 8) >> 16 & empty & empty >> 8;
            left = (free & ~file_a) >> 9 & g.enemy;
            right = (free & ~file_h) >> 7 & g.enemy;
            last = row_8;
        } else {
            single = free << 8 & empty;
            twice = (free & row_8 << 8) << 16 & empty & empty << 8;
            left = (free & ~file_a) << 7 & g.enemy;
            right = (free & ~file_h) << 9 & g.enemy;
            last = row_1;
        }
        const int promotions = g.rook_promotions ? 4 : 3;
        for (uint64_t targets : {single, left, right})
            g.counted += square_count(targets & ~last) + promotions * square_count(targets & last);
        g.counted += square_count(twice);
    }
    for (; pawns != 0; pawns &= pawns - 1) {
        const int s = __builtin_ctzll(pawns);
        gen_pawn<GEN_ALL>(g, s & 7, s >> 3);
    }
    for (uint64_t set = by_kind[KNIGHT]; set != 0; set &= set - 1)
        gen_knight<GEN_ALL>(g, __builtin_ctzll(set));
    for (uint64_t set = by_kind[BISHOP]; set != 0; set &= set - 1)
        gen_slider<GEN_ALL>(g, __builtin_ctzll(set), DIR_SE, DIR_NW, false, true);
    for (uint64_t set = by_kind[ROOK]; set != 0; set &= set - 1)
        gen_slider<GEN_ALL>(g, __builtin_ctzll(set), DIR_E, DIR_N, true, false);
    for (uint64_t set = by_kind[QUEEN]; set != 0; set &= set - 1)
        gen_slider<GEN_ALL>(g, __builtin_ctzll(set), DIR_E, DIR_NW, true, true);
}

// En-passant captures after `last`, the one from the lower file first.
void gen_ep(Board& bd, int side, const Move* last, MoveList& list) {
    if (last == nullptr) return;
    int status = ep_status(bd, last, side);
    if (status < 0) return;
    int f = last->tx;
    int fy = side == WHITE ? 3 : 4;
    int ty = side == WHITE ? 2 : 5;
    if (status == 0 || status == 2) push_move(list, f - 1, fy, f, ty, 0, -1, 0);
    if (status == 1 || status == 2) push_move(list, f + 1, fy, f, ty, 0, 1, 0);
}

Gen make_gen(Board& bd, const SideSets& sets, int side, int full, int ply, int mode,
             bool rook_promotions = false) {
    int opp = 3 - side;
    Gen g{bd, move_list[ply], side, full, 0, king_x(bd, opp), king_y(bd, opp)};
    g.rook_promotions = rook_promotions;
    g.own = side == WHITE ? sets.white : sets.black;
    g.enemy = side == WHITE ? sets.black : sets.white;
    if (mode != GEN_CAPTURES) prepare_tests(g);
    if (mode == GEN_TACTICAL) find_checking_squares(g);
    return g;
}

// gen_moves under the search's rules or the full ones; with count_only the king's, castling
// and en-passant moves are written and the others only counted.
int gen_all(Board& bd, int side, int castle_k, int castle_q, const Move* last, int full_test,
            int ply, bool rook_promotions, bool count_only = false) {
    MoveList& list = move_list[ply];
    list.count = 0;
    const SideSets sets = board_side_sets(bd);
    gen_king_moves(bd, side, ply, sets);
    int row = side == WHITE ? 7 : 0;
    if (castle_k && castle_legal(side, 1, bd, castle_k, castle_q) == 1) {
        push_move(list, 7, row, 5, row, 1, 0, 0);
    }
    if (castle_q && castle_legal(side, 2, bd, castle_k, castle_q) == 1) {
        push_move(list, 0, row, 3, row, 2, 0, 0);
    }
    gen_ep(bd, side, last, list);
    Gen g = make_gen(bd, sets, side, full_test, ply, GEN_ALL, rook_promotions);
    g.count_only = count_only;
    if (count_only) {
        count_pieces(g);
    } else {
        gen_pieces<GEN_ALL>(g);
    }
    // The count of what gen_moves would have written, the list's bound included.
    if (count_only) return static_cast<int>(std::min<int64_t>(list.count + g.counted, MAX_MOVES));
    return list.count;
}

}  // namespace

int gen_moves(Board& bd, int side, int castle_k, int castle_q, const Move* last, int full_test,
              int ply) {
    return gen_all(bd, side, castle_k, castle_q, last, full_test, ply, false);
}

int gen_legal_moves(Board& bd, int side, int castle_k, int castle_q, const Move* last, int ply) {
    return gen_all(bd, side, castle_k, castle_q, last, 1, ply, true);
}

int count_moves(Board& bd, int side, int castle_k, int castle_q, const Move* last, int ply,
                bool full_rules) {
    return gen_all(bd, side, castle_k, castle_q, last, 1, ply, full_rules, true);
}

int gen_captures(Board& bd, int side, const Move* last, int ply) {
    MoveList& list = move_list[ply];
    list.count = 0;
    const SideSets sets = board_side_sets(bd);
    gen_king_captures(bd, side, ply, sets);
    gen_ep(bd, side, last, list);
    Gen g = make_gen(bd, sets, side, 1, ply, GEN_CAPTURES);  // exact when starting in check
    gen_pieces<GEN_CAPTURES>(g);
    return list.count;
}

int gen_tactical(Board& bd, int side, const Move* last, int ply) {
    MoveList& list = move_list[ply];
    list.count = 0;
    const SideSets sets = board_side_sets(bd);
    gen_king_captures(bd, side, ply, sets);
    gen_ep(bd, side, last, list);
    Gen g = make_gen(bd, sets, side, 0, ply, GEN_TACTICAL);
    gen_pieces<GEN_TACTICAL>(g);
    return list.count;
}

int attacks_king(const Board& bd, int x, int y) {
    const int32_t* sq = bd.squares;
    int p = sq[y * 8 + x];
    if (p == 0) return 0;
    int enemy = p > 0 ? BLACK : WHITE;
    int kx = bd.king[enemy - 1].x;
    int ky = bd.king[enemy - 1].y;
    int dx = kx - x;
    int dy = ky - y;
    int ax = std::abs(dx);
    int ay = std::abs(dy);
    switch (std::abs(p)) {
        case PAWN:
            return ax == 1 && dy == (p > 0 ? -1 : 1);
        case KNIGHT:
            return (ax == 1 && ay == 2) || (ax == 2 && ay == 1);
        case KING:
            return ax <= 1 && ay <= 1 && (ax | ay) != 0;
        case ROOK:
            return slider_would_check(sq, x, y, kx, ky, true, false);
        case BISHOP:
            return slider_would_check(sq, x, y, kx, ky, false, true);
        case QUEEN:
            return slider_would_check(sq, x, y, kx, ky, true, true);
        default:
            return 0;
    }
}

int discovered_check(const Board& bd, int side, int fx, int fy, int tx, int ty) {
    int kx = bd.king[side - 1].x;
    int ky = bd.king[side - 1].y;
    int dx = fx - kx;
    int dy = fy - ky;
    bool orth = (dx == 0) != (dy == 0);
    bool diag = dx != 0 && std::abs(dx) == std::abs(dy);
    if (!orth && !diag) return 0;
    // A piece that stays on the line through the king keeps it shut.
    if ((tx - kx) * dy == (ty - ky) * dx) return 0;
    const int32_t* counts = bd.piece_count[2 - side];  // the opponent's
    int needed =
        orth ? counts[ROOK - 2] + counts[QUEEN - 2] : counts[BISHOP - 2] + counts[QUEEN - 2];
    if (needed == 0) return 0;
    int sx = sign(dx);
    int sy = sign(dy);
    int x = kx + sx;
    int y = ky + sy;
    while (on_board(x, y)) {
        int p = bd.squares[y * 8 + x];
        if (p != 0) {
            if (!is_enemy(p, side)) return 0;
            int t = std::abs(p);
            if (t == QUEEN || t == (orth ? ROOK : BISHOP)) return t;
            return 0;
        }
        x += sx;
        y += sy;
    }
    return 0;
}

void free_ply_lists(int ply) {
    PosLists* lists = search.ctx[ply].lists;
    if (lists == nullptr) return;
    free_poslist(lists->seen_once[0]);
    free_poslist(lists->seen_once[1]);
    free_poslist(lists->seen_twice[0]);
    free_poslist(lists->seen_twice[1]);
}

void enter_ply(int ply) {
    const SearchContext& parent = search.ctx[ply];
    SearchContext& child = search.ctx[ply + 1];
    child = parent;
    child.lists = &search.lists[ply + 1];
    child.side = 3 - parent.side;
    child.alpha = -parent.beta;
    child.beta = -parent.alpha;
    free_ply_lists(ply + 1);
}

void after_move(const Move& mv, int piece, int ply) {
    const SearchContext& parent = search.ctx[ply];
    SearchContext& child = search.ctx[ply + 1];
    const int32_t* points = eval_tables.material_points;
    int c = mv.captured != 0 ? points[std::abs(mv.captured)] : 0;
    int s = parent.side;
    search.evals++;
    child.under_check = 0;
    child.hash_move_code = -1;
    child.hash_move_extra = -1;
    child.total_points = parent.total_points - c;
    int32_t& mover = s == WHITE ? child.white_points : child.black_points;
    int32_t& other = s == WHITE ? child.black_points : child.white_points;
    mover = s == WHITE ? parent.white_points : parent.black_points;
    other = (s == WHITE ? parent.black_points : parent.white_points) - c;
    child.quiesce_bonus = parent.quiesce_bonus;
    if (mv.promotion != 0) {
        int gain = points[std::abs(mv.promotion)] - 1;
        child.total_points += gain;
        mover += gain;
    }
    child.follow_pv = parent.follow_pv == 1 && moves_equal(&mv, &search.pv[0][ply]) ? 1 : 0;

    child.castle_wk = parent.castle_wk;
    child.castle_wq = parent.castle_wq;
    child.castle_bk = parent.castle_bk;
    child.castle_bq = parent.castle_bq;
    int type = std::abs(piece);
    int home = s == WHITE ? 7 : 0;
    int32_t& ck = s == WHITE ? child.castle_wk : child.castle_bk;
    int32_t& cq = s == WHITE ? child.castle_wq : child.castle_bq;
    if (type == KING || mv.castle != 0) {
        ck = 0;
        cq = 0;
    } else if (type == ROOK && mv.fy == home) {
        if (mv.fx == 0) cq = 0;
        if (mv.fx == 7) ck = 0;
    }

    free_ply_lists(ply + 1);
    // Positions before a move that ended a castling right are other positions.
    if (mv.castle == 0 && mv.ep == 0 && type != PAWN && mv.captured == 0 &&
        same_castling(child, parent)) {
        const PosLists& from = *parent.lists;
        PosLists& to = *child.lists;
        copy_poslist(to.seen_once[0], from.seen_once[0]);
        copy_poslist(to.seen_once[1], from.seen_once[1]);
        copy_poslist(to.seen_twice[0], from.seen_twice[0]);
        copy_poslist(to.seen_twice[1], from.seen_twice[1]);
    }
}
