#include "console/fencmd.h"

#include <cstring>

#include "board/castling.h"
#include "board/fen.h"
#include "board/rules.h"
#include "console/defaults.h"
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
    // The rest of a whole FEN line: an en-passant square is kept, and the counters after it go
    // with it; any other rest is left for the loop, which ignores it when it starts with "-"
    // (the blank before it is not part of it).
    std::string rest;
    int c = input_getc();
    while (c == ' ' || c == '\t') c = input_getc();
    while (c >= 0 && c != '\n') {
        rest += static_cast<char>(c);
        c = input_getc();
    }
    input_ungetc(c);
    const std::string ep_field = rest.substr(0, rest.find_first_of(" \t\r"));
    const bool ep_given = ep_field.size() == 2 && ep_field[0] >= 'a' && ep_field[0] <= 'h' &&
                          (ep_field[1] == '3' || ep_field[1] == '6');
    if (!ep_given)
        for (size_t i = rest.size(); i-- > 0;) input_ungetc(static_cast<unsigned char>(rest[i]));

    std::string reason = unplayable_reason(bd.squares, side);
    if (!reason.empty()) {
        con_printf("\n    Position Refused - %s!\n", reason.c_str());
        return;
    }
    int32_t castle[4];
    castling_rights_from_text(castle, rights, bd.squares);
    // No move led here: no en-passant square comes from it and the move list shows dots. An
    // en-passant square stands for the double step that led here; with White to move, Black's
    // step is recorded as move 1 and the game goes on at move 2.
    const Move step = ep_given ? en_passant_step(bd.squares, side, ep_field) : NO_MOVE;
    set_up_position(bd.squares, castle, side, step.fx >= 0 && side == WHITE ? 2 : 1, step);
    game.learnable = 0;
    game.white_clock = GAME_DEFAULTS.clock_seconds;
    game.black_clock = GAME_DEFAULTS.clock_seconds;
}

void dfen_command() {
    const Move* last = last_history_move();
    if (last && last->fx < 0) last = nullptr;
    std::string text =
        board_to_fen(boards.work, game.side_to_move, game.castle[CASTLE_WK], game.castle[CASTLE_WQ],
                     game.castle[CASTLE_BK], game.castle[CASTLE_BQ], last);
    con_printf("FEN is: %s\n", text.c_str());
}
