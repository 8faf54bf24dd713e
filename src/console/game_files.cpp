#include "console/game_files.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/fen.h"
#include "board/rules.h"
#include "console/defaults.h"
#include "console/game.h"
#include "files/pgn.h"
#include "files/savegame.h"
#include "io/console.h"

void save_command() {
    GameRecord rec{};
    rec.move_number = game.move_number;
    rec.white_skill = game.white_skill;
    rec.black_skill = game.black_skill;
    rec.side_to_move = game.side_to_move;
    rec.auto_move = game.auto_move;
    rec.fight_to_death = game.fight_to_death;
    rec.quiescence_depth = game.quiescence_depth;
    rec.search_depth = game.search_depth;
    rec.learnable = game.learnable;
    savegame(game.squares, &rec, game.castle);
}

// A record the rules can play on: sensible side and move number, piece codes in range, a
// king for each side.
static bool playable(const GameRecord& rec) {
    if (rec.side_to_move != WHITE && rec.side_to_move != BLACK) return false;
    int64_t half_moves = 2 * (static_cast<int64_t>(rec.move_number) - 1) + rec.side_to_move - 1;
    if (rec.move_number < 1 || half_moves > HISTORY_SIZE) return false;
    for (int32_t p : rec.squares)
        if (p < -KING || p > KING) return false;
    return unplayable_reason(rec.squares, rec.side_to_move).empty();
}

// Learning replays a game's moves from the initial position, so a saved game is learnable
// only when its moves lead there to its position: a file edited by hand, or one whose flag and
// moves disagree, would otherwise teach the book a game that was never played.
static bool moves_reach_position(const GameRecord& rec, const Move moves[HISTORY_SIZE]) {
    Board bd = reset_board();
    int half_moves = 2 * (rec.move_number - 1) + rec.side_to_move - 1;
    for (int i = 0; i < half_moves; i++) {
        Move m = moves[i];
        int side = i % 2 == 0 ? WHITE : BLACK;
        if (!move_on_board(m)) return false;
        int piece = bd.squares[m.fy * 8 + m.fx];
        if (piece == 0 || (piece > 0) != (side == WHITE)) return false;
        make_move(bd, m, side);
    }
    return memcmp(bd.squares, rec.squares, sizeof bd.squares) == 0;
}

// RETAKE and GOTO take the saved moves back one by one from the saved position, so each must
// leave a position the rules can play: a damaged file would otherwise put pieces where no
// game can, and the search would meet a king that can be taken.
static bool moves_take_back(const GameRecord& rec, const Move moves[HISTORY_SIZE]) {
    Board bd = board_from_squares(rec.squares);
    int half_moves = 2 * (rec.move_number - 1) + rec.side_to_move - 1;
    for (int i = half_moves - 1; i >= 0; i--) {
        const Move& m = moves[i];
        int side = i % 2 == 0 ? WHITE : BLACK;
        if (i == 0 && m.fx == -1) break;  // a set-up position with Black to move
        if (!move_on_board(m)) return false;
        int piece = bd.squares[m.ty * 8 + m.tx];
        if (piece == 0 || (piece > 0) != (side == WHITE)) return false;
        unmake_move(bd, m, side);
        if (!unplayable_reason(bd.squares, side).empty()) return false;
    }
    return true;
}

// The position where the recorded moves begin, taken back to from the current one.
static Board board_at(int first) {
    Board bd = board_from_squares(game.squares);
    for (int k = current_half_move() - 1; k >= first; k--)
        unmake_move(bd, history[k], k % 2 == 0 ? WHITE : BLACK);
    return bd;
}

// The file keeps only the rights of the saved position. Where a set-up game's moves begin it
// has those, and the ones its moves ended whose king and rook stood at home there.
static void mark_loaded_start() {
    const int half = current_half_move();
    const int first = half > 0 && history[0].fx == -1 ? 1 : 0;
    const Board bd = board_at(first);
    int32_t kept[4] = {1, 1, 1, 1}, home[4] = {1, 1, 1, 1};
    for (int k = first; k < half; k++)
        update_castling_rights(kept, history[k], k % 2 == 0 ? WHITE : BLACK);
    drop_impossible_rights(home, bd.squares);
    int32_t rights[4];
    for (int i = 0; i < 4; i++) rights[i] = game.castle[i] || (!kept[i] && home[i]);
    set_game_start(rights, first);
}

void load_command() {
    // A refused file leaves the game as it was, its moves included: the file's moves are read
    // over a copy of the history.
    std::vector<Move> moves(history, history + HISTORY_SIZE);
    std::optional<GameRecord> rec = loadgame(moves.data());
    bool taken = rec.has_value();
    if (taken && !playable(*rec)) {
        std::string reason = unplayable_reason(rec->squares, rec->side_to_move);
        con_printf("\n    Position Refused - %s!\n",
                   reason.empty() ? "Not a Playable Game" : reason.c_str());
        taken = false;
    } else if (taken && !moves_take_back(*rec, moves.data())) {
        con_write("\n    Position Refused - The Saved Moves Do Not Lead to It!\n");
        taken = false;
    }
    if (!taken) {
        game.learnable = 0;
        return;
    }
    out_puts("\nFile Loaded O.K.");
    out_flush();
    set_up_game(*rec, moves.data());
    game.white_skill = rec->white_skill;
    game.auto_move = rec->auto_move;
    game.black_skill = rec->black_skill;
    game.fight_to_death = rec->fight_to_death;
    game.quiescence_depth = rec->quiescence_depth;
    game.search_depth = rec->search_depth;
    game.learnable = rec->learnable == 1 ? 1 : 0;
    const bool from_start = moves_reach_position(*rec, moves.data());
    if (game.learnable && !from_start) {
        con_write("Saved moves do not lead to the position - the game will not be learned!\n");
        game.learnable = 0;
    }
    // Take-backs and EXPORT work from where the moves begin: the initial position when they
    // lead from it, else the first saved move.
    if (from_start)
        start_from_initial_position();
    else
        mark_loaded_start();
}

void import_command() {
    PgnStart start;
    std::vector<Move> moves(history, history + HISTORY_SIZE);
    std::optional<GameRecord> rec = import_pgn(moves.data(), &start);
    if (!rec || !playable(*rec)) {
        game.learnable = 0;
        return;
    }
    set_up_game(*rec, moves.data());
    // Only a game from the initial position can be learned (learning replays it from there).
    if (start.set_up) {
        set_game_start(start.pos.castle, start.half_move());
    } else {
        start_from_initial_position();
    }
    game.learnable = start.set_up ? 0 : 1;
    game.quiescence_depth = GAME_DEFAULTS.quiescence_depth;
    game.auto_move = GAME_DEFAULTS.auto_move;
    game.fight_to_death = GAME_DEFAULTS.fight_to_death;
    game.search_depth = GAME_DEFAULTS.search_depth;
    game.white_skill = GAME_DEFAULTS.skill;
    game.black_skill = GAME_DEFAULTS.skill;
}

void export_command() {
    const int first = game.start_half_move;
    const Board start = board_at(first);
    const Board initial = reset_board();
    bool from_initial =
        first == 0 && memcmp(start.squares, initial.squares, sizeof start.squares) == 0;
    for (int32_t c : game.start_castle) from_initial = from_initial && c == 1;
    if (from_initial) {
        export_pgn(game.move_number, game.side_to_move);
        return;
    }
    const Move* last =
        first > 0 && move_on_board(history[first - 1]) ? &history[first - 1] : nullptr;
    const int32_t* r = game.start_castle;
    const std::string fen =
        board_to_fen(start, first % 2 == 0 ? WHITE : BLACK, r[0], r[1], r[2], r[3], last) + " 0 " +
        std::to_string(first / 2 + 1);
    export_pgn(game.move_number, game.side_to_move, fen, first);
}
