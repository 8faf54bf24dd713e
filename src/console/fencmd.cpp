#include "console/fencmd.h"

#include <cstring>

#include "board/castling.h"
#include "board/fen.h"
#include "board/rules.h"
#include "console/game.h"
#include "io/console.h"
#include "io/input.h"

void fen_command() {
    con_write("Input FEN Position: ");
    std::string placement = read_word();
    Board bd = get_board_fen(placement.c_str());
    int side = ask_side();
    con_write("\nInput Castling Permissions [KQkq or -] : ");
    std::string rights;
    do rights = read_word();
    while (rights.empty() || rights.size() > 4);
    // The rest of a whole FEN line (en-passant field and counters) is left for the loop, which
    // ignores it when it starts with "-"; the blank before it is not part of it.
    int c = input_getc();
    while (c == ' ' || c == '\t') c = input_getc();
    input_ungetc(c);

    std::string reason = unplayable_reason(bd.squares, side);
    if (!reason.empty()) {
        con_printf("\n    Position Refused - %s!\n", reason.c_str());
        return;
    }
    memcpy(game.squares, bd.squares, sizeof game.squares);
    castling_rights_from_text(game.castle, rights, game.squares);
    game.learnable = 0;
    game.move_number = 1;
    game.white_clock = 300;
    game.black_clock = 300;
    game.side_to_move = side;
    // No move led here: no en-passant square comes from it and the move list shows dots.
    if (side == BLACK) {
        history[0] = Move{};
        history[0].fx = -1;
    }
    mark_game_start();
}

void dfen_command() {
    const Move* last = last_history_move();
    if (last && last->fx < 0) last = nullptr;
    std::string text =
        board_to_fen(boards.work, game.side_to_move, game.castle[CASTLE_WK], game.castle[CASTLE_WQ],
                     game.castle[CASTLE_BK], game.castle[CASTLE_BQ], last);
    con_printf("FEN is: %s\n", text.c_str());
}
