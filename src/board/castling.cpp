/*
 * Keeps the four castling rights true to the moves played and to the placement. Rights are only
 * ever cleared by a move, while reading from text sets them first and then drops those the squares
 * rule out. Both paths use the same home-square tables, whose order matches the rights array.
 */
#include "board/castling.h"

#include <sstream>

namespace {

// The square each right needs its king on, and its rook's corner (index y * 8 + x).
constexpr int KING_HOME[4] = {60, 60, 4, 4};
constexpr int ROOK_HOME[4] = {63, 56, 7, 0};
constexpr char LETTER[4] = {'K', 'Q', 'k', 'q'};

void touch(int32_t rights[4], int x, int y) {
    if (x < 0 || x > 7 || y < 0 || y > 7) return;
    const int sq = y * 8 + x;
    // One square can end two rights: 60 is the white king's home and clears entries 0 and 1, while
    // 63 clears entry 0 alone.
    for (int r = 0; r < 4; r++)
        if (sq == KING_HOME[r] || sq == ROOK_HOME[r]) rights[r] = 0;
}

}  // namespace

void update_castling_rights(int32_t rights[4], const Move& mv, int side) {
    if (mv.castle != 0) {
        const int base = side == WHITE ? 0 : 2;
        rights[base] = rights[base + 1] = 0;
        return;
    }
    touch(rights, mv.fx, mv.fy);
    // A rook going from h1 to h8 touches 63 and then 7, ending the king-side right of both
    // colours.
    touch(rights, mv.tx, mv.ty);
}

void drop_impossible_rights(int32_t rights[4], const int32_t squares[64]) {
    for (int r = 0; r < 4; r++) {
        const int32_t sign = r < 2 ? 1 : -1;
        if (squares[KING_HOME[r]] != sign * KING || squares[ROOK_HOME[r]] != sign * ROOK)
            rights[r] = 0;
    }
}

void castling_rights_from_text(int32_t rights[4], const std::string& field,
                               const int32_t squares[64]) {
    for (int r = 0; r < 4; r++) rights[r] = field.find(LETTER[r]) != std::string::npos ? 1 : 0;
    drop_impossible_rights(rights, squares);
}

void castling_rights_from_fen(int32_t rights[4], const std::string& fen,
                              const int32_t squares[64]) {
    // When the line has fewer than three fields, the third string stays empty, no letter is found
    // in it and all rights become 0.
    std::istringstream in(fen);
    std::string placement, side, field;
    in >> placement >> side >> field;
    castling_rights_from_text(rights, field, squares);
}

bool same_castling(const SearchContext& a, const SearchContext& b) {
    return a.castle_wk == b.castle_wk && a.castle_wq == b.castle_wq && a.castle_bk == b.castle_bk &&
           a.castle_bq == b.castle_bq;
}
