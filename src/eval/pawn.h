// The pawn term of the full evaluation: one pawn's value in centipawns for its own side.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/context.h"
#include "eval/view.h"

// The pawn of `side` on (x, y), with `defenders` own and `attackers` enemy pieces attacking its
// square (from the attack maps). Meant for pawns on rows 1..6; a pawn on row 0 or 7 still gets
// a value without any read off the board.
int tact_pawn(const Board& bd, int side, int x, int y, const SearchContext& ctx, int defenders,
              int attackers);
// What the full evaluation adds for every pawn, White's less Black's: for each pawn twice its
// own attackers less the enemy's, 5 less when the enemy's are more, and tact_pawn. The attack
// counts per square are given for each side. The parts that follow from the pawn placement
// alone are kept in a cache between calls.
int pawn_terms(const EvalBoard& eb, const SearchContext& ctx, const uint8_t* white_attacks,
               const uint8_t* black_attacks);

// Empties that cache (init_eval does, as it fills the fixed tables the cache reads).
void clear_pawn_cache();

// The isolation step shared with the ending pawn terms: +2 when an own pawn defends the pawn
// from behind on the left file (checked first) or on the right, 0 when one stands beside it,
// else -32, -12 or -5 by how many neighbouring files hold own pawns.
int pawn_isolation(const Board& bd, int side, int x, int y);
