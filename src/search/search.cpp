#include "search/search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "board/castling.h"
#include "board/display.h"
#include "board/keys.h"
#include "board/movelist.h"
#include "board/rules.h"
#include "board/state.h"
#include "eval/eval.h"
#include "eval/eval_cache.h"
#include "io/console.h"
#include "search/movegen.h"
#include "search/ordering.h"
#include "search/timing.h"
#include "search/ttable.h"

SearchTables search;
SearchHooks search_hooks;

namespace {

constexpr Move EMPTY_MOVE = {-1, -1, -1, -1, EMPTY_SCORE, 0, 0, 0, 0, 0, 0, 0};

inline bool console_mode() {
    return console.xboard_mode == 0;
}

inline int castle_k(const SearchContext& c) {
    return c.side == WHITE ? c.castle_wk : c.castle_bk;
}
inline int castle_q(const SearchContext& c) {
    return c.side == WHITE ? c.castle_wq : c.castle_bq;
}

// pv[p] = m followed by the line found below it.
void update_pv(int p, const Move& m) {
    search.pv[p][p] = m;
    int len = search.pv_length[p + 1];
    for (int j = p + 1; j < len; j++) search.pv[p][j] = search.pv[p + 1][j];
    search.pv_length[p] = len;
}

// Does the move just made give check? Direct checks were found by the ordering; castling and
// en passant get the exact test; anything else can only uncover a line through its square.
bool gives_check(const Board& bd, const Move& m, int opponent) {
    if (m.check) return true;
    if (m.castle != 0 || m.ep != 0) return in_check(bd, opponent) != 0;
    return discovered_check(bd, opponent, m.fx, m.fy, m.tx, m.ty) != 0;
}

// For a check not seen by the ordering: does it mate?
bool check_mates(Board& bd, const Move& m, int piece, int opponent) {
    int epx = -1;
    int epy = -1;
    if (std::abs(piece) == PAWN && std::abs(m.fy - m.ty) == 2) {
        epx = m.fx;
        epy = (m.fy + m.ty) / 2;
    }
    return no_legal_move(opponent, bd, -1, epx, epy) != 0;
}

inline int mate_mark_of(int score) {
    if (score > MATE_BOUND) return 1;
    if (score < -MATE_BOUND) return -1;
    return 0;
}

// A poll of the clock: at the root in play the target follows the best score so far.
bool time_spent(int p) {
    if (search_hooks.infinite) return false;
    if (search_clock.limit_ms > 0) return elapsed_ms(search_clock.start) >= search_clock.limit_ms;
    int e = elapsed_tenths(search_clock.start);
    if (p == 0 && !search.analysis) {
        search_clock.target = root_time_target(search.ctx[0].time_allowance, search.root_eval,
                                               search.best_move[0].score);
    }
    return e > search_clock.target;
}

// Engine mode's poll: every 1024 nodes, once the first iteration has given a move, the node
// limit and the protocol's input may end the search, and the move's time limit ends the
// iteration. Every node asks, so the common answer is given inline and the poll itself is
// out of line.
int64_t poll_count = 0;
[[gnu::noinline]] bool engine_poll() {
    if (search_clock.limit_ms > 0 && !search_hooks.infinite &&
        elapsed_ms(search_clock.start) >= search_clock.limit_ms)
        return true;
    if (search_hooks.max_nodes > 0 && search.nodes_before + search.nodes >= search_hooks.max_nodes)
        search_hooks.interrupted = 1;
    else if (search_hooks.stop_now && search_hooks.stop_now())
        search_hooks.interrupted = 1;
    return search_hooks.interrupted != 0;
}
inline bool engine_stop() {
    if (search_hooks.interrupted) return true;
    if (!search_hooks.stop_now && search_hooks.max_nodes == 0 && search_clock.limit_ms == 0)
        return false;
    if ((++poll_count & 1023) != 0 || search.iteration <= 1) return false;
    return engine_poll();
}

// searchmoves: the root list keeps the named moves only.
int keep_root_only(int n) {
    MoveList& list = move_list[0];
    int kept = 0;
    for (int i = 0; i < n; i++) {
        bool named = false;
        for (int j = 0; j < search_hooks.root_only_count && !named; j++)
            named = moves_equal(&list.moves[i], &search_hooks.root_only[j]) != 0;
        if (named) list.moves[kept++] = list.moves[i];
    }
    list.count = kept;
    return kept;
}

[[noreturn]] void consistency_stop() {
    con_flush();
    std::exit(0);
}

// Quiescence never meets a pawn reaching its last row without promoting, nor a capture of a
// king: each is reported, and a captured king stops the program.
void check_quiesce_move(const Board& bd, const Move& m, int piece) {
    if (piece == -PAWN && m.ty == 7 && m.promotion == 0) {
        con_printf("!B!");
        printmove(&m);
    }
    if (piece == PAWN && m.ty == 0 && m.promotion == 0) {
        con_printf("!W!");
        printmove(&m);
    }
    if (std::abs(bd.squares[m.ty * 8 + m.tx]) == KING) {
        con_printf("Oh Dear! (P=%d)", piece);
        printmove(&m);
        print_board(bd);
        consistency_stop();
    }
}

}  // namespace

void init_search() {
    for (int p = 0; p < MAX_PLY; p++) {
        search.ctx[p].lists = &search.lists[p];
        clear_poslists(search.lists[p]);
    }
}

void set_up_root(const Position& pos, const RootSettings& settings, int count, int first) {
    if (search.ctx[0].lists == nullptr) init_search();
    SearchContext& root = search.ctx[0];
    PosLists* lists = root.lists;
    root = root_context(pos, settings);
    root.lists = lists;
    get_poslist(root, count, pos.bd, first);
}

void compiter(Board& bd, int a, int d) {
    const int p = 2 - a;
    SearchContext& c = search.ctx[p];
    search.pv_length[p] = p;
    search.draw_flag[p] = 0;
    search.best_move[p] = EMPTY_MOVE;
    if (p > search.sel_depth) search.sel_depth = p;

    // The last ply of the tables: the line ends here with the static score.
    if (p >= MAX_PLY - 1) {
        if (insufficient_material(bd, c.total_points)) {
            search.best_move[p].score = 0;
            search.draw_flag[p] = 1;
        } else {
            search.best_move[p].score = defsc(c.side, bd, c);
        }
        return;
    }

    // The child's position lists are made afresh by after_move for every move before anything
    // reads them, so a node leaves them as they are when it returns.
    enter_ply(p);
    SearchContext& child = search.ctx[p + 1];
    MoveList& list = move_list[p];
    bool draw = insufficient_material(bd, c.total_points) != 0;
    int n = 0;
    if (!draw) n = gen_moves(bd, c.side, castle_k(c), castle_q(c), c.last_move, c.under_check, p);
    if (p == 0 && search_hooks.root_only_count > 0) n = keep_root_only(n);
    if (draw || n == 0) {
        search.best_move[p].score = 0;
        search.draw_flag[p] = 1;
        if (console_mode() && p == 1) con_putc(' ');
        return;
    }

    if (search.pv[p][p].hash_mark == -1) c.follow_pv = 0;
    int first = score_moves(p == 0, p, n, c, bd, 0);
    if (list.moves[first].mate_mark) {
        Move& m = list.moves[first];
        m.score = MATE_IN_ONE;
        search.best_move[p] = m;
        search.pv[p][p] = m;
        search.pv_length[p] = p + 1;
        if (console_mode() && p == 1) con_putc(' ');
        return;
    }
    if (first != 0) std::swap(list.moves[first], list.moves[0]);

    if (c.quiesce_bonus < 2) {
        if (c.follow_pv && d == 0) {
            c.quiesce_bonus = 3;
        } else if (c.quiesce_base == 0 && c.quiesce_bonus == 0 && c.under_check) {
            c.quiesce_bonus = 1;
        } else if (n == 1) {
            c.quiesce_bonus += 1;
        }
    }

    int pending_draw = 0;
    for (int i = 0; i < n; i++) {
        if (i >= 1) pick_best(n, i, p);
        Move& m = list.moves[i];
        if (m.mate_mark != 0) {
            con_printf("ERROR IN COMP : CM=%d\n", m.mate_mark);
            consistency_stop();
        }
        m.score = 0;
        if (a >= 1 && console_mode()) print_progress(a, i, n);  // marks at plies 0 and 1

        if (p == 0 && search_hooks.root_move) search_hooks.root_move(m, i + 1);
        int piece = m.castle != 0 ? 0 : bd.squares[m.fy * 8 + m.fx];
        make_move(bd, m, c.side);
        // The table's bucket is fetched while the move's other consequences are worked out.
        PosKey keys{0, 0};
        if (search.table_on) {
            keys = board_keys(bd);
            table_prefetch(keys.key1);
        }
        eval_cache_prefetch(bd);
        after_move(m, piece, p);
        // A move that is not searched leaves no line below it.
        search.pv_length[p + 1] = p + 1;

        bool check = gives_check(bd, m, child.side);
        if (c.under_check && std::abs(piece) == KING && c.quiesce_bonus <= 1) c.quiesce_bonus++;
        if (check) {
            child.under_check = 1;
            if (!m.check && check_mates(bd, m, piece, child.side)) {
                m.score = MATE_IN_ONE;
                m.mate_mark = 1;
            }
            m.check = 1;
        }

        bool settled = false;
        if (m.mate_mark == 0) {
            child.last_move = &m;
            child.alpha = i == 0 ? -c.beta : -c.alpha - 1;
            child.beta = -c.alpha;

            int32_t key3 = 0;
            int32_t entry = -1;
            if (search.table_on) {
                key3 = table_key3(child);
                bool reversible = std::abs(piece) != PAWN && m.captured == 0 && m.castle == 0 &&
                                  same_castling(child, c);
                if (reversible &&
                    in_poslist(c.lists->seen_twice[child.side - 1], keys.key1, keys.key2)) {
                    m.score = 0;
                    settled = true;
                } else {
                    // The position after a double step that may be taken en passant never
                    // comes again.
                    bool open_ep = std::abs(piece) == PAWN && std::abs(m.fy - m.ty) == 2 &&
                                   ep_status(bd, &m, child.side) != -1;
                    if (!open_ep) update_poslist(child, child.side, keys.key1, keys.key2);
                    entry = table_probe(keys.key1, keys.key2, key3, child);
                    if (entry >= 0 && table_settle(entry, d, c.alpha, c.beta, m)) settled = true;
                }
            }

            if (settled) {
                if (console_mode() && p == 0) con_putc(' ');
                // A result from the table or a repetition is no draw by material or
                // stalemate: the draw of a move it beats must not stay with the node.
                if (m.score > search.best_move[p].score) pending_draw = 0;
            } else {
                if (d == 0) {
                    int v = quiesce(bd, c.quiesce_bonus + c.quiesce_base, a - 1);
                    m.score = -v;
                    m.mate_mark = mate_mark_of(m.score);
                } else {
                    compiter(bd, a - 1, d - 1);
                    m.score = -search.best_move[p + 1].score;
                    if (i >= 1 && !search.search_aborted && c.alpha < m.score && m.score < c.beta) {
                        child.alpha = -c.beta;
                        child.beta = -c.alpha;
                        if (console_mode() && p == 0) con_putc(8);
                        compiter(bd, a - 1, d - 1);
                        m.score = -search.best_move[p + 1].score;
                        if (search.search_aborted) {
                            // It beat the null window before the clock cut the re-search.
                            m.score = c.alpha + 1;
                            search.best_move[p] = m;
                            update_pv(p, m);
                        }
                    }
                    m.mate_mark = -search.best_move[p + 1].mate_mark;
                }
                if (m.mate_mark == 1) {
                    m.score -= 1;
                } else if (m.mate_mark == -1) {
                    m.score += 1;
                }
                if (m.score > search.best_move[p].score) pending_draw = search.draw_flag[p + 1];
                if (!search.search_aborted && d >= 1 && search.table_on) {
                    int bound = m.score >= c.beta    ? BOUND_LOWER
                                : m.score <= c.alpha ? BOUND_UPPER
                                                     : BOUND_EXACT;
                    table_store(entry, keys.key1, keys.key2, key3, m.score, m.mate_mark, bound, d,
                                search.best_move[p + 1]);
                }
            }
        }

        unmake_move(bd, m, c.side);

        bool cutoff = false;
        if (!search.search_aborted) {
            Move& best = search.best_move[p];
            if (m.score > best.score) {
                if (p == 0) {
                    search.second_best = best.score;
                    if (i >= 1 && best.mate_mark != -1) search.only_move = 0;
                }
                if (settled) m.hash_mark = -1;
                best = m;
                if (m.score > c.alpha) {
                    int from = m.fy * 8 + m.fx;
                    int to = m.ty * 8 + m.tx;
                    record_history(from, to, d);
                    record_killer(p, from, to, m.score);
                    c.alpha = m.score;
                    if (m.score >= c.beta) {
                        cutoff = true;
                    } else {
                        update_pv(p, m);
                    }
                }
            } else if (p == 0 && m.score > search.second_best) {
                search.second_best = m.score;
                if (i >= 1 && best.mate_mark != -1) search.only_move = 0;
            }
        }

        if (cutoff || c.alpha >= c.beta) {
            if (!search.search_aborted) {
                if (pending_draw) search.draw_flag[p] = 1;
                if (m.captured != 0 && m.ep == 0) search.refutation_square[p] = m.fy * 8 + m.fx;
            }
            return;
        }

        // A mate cannot be bettered, except that the first iteration looks at every root move.
        if (m.mate_mark == 1 && !(a == 2 && d == 1)) break;

        if (search.search_aborted || engine_stop() ||
            (c.time_allowance >= 1 && (p <= 2 || d > 5) && d + p > search.min_depth &&
             time_spent(p))) {
            search.search_aborted = 1;
            if (console_mode() && p == 0) con_printf(" (ABORT) ");
            return;
        }
    }

    if (pending_draw) search.draw_flag[p] = 1;
}

int quiesce(Board& bd, int q, int a) {
    const int p = 2 - a;
    SearchContext& c = search.ctx[p];
    search.pv_length[p] = p;
    search.draw_flag[p] = 0;
    // An aborted iteration's lines are never used: unwind at once.
    if (search.search_aborted) return 0;
    if (p > search.sel_depth) search.sel_depth = p;
    if (engine_stop()) {
        search.search_aborted = 1;
        return 0;
    }
    if (insufficient_material(bd, c.total_points)) {
        search.draw_flag[p] = 1;
        return 0;
    }
    // The last ply of the tables: the line ends here with the static score.
    if (p >= MAX_PLY - 1) return defsc(c.side, bd, c);

    // No standing pat while in check with depth left.
    const bool stand_pat = !(q > 0 && c.under_check);
    int r = -WINDOW;
    if (stand_pat) {
        r = defsc(c.side, bd, c);
        // A static score above the window is the node's result whatever its moves are, so
        // they are not generated.
        if (r > c.beta && r >= -99999999) return r;
    }

    MoveList& list = move_list[p];
    int n;
    if (q <= 0) {
        n = gen_captures(bd, c.side, c.last_move, p);
    } else if (c.under_check) {
        n = gen_moves(bd, c.side, 0, 0, c.last_move, 1, p);
    } else {
        n = gen_tactical(bd, c.side, c.last_move, p);
    }

    if (!stand_pat && n == 1) q += 1;  // a forced reply does not use up depth
    if (n == 0) return r < -99999999 ? 0 : r;
    if (r > c.beta) return r;

    enter_ply(p);
    SearchContext& child = search.ctx[p + 1];
    int first = score_moves(0, p, n, c, bd, 1);
    // With a deep quiescence setting the captures and checks below one leaf can outgrow a whole
    // iteration, so the clock is polled here too (every 1024 nodes), by the rule of the
    // full-width nodes: never before the minimum depth is searched.
    if ((search.nodes & 1023) == 0 && c.time_allowance >= 1 &&
        search.iteration > search.min_depth && time_spent(p)) {
        search.search_aborted = 1;
        return 0;
    }
    if (list.moves[first].mate_mark) {
        list.moves[first].score = MATE_IN_ONE;
        return MATE_IN_ONE;
    }
    if (first != 0) std::swap(list.moves[first], list.moves[0]);

    int alpha = r > c.alpha ? r : c.alpha;
    const int beta = c.beta;
    for (int i = 0; i < n; i++) {
        if (i >= 1) pick_best(n, i, p);
        Move& m = list.moves[i];
        if (m.fx == -1) continue;
        int piece = bd.squares[m.fy * 8 + m.fx];
        check_quiesce_move(bd, m, piece);

        make_move(bd, m, c.side);
        eval_cache_prefetch(bd);
        after_move(m, piece, p);
        search.pv_length[p + 1] = p + 1;
        if (gives_check(bd, m, child.side)) {
            child.under_check = 1;
            if (!m.check && check_mates(bd, m, piece, child.side)) {
                m.score = MATE_IN_ONE;
                m.mate_mark = 1;
            }
        }
        if (m.mate_mark == 0) {
            child.hash_move_code = -1;
            child.alpha = -beta;
            child.beta = -alpha;
            child.last_move = &m;
            int v = quiesce(bd, q - 1, a - 1);
            m.score = -v;
            if (m.score > MATE_BOUND) {
                m.score -= 1;
                m.mate_mark = 1;
            } else if (m.score < -MATE_BOUND) {
                m.score += 1;
                m.mate_mark = -1;
            } else {
                m.mate_mark = 0;
            }
        }
        unmake_move(bd, m, c.side);

        if (m.score > r) {
            if (m.score > alpha) {
                record_killer(p, m.fy * 8 + m.fx, m.ty * 8 + m.tx, m.score);
                alpha = m.score;
                if (m.score < beta) update_pv(p, m);
            }
            r = m.score;
        }
        if (alpha >= beta || m.mate_mark == 1) break;
    }
    return r;
}

namespace {

// The moves of the line of `ply` in coordinates, "<HT>" for one taken from the table, each
// followed by a space and every second one by another; then the end of the line.
void print_line_moves(int ply) {
    for (int i = ply; i < search.pv_length[ply]; i++) {
        const Move& m = search.pv[ply][i];
        if (m.hash_mark == -1) {
            con_printf("<HT>");
        } else {
            print_move_coord(&m);
        }
        con_putc(' ');
        if (i & 1) con_putc(' ');
    }
    con_putc('\n');
}

// Beyond these the console calls a score lost or won rather than showing it in pawns.
constexpr int WON_SCORE = WINNING_MATERIAL;
// The later protocol shows a mate in n moves as this plus n (minus it for being mated).
constexpr long POSTED_MATE = 100000;

void print_root_moves(int n) {
    con_printf("[%d Move", n);
    if (n > 1) con_putc('s');
    con_printf("]  ");
}

void print_root_eval(bool con) {
    if (con) {
        con_printf("\nCurrent Position=%.2f", search.root_eval * 0.01);
    } else if (console.protocol_version < 2 && !console.uci_mode) {
        // Later protocols take no line that is not a reply.
        con_printf("Current Position=%.2f\n", search.root_eval * 0.01);
    }
}

// The iteration's score `m` in words, or in pawns against the root's static score.
void print_score_word(int m) {
    if (search.draw_flag[0]) {
        con_printf(" (Draw)");
    } else if (m < -WON_SCORE) {
        con_printf(" (Lost)");
    } else if (m <= WON_SCORE) {
        con_printf(" (%.2f)", (m - search.root_eval) * 0.01);
    } else {
        con_printf(" (Won) ");
    }
}

void print_mate_word(int mate_mark, int m) {
    if (mate_mark == -1) {
        con_printf(" (Mated %ld ply) ", static_cast<long>(m) + MATE_SCORE);
    } else {
        con_printf(" (Mate %ld ply)  ", static_cast<long>(MATE_SCORE) - m);
    }
}

// The score relative to the root keeps the columns: a space for a sign, another for a short
// number.
void pad_relative_score(int score) {
    if (score >= 0) con_putc(' ');
    if (score >= -999 && score <= 999) con_putc(' ');
}

void print_iteration_counts() {
    con_printf("  Nodes=%ld  Eval=%ld", static_cast<long>(search.nodes),
               static_cast<long>(search.evals));
}

void print_iteration_time(int e) {
    if (e < 1000) {
        con_printf("  [%.2fs]", e * 0.1);
    } else if (e < 10000) {
        con_printf("  [%.1fs]", e * 0.1);
    } else {
        con_printf("  [%.0fs]", e * 0.1);
    }
}

// The engine protocol's thinking line of iteration `depth`: the best move's relative score
// (the later protocol takes the search's own score `m`, and a mate in moves), the time in
// centiseconds, the nodes and the line.
void post_iteration(int depth, const Move& best, int m, int e, int64_t total_nodes) {
    long shown = best.score;
    if (console.protocol_version >= 2) {
        int mate = mate_in_moves(m, best.mate_mark);
        shown = search.draw_flag[0] && mate == 0 ? 0 : m;
        if (mate > 0) shown = POSTED_MATE + mate;
        if (mate < 0) shown = -POSTED_MATE + mate;
    }
    con_printf("%d %ld %d %ld ", depth, shown, e * 10, static_cast<long>(total_nodes));
    print_line_moves(0);
}

void print_search_summary(int e, int32_t time_allowance, int64_t total_nodes, int64_t total_evals) {
    con_putc('\n');
    print_time(e);
    if (time_allowance > 0 && e > time_allowance) con_printf(" - D'oh");
    con_printf("\nNodes=%ld  Eval=%ld\n", static_cast<long>(total_nodes),
               static_cast<long>(total_evals));
    if (search.table_on) {
        con_printf("Table Hits=%ld  [%ld Entr", static_cast<long>(trans_table.table_hits),
                   static_cast<long>(trans_table.entries_used));
        con_printf(trans_table.entries_used == 1 ? "y]\n" : "ies]\n");
    }
}

}  // namespace

void print_pv(int ply) {
    con_printf("\nPV : ");
    print_line_moves(ply);
}

Move comp(Board& bd, int hash_size, int post, int analysis, int min_depth) {
    SearchContext& root = search.ctx[0];
    if (root.lists == nullptr) root.lists = &search.lists[0];
    const bool con = console_mode();

    search.evals = 0;
    search.nodes = 0;
    trans_table.entries_used = 0;
    trans_table.table_hits = 0;
    search.analysis = analysis;
    search.min_depth = min_depth;
    if (hash_size > TABLE_SIZE_MAX) hash_size = TABLE_SIZE_MAX;
    search.table_on = hash_size >= 1 && !(analysis == 0 && root.time_allowance < 10);
    if (search.table_on) table_allocate(hash_size);
    recount_pawns(bd);
    // The search plays on this board only through make_move and unmake_move.
    const KeptBoard kept(bd);

    std::memset(search.history_score, 0, sizeof search.history_score);
    std::memset(search.killer1, 0, sizeof search.killer1);
    std::memset(search.killer2, 0, sizeof search.killer2);
    // The lines are emptied whole: a move left by the last search with only its from-file
    // cleared would still match a castling move by its castle field, or carry a table mark.
    for (int p = 0; p < MAX_PLY; p++) {
        search.refutation_square[p] = -1;
        search.draw_flag[p] = 0;
        search.saved_pv[p] = EMPTY_MOVE;
        search.best_move[p] = EMPTY_MOVE;
        for (int j = 0; j < MAX_PLY; j++) search.pv[p][j] = EMPTY_MOVE;
    }

    root.hash_move_code = -1;
    root.hash_move_extra = -1;
    root.alpha = -WINDOW;
    root.beta = WINDOW;
    search.only_move = 1;
    search.second_best = EMPTY_SCORE;
    search.saved_pv_length = 0;

    int n0 = gen_moves(bd, root.side, castle_k(root), castle_q(root), root.last_move, 1, 0);
    if (search_hooks.root_only_count > 0) n0 = keep_root_only(n0);
    search.root_moves = n0;
    if (con) print_root_moves(n0);

    std::memset(eval_scratch.white_attacks, 0, sizeof eval_scratch.white_attacks);
    std::memset(eval_scratch.black_attacks, 0, sizeof eval_scratch.black_attacks);
    root.white_points = side_points(bd, WHITE);
    root.black_points = side_points(bd, BLACK);
    search.root_eval = defsc(root.side, bd, root);
    print_root_eval(con);

    Move best_copy = EMPTY_MOVE;
    start_clock();
    search_clock.budget = analysis ? root.time_allowance : root.time_allowance * 0.5;
    // With an engine-mode clock the driver plans with milliseconds: the early stops weigh the
    // planned time, and each iteration is started only when it is expected to end in time.
    const bool planned = search_clock.planned_ms > 0;
    if (planned) search_clock.budget = search_clock.planned_ms / 100.0;
    int64_t iteration_ms = 0, previous_iteration_ms = 0;
    int previous_score = 0;

    int64_t total_nodes = 0;
    int64_t total_evals = 0;
    int e = 0;
    int w = 0;
    int limit = min_depth;
    int same = 0;
    search.sel_depth = 0;
    search_hooks.interrupted = 0;
    poll_count = 0;  // the same search polls at the same nodes
    for (;;) {
        for (int p = 0; p < MAX_PLY; p++) {
            search.killer1_score[p] = KILLER_RESET;
            search.killer2_score[p] = KILLER_RESET;
        }
        if (con) con_printf("\n{L%d}  ", w + 2);
        search_clock.target = root.time_allowance;
        // Every iteration searches the root with the full window: a window left narrowed by
        // the previous iteration would rank failing-low moves by their upper bounds.
        root.alpha = -WINDOW;
        root.beta = WINDOW;
        root.follow_pv = 1;
        root.quiesce_bonus = 0;
        search.search_aborted = 0;
        search.evals = 0;
        search.nodes = 0;
        search.nodes_before = total_nodes;

        search.iteration = w + 1;
        // A limit of one ply: the root's moves answered by the quiescence search alone.
        const int d = search_hooks.max_plies == 1 ? 0 : w + 1;
        const int64_t began_ms = planned ? elapsed_ms(search_clock.start) : 0;
        compiter(bd, 2, d);
        if (planned) {
            previous_iteration_ms = iteration_ms;
            // A search that pondered restarts its clock when its move is played.
            iteration_ms = std::max<int64_t>(elapsed_ms(search_clock.start) - began_ms, 0);
        }

        Move& best = search.best_move[0];
        if (moves_equal(&best, &best_copy)) {
            same++;
        } else {
            same = 0;
        }
        if (best.fx >= 0) {
            best_copy = best;
            for (int j = 0; j < search.pv_length[0]; j++) search.saved_pv[j] = search.pv[0][j];
            search.saved_pv_length = search.pv_length[0];
        } else {
            best = best_copy;
        }
        if (con) {
            con_printf("\b ");
            if (best.fx >= 0) printmove(&best);
        }

        const int m = best.score;
        if (best.mate_mark == 0) {
            // A draw is worth nothing, whatever the line's score; at a root without a move
            // the score is the empty move's, which no report may show.
            if (search.draw_flag[0]) best.score = 0;
            if (con) print_score_word(m);
            best.score -= search.root_eval;
            search.second_best -= search.root_eval;
            if (con) {
                pad_relative_score(best.score);
                print_iteration_counts();
            }
        } else if (con) {
            print_mate_word(best.mate_mark, m);
            print_iteration_counts();
        }

        total_nodes += search.nodes;
        total_evals += search.evals;
        e = elapsed_tenths(search_clock.start);
        if (search_hooks.iteration_done) {
            IterationReport r{d + 1, search.sel_depth > d + 1 ? search.sel_depth : d + 1,
                              search.draw_flag[0] && best.mate_mark == 0 ? 0 : m, best.mate_mark,
                              total_nodes};
            search_hooks.iteration_done(r);
        }

        if (con) {
            print_iteration_time(e);
        } else if (post && !(console.protocol_version >= 2 && search.pv_length[0] == 0)) {
            // The later protocol takes no line of an iteration cut before its first move was
            // searched.
            post_iteration(d + 1, best, m, e, total_nodes);
        }

        const double budget = search_clock.budget;
        const bool timed = !search_hooks.infinite;
        bool stop = best.fx == -1 || (!analysis && n0 == 1) || best.mate_mark != 0 ||
                    search.only_move == 1 || (w >= 4 && search.nodes / w <= 9) ||
                    (!analysis && timed && same > 2 && best.score - search.second_best > 80 &&
                     e > 0.6 * budget) ||
                    (!analysis && timed && w > 4 && search.root_eval + best.score > WON_SCORE &&
                     min_depth <= w + 1 && e > 0.8 * budget);
        if (stop || search_hooks.interrupted) {
            search.depth_reached = w;
            break;
        }
        if (search_hooks.max_plies > 0 && d + 1 >= search_hooks.max_plies) {
            search.depth_reached = w + 1;
            break;
        }
        bool in_time = e < budget;
        if (planned && timed) {
            const int fall = w > 0 ? previous_score - best.score : 0;
            in_time = next_iteration_fits(elapsed_ms(search_clock.start), iteration_ms,
                                          previous_iteration_ms, w > 0 && same == 0, fall);
        }
        previous_score = best.score;
        if (w == limit - 1 && (in_time || (!timed && w + 2 < MAX_PLY - 1))) limit++;
        if (w + 1 >= limit) {
            search.depth_reached = w + 1;
            break;
        }
        w++;
    }

    // The flag belongs to the search that ran: nodes searched later start unaborted.
    search.search_aborted = 0;
    Move& best = search.best_move[0];
    if (search.draw_flag[0]) {
        search.root_eval = 0;
        best.score = 0;
    }
    search.nodes = total_nodes;
    search.evals = total_evals;
    if (con) {
        search.last_elapsed = e;
        print_search_summary(e, root.time_allowance, total_nodes, total_evals);
    }
    for (int j = 0; j < search.saved_pv_length; j++) search.pv[0][j] = search.saved_pv[j];
    search.pv_length[0] = search.saved_pv_length;
    if (con) print_pv(0);
    if (search.table_on) table_release();
    search.table_on = 0;
    return best;
}

int mate_in_moves(int score, int mate_mark) {
    if (mate_mark > 0) return (MATE_SCORE - score + 1) / 2;
    if (mate_mark < 0) return -((score + MATE_SCORE + 1) / 2);
    return 0;
}

int should_resign(int search_score, const Board& bd, SearchContext& ctx) {
    if (search.depth_reached <= 4) return 0;
    ctx.white_points = side_points(bd, WHITE);
    ctx.black_points = side_points(bd, BLACK);
    ctx.total_points = ctx.white_points + ctx.black_points;
    int e = defsc(ctx.side, bd, ctx);
    return (search_score < -200 && e < -250) || (search_score < -150 && e < -300) ||
           (search_score < -100 && e < -350) || (search_score < -50 && e < -400);
}
