// Position lists: which positions of the game have occurred since the last irreversible move,
// per side to move, so that repetitions are recognised. A position is its pair of keys.
//
// A list is a plain array of key pairs (order carries no meaning), so copying one for every
// ply of the search costs only its length and allocates nothing.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "board/context.h"
#include "board/keys.h"

// Room for every position one side can have seen since an irreversible move: half the history
// plus a search line.
constexpr int POSLIST_CAPACITY = HISTORY_SIZE / 2 + MAX_PLY + 14;

struct PosList {
    int32_t count;
    PosKey keys[POSLIST_CAPACITY];
};

// The four lists of one record: index side - 1.
struct PosLists {
    PosList seen_once[2];
    PosList seen_twice[2];
};

// The lists behind the game's own context (ply 0 of the search uses its own storage).
void clear_poslists(PosLists& lists);

// Records one more occurrence: found in seen_once, it moves to seen_twice; otherwise it is
// added to seen_once (seen_twice is not searched).
void update_poslist(SearchContext& ctx, int side, int32_t key1, int32_t key2);

// Clears ctx's four lists and fills them with every earlier position of the game back to the
// last irreversible move, from `history` (count = half-moves played = side + 2*move - 3; a
// negative count only clears). Reads only the board's squares. Positions count as the same
// only with the same castling rights and en-passant possibility: `first` is the earliest
// half-move count whose position had the current rights (the caller knows where they last
// changed), and the position right after a double step that could be taken en passant is
// left out.
void get_poslist(SearchContext& ctx, int count, const Board& bd, int first = 0);

// Copies src into dst (same pairs, same order).
void copy_poslist(PosList& dst, const PosList& src);

// 1 when a pair with both keys equal is in the list.
int in_poslist(const PosList& list, int32_t key1, int32_t key2);

// Empties the list.
void free_poslist(PosList& list);

// 1 when the current position occurs for at least the third time with `side` to move (0 for a
// side outside 1..2). `first` as for get_poslist.
int repeated_third_time(int side, int move_number, const Board& bd, int first = 0);
