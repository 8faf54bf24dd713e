// The search context record: the state of a position beyond its squares (side, castling
// rights, last move, material points, repetition lists) and the per-ply state of the search
// (window, table suggestion, quiescence bonus). Ply 0 is the context of the game; the search
// derives deeper plies from it.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/position.h"

struct PosLists;

struct SearchContext {
    int32_t side;          // side to move at this ply
    int32_t under_check;   // nonzero when the side to move is in check
    int32_t skill;         // skill level of the side to move at the root (1..12)
    int32_t quiesce_base;  // minimum quiescence depth setting
    int32_t castle_wk;
    int32_t castle_wq;
    int32_t castle_bk;
    int32_t castle_bq;
    const Move* last_move;  // the move that led here, or null
    int32_t spare1;
    int32_t spare2;
    int32_t alpha;
    int32_t beta;
    int32_t total_points;     // material points of both sides
    int32_t hash_move_code;   // table suggestion for this position, -1 none
    int32_t hash_move_extra;  // -1 none
    int32_t time_allowance;   // tenths of a second, 0 = no limit
    PosLists* lists;          // the four repetition lists (not owned; see poslist.h)
    int32_t follow_pv;
    int32_t quiesce_bonus;
    int32_t white_points;
    int32_t black_points;
};

// The material points on the board at the start (pawn 1, knight and bishop 3, rook 5, queen 9
// for each side): total_points falls from it as pieces leave the board.
constexpr int32_t ALL_MATERIAL_POINTS = 78;

// What the caller of a search chooses for the root beyond the position.
struct RootSettings {
    int32_t skill;           // of the side to move (1..12)
    int32_t quiesce_base;    // minimum quiescence depth
    int32_t time_allowance;  // tenths of a second, 0 = no limit
};

// The context of `pos` at the root of a search, or for an evaluation: side, check, castling
// rights, last move (pointing into `pos`, which must outlive the context's use) and material
// points from the board, the settings as given; no window, no table suggestion, no position
// lists, nothing earned along a path.
SearchContext root_context(const Position& pos, const RootSettings& settings);
