// The search: per-search tables, the driver `comp` and the resignation test.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/context.h"
#include "board/poslist.h"

struct SearchTables {
    SearchContext ctx[MAX_PLY];  // ply 0 is filled by the caller before comp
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
};

extern SearchTables search;

// Points every ply's context at its list storage and clears the lists. Called at start-up
// (and by tests) before ctx[0] is filled.
void init_search();

// Searches the position with ctx[0] filled by the caller. Returns the best move (fx = -1 when
// there is none: no legal move, or a draw by insufficient material).
Move comp(Board& bd, int hash_size, int post, int analysis, int min_depth);

// 1 when the program should resign after a search that returned `search_score`.
int should_resign(int search_score, const Board& bd, SearchContext& ctx);
