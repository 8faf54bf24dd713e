// The game in progress and every setting of the console: the master squares, side, move
// number, castling rights, the computer's settings, the clocks and the opening book. The
// command loop owns it; the working board and the reach map beside it are rebuilt each turn.
//
// The position, the history, the side to move, the move number, the castling rights and the
// computer's role are changed only by the functions below (record_move, set_up_position,
// set_up_game, take_back_to, replay_from, set_computer_side, stop_computer,
// set_computer_may_move and the new-game functions), so that every way of playing, setting up
// or taking back a move keeps them in step. The other fields are settings that their commands
// set directly.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "book/book.h"

// Indices of the castling rights in GameState::castle.
constexpr int CASTLE_WK = 0;
constexpr int CASTLE_WQ = 1;
constexpr int CASTLE_BK = 2;
constexpr int CASTLE_BQ = 3;

// Game status, recomputed before each prompt.
constexpr int STATUS_NORMAL = 0;
constexpr int STATUS_CHECK = 1;
constexpr int STATUS_MATED = 2;
constexpr int STATUS_STALEMATE = 3;

// Who the computer plays: nobody, WHITE, BLACK, or both sides.
constexpr int32_t COMPUTER_NONE = 0;
constexpr int32_t COMPUTER_BOTH = 3;

struct GameState {
    int32_t squares[64];  // the master position (same codes as Board::squares)
    int32_t side_to_move;
    int32_t move_number;       // full move about to be played
    int32_t castle[4];         // castle_wk, castle_wq, castle_bk, castle_bq
    int32_t start_castle[4];   // the rights where the recorded moves begin
    int32_t start_half_move;   // the half-move index of that position
    int32_t computer_side;     // COMPUTER_NONE, WHITE, BLACK or COMPUTER_BOTH
    int32_t search_depth;      // minimum depth of the computer's search
    int32_t quiescence_depth;  // minimum quiescence depth
    int32_t hash_size;         // table size exponent (2^n kbytes), 0 = no table
    int32_t time_limit;        // seconds per computer move with the clocks off, 0 = none
    int32_t white_skill;
    int32_t black_skill;
    int32_t fight_to_death;  // 1: the computer never resigns
    int32_t learning_on;     // finished games are learned into the book
    int32_t book_on;         // the book is consulted before searching
    int32_t auto_move;       // a move found by COMP is played for either side
    int32_t learnable;       // the game began at the initial position with every move recorded
    int32_t post_thinking;   // thinking output flag for the search (xboard)
    int32_t timer_on;        // the game clocks run
    int32_t white_clock;     // seconds left
    int32_t black_clock;
    int64_t clock_start;  // wall-clock second of the last charge (64 bits: past 2038)
    int32_t clock_side;   // side whose clock was charged last
    int32_t automoves;    // computer moves still to make for AUTO
    int32_t saved_auto_move;
    int32_t computer_may_move;  // cleared by FORCE (xboard)
    int32_t game_status;        // STATUS_*
    Book book;                  // empty when there is none
};

extern GameState game;

// The working board rebuilt from the master squares before each prompt, and the scratch map
// used to test a typed move.
struct GameBoards {
    Board work;
    int32_t reach_map[64];
};

extern GameBoards boards;

// Every field of the game at its start-up default (the initial position, white to move, the
// defaults of console/defaults.h, an empty book, the clocks charged from now), the history
// cleared, the engine-protocol state with it. Start-up runs it before the options; tests run it
// to start afresh.
void reset_game_state();

// The new game of RESET / NEW: initial position, rights, clocks, timer off, learnable, white
// to move at move 1, depth 5. Prints its heading on the console; in xboard mode prints nothing
// and lets the computer play black.
void new_game();

// Rebuilds the working board from the master squares: squares, king fields, piece counts.
void rebuild_working_board();

// The half-move index the next move is written to (2 * (move - 1) + side - 1), and the last
// history move before the current position (null when white is to move at move 1).
int current_half_move();
const Move* last_history_move();

// The recorded moves begin at the initial position (all four rights, half-move 0).
void start_from_initial_position();

// The earliest half-move count, from the start of the recorded moves, whose position had the
// current castling rights: positions before it are not repeated by later ones.
int rights_unchanged_since();

// Plays `mv` for the side to move and records it: the castling rights it ends, its history
// entry (squares, castling, en passant, promotion and the piece it takes, read from the
// board), the master squares, the turn passed (the move number goes up after black's move)
// and the working board rebuilt. The caller has checked that the move is legal and that the
// history has room.
void record_move(const Move& mv);

// A position set up from text (FEN, setboard) with `side` to move at `move_number`: no
// recorded move led to it, so the history entries before it are emptied, but for `step`, the
// double step an en-passant field stands for (fx = -1 for none), which becomes the last one.
// The recorded moves begin here; the working board is rebuilt.
void set_up_position(const int32_t squares[64], const int32_t castle[4], int side, int move_number,
                     const Move& step);

// A game read from a file (LOAD, IMPORT): the position, side, move number and rights of
// `rec` (any nonzero right counts as 1), and `moves` as the whole history. The caller then
// says where the recorded moves begin (set_game_start or start_from_initial_position).
void set_up_game(const GameRecord& rec, const Move moves[HISTORY_SIZE]);

// The recorded moves begin at half-move `half_move`, in a position with the rights `castle`.
void set_game_start(const int32_t castle[4], int half_move);

// RETAKE and GOTO: the recorded moves are taken back one by one until `side` is to move at
// `move`; the rights are those of that position. The caller has checked that every entry on
// the way is a recorded move.
void take_back_to(int move, int side);

// The engine protocol's UNDO and REMOVE: the position `squares` with its rights, `side` to
// move at `move_number`, and the recorded moves from its half-move up to `target` played
// again on it (the history is kept as it is).
void replay_from(const int32_t squares[64], const int32_t castle[4], int side, int move_number,
                 int target);

// The computer plays `side`: WHITE, BLACK or COMPUTER_BOTH (COMPUTER_NONE: nobody).
void set_computer_side(int32_t side);

// The computer plays neither side (FORCE, a draw, a result, the clock run out, no legal move).
void stop_computer();

// The engine protocol's FORCE (0) and GO (1): whether the computer may move for its side.
void set_computer_may_move(int32_t may);

// Asks "(W)hite or (B)lack?" and reads characters until one names a side (either case).
int ask_side();
