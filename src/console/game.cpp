/*
 * Keeps the game in progress: the master squares, turn, rights and clocks in `game`, and a working
 * board derived from them in `boards`. A move is written to `history`, then to the master squares,
 * and the working board is rebuilt last; take_back_to goes the other way, unmaking on the working
 * board and copying the result back. The start fields mark where the recorded moves begin, and
 * castling rights are recomputed by replaying from there. So set_up_game must be followed by a
 * call that sets the start, and it leaves the working board unchanged until the next rebuild.
 */
#include "console/game.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "board/castling.h"
#include "board/rules.h"
#include "console/defaults.h"
#include "console/xboard.h"
#include "io/console.h"
#include "io/input.h"
#include "io/platform.h"

GameState game;
GameBoards boards;

static void mark_game_start();

void reset_game_state() {
    Board start = reset_board();
    memcpy(game.squares, start.squares, sizeof game.squares);
    game.side_to_move = WHITE;
    game.move_number = 1;
    for (int32_t& c : game.castle) c = 1;
    game.computer_side = COMPUTER_NONE;
    game.search_depth = GAME_DEFAULTS.search_depth;
    game.quiescence_depth = GAME_DEFAULTS.quiescence_depth;
    game.hash_size = GAME_DEFAULTS.hash_size;
    game.time_limit = GAME_DEFAULTS.time_limit;
    game.white_skill = GAME_DEFAULTS.skill;
    game.black_skill = GAME_DEFAULTS.skill;
    game.fight_to_death = GAME_DEFAULTS.fight_to_death;
    game.learning_on = GAME_DEFAULTS.learning_on;
    game.book_on = GAME_DEFAULTS.book_on;
    game.auto_move = GAME_DEFAULTS.auto_move;
    game.learnable = 1;
    game.post_thinking = 0;
    game.timer_on = 0;
    game.white_clock = GAME_DEFAULTS.clock_seconds;
    game.black_clock = GAME_DEFAULTS.clock_seconds;
    game.clock_start = platform.wall_seconds();
    game.clock_side = WHITE;
    game.automoves = 0;
    game.saved_auto_move = 0;
    game.computer_may_move = 1;
    game.game_status = STATUS_NORMAL;
    game.book = Book();
    for (Move& m : history) m = Move{};
    // Comes after the side, move number and rights are set, because it copies them; here the start
    // becomes half-move 0.
    mark_game_start();
    boards = GameBoards();
    rebuild_working_board();
    reset_xboard_state();
}

// Unlike reset_game_state, this keeps the skills, hash size, time limit, book and learning
// settings. The history is not cleared: old entries stay in place until new moves overwrite them.
// Outside xboard mode computer_side is kept too.
void new_game() {
    Board start = reset_board();
    memcpy(game.squares, start.squares, sizeof game.squares);
    memset(boards.reach_map, 0, sizeof boards.reach_map);
    for (int32_t& c : game.castle) c = 1;
    game.white_clock = GAME_DEFAULTS.clock_seconds;
    game.black_clock = GAME_DEFAULTS.clock_seconds;
    game.timer_on = 0;
    game.learnable = 1;
    game.side_to_move = WHITE;
    game.move_number = 1;
    game.search_depth = GAME_DEFAULTS.search_depth;
    mark_game_start();
    if (console.xboard_mode) {
        game.computer_may_move = 1;
        game.computer_side = GAME_DEFAULTS.engine_computer_side;
        engine_game_begins();
    } else {
        con_write("\nNew Game!\n---------\n");
    }
}

void rebuild_working_board() {
    boards.work = board_from_squares(game.squares);
}

int current_half_move() {
    // Black to move at move 3 gives 2 * 2 + 2 - 1 = 5, so even indices hold White's moves and odd
    // ones Black's.
    return 2 * (game.move_number - 1) + game.side_to_move - 1;
}

const Move* last_history_move() {
    int k = history_index(game.move_number, game.side_to_move);
    if (k < 0 || k >= HISTORY_SIZE) return nullptr;
    return &history[k];
}

// The recorded moves begin at the current position, with its castling rights.
static void mark_game_start() {
    for (int i = 0; i < 4; i++) game.start_castle[i] = game.castle[i];
    game.start_half_move = current_half_move();
}

void start_from_initial_position() {
    for (int32_t& c : game.start_castle) c = 1;
    game.start_half_move = 0;
}

// The castling rights of the position before history entry `half_move` (at or after the
// start): the start's rights, less those the recorded moves since have ended.
static void restore_castling(int half_move) {
    // unmake_move is not given the rights, so they are replayed forwards from the start instead of
    // being undone.
    for (int i = 0; i < 4; i++) game.castle[i] = game.start_castle[i];
    for (int k = game.start_half_move; k < half_move && k < HISTORY_SIZE; k++)
        update_castling_rights(game.castle, history[k], k % 2 == 0 ? WHITE : BLACK);
}

int rights_unchanged_since() {
    int32_t rights[4];
    for (int i = 0; i < 4; i++) rights[i] = game.start_castle[i];
    // If no recorded move ends a right, the answer stays the start itself.
    int since = game.start_half_move;
    for (int k = game.start_half_move; k < current_half_move() && k < HISTORY_SIZE; k++) {
        const int32_t before[4] = {rights[0], rights[1], rights[2], rights[3]};
        update_castling_rights(rights, history[k], k % 2 == 0 ? WHITE : BLACK);
        // The move at k leads to position k + 1, the first with the reduced rights: a right lost
        // by the move at index 6 gives 7.
        if (memcmp(before, rights, sizeof rights) != 0) since = k + 1;
    }
    return since;
}

// After a move by the side to move: the other side is to move, and after black's move the
// move number goes up.
static void pass_turn() {
    // Tested before the swap below, while side_to_move still names the side that moved.
    if (game.side_to_move == BLACK) game.move_number++;
    game.side_to_move = 3 - game.side_to_move;
}

// The move's changes to the master squares and the rights, and the turn passed.
static void play_on_squares(const Move& mv) {
    const int side = game.side_to_move;
    update_castling_rights(game.castle, mv, side);
    // Played on a board built from the master squares, not on boards.work, so replay_from can run
    // through many moves and rebuild the working board once at the end.
    const Board after = do_move(board_from_squares(game.squares), mv, side);
    memcpy(game.squares, after.squares, sizeof game.squares);
    pass_turn();
}

void record_move(const Move& mv) {
    const int side = game.side_to_move;
    // Only the fields below are taken from `mv`; a captured piece it may carry is ignored.
    Move entry{};
    entry.fx = mv.fx;
    entry.fy = mv.fy;
    entry.tx = mv.tx;
    entry.ty = mv.ty;
    entry.castle = mv.castle;
    entry.promotion = mv.promotion;
    entry.ep = mv.ep;
    // The captured piece is read from the board so that taking the move back restores it.
    if (mv.castle)
        entry.captured = 0;
    else if (mv.ep)
        entry.captured = side == WHITE ? -PAWN : PAWN;
    else
        entry.captured = game.squares[mv.ty * 8 + mv.tx];
    // Must come before play_on_squares, which moves the half-move index on and changes the target
    // square that the captured piece was read from.
    history[current_half_move()] = entry;
    play_on_squares(mv);
    rebuild_working_board();
}

// Every entry before half-move `half` emptied: nothing before a position set up belongs to its
// game, and the repetition walk and the take-backs must not see an earlier game's moves.
static void empty_history_before(int half) {
    for (int k = 0; k < half && k < HISTORY_SIZE; k++) {
        history[k] = Move{};
        // A negative fx marks an entry with no move; en_passant_square in the command loop tests
        // for it.
        history[k].fx = -1;
    }
}

static void take_position(const int32_t squares[64], const int32_t castle[4], int side,
                          int move_number) {
    memcpy(game.squares, squares, sizeof game.squares);
    // Stored as exactly 0 or 1 because castling_wing compares the rights with 1.
    for (int i = 0; i < 4; i++) game.castle[i] = castle[i] ? 1 : 0;
    game.side_to_move = side;
    game.move_number = move_number;
}

void set_up_position(const int32_t squares[64], const int32_t castle[4], int side, int move_number,
                     const Move& step) {
    take_position(squares, castle, side, move_number);
    const int half = current_half_move();
    // With White to move at move 1 `half` is 0, yet entry 0 is still emptied, so an old first move
    // does not linger.
    empty_history_before(half > 1 ? half : 1);
    // Written after the emptying, which would otherwise wipe it. At half-move 0 there is no
    // earlier entry, so the step is dropped.
    if (step.fx >= 0 && half >= 1) history[half - 1] = step;
    rebuild_working_board();
    mark_game_start();
}

void set_up_game(const GameRecord& rec, const Move moves[HISTORY_SIZE]) {
    take_position(rec.squares, rec.castle, rec.side_to_move, rec.move_number);
    std::copy(moves, moves + HISTORY_SIZE, history);
}

void set_game_start(const int32_t castle[4], int half_move) {
    for (int i = 0; i < 4; i++) game.start_castle[i] = castle[i];
    game.start_half_move = half_move;
}

void take_back_to(int move, int side) {
    // Steps backwards only and stops on an exact match, so the target must not lie after the
    // current position. boards.work must match the master squares on entry, since the moves are
    // unmade there.
    while (game.side_to_move != side || game.move_number != move) {
        int k = history_index(game.move_number, game.side_to_move);
        int mover = 3 - game.side_to_move;
        unmake_move(boards.work, history[k], mover);
        // Undoing Black's move returns to the earlier full move: from White to move at 5 to Black
        // to move at 4.
        if (mover == BLACK) game.move_number--;
        game.side_to_move = mover;
    }
    memcpy(game.squares, boards.work.squares, sizeof game.squares);
    // Needs the final turn and move number, from which current_half_move is worked out.
    restore_castling(current_half_move());
}

void replay_from(const int32_t squares[64], const int32_t castle[4], int side, int move_number,
                 int target) {
    take_position(squares, castle, side, move_number);
    // k is set once from the given position, while play_on_squares advances the turn in step with
    // it. A target at or before that position replays nothing.
    for (int k = current_half_move(); k < target; k++) play_on_squares(history[k]);
    rebuild_working_board();
}

void set_computer_side(int32_t side) {
    game.computer_side = side;
}

void stop_computer() {
    game.computer_side = COMPUTER_NONE;
}

void set_computer_may_move(int32_t may) {
    game.computer_may_move = may;
}

int ask_side() {
    con_write("\n(W)hite or (B)lack? ");
    for (;;) {
        // Other characters are skipped without asking again.
        int c = toupper(read_char());
        if (c == 'W') return WHITE;
        if (c == 'B') return BLACK;
    }
}
