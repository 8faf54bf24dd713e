// A straightforward copy of the evaluation, its terms and the queenless endings, walking the
// squares and stepping along rays, against which the evaluation proper is checked for exact
// equality.
#pragma once

#include "board/board.h"
#include "board/context.h"
#include "eval/eval.h"

namespace eval_reference {

// Its own scratch state, so that it never disturbs the evaluation's.
extern EvalScratch scratch;

int defsc(int side, const Board& bd, const SearchContext& ctx);
void count_attacks(const Board& bd);
int pawn_threat(const Board& bd, int x, int y, int side);
int knight_term(const Board& bd, int side, int x, int y, const SearchContext& ctx);
int bishop_term(const Board& bd, int side, int x, int y, const SearchContext& ctx);
int rook_term(const Board& bd, int side, int x, int y);
int queen_term(const Board& bd, int side, int x, int y, const SearchContext& ctx);
int king_term(const Board& bd, int side, int x, int y, const SearchContext& ctx);
int king_safety(const Board& bd, int x, int y, int side);
int tact_pawn(const Board& bd, int side, int x, int y, const SearchContext& ctx, int defenders,
              int attackers);
int pawn_isolation(const Board& bd, int side, int x, int y);
int tact_pawn_kp(const Board& bd, int side, int x, int y, int f);
int tact_pawn_kpn(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure);
int tact_pawn_kpb(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure);
int tact_pawn_kpr(const Board& bd, int side, int x, int y, const SearchContext& ctx, int pressure);
int pawn_pressure(const Board& bd, int side, int x, int y);
int pawn_ending(int side, const Board& bd, const SearchContext& ctx);
int knight_ending(int side, const Board& bd, const SearchContext& ctx);
int bishop_ending(int side, const Board& bd, const SearchContext& ctx);
int rook_ending(int side, const Board& bd, const SearchContext& ctx);

}  // namespace eval_reference
