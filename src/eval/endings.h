// Queenless endings with few points: the static evaluation hands them to one of four
// evaluators by the kinds of pieces left. They make one pass over the board and judge each
// pawn from the pawns and kings around it instead of from attack maps.
#pragma once

#include "board/board.h"
#include "board/context.h"

// The endings' pawn terms: the value of the pawn of `side` on (x, y) for its own side.
// tact_pawn_kp: kings and pawns only; f is 1 when the pawn is under attack by an enemy pawn or
// the enemy king stands next to it.
int tact_pawn_kp(const Board& bd, int side, int x, int y, int f);
// With knights, bishops or rooks left: `pressure` is (enemy king next to the pawn) + (enemy
// pawns attacking it) - (own king next to it) - (own pawns defending it). Each falls back to
// tact_pawn_kp when the enemy has no piece of the ending's kind.
int tact_pawn_kpn(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure);
int tact_pawn_kpb(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure);
int tact_pawn_kpr(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure);

// The pressure on the pawn of `side` on (x, y), as defined above.
int pawn_pressure(const Board& bd, int side, int x, int y);

// The ending evaluations: White's score when side is 1, its negation when side is 2.
int pawn_ending(int side, const Board& bd, const SearchContext& ctx);
int knight_ending(int side, const Board& bd, const SearchContext& ctx);
int bishop_ending(int side, const Board& bd, const SearchContext& ctx);
int rook_ending(int side, const Board& bd, const SearchContext& ctx);
