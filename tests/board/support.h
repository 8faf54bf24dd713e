// Shared helpers of the board tests: a whole-FEN position reader and a small legal-move
// generator built only from the attack maps and the rule functions, so that counts taken with
// it check the rule layer against published figures.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/board.h"
#include "board/castling.h"
#include "board/fen.h"
#include "board/position.h"
#include "board/rules.h"

namespace board_test {

// The position of a whole FEN line, read leniently: missing fields are White, no rights, no
// en passant.
inline Position parse_fen(const std::string& fen) {
    Position p = {};
    p.bd = get_board_fen(fen.c_str());
    std::vector<std::string> fields;
    std::string field;
    for (char c : fen + " ") {
        if (c == ' ') {
            if (!field.empty()) fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    p.side = fields.size() > 1 && fields[1] == "b" ? BLACK : WHITE;
    const std::string rights = fields.size() > 2 ? fields[2] : "-";
    castling_rights_from_text(p.castle, rights, p.bd.squares);
    p.last = NO_MOVE;
    if (fields.size() > 3 && fields[3].size() == 2) {
        const int file = fields[3][0] - 'a';
        const int row = '8' - fields[3][1];  // the square passed over
        p.last.fx = p.last.tx = file;
        p.last.fy = row == 2 ? 1 : 6;
        p.last.ty = row == 2 ? 3 : 4;
    }
    return p;
}

inline bool same_board(const Board& a, const Board& b) {
    return std::memcmp(&a, &b, sizeof(Board)) == 0;
}

inline Move step(int fx, int fy, int tx, int ty) {
    Move m = {};
    m.fx = fx;
    m.fy = fy;
    m.tx = tx;
    m.ty = ty;
    return m;
}

// Pseudo-legal moves of the side to move: attack-map targets marked 1, all four promotions,
// castling as castle_legal allows it, and en passant after a double step.
inline std::vector<Move> pseudo_moves(Position& p) {
    std::vector<Move> out;
    const int side = p.side;
    const int sign = side == WHITE ? 1 : -1;
    int32_t map[64];
    for (int i = 0; i < 64; i++) {
        const int32_t code = p.bd.squares[i] * sign;
        if (code <= 0) continue;
        const int x = i % 8, y = i / 8;
        std::memset(map, 0, sizeof map);
        const int32_t* sq = p.bd.squares;
        switch (code) {
            case PAWN:
                (side == WHITE ? mark_pawn_white : mark_pawn_black)(x, y, sq, map);
                break;
            case ROOK:
                (side == WHITE ? mark_rook_white : mark_rook_black)(x, y, sq, map);
                break;
            case KNIGHT:
                (side == WHITE ? mark_knight_white : mark_knight_black)(x, y, sq, map);
                break;
            case BISHOP:
                (side == WHITE ? mark_bishop_white : mark_bishop_black)(x, y, sq, map);
                break;
            case QUEEN:
                (side == WHITE ? mark_rook_white : mark_rook_black)(x, y, sq, map);
                (side == WHITE ? mark_bishop_white : mark_bishop_black)(x, y, sq, map);
                break;
            case KING:
                (side == WHITE ? mark_king_white : mark_king_black)(x, y, sq, map);
                break;
            default:
                break;
        }
        for (int t = 0; t < 64; t++) {
            if (map[t] != 1) continue;
            Move m = step(x, y, t % 8, t / 8);
            if (code == PAWN && (m.ty == 0 || m.ty == 7)) {
                for (int piece : {QUEEN, ROOK, BISHOP, KNIGHT}) {
                    m.promotion = piece * sign;
                    out.push_back(m);
                }
            } else {
                out.push_back(m);
            }
        }
    }
    const int row = side == WHITE ? 7 : 0;
    const int* rights = p.castle + (side == WHITE ? 0 : 2);
    for (int wing = 1; wing <= 2; wing++) {
        if (castle_legal(side, wing, p.bd, rights[0], rights[1]) == 1) {
            Move m = step(4, row, wing == 1 ? 6 : 2, row);
            m.castle = wing;
            out.push_back(m);
        }
    }
    if (p.last.fx >= 0) {
        const int from_row = side == WHITE ? 3 : 4;
        const int to_row = side == WHITE ? 2 : 5;
        for (int dx = -1; dx <= 1; dx += 2) {
            const int fx = p.last.tx + dx;
            if (fx < 0 || fx > 7 || p.bd.squares[from_row * 8 + fx] != PAWN * sign) continue;
            Move m = step(fx, from_row, p.last.tx, to_row);
            m.ep = fx - p.last.tx;
            out.push_back(m);
        }
    }
    return out;
}

// The legal moves: each pseudo-legal move tried with make_move, in_check and unmake_move.
inline std::vector<Move> legal_moves(Position& p) {
    std::vector<Move> out;
    for (Move m : pseudo_moves(p)) {
        make_move(p.bd, m, p.side);
        const bool legal = in_check(p.bd, p.side) == 0;
        unmake_move(p.bd, m, p.side);
        if (legal) out.push_back(m);
    }
    return out;
}

// Castling rights and the en-passant move after `m` (already made on p.bd); then the turn.
inline void after_move(Position& p, const Move& m) {
    update_castling_rights(p.castle, m, p.side);
    const int32_t moved = m.castle == 0 ? p.bd.squares[m.ty * 8 + m.tx] : 0;
    const bool double_step =
        (moved == PAWN || moved == -PAWN) && (m.fy - m.ty == 2 || m.ty - m.fy == 2);
    p.last = double_step ? m : NO_MOVE;
    p.side = 3 - p.side;
}

}  // namespace board_test
