#include "console/game.h"

#include <cctype>
#include <cstring>

#include "board/castling.h"
#include "console/xboard.h"
#include "io/console.h"
#include "io/input.h"
#include "io/platform.h"

GameState game;
GameBoards boards;

void reset_game_state() {
    Board start = reset_board();
    memcpy(game.squares, start.squares, sizeof game.squares);
    game.side_to_move = WHITE;
    game.move_number = 1;
    for (int32_t& c : game.castle) c = 1;
    game.computer_side = COMPUTER_NONE;
    game.search_depth = 5;
    game.quiescence_depth = 1;
    game.hash_size = 14;
    game.time_limit = 10;
    game.white_skill = 12;
    game.black_skill = 12;
    game.fight_to_death = 0;
    game.learning_on = 1;
    game.book_on = 1;
    game.auto_move = 0;
    game.learnable = 1;
    game.post_thinking = 0;
    game.timer_on = 0;
    game.white_clock = 300;
    game.black_clock = 300;
    game.clock_start = platform.wall_seconds();
    game.clock_side = WHITE;
    game.automoves = 0;
    game.saved_auto_move = 0;
    game.computer_may_move = 1;
    game.game_status = STATUS_NORMAL;
    game.book = Book();
    for (Move& m : history) m = Move{};
    mark_game_start();
    boards = GameBoards();
    rebuild_working_board();
    reset_xboard_state();
}

void new_game() {
    Board start = reset_board();
    memcpy(game.squares, start.squares, sizeof game.squares);
    memset(boards.reach_map, 0, sizeof boards.reach_map);
    for (int32_t& c : game.castle) c = 1;
    game.white_clock = 300;
    game.black_clock = 300;
    game.timer_on = 0;
    game.learnable = 1;
    game.side_to_move = WHITE;
    game.move_number = 1;
    game.search_depth = 5;
    mark_game_start();
    if (console.xboard_mode) {
        game.computer_may_move = 1;
        game.computer_side = BLACK;
        engine_game_begins();
    } else {
        con_write("\nNew Game!\n---------\n");
    }
}

void rebuild_working_board() {
    boards.work = board_from_squares(game.squares);
}

int current_half_move() {
    return 2 * (game.move_number - 1) + game.side_to_move - 1;
}

const Move* last_history_move() {
    int k = history_index(game.move_number, game.side_to_move);
    if (k < 0 || k >= HISTORY_SIZE) return nullptr;
    return &history[k];
}

void mark_game_start() {
    for (int i = 0; i < 4; i++) game.start_castle[i] = game.castle[i];
    game.start_half_move = current_half_move();
}

void start_from_initial_position() {
    for (int32_t& c : game.start_castle) c = 1;
    game.start_half_move = 0;
}

void restore_castling(int half_move) {
    for (int i = 0; i < 4; i++) game.castle[i] = game.start_castle[i];
    for (int k = game.start_half_move; k < half_move && k < HISTORY_SIZE; k++)
        update_castling_rights(game.castle, history[k], k % 2 == 0 ? WHITE : BLACK);
}

int rights_unchanged_since() {
    int32_t rights[4];
    for (int i = 0; i < 4; i++) rights[i] = game.start_castle[i];
    int since = game.start_half_move;
    for (int k = game.start_half_move; k < current_half_move() && k < HISTORY_SIZE; k++) {
        const int32_t before[4] = {rights[0], rights[1], rights[2], rights[3]};
        update_castling_rights(rights, history[k], k % 2 == 0 ? WHITE : BLACK);
        if (memcmp(before, rights, sizeof rights) != 0) since = k + 1;
    }
    return since;
}

void pass_turn() {
    if (game.side_to_move == BLACK) game.move_number++;
    game.side_to_move = 3 - game.side_to_move;
}

int32_t points_of(const int32_t squares[64], int side) {
    static constexpr int32_t value[7] = {0, 1, 5, 3, 3, 9, 0};
    int32_t total = 0;
    for (int i = 0; i < 64; i++) {
        int p = squares[i];
        if (side == WHITE && p > 0) total += value[p];
        if (side == BLACK && p < 0) total += value[-p];
    }
    return total;
}

int ask_side() {
    con_write("\n(W)hite or (B)lack? ");
    for (;;) {
        int c = toupper(read_char());
        if (c == 'W') return WHITE;
        if (c == 'B') return BLACK;
    }
}
