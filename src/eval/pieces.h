// The piece terms: the full worth of one knight, bishop, rook, queen or king in centipawns,
// material included, for the piece's own side. The static evaluation adds them for White's
// pieces and subtracts them for Black's; the ending evaluations use the king term too.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "board/board.h"
#include "board/context.h"
#include "eval/view.h"

// The piece on (x, y), or 0 for a square off the board, so that terms looking around a piece
// need no bounds tests of their own.
inline int piece_at(const Board& bd, int x, int y) {
    if (x < 0 || x > 7 || y < 0 || y > 7) return 0;
    return bd.squares[y * 8 + x];
}

// Piece code as seen by `side`: positive for its own pieces, negative for the enemy's.
inline int own_code(int side, int piece) {
    return side == WHITE ? piece : -piece;
}

// Rook, knight, bishop or queen count (code 2..5) of a side.
inline int piece_count(const Board& bd, int side, int code) {
    return bd.piece_count[side - 1][code - 2];
}

inline int pawns_on_file(const Board& bd, int side, int x) {
    if (x < 0 || x > 7) return 0;
    return bd.pawn_count[x][side - 1];
}

// How strongly enemy pawns can chase the piece on (x, y) by advancing: 0, 4, 7, 8, 11 or 14.
int pawn_threat(const Board& bd, int x, int y, int side);

// The same for every square of a side's pieces at once: the squares on which a pawn of the
// neighbouring file towards file a ([0]) or towards file h ([1]) threatens by a single step
// (7 each) or by a double step (4 each). With them, the enemy king's square, which the knight,
// rook and queen terms measure their distance from.
struct PawnThreats {
    uint64_t seven[2];
    uint64_t four[2];
    uint64_t any;        // the union of the four sets
    int32_t enemy_king;  // the enemy king's square, -1 when it is off the board
};

PawnThreats pawn_threats(const EvalBoard& eb, int side);

inline int pawn_threat(const PawnThreats& pt, int s) {
    if ((pt.any >> s & 1) == 0) return 0;
    return 7 * static_cast<int>((pt.seven[0] >> s & 1) + (pt.seven[1] >> s & 1)) +
           4 * static_cast<int>((pt.four[0] >> s & 1) + (pt.four[1] >> s & 1));
}

int knight_term(const Board& bd, int side, int x, int y, const SearchContext& ctx);
int bishop_term(const Board& bd, int side, int x, int y, const SearchContext& ctx);
int rook_term(const Board& bd, int side, int x, int y);
int queen_term(const Board& bd, int side, int x, int y, const SearchContext& ctx);
int king_term(const Board& bd, int side, int x, int y, const SearchContext& ctx);

// The pieces and pawns around the king on (x, y), weighted by the enemy's heavy pieces.
int king_safety(const Board& bd, int x, int y, int side);

// The same terms on a view already built from the board (for callers that score many pieces
// of one board), the knight, rook and queen terms with the pawn threats of their side.
int knight_term(const EvalBoard& eb, const PawnThreats& pt, int side, int x, int y,
                const SearchContext& ctx);
int bishop_term(const EvalBoard& eb, int side, int x, int y, const SearchContext& ctx);
int rook_term(const EvalBoard& v, const PawnThreats& pt, int side, int x, int y);
int queen_term(const EvalBoard& eb, const PawnThreats& pt, int side, int x, int y,
               const SearchContext& ctx);
int king_term(const EvalBoard& v, int side, int x, int y, const SearchContext& ctx);
int king_safety(const EvalBoard& v, int x, int y, int side);
