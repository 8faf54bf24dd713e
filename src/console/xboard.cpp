/*
 * Reads the lines a chess GUI sends and turns them into changes of the shared game, clock and
 * search settings. protocol_line sees a line first: PROTOVER can raise the version, and from
 * version 2 on second_version_line consumes every line; before that, xboard_command picks out the
 * first version's words and returns the rest to its caller. The global xboard holds the start
 * position that take-backs replay from, so record_start must run after each change that begins a
 * new game. The number parsers write their result only on success, and callers ignore a bad
 * argument.
 */
#include "console/xboard.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "board/castling.h"
#include "board/display.h"
#include "board/fen.h"
#include "board/rules.h"
#include "book/book.h"
#include "console/clocks.h"
#include "console/computer.h"
#include "console/defaults.h"
#include "console/engine_input.h"
#include "console/entry.h"
#include "console/game.h"
#include "console/settings.h"
#include "files/setting_ranges.h"
#include "io/console.h"
#include "io/platform.h"
#include "search/search.h"

// Shared with the thinking code, which reads the flags set here (analyzing, ponder_on,
// position_bad, sd_plies) and keeps its pondering state in the same object.
XboardState xboard;

bool second_version() {
    return console.protocol_version >= 2;
}

namespace {

// An optionally signed decimal integer, the whole word; held to +-10^9.
bool whole_number(const std::string& word, int64_t& value) {
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+')) negative = word[i++] == '-';
    if (i >= word.size()) return false;
    int64_t v = 0;
    for (; i < word.size(); i++) {
        if (!isdigit(static_cast<unsigned char>(word[i]))) return false;
        // Digits stop being added once v reaches 10^9, so a long number cannot overflow, yet the
        // loop still checks every character. "12345678901" stops at 1234567890 and is then held to
        // 1000000000.
        if (v < 1000000000) v = v * 10 + (word[i] - '0');
    }
    if (v > 1000000000) v = 1000000000;
    value = negative ? -v : v;
    return true;
}

// Seconds with an optional fraction ("5", "0.5") as milliseconds, not negative.
bool seconds_ms(const std::string& word, int64_t& ms) {
    size_t dot = word.find('.');
    int64_t whole = 0;
    // Testing the first character also refuses "-0" and "+5", which whole_number accepts. An empty
    // whole part fails there first, so ".5" is refused, while "5." counts as 5000 ms.
    if (!whole_number(word.substr(0, dot), whole) || whole < 0 || word[0] == '+' || word[0] == '-')
        return false;
    int64_t fraction = 0, scale = 100;
    if (dot != std::string::npos) {
        for (size_t i = dot + 1; i < word.size(); i++) {
            if (!isdigit(static_cast<unsigned char>(word[i]))) return false;
            // The scale runs 100, 10, 1 and then 0, so digits after the third are checked but add
            // nothing: "1.2345" gives 1000 + 234 = 1234 ms.
            fraction += (word[i] - '0') * scale;
            scale /= 10;
        }
    }
    ms = whole * 1000 + fraction;
    if (ms > 1000000000) ms = 1000000000;
    return true;
}

// The base of "level": minutes, or minutes:seconds.
bool minutes_ms(const std::string& word, int64_t& ms) {
    size_t colon = word.find(':');
    int64_t minutes = 0;
    if (!whole_number(word.substr(0, colon), minutes) || minutes < 0) return false;
    int64_t seconds = 0;
    // The part after the colon may carry a fraction and is not limited to 59: "2:30" gives 120000
    // + 30000 = 150000 ms, and "0:90" gives 90000 ms.
    if (colon != std::string::npos && (!seconds_ms(word.substr(colon + 1), seconds))) return false;
    ms = minutes * 60000 + seconds;
    if (ms > 1000000000) ms = 1000000000;
    return true;
}

// --- The first version's words ---------------------------------------------------------

void enter_xboard_mode() {
    console.xboard_mode = 1;
    platform.ignore_interrupt();
    game.search_depth = GAME_DEFAULTS.engine_search_depth;
    game.book_on = 1;
}

// RESULT: a resignation teaches the book that the loser's line was bad.
void result_word(const std::string& line) {
    // Other results, such as a mate or a draw, teach nothing here. For "0-1 {White resigns}" the
    // colour found in the text names the loser.
    if (line.find("resigns") == std::string::npos && line.find("RESIGNS") == std::string::npos)
        return;
    if (game.learnable != 1 || !game.learning_on) return;
    bool white_lost = line.find("WHITE") != std::string::npos ||
                      line.find("white") != std::string::npos ||
                      line.find("White") != std::string::npos;
    learn_finished_game(white_lost ? WHITE : BLACK, game.move_number - 1);
}

// TIME and OTIM of the first version: hundredths of a second; TIME is the clock of the side
// not to move, OTIM that of the side to move.
void clock_word(const std::string& line) {
    game.timer_on = 1;
    int32_t v = 0;
    if (!prefix_number(line, v)) return;
    // The division drops the part of a second: 12345 becomes 123 seconds. A value outside
    // CLOCK_XBOARD leaves the clock as it was, though the timer is already on.
    int32_t seconds = v / 100;
    if (!in_setting_range(seconds, CLOCK_XBOARD)) return;
    bool time = line[0] == 'T' || line[0] == 't';
    clock_of(time ? 3 - game.side_to_move : game.side_to_move) = seconds;
}

// --- The second version --------------------------------------------------------------------

void record_start() {
    // The snapshot must hold everything replay_from needs: squares, side, move number and castling
    // rights. start_half ties it to the history, whose entries from that index on are the moves to
    // replay.
    memcpy(xboard.start_squares, game.squares, sizeof xboard.start_squares);
    xboard.start_side = game.side_to_move;
    xboard.start_move = game.move_number;
    for (int i = 0; i < 4; i++) xboard.start_castle[i] = game.castle[i];
    xboard.start_half = current_half_move();
}

// The answers promise what second_version_line handles, so change the two together: usermove=1
// brings moves behind the word USERMOVE, and ping=1 and setboard=1 rely on their branches. done=1
// closes the list and so stays last.
void print_features() {
    con_write(
        "feature ping=1 setboard=1 usermove=1 time=1 draw=0 sigint=0 sigterm=0 reuse=1 "
        "analyze=1 nps=1 colors=0 san=0 myname=\"Varnokin 7.0\" done=1\n");
}

void protover(const std::string& argument) {
    int64_t n = 0;
    // "protover 1" or a word that is no number changes nothing, so the first version's words stay
    // in force.
    if (!whole_number(argument, n) || n < 2) return;
    if (!console.xboard_mode) enter_xboard_mode();
    // The second version's game begins here: UNDO and REMOVE replay it from this position,
    // whatever the console set up before (a FEN position, a loaded game).
    const bool begins = !second_version();
    // second_version() reads this field, so begins has to be taken before the assignment. A
    // repeated PROTOVER finds begins false and keeps the recorded start, leaving earlier moves
    // open to take-back.
    console.protocol_version = held(n);
    if (begins) record_start();
    // Switched before the features are printed, so that they already go to standard output.
    console.to_stdout = 1;
    print_features();
}

void level(const std::vector<std::string>& w) {
    int64_t moves = 0, base = 0, increment = 0;
    if (w.size() < 4 || !whole_number(w[1], moves) || moves < 0 || !minutes_ms(w[2], base) ||
        !seconds_ms(w[3], increment))
        return;
    // All three arguments must parse before anything is set. "level 40 5:30 2" passes 40 moves,
    // 330000 ms and 2000 ms.
    set_level(moves, base, increment);
}

// The placement field, strictly: eight ranks of eight squares, piece letters and digits.
bool strict_placement(const std::string& field) {
    int rank = 0, file = 0;
    for (char c : field) {
        if (c == '/') {
            // A rank may close only when exactly full, as "pp1ppppp" is with 2 + 1 + 5 = 8. The
            // test at the loop's end catches an overfull rank or an eighth slash, and the final
            // return demands a full last rank.
            if (file != 8) return false;
            rank++;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
        } else if (strchr("PNBRQKpnbrqk", c)) {
            file++;
        } else {
            return false;
        }
        if (file > 8 || rank > 7) return false;
    }
    return rank == 7 && file == 8;
}

// Everything that can refuse the text comes before set_up_position, so a false return leaves the
// game untouched. Fields after the side may be missing: rights and en passant then count as "-",
// the move number as 1.
bool setboard(const std::string& text) {
    std::vector<std::string> f = words_of(text);
    if (f.size() < 2 || !strict_placement(f[0])) return false;
    if (f[1] != "w" && f[1] != "b") return false;
    int side = f[1] == "w" ? WHITE : BLACK;
    std::string rights = f.size() > 2 ? f[2] : "-";
    if (rights != "-")
        for (char c : rights)
            if (!strchr("KQkq", c)) return false;
    std::string ep = f.size() > 3 ? f[3] : "-";
    // The target square lies behind a pawn the opponent has just moved two steps, so with White to
    // move it is on rank 6 (as "e6") and with Black to move on rank 3.
    if (ep != "-" &&
        (ep.size() != 2 || ep[0] < 'a' || ep[0] > 'h' || ep[1] != (side == WHITE ? '6' : '3')))
        return false;
    int64_t fullmove = 1;
    // A bad move number does not refuse the position; it becomes 1. The field before it, f[4], is
    // not read.
    if (f.size() > 5 && (!whole_number(f[5], fullmove) || fullmove < 1)) fullmove = 1;
    fullmove = clamp_setting(fullmove, SET_UP_MOVE_NUMBER);

    Board bd = get_board_fen(f[0].c_str());
    if (!unplayable_reason(bd.squares, side).empty()) return false;

    int32_t castle[4];
    castling_rights_from_text(castle, rights, bd.squares);
    set_up_position(bd.squares, castle, side, static_cast<int32_t>(fullmove),
                    en_passant_step(bd.squares, side, ep));
    // With learnable at 0, a later RESULT line teaches the book nothing from a game that began at
    // a set-up position.
    game.learnable = 0;
    game.white_clock = GAME_DEFAULTS.clock_seconds;
    game.black_clock = GAME_DEFAULTS.clock_seconds;
    // Comes after set_up_position because it copies the position out of game.
    record_start();
    return true;
}

// Takes back `n` half-moves by replaying the game from its start, so that the squares and the
// castling rights are exactly those of the earlier position.
void take_back(int n) {
    int target = current_half_move() - n;
    // Nothing is taken back in part: with one half-move played since a start at index 0, REMOVE
    // aims at -1 and the game stays as it is.
    if (target < xboard.start_half) return;
    // Only moves played since the start can be replayed (an empty entry has no squares).
    for (int k = xboard.start_half; k < target; k++)
        if (!move_on_board(history[k])) return;
    replay_from(xboard.start_squares, xboard.start_castle, xboard.start_side, xboard.start_move,
                target);
}

// Tests only the shape, not whether the move is legal, so that a bare "e2e4" or "e7e8q" can be
// told from an unknown command.
bool looks_like_move(const std::string& w) {
    if (w.size() != 4 && w.size() != 5) return false;
    if (w[0] < 'a' || w[0] > 'h' || w[2] < 'a' || w[2] > 'h') return false;
    if (w[1] < '1' || w[1] > '8' || w[3] < '1' || w[3] > '8') return false;
    return w.size() == 4 || strchr("qrbnQRBN", w[4]) != nullptr;
}

// A move from the GUI: castling as the king's move while the right exists, else a move in
// coordinate form. Every refusal is "Illegal move: MOVE".
void protocol_move(const std::string& text) {
    if (!looks_like_move(text) || xboard.position_bad) {
        con_printf("Illegal move: %s\n", text.c_str());
        return;
    }
    if (current_half_move() >= HISTORY_SIZE) {
        con_printf("Illegal move (game record full): %s\n", text.c_str());
        return;
    }
    int side = game.side_to_move;
    int ks = side == WHITE ? CASTLE_WK : CASTLE_BK;
    int qs = side == WHITE ? CASTLE_WQ : CASTLE_BQ;
    int wing = 0;
    // The same text can be an ordinary move, such as a rook going from e1 to g1. It is read as
    // castling only while the right is still held; otherwise wing stays 0 and typed_move gets it.
    if (text == (side == WHITE ? "e1g1" : "e8g8") && game.castle[ks] == 1) wing = 1;
    if (text == (side == WHITE ? "e1c1" : "e8c8") && game.castle[qs] == 1) wing = 2;
    if (wing) {
        // Holding the right is not enough: castling must also be legal on the current board, and a
        // failure is refused here without trying the text as a plain move.
        if (castle_legal(side, wing, boards.work, game.castle[ks], game.castle[qs]) != 1) {
            con_printf("Illegal move: %s\n", text.c_str());
            return;
        }
        castle_command(wing);
        set_computer_may_move(1);
    } else {
        typed_move(text);
    }
    // If this move filled the last history entry, the game ends now, before another move can meet
    // the full-record refusal above.
    announce_full_record();
}

void unknown(const std::string& word) {
    con_printf("Error (unknown command): %s\n", word.c_str());
}

bool is_one_of(const std::string& word, std::initializer_list<const char*> upper) {
    for (const char* u : upper)
        if (is_command(word, u)) return true;
    return false;
}

LineResult second_version_line(const std::string& line) {
    std::vector<std::string> w = words_of(line);
    if (w.empty()) return LineResult::next_turn;
    const std::string& word = w[0];
    size_t blank = line.find_first_of(" \t");
    // PING echoes its argument and SETBOARD needs the whole FEN, so both take the unsplit text;
    // the other commands use the words in w.
    std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    while (!rest.empty() && isspace(static_cast<unsigned char>(rest[0]))) rest.erase(0, 1);
    auto is = [&](const char* upper) { return is_command(word, upper); };
    int64_t n = 0;

    if (is("QUIT")) {
        end_program(false);
        return LineResult::end_program;
    } else if (is("NEW")) {
        new_game();
        // Must follow new_game, or take-backs would replay from the previous game's start.
        // Clearing position_bad below lets moves and GO through again after a refused SETBOARD.
        record_start();
        restart_engine_clocks();
        xboard.sd_plies = 0;  // a new game has no depth limit
        xboard.position_bad = 0;
        xboard.expected.fx = -1;
    } else if (is("FORCE")) {
        set_computer_may_move(0);
        stop_computer();
    } else if (is("GO")) {
        if (xboard.position_bad) {
            con_write("Error (no legal position): go\n");
        } else {
            // The computer takes whichever side is to move, so GO can also switch its colour in
            // mid-game.
            set_computer_side(game.side_to_move);
            set_computer_may_move(1);
            game.timer_on = 1;
        }
    } else if (is("USERMOVE")) {
        protocol_move(w.size() > 1 ? w[1] : "");
    } else if (is("PING")) {
        con_printf("pong %s\n", rest.c_str());
    } else if (is("SETBOARD")) {
        // A position is set up, not played: the engine moves after a "go" or a move.
        set_computer_may_move(0);
        // After a refusal the old position is still in game, but this flag blocks moves and GO
        // until a valid SETBOARD or NEW, so play cannot go on from a position the GUI no longer
        // shows.
        xboard.position_bad = !setboard(rest);
        if (xboard.position_bad) con_write("tellusererror Illegal position\n");
    } else if (is("LEVEL")) {
        level(w);
    } else if (is("ST")) {
        int64_t ms = 0;
        if (w.size() > 1 && seconds_ms(w[1], ms)) set_move_time(ms);
    } else if (is("SD")) {
        // N plies at most, and exactly N when no clock limits the move.
        if (w.size() > 1 && whole_number(w[1], n) && in_setting_range(n, DEPTH_SD_SECOND)) {
            xboard.sd_plies = static_cast<int32_t>(n);
            // search_depth may not fall below DEPTH.lo, so a smaller N survives only in sd_plies,
            // which the search receives as its ply limit.
            game.search_depth = n < DEPTH.lo ? DEPTH.lo : static_cast<int32_t>(n);
        }
    } else if (is("NPS")) {
        if (w.size() > 1 && whole_number(w[1], n) && n >= 0) set_nodes_per_second(n);
    } else if (is("TIME")) {
        game.timer_on = 1;
        // Here TIME is the engine's own clock and OTIM the opponent's, whichever side is to move,
        // unlike in clock_word.
        if (w.size() > 1 && whole_number(w[1], n)) set_engine_clock(n);
    } else if (is("OTIM")) {
        game.timer_on = 1;
        if (w.size() > 1 && whole_number(w[1], n)) set_opponent_clock(n);
    } else if (is("UNDO")) {
        take_back(1);
    } else if (is("REMOVE")) {
        // Two half-moves, so the same side is to move afterwards.
        take_back(2);
    } else if (is("HINT")) {
        computer_move(true);
    } else if (is("RESULT")) {
        result_word(line);
        set_computer_may_move(0);
        stop_computer();
        game.timer_on = 0;
    } else if (is("POST")) {
        game.post_thinking = 1;
    } else if (is("NOPOST")) {
        game.post_thinking = 0;
    } else if (is("RANDOM")) {
        random_command();
    } else if (is("ANALYZE")) {
        // The analysis runs while the loop waits for the next line (engine_idle).
        xboard.analyzing = 1;
        stop_computer();
        set_computer_may_move(0);
    } else if (is("EXIT")) {
        // Only the flag is cleared; the computer, turned off by ANALYZE, is not turned on again
        // here.
        xboard.analyzing = 0;
    } else if (is("HARD")) {
        xboard.ponder_on = 1;
    } else if (is("EASY")) {
        xboard.ponder_on = 0;
    } else if (is_one_of(word, {"XBOARD", "ACCEPTED", "REJECTED", "COMPUTER", "NAME", "RATING",
                                "WHITE", "BLACK", "?", ".", "DRAW", "ICS"})) {
        // Accepted without effect: "?" and "." speak to a search, and none runs.
    } else if (looks_like_move(word) && w.size() == 1) {
        protocol_move(word);
    } else {
        unknown(word);
    }
    return LineResult::next_turn;
}

}  // namespace

bool set_position_fen(const std::string& text) {
    return setboard(text);
}

bool engine_move(const std::string& text) {
    int half = current_half_move();
    protocol_move(text);
    // protocol_move returns nothing, so success is read from the history having changed length. A
    // refusal still prints its "Illegal move" line unless the caller diverts the console.
    return current_half_move() != half;
}

void reset_xboard_state() {
    xboard = XboardState{};
    reset_engine_clock();
    // Set after the reset because any fx of 0 or more counts as an expected reply and could start
    // pondering.
    xboard.expected.fx = -1;
    // Needs the current game already in place, and must follow the reset, which wipes the start
    // fields.
    record_start();
    engine_search = EngineSearchState{};
    search_hooks = SearchHooks{};
}

void take_back_moves(int n) {
    take_back(n);
}

void engine_game_begins() {
    record_start();
}

void announce_full_record() {
    // The game record holds no more moves: the game ends, as a result line the GUI reads.
    if (console.protocol_version >= 2 && current_half_move() >= HISTORY_SIZE) {
        con_write("1/2-1/2 {Game record full}\n");
        set_computer_may_move(0);
        stop_computer();
    }
}

void learn_finished_game(int loser, int moves) {
    if (console.protocol_version < 2) {
        learn_opening(loser, moves, game.book, LEARN_GAME_MODE);
        return;
    }
    // The book's notes are no protocol replies: they go out as comments.
    std::string notes;
    {
        // The diversion lasts only for this block. The text is copied out before it ends, and the
        // comment lines are printed afterwards so that they reach the GUI instead of being
        // captured too.
        ConsoleDiversion diverted;
        learn_opening(loser, moves, game.book, LEARN_GAME_MODE);
        notes = diverted.text;
    }
    size_t at = 0;
    while (at < notes.size()) {
        size_t nl = notes.find('\n', at);
        if (nl == std::string::npos) nl = notes.size();
        // Empty lines are skipped and a last line without a newline still counts: "a\n\nb" goes
        // out as "# a" and "# b".
        if (nl > at) con_printf("# %s\n", notes.substr(at, nl - at).c_str());
        at = nl + 1;
    }
}

bool xboard_command(const std::string& line) {
    auto is = [&](const char* upper) { return is_command(line, upper); };
    auto prefix = [&](const char* upper) { return is_prefix_command(line, upper); };
    // An empty branch accepts the word without effect; the true returned at the end keeps it from
    // the console's other commands.
    if (is("HARD") || is("EASY")) {
    } else if (is("POST")) {
        game.post_thinking = 1;
    } else if (is("NOPOST")) {
        game.post_thinking = 0;
    } else if (is("EDIT") || is("COMPUTER")) {
    } else if (is("FORCE")) {
        set_computer_may_move(0);
        stop_computer();
    } else if (is("RANDOM")) {
        random_command();
    } else if (is("ANALYZE")) {
        con_write("Error (unknown command): analyze\n");
    } else if (is("GO")) {
        game.timer_on = 1;
        set_computer_may_move(1);
    } else if (is("XBOARD")) {
        enter_xboard_mode();
        con_write("\n");
    } else if (prefix("LEVEL")) {
    } else if (prefix("RESULT")) {
        result_word(line);
    } else if (prefix("TIME") || prefix("OTIM")) {
        clock_word(line);
    } else if (prefix("SD")) {
        int32_t v = 0;
        // An out-of-range or unreadable number changes nothing, yet the line still counts as
        // handled.
        if (prefix_number(line, v) && in_setting_range(v, DEPTH_SD)) game.search_depth = v;
    } else if (prefix("ST")) {
        int32_t v = 0;
        if (prefix_number(line, v) && in_setting_range(v, TIME_LIMIT_ST)) game.time_limit = v;
    } else {
        return false;
    }
    return true;
}

bool protocol_line(const std::string& line, LineResult& result) {
    std::vector<std::string> w = words_of(line);
    // Tested before the version, since this word is what switches the second version on. result is
    // not written on this path, so the caller's value stands.
    if (!w.empty() && is_command(w[0], "PROTOVER")) {
        protover(w.size() > 1 ? w[1] : "");
        return true;
    }
    if (!second_version()) return false;
    result = second_version_line(line);
    return true;
}

void print_protocol_move(const Move& mv) {
    // The protocol's coordinates carry no check or mate mark.
    Move plain = mv;
    plain.check = 0;
    plain.score = 0;
    con_write("move ");
    print_move_coord(&plain);
    con_write("\n");
}
