#include "console/uci.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "board/display.h"
#include "board/movelist.h"
#include "board/poslist.h"
#include "board/rules.h"
#include "book/book.h"
#include "console/computer.h"
#include "console/engine_input.h"
#include "console/game.h"
#include "console/loop.h"
#include "console/xboard.h"
#include "files/setting_ranges.h"
#include "io/console.h"
#include "io/input.h"
#include "io/paths.h"
#include "io/platform.h"
#include "search/movegen.h"
#include "search/ordering.h"
#include "search/search.h"
#include "search/timing.h"
#include "search/ttable.h"

namespace {

struct UciState {
    int32_t position_ok;  // the last "position" was playable (else "go" has nothing to search)
    int32_t ponder_option;
    // The search under way.
    int32_t timed;      // its time comes from a clock or a movetime
    int32_t pondering;  // "go ponder" not yet followed by "ponderhit"
    int32_t waits;      // "bestmove" waits for "stop" (infinite, or pondering)
    int32_t stopped;    // "stop" came
    int32_t quit;       // "quit" came
};

UciState uci;

// The game code shared with the console writes its own messages (checks, draws, the book's
// notes); none of them is a UCI line, so they go nowhere.
template <class Work>
void quietly(Work work) {
    ConsoleDiversion nowhere;
    work();
}

void say(const std::string& line) {
    con_write((line + "\n").c_str());
}

int64_t number_after(const std::vector<std::string>& w, size_t i) {
    if (i + 1 >= w.size()) return 0;
    const char* text = w[i + 1].c_str();
    char* end = nullptr;
    long long v = strtoll(text, &end, 10);
    if (end == text) return 0;
    if (v > 1000000000LL) v = 1000000000LL;
    if (v < -1000000000LL) v = -1000000000LL;
    return v;
}

// The megabytes of a table size (2^n kilobytes), at least 1.
long hash_megabytes(int n) {
    return n >= 10 ? 1L << (n - 10) : 1;
}

void identify() {
    say("id name Varnokin 7.0");
    say("id author the Varnokin team");
    say("option name Hash type spin default " + std::to_string(hash_megabytes(game.hash_size)) +
        " min " + std::to_string(hash_megabytes(HASH_UCI.lo)) + " max " +
        std::to_string(hash_megabytes(HASH_UCI.hi)));
    say(std::string("option name OwnBook type check default ") + (game.book_on ? "true" : "false"));
    say("option name Working Path type string default " + paths.work_path);
    say("option name Clear Hash type button");
    say("option name Ponder type check default false");
    say("uciok");
}

// "setoption name N value V": the name and the value may hold blanks.
void set_option(const std::string& line) {
    size_t n = line.find(" name ");
    if (n == std::string::npos) return;
    size_t v = line.find(" value ", n);
    std::string name = line.substr(n + 6, v == std::string::npos ? std::string::npos : v - n - 6);
    std::string value = v == std::string::npos ? "" : line.substr(v + 7);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!value.empty() && value.back() == ' ') value.pop_back();
    auto named = [&](const char* option) { return strcasecmp(name.c_str(), option) == 0; };
    bool on = strcasecmp(value.c_str(), "true") == 0;
    if (named("Hash")) {
        // The largest size in the protocol's range whose megabytes the value reaches.
        long mb = strtol(value.c_str(), nullptr, 10);
        int n_kb = HASH_UCI.lo;
        while (n_kb < HASH_UCI.hi && hash_megabytes(n_kb + 1) <= mb) n_kb++;
        game.hash_size = n_kb;
    } else if (named("OwnBook")) {
        game.book_on = on;
    } else if (named("Ponder")) {
        uci.ponder_option = on;
    } else if (named("Working Path")) {
        if (value.empty()) return;
        if (value.back() != '/') value += '/';
        set_work_path(value);
        quietly([] {
            free_openings(game.book);
            game.book = load_openings();
        });
    } else if (named("Clear Hash")) {
        // The table lives for one search only: there is nothing to clear between them.
    } else {
        say("info string unknown option " + name);
    }
}

// "position startpos|fen F [moves M...]": the game from that position with those moves.
void set_position(const std::vector<std::string>& w) {
    size_t i = 1;
    bool ok = false;
    std::string refused;
    quietly([&] {
        if (i < w.size() && w[i] == "startpos") {
            new_game();
            set_position_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
            game.learnable = 1;
            ok = true;
            i++;
        } else if (i < w.size() && w[i] == "fen") {
            std::string fen;
            for (i++; i < w.size() && w[i] != "moves"; i++) fen += (fen.empty() ? "" : " ") + w[i];
            ok = set_position_fen(fen);
        }
        if (!ok) return;
        if (i < w.size() && w[i] == "moves") i++;
        for (; i < w.size(); i++) {
            rebuild_working_board();
            if (!engine_move(w[i])) {
                refused = w[i];
                ok = false;
                break;
            }
        }
        rebuild_working_board();
    });
    uci.position_ok = ok;
    if (!refused.empty())
        say("info string illegal move " + refused);
    else if (!ok)
        say("info string illegal position");
}

// --- The search -----------------------------------------------------------------------------

std::string score_text(int score, int mate_mark) {
    int mate = mate_in_moves(score, mate_mark);
    if (mate != 0) return "mate " + std::to_string(mate);
    return "cp " + std::to_string(score);
}

void report_iteration(const IterationReport& r) {
    if (search.search_aborted) return;  // a part of an iteration: its line is not the best
    int64_t ms = engine_search_ms();
    int64_t nps = ms > 0 ? r.nodes * 1000 / ms : r.nodes * 1000;
    int64_t full = 0;
    if (search.table_on && trans_table.entry_count > 0)
        full = trans_table.entries_used * 1000 / trans_table.entry_count;
    if (full > 1000) full = 1000;
    std::string line = "info depth " + std::to_string(r.depth) + " seldepth " +
                       std::to_string(r.sel_depth) + " score " + score_text(r.score, r.mate_mark) +
                       " nodes " + std::to_string(r.nodes) + " nps " + std::to_string(nps) +
                       " time " + std::to_string(ms) + " hashfull " + std::to_string(full) + " pv";
    for (int j = 0; j < search.pv_length[0]; j++) line += " " + move_coord_text(search.pv[0][j]);
    say(line);
}

void report_root_move(const Move& m, int number) {
    if (engine_search_ms() < 1000) return;  // a GUI needs no list of the quick iterations
    say("info currmove " + move_coord_text(m) + " currmovenumber " + std::to_string(number));
}

// A line that comes while the engine thinks (or waits to be told to stop).
DuringSearch during_search(const std::string& line) {
    std::vector<std::string> w = words_of(line);
    if (w.empty()) return DuringSearch::carry_on;
    const std::string& word = w[0];
    if (word == "isready") {
        say("readyok");
    } else if (word == "stop") {
        uci.stopped = 1;
        return DuringSearch::move_now;
    } else if (word == "quit") {
        uci.quit = 1;
        return DuringSearch::move_now;
    } else if (word == "ponderhit") {
        // The expected move was played: the thinking goes on as the engine's own, on its clock
        // from now.
        uci.pondering = 0;
        if (uci.timed) {
            uci.waits = 0;
            if (engine_search.active) {
                search_hooks.infinite = 0;
                start_clock();
            } else {
                return DuringSearch::move_now;
            }
        }
    } else if (word != "debug") {
        input_hold_line(line);  // for after the move
    }
    return DuringSearch::carry_on;
}

// A legal move of the position, to answer with when the search found none it would play (a
// position drawn by its material still has moves to make).
Move any_legal_move() {
    SearchContext& ctx = search.ctx[0];
    int n = gen_moves(boards.work, ctx.side, ctx.side == WHITE ? ctx.castle_wk : ctx.castle_bk,
                      ctx.side == WHITE ? ctx.castle_wq : ctx.castle_bq, ctx.last_move,
                      ctx.under_check, 0);
    Move none{};
    none.fx = -1;
    return n > 0 ? move_list[0].moves[0] : none;
}

void go(const std::vector<std::string>& w) {
    int64_t wtime = -1, btime = -1, winc = 0, binc = 0, movestogo = 0, movetime = 0;
    int64_t depth = 0, nodes = 0, mate = 0;
    bool infinite = false, ponder = false;
    std::vector<std::string> only;
    static const char* const keywords[] = {"wtime",     "btime",    "winc",   "binc",
                                           "movestogo", "movetime", "depth",  "nodes",
                                           "mate",      "infinite", "ponder", "searchmoves"};
    auto keyword = [&](const std::string& s) {
        for (const char* k : keywords)
            if (s == k) return true;
        return false;
    };
    for (size_t i = 1; i < w.size(); i++) {
        const std::string& k = w[i];
        if (k == "wtime") wtime = number_after(w, i);
        if (k == "btime") btime = number_after(w, i);
        if (k == "winc") winc = number_after(w, i);
        if (k == "binc") binc = number_after(w, i);
        if (k == "movestogo") movestogo = number_after(w, i);
        if (k == "movetime") movetime = number_after(w, i);
        if (k == "depth") depth = number_after(w, i);
        if (k == "nodes") nodes = number_after(w, i);
        if (k == "mate") mate = number_after(w, i);
        if (k == "infinite") infinite = true;
        if (k == "ponder") ponder = true;
        if (k == "searchmoves")
            for (; i + 1 < w.size() && !keyword(w[i + 1]); i++) only.push_back(w[i + 1]);
    }

    uci.stopped = 0;
    uci.pondering = ponder;
    rebuild_working_board();
    int side = game.side_to_move;
    int64_t own = side == WHITE ? wtime : btime;
    int64_t increment = side == WHITE ? winc : binc;
    uci.timed = movetime > 0 || own >= 0;
    bool limited = depth > 0 || nodes > 0 || mate > 0;
    uci.waits = infinite || ponder || (!uci.timed && !limited);

    Move best{};
    best.fx = -1;
    if (uci.position_ok) {
        fill_root_context();
        SearchContext& ctx = search.ctx[0];

        // searchmoves: the named moves that are legal here.
        std::vector<Move> root_only;
        if (!only.empty()) {
            int n = gen_moves(boards.work, side, side == WHITE ? ctx.castle_wk : ctx.castle_bk,
                              side == WHITE ? ctx.castle_wq : ctx.castle_bq, ctx.last_move,
                              ctx.under_check, 0);
            for (int i = 0; i < n; i++)
                for (const std::string& text : only)
                    if (move_coord_text(move_list[0].moves[i]) == text)
                        root_only.push_back(move_list[0].moves[i]);
        }

        std::optional<Move> book_move;
        if (game.book_on && !game.book.entries.empty() && !infinite && !limited && only.empty())
            quietly([&] {
                book_move = check_opening(boards.work, side, game.castle, ctx.last_move, game.book);
            });

        int min_depth = 1;
        ctx.time_allowance = 0;
        if (uci.timed) {
            EngineTime t = clock_move_time(own > 0 ? own : 0, increment, movestogo, movetime);
            ctx.time_allowance = t.allowance;
            min_depth = t.min_depth;
            hold_search_clock(t);
        }
        engine_search_begin(during_search);
        search_hooks.iteration_done = report_iteration;
        search_hooks.root_move = report_root_move;
        search_hooks.infinite = uci.waits || (!uci.timed && (nodes > 0 || mate > 0));
        if (depth > 0) {
            search_hooks.max_plies =
                depth > MAX_PLY - 2 ? MAX_PLY - 2 : static_cast<int32_t>(depth);
            if (!uci.timed) min_depth = depth > 1 ? search_hooks.max_plies - 1 : 1;
        }
        if (mate > 0 && mate < MAX_PLY / 2)
            search_hooks.max_plies = static_cast<int32_t>(2 * mate - 1);
        search_hooks.max_nodes = nodes;
        if (!root_only.empty()) {
            search_hooks.root_only = root_only.data();
            search_hooks.root_only_count = static_cast<int32_t>(root_only.size());
        }
        if (book_move) {
            best = *book_move;
            best.score = 0;
        } else {
            best = comp(boards.work, game.hash_size, 0, uci.timed ? 0 : 1, min_depth);
        }
        engine_search_end();
        release_search_clock();
        if (ctx.lists) clear_poslists(*ctx.lists);
        if (best.fx < 0) best = any_legal_move();
    }
    // The protocol's "bestmove" comes only once the GUI has ended an infinite or pondering
    // search, even when the search itself has nothing more to find.
    if (uci.waits && !uci.stopped && !uci.quit && !engine_search.input_ended)
        engine_wait(during_search);

    std::string line = "bestmove " + (best.fx < 0 ? std::string("0000") : move_coord_text(best));
    if (best.fx >= 0 && search.pv_length[0] >= 2 && moves_equal(&search.pv[0][0], &best))
        line += " ponder " + move_coord_text(search.pv[0][1]);
    say(line);
}

}  // namespace

int uci_session() {
    console.uci_mode = 1;
    console.xboard_mode = 1;  // the shared game code prints no console prompts or boards
    console.to_stdout = 1;
    platform.ignore_interrupt();
    uci = UciState{};
    uci.position_ok = 1;
    game.learning_on = 0;  // the protocol never tells the result of a game
    quietly([] { new_game(); });
    rebuild_working_board();
    identify();
    std::string line;
    while (!uci.quit && !engine_search.input_ended && read_line(line)) {
        std::vector<std::string> w = words_of(line);
        if (w.empty()) continue;
        const std::string& word = w[0];
        if (word == "uci") {
            identify();
        } else if (word == "isready") {
            say("readyok");
        } else if (word == "ucinewgame") {
            quietly([] { new_game(); });
            uci.position_ok = 1;
        } else if (word == "position") {
            set_position(w);
        } else if (word == "go") {
            go(w);
        } else if (word == "setoption") {
            set_option(line);
        } else if (word == "quit") {
            break;
        }
        // stop and ponderhit without a search, debug, register: nothing to do.
    }
    int status = 1;
    quietly([&] { status = end_program(false); });
    return status;
}
