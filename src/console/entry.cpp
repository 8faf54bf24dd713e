#include "console/entry.h"

#include <cctype>
#include <cstring>

#include "board/attacks.h"
#include "board/display.h"
#include "board/poslist.h"
#include "board/rules.h"
#include "console/announce.h"
#include "console/game.h"
#include "console/promotion.h"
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

// Learning after a mate delivered by the player (the mated side is now to move); `moves` is
// the number the mating move was played at.
static void learn_after_mate(int moves) {
    if (game.learning_on && game.learnable == 1) learn_finished_game(game.side_to_move, moves);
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
    Move mv{};
    mv.fx = 4;
    mv.fy = row;
    mv.tx = wing == 1 ? 6 : 2;
    mv.ty = row;
    mv.castle = wing;
    if (side == WHITE && console.xboard_mode) set_computer_may_move(1);
    record_move(mv);
    // The rook may give check, or mate, like any other move.
    if (announce_check(game.side_to_move, boards.work, -1, -1) == 1) {
        learn_after_mate(game.move_number);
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
    const int played_at = game.move_number;
    record_move(mv);
    if (announce_check(game.side_to_move, boards.work, -1, -1) == 1) learn_after_mate(played_at);
    con_write("You Capture En-Passant!\n");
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

// The squares of a move in coordinate form and the promotion letter it names (0 for none).
struct TypedSquares {
    int fx, fy, tx, ty, letter;
};

// Reads e2e4, e2-e4 or e7e8q; false after the refusal when the text is no such move.
static bool parse_typed_move(const std::string& line, TypedSquares& t) {
    size_t len = line.size();
    if (len != 4 && len != 5) {
        refuse(line, "    Unknown Command!\n");
        return false;
    }
    char c[4];
    t.letter = 0;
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
                t.letter = ROOK;
                break;
            case 'N':
                t.letter = KNIGHT;
                break;
            case 'B':
                t.letter = BISHOP;
                break;
            case 'Q':
                t.letter = QUEEN;
                break;
            default:
                refuse(line, "    Unknown Command!\n");
                return false;
        }
    }
    t.fx = toupper(static_cast<unsigned char>(c[0])) - 'A';
    t.fy = '8' - c[1];
    t.tx = toupper(static_cast<unsigned char>(c[2])) - 'A';
    t.ty = '8' - c[3];
    if (!on_board(t.fx, t.fy) || !on_board(t.tx, t.ty)) {
        refuse(line, "    Illegal Move!\n");
        return false;
    }
    return true;
}

// The move the squares stand for, when the side to move may play it: its own piece, a square
// that piece reaches, its own king safe afterwards, room in the history, and the promotion
// piece (asked for when the text names none). False after the refusal otherwise.
static bool check_typed_move(const std::string& line, const TypedSquares& t, Move& mv) {
    int side = game.side_to_move;
    int piece = game.squares[t.fy * 8 + t.fx];
    if (piece == 0 || !own(side, piece)) {
        refuse(line, "    Illegal Move!\n");
        return false;
    }
    mark_reach(t.fx, t.fy, piece, last_history_move());
    if (boards.reach_map[t.ty * 8 + t.tx] != 1) {
        refuse(line, "    Illegal Move!\n");
        return false;
    }
    bool pawn = piece == PAWN || piece == -PAWN;
    mv = Move{};
    mv.fx = t.fx;
    mv.fy = t.fy;
    mv.tx = t.tx;
    mv.ty = t.ty;
    if (pawn && t.fx != t.tx && game.squares[t.ty * 8 + t.tx] == 0) mv.ep = t.fx - t.tx;
    bool last_row = pawn && t.ty == (side == WHITE ? 0 : 7);
    int sign = side == WHITE ? 1 : -1;
    if (last_row) mv.promotion = sign * (t.letter ? t.letter : QUEEN);
    make_move(boards.work, mv, side);
    bool exposed = in_check(boards.work, side) != 0;
    unmake_move(boards.work, mv, side);
    if (exposed) {
        refuse(line, "    That Would Leave You In Check!\n");
        return false;
    }
    // A GUI names the piece; asking would read its next command as the answer.
    if (last_row && !t.letter && console.protocol_version >= 2) {
        refuse(line, "");
        return false;
    }
    if (history_full()) return false;
    if (last_row && !t.letter) mv.promotion = quap(side);
    if (last_row && mv.promotion == 0) mv.promotion = sign * QUEEN;
    return true;
}

// Records the player's move and announces what it leads to: check, mate (learnt from), or a
// repetition the player may claim (the computer then stops).
static void record_players_move(const Move& mv) {
    const int32_t moved = game.squares[mv.fy * 8 + mv.fx];
    const bool double_step =
        (moved == PAWN || moved == -PAWN) && (mv.fy - mv.ty == 2 || mv.ty - mv.fy == 2);
    if (console.xboard_mode) set_computer_may_move(1);
    const int played_at = game.move_number;
    record_move(mv);
    int epx = double_step ? mv.fx : -1;
    int epy = double_step ? (mv.fy + mv.ty) / 2 : -1;
    if (announce_check(game.side_to_move, boards.work, epx, epy) == 1) {
        learn_after_mate(played_at);
        game.timer_on = 0;
    }
    if (test_for_draw(game.side_to_move, game.move_number, boards.work, AFTER_PLAYER_MOVE,
                      rights_unchanged_since()) == 1) {
        game.automoves = 0;
        stop_computer();
    }
}

void typed_move(const std::string& line) {
    TypedSquares squares;
    Move mv;
    if (parse_typed_move(line, squares) && check_typed_move(line, squares, mv))
        record_players_move(mv);
}
