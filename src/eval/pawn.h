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
// The parts of the pawn terms that follow from the pawn placement alone, kept in a cache for
// the placements met lately. An entry holds no weight of the weights file (those are read at
// every evaluation), only what follows from its key (both sides' pawn sets, the file masks of
// the board's pawn counts and the band of T) and the fixed tables of init_eval, which clears
// the cache. An entry never filled holds zeros, which are also what filling it for its key (no
// pawns, T of the lowest band) would give. One entry fills one cache line.
struct alignas(64) PawnEntry {
    uint64_t pawns[2];         // [side - 1]
    uint64_t files;            // the board's pawn counts per file, as the masks the terms ask
    int32_t band;              // of T (the structure parts ask no more of it)
    int32_t fixed[2];          // the doubled, passed and isolated pawn parts of the side's pawns
    int32_t attack_centre[2];  // the centre table summed over the side's pawn attacks
    uint64_t passed[2];        // the pawns that count as passed
};

// The entry of the board's pawn placement at T = total, filled first when it is not kept.
static_assert(sizeof(PawnEntry) == 64, "a pawn cache entry is one cache line");

const PawnEntry& pawn_entry(const EvalBoard& eb, int total);

// What the full evaluation adds for every pawn, White's less Black's: for each pawn twice its
// own attackers less the enemy's, 5 less when the enemy's are more, and tact_pawn. The attack
// counts per square are given for each side; `entry` is the board's pawn_entry.
int pawn_terms(const EvalBoard& eb, const PawnEntry& entry, const SearchContext& ctx,
               const uint8_t* white_attacks, const uint8_t* black_attacks);

// Empties that cache (init_eval does, as it fills the fixed tables the cache reads).
void clear_pawn_cache();

// The isolation step shared with the ending pawn terms: +2 when an own pawn defends the pawn
// from behind on the left file (checked first) or on the right, 0 when one stands beside it,
// else -32, -12 or -5 by how many neighbouring files hold own pawns.
int pawn_isolation(const Board& bd, int side, int x, int y);
// The same on a view already made of the board.
int pawn_isolation(const EvalBoard& eb, int side, int x, int y);
