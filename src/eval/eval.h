// The static evaluation: start-up tables, the weights file and `defsc`.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"
#include "board/context.h"

// Every table the evaluation and the search's ordering read. Filled once by init_eval.
struct EvalTables {
    int32_t piece_square[6][64];  // pawn, rook, knight, bishop, queen, king; White's view
    int32_t pawn_square_copy[64];
    int32_t centre_table[64];
    int32_t edge_table[64];
    int32_t passed_rank_bonus[8];
    int32_t passed_rank_half[8];
    int32_t queen_row_penalty[8];
    int32_t wing_file_bonus[8];
    int32_t wing_file_bonus_kp[8];
    int32_t material_points[7];
    int32_t capture_value[7];
    int32_t attacker_value[7];
    int32_t half_table[1000];
    int32_t square_table[20];
};

extern EvalTables eval_tables;

// What a side that can mate a bare king gains: more than every positional term together, so a
// score beyond it means a won game, and far below the mate scores of the search.
constexpr int32_t WINNING_MATERIAL = 10000;

// Scratch state of one evaluation (the evaluation is not re-entrant). Both attack maps are all
// zero between calls.
struct EvalScratch {
    int32_t white_attacks[64];
    int32_t black_attacks[64];
    int32_t heavy_on_file[8][2];  // rooks and queens per file, [file][side - 1]
    int32_t rear_pawn_row[8][2];  // rearmost pawn's row per file: White -1 none, Black 8 none
};

extern EvalScratch eval_scratch;

// Reads work_path + "chessdat.dat" and builds every table, drawing the position keys square
// by square. A missing or unreadable file prints "ERROR LOADING DATA FILE! (PATH)\n" and ends
// with status 2.
void init_eval();

// Fills the evaluation's sums of the centre table over attack sets from centre_table (called by
// init_eval).
void init_centre_sums();

// Fills piece_square and pawn_square_copy from the file (called by init_eval).
void load_weights();

// The same from a text already in memory (the file's whole contents); false when the text
// could not be read at all. Used by load_weights and by tests.
bool load_weights_text(const std::string& text);

// The score in centipawns: White's when side is 1, its negation when side is 2.
int defsc(int side, const Board& bd, const SearchContext& ctx);

// Fills the attack maps, heavy_on_file and the rear pawn rows.
void count_attacks(const Board& bd);

// The material bookkeeping guard: when white_points + black_points differ from total_points it
// prints "PTS DON'T ADD UP IN DEFSC! (%d vs %d)\n", shows the board and ends with status 0.
void check_point_sum(const Board& bd, const SearchContext& ctx);
