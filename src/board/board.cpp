/*
 * Builds boards and keeps their derived fields in step with the squares. The squares are the
 * source: king fields, piece counts and pawn-file counts all follow from them, so code that writes
 * squares directly must recount afterwards. Moves are played on a copy through the in-place
 * make_move, which leaves the caller's board as it was.
 */
#include "board/board.h"

#include "board/rules.h"

Move history[HISTORY_SIZE];

static constexpr int32_t back_rank[8] = {ROOK, KNIGHT, BISHOP, QUEEN, KING, BISHOP, KNIGHT, ROOK};
// Indexed by the piece code without its sign, so the rook's 5 stands at index 2, ahead of the
// knight's 3.
static constexpr int32_t material_points[7] = {0, 1, 5, 3, 3, 9, 0};

Board reset_board() {
    Board bd = {};
    for (int x = 0; x < 8; x++) {
        bd.squares[x] = -back_rank[x];
        bd.squares[8 + x] = -PAWN;
        bd.squares[48 + x] = PAWN;
        bd.squares[56 + x] = back_rank[x];
        bd.pawn_count[x][0] = 1;
        bd.pawn_count[x][1] = 1;
    }
    bd.king[0] = {4, 7};
    bd.king[1] = {4, 0};
    for (int s = 0; s < 2; s++) {
        bd.piece_count[s][ROOK - 2] = 2;
        bd.piece_count[s][KNIGHT - 2] = 2;
        bd.piece_count[s][BISHOP - 2] = 2;
        bd.piece_count[s][QUEEN - 2] = 1;
    }
    return bd;
}

Board do_move(const Board& bd, const Move& mv, int side) {
    // The in-place make performs exactly the changes described for a new board; the copy of
    // the move only keeps the caller's captured field untouched.
    Board next = bd;
    Move trial = mv;
    make_move(next, trial, side);
    return next;
}

void recount_pieces(Board& bd) {
    for (auto& side : bd.piece_count)
        for (auto& n : side) n = 0;
    for (int32_t code : bd.squares) {
        // The range test leaves out pawns and kings and keeps the index within 0..3: a black
        // queen, -5, lands in slot 3.
        if (code >= ROOK && code <= QUEEN) bd.piece_count[0][code - 2]++;
        if (code <= -ROOK && code >= -QUEEN) bd.piece_count[1][-code - 2]++;
    }
}

void recount_pawns(Board& bd) {
    for (auto& file : bd.pawn_count) file[0] = file[1] = 0;
    for (int i = 0; i < 64; i++) {
        if (bd.squares[i] == PAWN) bd.pawn_count[i % 8][0]++;
        if (bd.squares[i] == -PAWN) bd.pawn_count[i % 8][1]++;
    }
}

Board board_from_squares(const int32_t squares[64]) {
    Board bd = {};
    // Set before the scan, because the zeroed fields would place a missing king on (0, 0), a real
    // square.
    bd.king[0] = {-1, -1};
    bd.king[1] = {-1, -1};
    for (int i = 0; i < 64; i++) {
        bd.squares[i] = squares[i];
        if (squares[i] == KING) bd.king[0] = {i % 8, i / 8};
        if (squares[i] == -KING) bd.king[1] = {i % 8, i / 8};
    }
    recount_pieces(bd);
    recount_pawns(bd);
    return bd;
}

int32_t side_points(const int32_t squares[64], int side) {
    int32_t sum = 0;
    for (int i = 0; i < 64; i++) {
        int32_t code = squares[i];
        int32_t own = side == WHITE ? code : -code;
        // Empty squares and the other side's pieces come out as 0 or negative and fail the test,
        // which also bounds the table index. In the initial position a side has 8 + 10 + 6 + 6 + 9
        // = 39.
        if (own >= PAWN && own <= KING) sum += material_points[own];
    }
    return sum;
}

int32_t side_points(const Board& bd, int side) {
    return side_points(bd.squares, side);
}
