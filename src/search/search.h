// The search: per-search tables, the driver `comp` and the resignation test.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/context.h"
#include "board/poslist.h"

struct SearchTables {
    SearchContext ctx[MAX_PLY];  // ply 0 is set up by the caller (set_up_root) before comp
    PosLists lists[MAX_PLY];     // ctx[p].lists points at lists[p]
    Move best_move[MAX_PLY];
    Move pv[MAX_PLY][MAX_PLY];
    int32_t pv_length[MAX_PLY];
    int32_t draw_flag[MAX_PLY];
    Move saved_pv[MAX_PLY];
    int32_t saved_pv_length;
    int64_t nodes;  // after comp: the total over all iterations
    int64_t evals;
    int32_t depth_reached;  // the depth index the last search ended with
    int32_t last_elapsed;   // tenths of a second used by the last search (console mode)
    int32_t root_eval;      // static score of the last root (0 after a draw)

    // Move ordering, reset when a search starts (killer scores per iteration).
    int32_t history_score[64][64];  // [from square][to square]
    int32_t killer1[MAX_PLY][2];    // from square, to square
    int32_t killer2[MAX_PLY][2];
    int32_t killer1_score[MAX_PLY];
    int32_t killer2_score[MAX_PLY];
    int32_t refutation_square[MAX_PLY];

    // Root state of one search.
    int32_t second_best;     // best score among root moves other than the best
    int32_t only_move;       // still 1 while no two non-losing root moves were compared
    int32_t search_aborted;  // the time is spent: every node unwinds
    int32_t table_on;
    int32_t analysis;
    int32_t min_depth;
    int32_t root_moves;    // legal moves at the root
    int32_t iteration;     // depth of the iteration being searched (the root's remaining depth)
    int32_t sel_depth;     // deepest ply reached by the search (reports only)
    int64_t nodes_before;  // nodes of the earlier iterations of this search
};

extern SearchTables search;

// What one iteration found, for an engine protocol's report.
struct IterationReport {
    int32_t depth;      // full-width plies of the iteration
    int32_t sel_depth;  // deepest ply reached, quiescence included
    int32_t score;      // the search's score for the side to move (0 for a draw)
    int32_t mate_mark;  // +1 the side to move mates, -1 it is mated, 0 neither
    int64_t nodes;      // nodes of the search so far
};

// Engine mode's hold on a running search; all zero (no limit, no hooks) elsewhere, so the
// search's results at a given depth never depend on it. `stop_now` is polled every 1024
// nodes once the first iteration is done (a move is always at hand): true ends the search
// with the best move found so far.
struct SearchHooks {
    int32_t max_plies;    // the last iteration searches this many full-width plies (0: no limit)
    int64_t max_nodes;    // nodes after which the search stops (0: no limit)
    int32_t infinite;     // the clock neither stops the search nor ends the deepening
    int32_t interrupted;  // set when stop_now or the node limit ended the search
    bool (*stop_now)();
    void (*iteration_done)(const IterationReport& report);  // after every iteration
    void (*root_move)(const Move& m, int number);           // as each root move is searched
    const Move* root_only;  // searchmoves: the root looks at these moves only (count > 0)
    int32_t root_only_count;
};

extern SearchHooks search_hooks;

constexpr int32_t EMPTY_SCORE = -100000001;  // score of the empty best move
constexpr int32_t WINDOW = 100000000;
constexpr int32_t KILLER_RESET = -2139062144;  // every byte 0x80: below any score

// Points every ply's context at its list storage and clears the lists. Called at start-up
// (and by tests) before ctx[0] is filled.
void init_search();

// Makes ctx[0] the root context of `pos` (root_context), keeping its position lists, and
// fills those lists from `history` as get_poslist does with `count` and `first` (a negative
// count leaves them empty). `pos` must outlive the search.
void set_up_root(const Position& pos, const RootSettings& settings, int count = -1, int first = 0);

// Searches the position with ctx[0] set up by the caller. Returns the best move (fx = -1 when
// there is none: no legal move, or a draw by insufficient material).
Move comp(Board& bd, int hash_size, int post, int analysis, int min_depth);

// The full-width search of the node at ply 2 - a with remaining depth d; its result is
// best_move[ply], the pv row of the ply and draw_flag[ply].
void compiter(Board& bd, int a, int d);

// The quiescence search of the node at ply 2 - a with extra depth q; returns its score.
int quiesce(Board& bd, int q, int a);

// Prints "\nPV : " and the principal variation stored for `ply`.
void print_pv(int ply);

// A mate score in moves: N when the side to move mates in N, -N when it is mated in N, 0 for a
// score that is no mate (by its mate mark).
int mate_in_moves(int score, int mate_mark);

// 1 when the program should resign after a search that returned `search_score`.
int should_resign(int search_score, const Board& bd, SearchContext& ctx);
