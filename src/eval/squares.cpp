/*
 * Balances, for every square, the pieces of both sides that could go there. Each piece marks its
 * squares on a scratch map of its own, and each mark is then tested by playing the move on a copy
 * of the board and asking whether the mover's king stands in check. Surviving marks are added with
 * the sign of the side asked for, so the result depends on the placement alone and not on whose
 * turn it is.
 */
#include "eval/squares.h"

#include <cstdlib>

#include "board/attacks.h"
#include "board/rules.h"

// Pawns are marked on both diagonals whether or not anything stands there (a pawn controls an
// empty square it could not move to); pushes control nothing.
static void mark_pawn_diagonals(int x, int y, int side, int32_t* map) {
    int ahead = side == WHITE ? y - 1 : y + 1;
    // A pawn already on its last rank has no rank ahead and marks nothing.
    if (ahead < 0 || ahead > 7) return;
    if (on_board(x - 1, ahead)) map[ahead * 8 + x - 1] = 1;
    if (on_board(x + 1, ahead)) map[ahead * 8 + x + 1] = 1;
}

static void mark_piece(int x, int y, int code, const int32_t* squares, int32_t* map) {
    int side = code > 0 ? WHITE : BLACK;
    bool white = side == WHITE;
    switch (std::abs(code)) {
        case PAWN:
            mark_pawn_diagonals(x, y, side, map);
            break;
        case ROOK:
            (white ? mark_rook_white : mark_rook_black)(x, y, squares, map);
            break;
        case KNIGHT:
            (white ? mark_knight_white : mark_knight_black)(x, y, squares, map);
            break;
        case BISHOP:
            (white ? mark_bishop_white : mark_bishop_black)(x, y, squares, map);
            break;
        case QUEEN:
            (white ? mark_rook_white : mark_rook_black)(x, y, squares, map);
            (white ? mark_bishop_white : mark_bishop_black)(x, y, squares, map);
            break;
        case KING:
            (white ? mark_king_white : mark_king_black)(x, y, squares, map);
            break;
        default:
            break;
    }
}

// A board edited without a king of the side has no king to expose; every square then counts.
static bool has_king(const Board& bd, int side) {
    int x = bd.king[side - 1].x;
    int y = bd.king[side - 1].y;
    return on_board(x, y) && bd.squares[y * 8 + x] == (side == WHITE ? KING : -KING);
}

SquareTable sdef(int side, const Board& bd) {
    SquareTable table{};
    for (int from = 0; from < 64; from++) {
        int code = bd.squares[from];
        if (code == 0 || std::abs(code) > KING) continue;
        int s = code > 0 ? WHITE : BLACK;
        int x = from % 8;
        int y = from / 8;
        int32_t marks[64] = {};
        // The map is fresh for each piece, so two pieces reaching the same square count twice.
        mark_piece(x, y, code, bd.squares, marks);
        bool king_present = has_king(bd, s);
        for (int to = 0; to < 64; to++) {
            if (marks[to] == 0) continue;
            // A mark on a king's square counts without playing the capture, which would take a
            // king off the board.
            bool counts = std::abs(bd.squares[to]) == KING || !king_present;
            if (!counts) {
                Move mv = {x, y, to % 8, to / 8, 0, 0, 0, 0, 0, 0, 0, 0};
                Board after = do_move(bd, mv, s);
                counts = in_check(after, s) == 0;
            }
            // Two own pieces and one enemy piece reaching a square leave 1 + 1 - 1 = 1 there.
            if (counts) table.v[to] += s == side ? 1 : -1;
        }
    }
    return table;
}
