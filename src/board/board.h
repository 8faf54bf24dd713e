// The position and move records every part of the program speaks through, the game history,
// and the operations that create and update boards outside the search.
//
// Coordinates: file x 0..7 = a..h, row y 0..7 = rank 8..1, square index y*8 + x (0 = a8,
// 63 = h1). Piece codes 1 pawn, 2 rook, 3 knight, 4 bishop, 5 queen, 6 king; positive for
// White, negative for Black, 0 empty. Sides WHITE = 1, BLACK = 2; the other is 3 - side.
#pragma once

#include <cstdint>

constexpr int WHITE = 1;
constexpr int BLACK = 2;

constexpr int PAWN = 1;
constexpr int ROOK = 2;
constexpr int KNIGHT = 3;
constexpr int BISHOP = 4;
constexpr int QUEEN = 5;
constexpr int KING = 6;

// 1 when (x, y) is a square: file and row both 0..7.
inline bool on_board(int x, int y) {
    return static_cast<unsigned>(x) < 8u && static_cast<unsigned>(y) < 8u;
}

constexpr int HISTORY_SIZE = 1024;  // half-moves of one game
constexpr int MAX_PLY = 50;         // plies of one search line
constexpr int MAX_MOVES = 256;      // moves of one position

// (-1, -1) when the side has no king on the board (a placement read from text may lack one;
// the rule functions then treat that king as absent instead of reading off the board).
struct KingSquare {
    int32_t x;
    int32_t y;
};

// 92 integers: squares, king squares, pawns per file, and the piece counts that the check
// test reads to skip whole groups of attackers (they must be right whenever it runs).
struct Board {
    int32_t squares[64];
    KingSquare king[2];         // [side - 1]
    int32_t pawn_count[8][2];   // [file][side - 1]
    int32_t piece_count[2][4];  // [side - 1][code - 2]: rooks, knights, bishops, queens
};
static_assert(sizeof(Board) == 92 * 4, "Board is 92 integers");

// A mate delivered at the k-th ply scores MATE_SCORE - k (MATE_IN_ONE by the move itself), being
// mated the negative. Scores beyond MATE_BOUND are mates: no search reaches 10000 plies, and
// every other score stays far below it.
constexpr int32_t MATE_SCORE = 50000000;
constexpr int32_t MATE_IN_ONE = MATE_SCORE - 1;
constexpr int32_t MATE_BOUND = MATE_SCORE - 10000;

// fx = -1 marks the absence of a move.
struct Move {
    int32_t fx;
    int32_t fy;
    int32_t tx;
    int32_t ty;
    int32_t score;      // search score (MATE_IN_ONE mates); book percentage; 0 in the history
    int32_t castle;     // 0 none, 1 king side, 2 queen side
    int32_t check;      // nonzero when the move gives check
    int32_t ep;         // en passant: fx - tx (-1 or +1), else 0
    int32_t promotion;  // signed code of the new piece, else 0
    int32_t hash_mark;  // -1 when the line continues from a table entry
    int32_t captured;   // code of the captured piece (the pawn for en passant)
    int32_t mate_mark;  // +1 leads to mate by the mover, -1 to the mover being mated
};
static_assert(sizeof(Move) == 12 * 4, "Move is 12 integers");

constexpr Move NO_MOVE = {-1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// The record exchanged with the saved-game and PGN readers.
struct GameRecord {
    int32_t move_number;
    int32_t white_skill;
    int32_t black_skill;
    int32_t side_to_move;
    int32_t auto_move;
    int32_t fight_to_death;
    int32_t quiescence_depth;
    int32_t search_depth;
    int32_t squares[64];
    int32_t castle[4];  // white king side, white queen side, black king side, black queen side
    int32_t learnable;
};
static_assert(sizeof(GameRecord) == 77 * 4, "GameRecord is 77 integers");

// The moves of the game, one per half-move: side s's move at full move n is entry
// 2(n - 1) + (s - 1); the move before side s is to move at move n is entry 2n + s - 4.
extern Move history[HISTORY_SIZE];

inline int history_index(int move_number, int side) {
    return 2 * move_number + side - 4;
}

// A new board in the initial position.
Board reset_board();

// A copy of `bd` with `mv` played by `side` (no legality test). A move with squares off the
// board (fx = -1 included) leaves the copy unchanged.
Board do_move(const Board& bd, const Move& mv, int side);

// Recomputes the rook, knight, bishop and queen counts from the squares.
void recount_pieces(Board& bd);

// Recomputes the pawn-file counts from the squares.
void recount_pawns(Board& bd);

// Builds a board from 64 squares: squares, king fields (found by scanning for 6 and -6; the
// last one found, or -1 when there is none) and the piece counts; the pawn-file counts too.
Board board_from_squares(const int32_t squares[64]);

// Material points (pawn 1, knight 3, bishop 3, rook 5, queen 9, king 0) of one side.
int32_t side_points(const Board& bd, int side);
int32_t side_points(const int32_t squares[64], int side);

inline int32_t& king_x(Board& bd, int side) {
    return bd.king[side - 1].x;
}
inline int32_t& king_y(Board& bd, int side) {
    return bd.king[side - 1].y;
}
