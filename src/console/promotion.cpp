/*
 * Reads characters until one is Q, R, B or N in either case, then signs the piece code by side:
 * positive for white, negative for black.
 */
#include "console/promotion.h"

#include <cctype>

#include "board/board.h"
#include "io/console.h"
#include "io/input.h"

int quap(int side) {
    con_write("\nChoose a Piece.[Q,R,B,N]..");
    int piece = 0;
    while (piece == 0) {
        const int c = std::toupper(read_char() & 0xff);
        if (c == 'Q') piece = QUEEN;
        if (c == 'R') piece = ROOK;
        if (c == 'B') piece = BISHOP;
        if (c == 'N') piece = KNIGHT;
    }
    if (side == WHITE) return piece;
    if (side == BLACK) return -piece;
    con_write("ERROR IN QUAP");
    return 0;
}
