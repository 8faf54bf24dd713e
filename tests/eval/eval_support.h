// Helpers of the evaluation tests: positions from FEN placements, a context filled with their
// material points, weights texts built in memory, and a tiny legal-move generator for games.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/context.h"
#include "board/fen.h"
#include "board/rules.h"
#include "eval/eval.h"
#include "io/console.h"
#include "io/paths.h"

namespace eval_test {

inline Board board(const char* placement) {
    return get_board_fen(placement);
}

// Side to move, material points from the board, no castling rights.
inline SearchContext context(const Board& bd, int side = WHITE) {
    return root_context({bd, side, {0, 0, 0, 0}, NO_MOVE}, {0, 0, 0});
}

// A context whose only meaningful field is T (for the terms that read nothing else).
inline SearchContext context_with_total(int total) {
    SearchContext ctx = {};
    ctx.side = WHITE;
    ctx.total_points = total;
    ctx.white_points = total / 2;
    ctx.black_points = total - total / 2;
    return ctx;
}

// The text of a weights file: six tables, each followed by its SHIFT and SCALE.
struct Block {
    int32_t v[64];
    int32_t shift;
    int32_t scale;
};

inline std::string block_text(const Block& b) {
    std::string s = "-----\n";
    for (int i = 0; i < 64; i++) s += std::to_string(b.v[i]) + (i % 8 == 7 ? "\n" : ",");
    s += "SHIFT=" + std::to_string(b.shift) + "\nSCALE=" + std::to_string(b.scale) + "\n";
    return s;
}

inline std::string weights_text(const Block blocks[6]) {
    std::string s = "CHESS DATA FILE\n\n";
    for (int i = 0; i < 6; i++) s += block_text(blocks[i]);
    return s;
}

// Every table zero, so the terms show their fixed parts alone.
inline void zero_weights() {
    Block blocks[6] = {};
    for (auto& b : blocks) b.scale = 1;
    ASSERT_TRUE(load_weights_text(weights_text(blocks)));
}

// Fills the rear pawn rows as defsc does before it walks the squares, leaving the maps zero.
inline void prepare_pawn_rows(const Board& bd) {
    for (int f = 0; f < 8; f++) {
        eval_scratch.rear_pawn_row[f][0] = -1;
        eval_scratch.rear_pawn_row[f][1] = 8;
        eval_scratch.heavy_on_file[f][0] = eval_scratch.heavy_on_file[f][1] = 0;
    }
    count_attacks(bd);
    std::memset(eval_scratch.white_attacks, 0, sizeof eval_scratch.white_attacks);
    std::memset(eval_scratch.black_attacks, 0, sizeof eval_scratch.black_attacks);
}

inline bool maps_clear() {
    for (int s = 0; s < 64; s++)
        if (eval_scratch.white_attacks[s] != 0 || eval_scratch.black_attacks[s] != 0) return false;
    return true;
}

// Square index of a name such as "e4".
inline int sq(const char* name) {
    return ('8' - name[1]) * 8 + (name[0] - 'a');
}

// Legal moves of `side` (queen promotions only; no castling or en passant, which the games
// here do not need): attack-map targets, each tried with make_move and in_check.
inline std::vector<Move> legal_moves(Board& bd, int side) {
    std::vector<Move> out;
    const int sign = side == WHITE ? 1 : -1;
    int32_t map[64];
    for (int i = 0; i < 64; i++) {
        const int code = bd.squares[i] * sign;
        if (code <= 0) continue;
        const int x = i % 8, y = i / 8;
        std::memset(map, 0, sizeof map);
        const int32_t* s = bd.squares;
        const bool w = side == WHITE;
        switch (code) {
            case PAWN:
                (w ? mark_pawn_white : mark_pawn_black)(x, y, s, map);
                break;
            case ROOK:
                (w ? mark_rook_white : mark_rook_black)(x, y, s, map);
                break;
            case KNIGHT:
                (w ? mark_knight_white : mark_knight_black)(x, y, s, map);
                break;
            case BISHOP:
                (w ? mark_bishop_white : mark_bishop_black)(x, y, s, map);
                break;
            case QUEEN:
                (w ? mark_rook_white : mark_rook_black)(x, y, s, map);
                (w ? mark_bishop_white : mark_bishop_black)(x, y, s, map);
                break;
            case KING:
                (w ? mark_king_white : mark_king_black)(x, y, s, map);
                break;
            default:
                break;
        }
        for (int t = 0; t < 64; t++) {
            if (map[t] != 1) continue;
            Move m = NO_MOVE;
            m.fx = x;
            m.fy = y;
            m.tx = t % 8;
            m.ty = t / 8;
            m.score = 0;
            if (code == PAWN && (m.ty == 0 || m.ty == 7)) m.promotion = QUEEN * sign;
            make_move(bd, m, side);
            const bool legal = in_check(bd, side) == 0;
            unmake_move(bd, m, side);
            if (legal) out.push_back(m);
        }
    }
    return out;
}

// Loads the shipped weights and builds every table, once per test process.
inline void init_tables() {
    set_work_path(VARNOKIN_SOURCE_DIR "/data/");
    init_eval();
}

}  // namespace eval_test
