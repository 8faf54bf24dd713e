#include "console/entry.h"

#include <cctype>
#include <cstring>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/display.h"
#include "board/poslist.h"
#include "board/rules.h"
#include "console/game.h"
#include "console/xboard.h"
#include "io/console.h"
#include "io/input.h"

bool history_full() {
    if (current_half_move() < HISTORY_SIZE) return false;
    con_write("    Game Record Full - No More Moves!\n");
    return true;
}

static int own(int side, int piece) {
    return side == WHITE ? piece > 0 : piece < 0;
}

static void write_history(int fx, int fy, int tx, int ty, int castle, int ep, int promotion,
                          int captured) {
    Move m{};
    m.fx = fx;
    m.fy = fy;
    m.tx = tx;
    m.ty = ty;
    m.castle = castle;
    m.ep = ep;
    m.promotion = promotion;
    m.captured = captured;
    history[current_half_move()] = m;
}

// Learning after a mate delivered by the player (the mated side is now to move).
static void learn_after_mate() {
    if (game.learning_on && game.learnable == 1)
        learn_finished_game(game.side_to_move, game.move_number);
}

void castle_command(int wing) {
    int side = game.side_to_move;
    int ks = side == WHITE ? CASTLE_WK : CASTLE_BK;
    int qs = side == WHITE ? CASTLE_WQ : CASTLE_BQ;
    if (castle_legal(side, wing, boards.work, game.castle[ks], game.castle[qs]) != 1) {
        con_write("    Illegal Move!\n");
        return;
    }
    if (history_full()) return;
    int row = side == WHITE ? 7 : 0;
    int king = side == WHITE ? KING : -KING;
    int rook = side == WHITE ? ROOK : -ROOK;
    int32_t* sq = game.squares + row * 8;
    int to = wing == 1 ? 6 : 2;
    sq[4] = 0;
    if (wing == 1) {
        sq[7] = 0;
        sq[6] = king;
        sq[5] = rook;
    } else {
        sq[0] = 0;
        sq[2] = king;
        sq[3] = rook;
    }
    write_history(4, row, to, row, wing, 0, 0, 0);
    update_castling_rights(game.castle, history[current_half_move()], side);
    if (side == WHITE && console.xboard_mode) game.computer_may_move = 1;
    pass_turn();
    rebuild_working_board();
    // The rook may give check, or mate, like any other move.
    if (announce_check(game.side_to_move, boards.work, -1, -1) == 1) {
        learn_after_mate();
        game.timer_on = 0;
    }
}

void ep_command() {
    int side = game.side_to_move;
    int k = history_index(game.move_number, side);
    int status = k >= 0 && k < HISTORY_SIZE ? ep_status(boards.work, &history[k], side) : -1;
    if (status == -1) {
        con_write("    No En-Passant Capture Possible!\n");
        return;
    }
    const Move last = history[k];
    int tx = last.tx;
    int fx;
    if (status == 2) {
        char left = static_cast<char>('A' + tx - 1), right = static_cast<char>('A' + tx + 1);
        con_printf("    Take From Which File? (%c or %c)  ", left, right);
        for (;;) {
            int c = toupper(read_char());
            if (c == left) {
                fx = tx - 1;
                break;
            }
            if (c == right) {
                fx = tx + 1;
                break;
            }
        }
    } else {
        fx = status == 0 ? tx - 1 : tx + 1;
    }
    int fy = side + 2;
    int ty = side == WHITE ? 2 : 5;
    Move mv{};
    mv.fx = fx;
    mv.fy = fy;
    mv.tx = tx;
    mv.ty = ty;
    mv.ep = fx - tx;
    make_move(boards.work, mv, side);
    bool exposed = in_check(boards.work, side) != 0;
    unmake_move(boards.work, mv, side);
    if (exposed) {
        con_write("    That Would Leave You In Check!\n");
        return;
    }
    if (history_full()) return;
    int pawn = side == WHITE ? PAWN : -PAWN;
    game.squares[fy * 8 + fx] = 0;
    game.squares[fy * 8 + tx] = 0;
    game.squares[ty * 8 + tx] = pawn;
    write_history(fx, fy, tx, ty, 0, fx - tx, 0, -pawn);
    game.side_to_move = 3 - side;
    rebuild_working_board();
    if (announce_check(game.side_to_move, boards.work, -1, -1) == 1) learn_after_mate();
    con_write("You Capture En-Passant!\n");
    if (game.side_to_move == WHITE) game.move_number++;
}

// Marks in the reach map the squares the piece on (x, y) may reach, as the move test needs
// them: 1 may move there, 2 covered only.
static void mark_reach(int x, int y, int piece, const Move* last) {
    int32_t* map = boards.reach_map;
    const int32_t* sq = game.squares;
    memset(map, 0, sizeof boards.reach_map);
    bool white = piece > 0;
    switch (piece > 0 ? piece : -piece) {
        case PAWN:
            (white ? mark_pawn_white : mark_pawn_black)(x, y, sq, map);
            break;
        case ROOK:
            (white ? mark_rook_white : mark_rook_black)(x, y, sq, map);
            break;
        case KNIGHT:
            (white ? mark_knight_white : mark_knight_black)(x, y, sq, map);
            break;
        case BISHOP:
            (white ? mark_bishop_white : mark_bishop_black)(x, y, sq, map);
            break;
        case QUEEN:
            (white ? mark_rook_white : mark_rook_black)(x, y, sq, map);
            (white ? mark_bishop_white : mark_bishop_black)(x, y, sq, map);
            break;
        case KING:
            (white ? mark_king_white : mark_king_black)(x, y, sq, map);
            break;
        default:
            break;
    }
    // En passant: a pawn beside the pawn that has just made its double step.
    int pawn_row = white ? 3 : 4;
    if ((piece == PAWN || piece == -PAWN) && y == pawn_row && last && last->fx >= 0) {
        int side = white ? WHITE : BLACK;
        int status = ep_status(boards.work, last, side);
        int ty = white ? 2 : 5;
        if (x == last->tx - 1 && (status == 0 || status == 2)) map[ty * 8 + last->tx] = 1;
        if (x == last->tx + 1 && (status == 1 || status == 2)) map[ty * 8 + last->tx] = 1;
    }
}

// A refused move: the console's message, or under the engine protocol's second version the
// protocol's answer naming the move.
static void refuse(const std::string& line, const char* message) {
    if (console.protocol_version >= 2)
        con_printf("Illegal move: %s\n", line.c_str());
    else
        con_write(message);
}

void typed_move(const std::string& line) {
    size_t len = line.size();
    if (len != 4 && len != 5) {
        refuse(line, "    Unknown Command!\n");
        return;
    }
    char c[4];
    int letter = 0;
    if (len == 4) {
        memcpy(c, line.data(), 4);
    } else if (line[2] == '-') {
        c[0] = line[0];
        c[1] = line[1];
        c[2] = line[3];
        c[3] = line[4];
    } else {
        memcpy(c, line.data(), 4);
        switch (toupper(static_cast<unsigned char>(line[4]))) {
            case 'R':
                letter = ROOK;
                break;
            case 'N':
                letter = KNIGHT;
                break;
            case 'B':
                letter = BISHOP;
                break;
            case 'Q':
                letter = QUEEN;
                break;
            default:
                refuse(line, "    Unknown Command!\n");
                return;
        }
    }
    int fx = toupper(static_cast<unsigned char>(c[0])) - 'A';
    int fy = '8' - c[1];
    int tx = toupper(static_cast<unsigned char>(c[2])) - 'A';
    int ty = '8' - c[3];
    auto on_board = [](int v) { return v >= 0 && v < 8; };
    if (!on_board(fx) || !on_board(fy) || !on_board(tx) || !on_board(ty)) {
        refuse(line, "    Illegal Move!\n");
        return;
    }
    int side = game.side_to_move;
    int piece = game.squares[fy * 8 + fx];
    if (piece == 0 || !own(side, piece)) {
        refuse(line, "    Illegal Move!\n");
        return;
    }
    const Move* last = last_history_move();
    mark_reach(fx, fy, piece, last);
    if (boards.reach_map[ty * 8 + tx] != 1) {
        refuse(line, "    Illegal Move!\n");
        return;
    }
    bool pawn = piece == PAWN || piece == -PAWN;
    Move mv{};
    mv.fx = fx;
    mv.fy = fy;
    mv.tx = tx;
    mv.ty = ty;
    if (pawn && fx != tx && game.squares[ty * 8 + tx] == 0) mv.ep = fx - tx;
    bool last_row = pawn && ty == (side == WHITE ? 0 : 7);
    int sign = side == WHITE ? 1 : -1;
    if (last_row) mv.promotion = sign * (letter ? letter : QUEEN);
    make_move(boards.work, mv, side);
    bool exposed = in_check(boards.work, side) != 0;
    unmake_move(boards.work, mv, side);
    if (exposed) {
        refuse(line, "    That Would Leave You In Check!\n");
        return;
    }
    // A GUI names the piece; asking would read its next command as the answer.
    if (last_row && !letter && console.protocol_version >= 2) {
        refuse(line, "");
        return;
    }
    if (history_full()) return;
    if (last_row && !letter) mv.promotion = quap(side);
    if (last_row && mv.promotion == 0) mv.promotion = sign * QUEEN;

    int captured = mv.ep ? -sign * PAWN : game.squares[ty * 8 + tx];
    game.squares[ty * 8 + tx] = last_row ? mv.promotion : piece;
    game.squares[fy * 8 + fx] = 0;
    if (mv.ep) game.squares[fy * 8 + tx] = 0;

    update_castling_rights(game.castle, mv, side);
    write_history(fx, fy, tx, ty, 0, mv.ep, last_row ? mv.promotion : 0, captured);
    if (console.xboard_mode) game.computer_may_move = 1;

    game.side_to_move = 3 - side;
    rebuild_working_board();
    bool double_step = pawn && (fy - ty == 2 || ty - fy == 2);
    int epx = double_step ? fx : -1;
    int epy = double_step ? (fy + ty) / 2 : -1;
    if (announce_check(game.side_to_move, boards.work, epx, epy) == 1) {
        learn_after_mate();
        game.timer_on = 0;
    }
    if (game.side_to_move == WHITE) game.move_number++;
    if (test_for_draw(game.side_to_move, game.move_number, boards.work, AFTER_PLAYER_MOVE,
                      rights_unchanged_since()) == 1) {
        game.automoves = 0;
        game.computer_side = COMPUTER_NONE;
    }
}
