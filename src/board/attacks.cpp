/*
 * Marks the squares one piece reaches in a 64-entry map, reading nothing but the 64 square codes.
 * Each exported function fixes a colour sign and, except for pawns, a step table, then hands over
 * to one of three workers: pawns, single steps (knight and king), or lines that run until blocked
 * (rook and bishop). The workers assign marks rather than add them, so when several pieces share a
 * map the last call decides a common square. A queen's reach is the rook and bishop marks laid
 * together.
 */
#include "board/attacks.h"

#include "board/board.h"

namespace {

constexpr int knight_steps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                    {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int king_steps[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                  {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
// Towards file h, towards file a, towards row 7, towards row 0.
constexpr int rook_steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int bishop_steps[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// `sign` is +1 for a white piece, -1 for a black one: a code of that sign is the piece's own.
inline int32_t mark_for(int32_t code, int sign) {
    // An empty square gives 0 and so falls in with the enemy as 1. A black knight seen by Black
    // gives -3 * -1 = 3, hence 2.
    return code * sign > 0 ? 2 : 1;
}

void mark_pawn(int x, int y, const int32_t* sq, int32_t* map, int sign) {
    if (!on_board(x, y)) return;
    const int dir = sign > 0 ? -1 : 1;  // White moves towards row 0
    const int start = sign > 0 ? 6 : 1;
    const int ny = y + dir;
    if (!on_board(x, ny)) return;  // on its last row it reaches nothing
    if (sq[ny * 8 + x] == 0) {
        map[ny * 8 + x] = 1;
        const int ny2 = ny + dir;
        // The row is compared first, which keeps the second read on the board: a white pawn on row
        // 1 has ny2 = -1, while from row 6 it is 4.
        if (y == start && sq[ny2 * 8 + x] == 0) map[ny2 * 8 + x] = 1;
    }
    for (int dx = -1; dx <= 1; dx += 2) {
        const int nx = x + dx;
        if (!on_board(nx, ny)) continue;
        map[ny * 8 + nx] = sq[ny * 8 + nx] * sign < 0 ? 1 : 2;
    }
}

void mark_steps(int x, int y, const int32_t* sq, int32_t* map, int sign, const int (*steps)[2],
                int count) {
    // Without this test a start off the board could still step onto it, as (-1, 0) plus (1, 0)
    // does, and mark squares.
    if (!on_board(x, y)) return;
    for (int i = 0; i < count; i++) {
        const int nx = x + steps[i][0], ny = y + steps[i][1];
        if (on_board(nx, ny)) map[ny * 8 + nx] = mark_for(sq[ny * 8 + nx], sign);
    }
}

void mark_lines(int x, int y, const int32_t* sq, int32_t* map, int sign, const int (*steps)[2]) {
    if (!on_board(x, y)) return;
    for (int i = 0; i < 4; i++) {
        for (int nx = x + steps[i][0], ny = y + steps[i][1]; on_board(nx, ny);
             nx += steps[i][0], ny += steps[i][1]) {
            const int32_t code = sq[ny * 8 + nx];
            map[ny * 8 + nx] = mark_for(code, sign);
            // The blocker is marked before the walk stops, so it counts as reached and the squares
            // behind it do not. A white rook on (0, 7) with a white pawn on (0, 5) marks (0, 6) as
            // 1 and (0, 5) as 2.
            if (code != 0) break;
        }
    }
}

}  // namespace

void mark_pawn_white(int x, int y, const int32_t* squares, int32_t* map) {
    mark_pawn(x, y, squares, map, 1);
}
void mark_pawn_black(int x, int y, const int32_t* squares, int32_t* map) {
    mark_pawn(x, y, squares, map, -1);
}
void mark_rook_white(int x, int y, const int32_t* squares, int32_t* map) {
    mark_lines(x, y, squares, map, 1, rook_steps);
}
void mark_rook_black(int x, int y, const int32_t* squares, int32_t* map) {
    mark_lines(x, y, squares, map, -1, rook_steps);
}
void mark_knight_white(int x, int y, const int32_t* squares, int32_t* map) {
    mark_steps(x, y, squares, map, 1, knight_steps, 8);
}
void mark_knight_black(int x, int y, const int32_t* squares, int32_t* map) {
    mark_steps(x, y, squares, map, -1, knight_steps, 8);
}
void mark_bishop_white(int x, int y, const int32_t* squares, int32_t* map) {
    mark_lines(x, y, squares, map, 1, bishop_steps);
}
void mark_bishop_black(int x, int y, const int32_t* squares, int32_t* map) {
    mark_lines(x, y, squares, map, -1, bishop_steps);
}
void mark_king_white(int x, int y, const int32_t* squares, int32_t* map) {
    mark_steps(x, y, squares, map, 1, king_steps, 8);
}
void mark_king_black(int x, int y, const int32_t* squares, int32_t* map) {
    mark_steps(x, y, squares, map, -1, king_steps, 8);
}
