// Perft: the number of leaf positions of the search's full move generator to a given depth,
// the standard check of a move generator against published counts. Under the search's rules
// a pawn never becomes a rook; under the full rules it may, and the counts are the published
// ones. The last ply is counted in bulk: the number of legal moves, none of them made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/position.h"

// Reads placement, side, castling field and en-passant field (counters may follow). False
// when the text lacks the four fields, or they do not describe a position the rules can play
// from (a board of eight ranks with one king a side, "w" or "b", "KQkq" letters or "-", "-" or
// a square for en passant).
bool perft_position(const std::string& fen, Position& pos);

// Leaves of gen_moves (full test) below the position, depth >= 0, starting at `ply`; of
// gen_legal_moves with full_rules.
int64_t perft(Board& bd, int side, const int32_t castle[4], const Move* last, int depth, int ply,
              bool full_rules = false);

struct PerftSplit {
    Move move;
    int64_t count;
};

// The count below each root move, in generation order (depth >= 1).
std::vector<PerftSplit> perft_split(Board& bd, int side, const int32_t castle[4], const Move* last,
                                    int depth, bool full_rules = false);
