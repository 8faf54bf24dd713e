/*
 * Runs the prompt. On each pass command_loop calls begin_turn, which refreshes the working board,
 * the clock and the game status and tells whether the computer is to move; if not, a line is read
 * and given to run_line. That tries its readings in a fixed order, from the engine protocol
 * through castling words and command words to a typed move, so an earlier reading hides a later
 * one. Commands work on the shared `game`, and a LineResult tells the loop whether to go on.
 */
#include "console/loop.h"

#include <cctype>

#include "board/display.h"
#include "board/rules.h"
#include "console/analysis.h"
#include "console/clocks.h"
#include "console/computer.h"
#include "console/engine_input.h"
#include "console/entry.h"
#include "console/fencmd.h"
#include "console/file_tools.h"
#include "console/game.h"
#include "console/game_files.h"
#include "console/game_moves.h"
#include "console/settings.h"
#include "console/takeback.h"
#include "console/texts.h"
#include "console/uci.h"
#include "console/xboard.h"
#include "console/xboard_think.h"
#include "io/console.h"
#include "io/input.h"

static std::string lower_case(const char* upper) {
    std::string s(upper);
    // The inner cast matters where char is signed: tolower is undefined for negative values other
    // than EOF.
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// Only all upper or all lower case matches; a mixed form such as Help is not taken as the command.
bool is_command(const std::string& line, const char* upper) {
    return line == upper || line == lower_case(upper);
}

bool is_prefix_command(const std::string& line, const char* upper) {
    std::string lower = lower_case(upper);
    // Only the first characters are compared, so both "depth 8" and "depthx" match DEPTH, while a
    // line shorter than the word does not.
    return line.compare(0, lower.size(), upper) == 0 || line.compare(0, lower.size(), lower) == 0;
}

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isspace(static_cast<unsigned char>(text[at]))) at++;
        size_t end = at;
        while (end < text.size() && !isspace(static_cast<unsigned char>(text[end]))) end++;
        // After trailing spaces `end` equals `at`, and the test keeps an empty word out of the
        // list.
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

bool prefix_number(const std::string& line, int32_t& value) {
    size_t start = line.find(' ');
    if (start == std::string::npos) return false;
    size_t end = line.find(' ', start + 1);
    // Takes the second word: "depth 8 x" gives "8". With no second space the count is npos, so
    // substr runs to the end of the line.
    std::string digits = line.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    // Nine digits reach at most 999999999, which fits in int32_t, so the sum below cannot
    // overflow. Two spaces in a row give an empty word and are refused.
    if (digits.empty() || digits.size() > 9) return false;
    int32_t v = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + (ch - '0');
    }
    // Written only once every digit has passed, so a refused line leaves the caller's value as it
    // was.
    value = v;
    return true;
}

// The side to move is the one that resigns. The returned 1 serves as command_loop's own result;
// command_word ignores it and reports the end through its `result` argument.
int end_program(bool resign) {
    if (resign) {
        con_write(game.side_to_move == WHITE ? "\nWhite Resigns!" : "\nBlack Resigns!");
        con_write("\n\nPress A Key!");
    }
    free_openings(game.book);
    print_goodbye();
    return 1;
}

// The square passed over by the last move when it was a pawn's double step, else (-1, -1).
static void en_passant_square(int& epx, int& epy) {
    epx = epy = -1;
    const Move* last = last_history_move();
    // An emptied history entry has fx = -1 and so gives no square; the range tests keep the index
    // below within the 64 squares.
    if (!last || last->fx < 0 || last->ty < 0 || last->ty > 7 || last->tx < 0 || last->tx > 7)
        return;
    int p = game.squares[last->ty * 8 + last->tx];
    if ((p == PAWN || p == -PAWN) && (last->fy - last->ty == 2 || last->ty - last->fy == 2)) {
        epx = last->fx;
        // The mean of the two rows is the square between them: a step from row 6 to row 4 gives 5.
        epy = (last->fy + last->ty) / 2;
    }
}

// Returns true when the computer is to make this move. The working board is rebuilt first because
// the check and legal-move tests read it.
bool begin_turn() {
    rebuild_working_board();
    charge_clock_at_turn();
    int side = game.side_to_move;
    bool engine_mode = console.xboard_mode != 0;
    if (!engine_mode) con_printf("\n[%d]%s", game.move_number, side == WHITE ? "W" : "B");
    int epx, epy;
    en_passant_square(epx, epy);
    bool check = in_check(boards.work, side) != 0;
    bool stuck = no_legal_move(side, boards.work, -1, epx, epy) == 1;
    if (stuck) {
        if (!engine_mode) con_write(check ? "#" : "$");
        game.game_status = check ? STATUS_MATED : STATUS_STALEMATE;
        // Clearing both the AUTO count and the computer's side makes the tests at the end return
        // false, so the computer is not asked for a move in a finished game.
        game.automoves = 0;
        stop_computer();
    } else if (check) {
        if (!engine_mode) con_write("+");
        game.game_status = STATUS_CHECK;
    } else {
        game.game_status = STATUS_NORMAL;
    }
    if (!engine_mode) con_write(":>");
    if (game.computer_may_move == 1 &&
        (game.computer_side == COMPUTER_BOTH || game.computer_side == side))
        return true;
    // Reached when the computer does not play this side or FORCE has cleared computer_may_move;
    // moves still owed to AUTO are made even then.
    return game.automoves > 0;
}

// Castling words: 0 none, else the wing.
static int castling_wing(const std::string& line) {
    bool white = game.side_to_move == WHITE;
    // 2 is the queen's wing and 1 the king's. The 0-0 and o-o forms count as castling whatever the
    // rights, but a king's move such as E1C1 does so only while its right stands; otherwise the
    // line is left to the later readings, as when a rook goes from e1 to c1.
    if (line == "0-0-0" || line == "o-o-o") return 2;
    if (white && game.castle[CASTLE_WQ] == 1 && is_command(line, "E1C1")) return 2;
    if (!white && game.castle[CASTLE_BQ] == 1 && is_command(line, "E8C8")) return 2;
    if (line == "0-0" || line == "o-o") return 1;
    if (white && game.castle[CASTLE_WK] == 1 && is_command(line, "E1G1")) return 1;
    if (!white && game.castle[CASTLE_BK] == 1 && is_command(line, "E8G8")) return 1;
    return 0;
}

// Answers to a few words typed by mistake.
static bool mistyped(const std::string& line) {
    if (is_command(line, "DPETH")) {
        con_write("I think perhaps you mean 'depth'?\n");
    } else if (is_command(line, "SVAE")) {
        con_write("I think perhaps you mean 'save'?\n");
    } else if (is_command(line, "CMOP")) {
        con_write("I think perhaps you mean 'comp'?\n");
    } else if (is_command(line, "SCORE") || is_command(line, "KILL")) {
        con_write("I think you've been playing too much MUD! :)\n");
    } else {
        return false;
    }
    return true;
}

// The command words, in the order they are tried; false when the line is none of them.
static bool command_word(const std::string& line, LineResult& result) {
    auto is = [&](const char* w) { return is_command(line, w); };
    if (is("HELP")) {
        print_help();
    } else if (is("COMPHELP")) {
        print_comphelp();
    } else if (is("ANALYHELP")) {
        print_analyhelp();
    } else if (is("ABOUT")) {
        print_about();
    } else if (is("CREDITS")) {
        print_credits();
    } else if (is("BOARD") || is("B")) {
        print_board(boards.work);
    } else if (is("DANGER") || is("D")) {
        danger_command();
    } else if (is("WHITE")) {
        computer_plays(WHITE);
    } else if (is("BLACK")) {
        computer_plays(BLACK);
    } else if (is("COFF")) {
        computer_plays(COMPUTER_NONE);
    } else if (is("BOTH")) {
        computer_plays(COMPUTER_BOTH);
    } else if (is("RESIGN")) {
        // Makes command_loop return at once without calling end_program again, so the book is
        // released and the goodbye printed only once.
        result = LineResult::end_program;
        end_program(true);
    } else if (is("EXIT") || is("QUIT")) {
        result = LineResult::end_program;
        end_program(false);
    } else if (is("RESET") || is("NEW")) {
        new_game();
    } else if (is("FEN")) {
        fen_command();
    } else if (is("SAVE")) {
        save_command();
    } else if (is("LOAD")) {
        load_command();
    } else if (is("IMPORT")) {
        import_command();
    } else if (is("EXPORT")) {
        export_command();
    } else if (is("ANNOTATE")) {
        annotate_command(ANNOTATE_MODE);
    } else if (is("STUDY")) {
        annotate_command(STUDY_MODE);
    } else if (is("SCANBOOK")) {
        scanbook_command();
    } else if (is("SKILL")) {
        skill_command();
    } else if (is("HASH")) {
        hash_command();
    } else if (is("LIMIT")) {
        limit_command();
    } else if (is("QUI")) {
        qui_command();
    } else if (is("CMOVE")) {
        cmove_command();
    } else if (is("DEATH")) {
        death_command();
    } else if (is("BOOK")) {
        book_command();
    } else if (is("LEARN")) {
        learn_command();
    } else if (is_prefix_command(line, "DEPTH")) {
        // Matched by its beginning, and given the whole line, so that a number can follow the
        // word.
        depth_command(line);
    } else if (is("AUTO")) {
        auto_command();
    } else if (is("COMP")) {
        computer_move(false);
    } else if (is("RETAKE") || is("R")) {
        retake_command();
    } else if (is("GOTO")) {
        goto_command();
    } else if (is("ANALY") || is("A")) {
        analy_command();
    } else if (is("MOVES")) {
        moves_command();
    } else if (is("TEST")) {
        test_command(TEST_MODE);
    } else if (is("SELFTEST")) {
        selftest_command();
    } else if (is("EPDANALY")) {
        test_command(EPDANALY_MODE);
    } else if (is("DFEN")) {
        dfen_command();
    } else if (is("TIMER")) {
        timer_command();
    } else if (is("CLOCK")) {
        clock_command();
    } else if (is("SET")) {
        set_command();
    } else if (xboard_command(line)) {
        // The engine-protocol words, RANDOM among them, in their order before the mistyped
        // words.
    } else if (!mistyped(line)) {
        // Lets run_line go on to the lines it ignores and then to a typed move.
        return false;
    }
    return true;
}

LineResult run_line(const std::string& line_in) {
    LineResult result = LineResult::next_turn;
    if (!console.xboard_mode && line_in == "uci") {
        uci_session();
        // The program ends with the session; control does not come back to the prompt.
        return LineResult::end_program;
    }
    // The second version of the engine protocol reads every line itself (a setboard line may
    // be longer than a console line).
    if (protocol_line(line_in, result)) return result;
    if (line_in.size() > LINE_ROOM) {
        con_write("    Unknown Command!\n");
        return result;
    }
    std::string line = line_in;
    bool hint = false;
    if (is_command(line, "HINT")) {
        hint = true;
        line = "COMP";
    } else if (console.xboard_mode && (is_command(line, "UNDO") || is_command(line, "REMOVE"))) {
        // The GUI takes moves back whether or not the clocks run, and its board and the
        // engine's must stay the same: the game is replayed to the earlier position.
        take_back_moves(is_command(line, "UNDO") ? 1 : 2);
        return result;
    } else if (is_command(line, "UNDO")) {
        // Outside xboard mode UNDO is another word for RETAKE, which command_word finds below.
        line = "RETAKE";
    }
    if (hint) {
        computer_move(true);
        return result;
    }
    // Tried before typed_move so that E1G1, with the right still held, goes to castle_command and
    // not through the reading of ordinary moves.
    if (int wing = castling_wing(line)) {
        castle_command(wing);
    } else if (is_command(line, "EP")) {
        ep_command();
    } else if (command_word(line, result)) {
    } else if (line == "bm" || (!line.empty() && line[0] == '-') ||
               line.find(';') != std::string::npos) {
        // Lines an engine interface or an EPD file may send: ignored.
    } else {
        // Moves are read last, so a line that is also a command word never reaches this point: "b"
        // shows the board.
        typed_move(line);
    }
    return result;
}

int command_loop() {
    // The try surrounds the whole loop, so an InputEnded thrown inside a command ends the program
    // in the same way as a failed read_line.
    try {
        for (;;) {
            bool computer = begin_turn();
            // The input ended while the engine thought: the GUI has gone.
            if (engine_search.input_ended) return end_program(false);
            // Lines held during the last search are answered before the computer thinks again.
            if (computer && !input_has_held()) {
                computer_move(false);
                // Back to begin_turn, which tests the new position for mate or stalemate before
                // anyone moves again; with COMPUTER_BOTH the game plays on through this path.
                continue;
            }
            // Engine mode may think (analyse, ponder) until the next line comes.
            if (engine_idle()) continue;
            std::string line;
            if (!read_line(line)) return end_program(false);
            // An empty line is no error: the next pass simply shows the prompt again.
            if (line.empty()) continue;
            if (run_line(line) == LineResult::end_program) return 1;
        }
    } catch (const InputEnded&) {
        return end_program(false);
    }
}
