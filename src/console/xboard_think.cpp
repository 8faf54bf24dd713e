#include "console/xboard_think.h"

#include <string>
#include <vector>

#include "board/display.h"
#include "board/poslist.h"
#include "console/computer.h"
#include "console/engine_clock.h"
#include "console/engine_input.h"
#include "console/game.h"
#include "console/loop.h"
#include "console/xboard.h"
#include "io/console.h"
#include "io/input.h"
#include "io/platform.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/timing.h"

namespace {

// The analysis's progress for the status line (".").
struct Progress {
    int32_t depth;
    int32_t move_number;
    Move move;
} progress;

std::string first_word(const std::string& line) {
    std::vector<std::string> w = words_of(line);
    return w.empty() ? "" : w[0];
}

// A line the protocol answers the same way whatever the engine does: answered at once.
bool answered_at_once(const std::string& word) {
    for (const char* w : {"ping", "post", "nopost", "time", "otim", "hard", "level", "st", "sd",
                          "nps", "name", "rating", "computer", "accepted", "rejected"})
        if (word == w) return true;
    return false;
}

void run_at_once(const std::string& line) {
    LineResult ignored;
    protocol_line(line, ignored);
}

// The computer's own move: "?" ends it with the best move so far; lines that change the game
// end it unplayed and are answered after it; the rest waits for the move.
DuringSearch move_search_line(const std::string& line) {
    std::string word = first_word(line);
    if (word.empty()) return DuringSearch::carry_on;
    if (word == "?") return DuringSearch::move_now;
    if (answered_at_once(word) || word == "easy") {
        if (word == "easy") xboard.ponder_on = 0;
        run_at_once(line);
        return DuringSearch::carry_on;
    }
    input_hold_line(line);
    for (const char* w : {"force", "new", "quit", "result", "undo", "remove", "setboard", "edit",
                          "analyze", "usermove", "go", "white", "black", "playother"})
        if (word == w) return DuringSearch::abandon;
    return DuringSearch::carry_on;
}

std::string move_word(const std::string& line) {
    std::vector<std::string> w = words_of(line);
    if (w.size() == 2 && w[0] == "usermove") return w[1];
    if (w.size() == 1 && (w[0].size() == 4 || w[0].size() == 5) && w[0][0] >= 'a' &&
        w[0][0] <= 'h' && w[0][1] >= '1' && w[0][1] <= '8')
        return w[0];
    return "";
}

// Thinking on the opponent's time: the expected move turns the thinking into the engine's own
// search on its clock from now; any other move, and any line that changes the game, ends it.
DuringSearch ponder_line(const std::string& line) {
    if (xboard.ponder_hit) return move_search_line(line);
    std::string word = first_word(line);
    if (word.empty() || word == "?" || word == "hard") return DuringSearch::carry_on;
    if (answered_at_once(word)) {
        run_at_once(line);
        return DuringSearch::carry_on;
    }
    std::string mv = move_word(line);
    if (!mv.empty() && mv == xboard.ponder_move) {
        xboard.ponder_hit = 1;
        // The move's time from the clock the GUI sent with the move, counted from now.
        EngineTime t = engine_time(false, search.ctx[0].time_allowance, 1);
        if (!engine_search.active) return DuringSearch::move_now;
        search.ctx[0].time_allowance = t.allowance;
        hold_search_clock(t);
        search_clock.budget = t.planned_ms > 0 ? t.planned_ms / 100.0 : t.allowance * 0.5;
        search_hooks.infinite = 0;
        start_clock();
        return DuringSearch::carry_on;
    }
    if (word == "easy")
        xboard.ponder_on = 0;
    else
        input_hold_line(line);
    return DuringSearch::abandon;
}

// The analysis mode: "." asks for the status line, "exit" leaves the mode, and every line that
// is not answered at once (moves, undo, new, setboard, ...) ends this search, to be answered
// before the next begins.
DuringSearch analysis_line(const std::string& line) {
    std::string word = first_word(line);
    if (word.empty()) return DuringSearch::carry_on;
    if (word == ".") {
        int64_t cs = engine_search_ms() / 10;
        int total = search.root_moves;
        int left = total - progress.move_number;
        con_printf("stat01: %lld %lld %d %d %d %s\n", static_cast<long long>(cs),
                   static_cast<long long>(search.nodes_before + search.nodes), progress.depth,
                   left < 0 ? 0 : left, total,
                   progress.move.fx >= 0 ? move_coord_text(progress.move).c_str() : "");
        return DuringSearch::carry_on;
    }
    if (word == "exit") {
        xboard.analyzing = 0;
        return DuringSearch::abandon;
    }
    if (answered_at_once(word) || word == "easy") {
        run_at_once(line);
        return DuringSearch::carry_on;
    }
    input_hold_line(line);
    return DuringSearch::abandon;
}

void note_iteration(const IterationReport& r) {
    progress.depth = r.depth;
}

void note_root_move(const Move& m, int number) {
    progress.move = m;
    progress.move_number = number;
}

void analyse() {
    stop_computer();
    set_computer_may_move(0);
    rebuild_working_board();
    fill_root_context();
    SearchContext& ctx = search.ctx[0];
    progress = Progress{};
    progress.move.fx = -1;
    search_clock.wall = 1;
    engine_search_begin(analysis_line);
    search_hooks.infinite = 1;
    search_hooks.iteration_done = note_iteration;
    search_hooks.root_move = note_root_move;
    comp(boards.work, game.hash_size, 1, 1, 1);
    engine_search.active = 0;
    // A search that has found all it can (a mate, a position without moves) waits for a line.
    if (!engine_search.abandoned && !engine_search.input_ended) engine_wait(analysis_line);
    engine_search_end();
    search_clock.wall = 0;
    if (ctx.lists) clear_poslists(*ctx.lists);
}

bool ponder_due() {
    int side = game.side_to_move;
    return xboard.ponder_on && xboard.expected.fx >= 0 && !xboard.position_bad &&
           game.computer_may_move == 1 && game.computer_side == 3 - side &&
           (game.game_status == STATUS_NORMAL || game.game_status == STATUS_CHECK) &&
           current_half_move() + 1 < HISTORY_SIZE;
}

// The game's state around a guessed move: what the guess's announcements (a draw, a mate)
// change is put back with the move.
struct BeforeGuess {
    int32_t computer_side, computer_may_move, learning_on, automoves, timer_on;
};

BeforeGuess before_guess() {
    return {game.computer_side, game.computer_may_move, game.learning_on, game.automoves,
            game.timer_on};
}

void take_back_guess(const BeforeGuess& b) {
    take_back_moves(1);
    set_computer_side(b.computer_side);
    set_computer_may_move(b.computer_may_move);
    game.learning_on = b.learning_on;
    game.automoves = b.automoves;
    game.timer_on = b.timer_on;
    rebuild_working_board();
}

// Plays the expected reply and thinks on it as on the engine's move; a miss takes it back.
void ponder() {
    std::string text = move_coord_text(xboard.expected);
    xboard.expected.fx = -1;
    const BeforeGuess before = before_guess();
    bool played = false;
    {
        ConsoleDiversion nowhere;  // the move's own messages are no protocol lines
        game.learning_on = 0;      // a guess that ends the game is not learned from
        played = engine_move(text);
    }
    if (!played) {
        game.learning_on = before.learning_on;
        return;
    }
    bool thinks = begin_turn();
    if (!thinks || game.game_status == STATUS_MATED || game.game_status == STATUS_STALEMATE) {
        // The guess ends the game: the real move will say so when it comes.
        take_back_guess(before);
        return;
    }
    game.learning_on = before.learning_on;
    xboard.pondering = 1;
    xboard.ponder_hit = 0;
    xboard.ponder_move = text;
    int half = current_half_move();
    computer_move(false);
    bool hit = xboard.ponder_hit;
    xboard.pondering = 0;
    xboard.ponder_hit = 0;
    if (!hit && current_half_move() == half) take_back_guess(before);
}

}  // namespace

void begin_engine_thinking(int allowance) {
    engine_search_begin(xboard.pondering ? ponder_line : move_search_line);
    search_hooks.max_plies = xboard.sd_plies;
    if (xboard.pondering) search_hooks.infinite = 1;
    const int64_t node_limit = engine_node_limit(allowance);
    if (node_limit > 0 && !xboard.pondering) {
        search_hooks.max_nodes = node_limit;
        search_hooks.infinite = 1;
    }
}

bool end_engine_thinking() {
    engine_search.active = 0;
    // A pondering search that has found all it can waits for the opponent's move.
    if (xboard.pondering && !xboard.ponder_hit && !engine_search.abandoned &&
        !engine_search.input_ended)
        engine_wait(ponder_line);
    engine_search_end();
    bool unwanted = engine_search.abandoned || engine_search.input_ended;
    if (xboard.pondering && !xboard.ponder_hit) unwanted = true;
    return unwanted;
}

void note_expected_reply(const Move& mv, bool from_book) {
    xboard.expected.fx = -1;
    if (from_book || search.pv_length[0] < 2 || !moves_equal(&search.pv[0][0], &mv)) return;
    xboard.expected = search.pv[0][1];
}

bool engine_idle() {
    if (!console.xboard_mode || console.protocol_version < 2 || console.uci_mode) return false;
    if (engine_search.input_ended || input_has_held()) return false;
    if (xboard.analyzing) {
        analyse();
        return true;
    }
    if (ponder_due()) {
        ponder();
        return true;
    }
    return false;
}
