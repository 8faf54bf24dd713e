// State kept beside one board: the square set of every piece code, of each side, and the
// position keys, kept in step by make_move and unmake_move so that the generators, the check
// tests and the evaluation read them instead of working them out from the 64 squares at every
// node. One board at a time is kept, the one named by a KeptBoard (the search's board, for the
// length of a search); any other board gets its sets worked out from its squares when asked.
#pragma once

#include <cstdint>
#include <cstring>

#include "board/bits.h"
#include "board/board.h"
#include "board/keys.h"

struct BoardState {
    uint64_t pieces[13];  // [code + 6]: the squares holding that code; [6] the empty squares
    PosKey key;           // position_keys of the squares
};

// The kept board and its state. Written only by this module and by make_move/unmake_move.
struct KeptState {
    const Board* board;  // null when no board is kept
    // Changes each time a board starts or stops being kept, so that what was worked out for
    // one kept board is never taken for another's.
    uint32_t generation;
    BoardState state;
    // The key tables' values as the kept key adds them: an empty square adds nothing.
    PosKey square_keys[64][13];  // [square][code + 6]
};
extern KeptState kept_state;

// Whether the kept state can follow a square holding `code`.
inline bool trackable_code(int32_t code) {
    return static_cast<uint32_t>(code + 6) <= 12u;
}

// Records in the kept state that square s changes from code `before` to code `after` (both
// -6..6): exclusive-or toggles, so that an unchanged square changes nothing.
inline void track_square(int s, int32_t before, int32_t after) {
    BoardState& st = kept_state.state;
    const uint64_t bit = uint64_t{1} << s;
    st.pieces[before + 6] ^= bit;
    st.pieces[after + 6] ^= bit;
    // Both keys in one 64-bit sum, one in each half: every sum is that of a board, so
    // neither half is ever below 0 or above 2^31, and the halves come out exact.
    static_assert(sizeof(PosKey) == 8, "the two keys fill one 64-bit word");
    uint64_t key, add, take;
    std::memcpy(&key, &st.key, 8);
    std::memcpy(&add, &kept_state.square_keys[s][after + 6], 8);
    std::memcpy(&take, &kept_state.square_keys[s][before + 6], 8);
    key += add - take;
    std::memcpy(&st.key, &key, 8);
}

// The side sets of a state.
inline SideSets state_side_sets(const BoardState& st) {
    const uint64_t* p = st.pieces;
    return {p[7] | p[8] | p[9] | p[10] | p[11] | p[12], p[0] | p[1] | p[2] | p[3] | p[4] | p[5]};
}

// The state worked out from the squares. Codes outside -6..6 are in no set and not keyed.
BoardState compute_board_state(const Board& bd);

// Whether `state` equals the recomputation from the board's squares.
bool board_is_ok(const Board& bd, const BoardState& state);

// Debug builds stop the program, saying `where`, when `bd` is kept and its state differs from
// its squares; release builds do nothing.
#ifndef NDEBUG
void check_kept_board(const Board& bd, const char* where);
#else
inline void check_kept_board(const Board&, const char*) {}
#endif

// The kept state when `bd` is the kept board, else null.
inline const BoardState* state_of(const Board& bd) {
    return kept_state.board == &bd ? &kept_state.state : nullptr;
}

// The board's side sets: the kept ones, or worked out from the squares.
inline SideSets board_side_sets(const Board& bd) {
    const BoardState* st = state_of(bd);
    return st != nullptr ? state_side_sets(*st) : side_sets(bd.squares);
}

inline uint64_t board_occupied(const Board& bd) {
    const BoardState* st = state_of(bd);
    return st != nullptr ? ~st->pieces[6] : occupied_set(bd.squares);
}

// The board's position keys: the kept ones, or summed over the squares.
inline PosKey board_keys(const Board& bd) {
    const BoardState* st = state_of(bd);
    return st != nullptr ? st->key : position_keys(bd.squares);
}

// Keeps the state of `bd` while it lives: anything that changes the board's squares meanwhile
// must go through make_move and unmake_move. A board holding a code outside -6..6 is not kept.
// The board kept before (if any) is kept again, recomputed, when this one ends.
class KeptBoard {
  public:
    explicit KeptBoard(const Board& bd);
    ~KeptBoard();
    KeptBoard(const KeptBoard&) = delete;
    KeptBoard& operator=(const KeptBoard&) = delete;

  private:
    const Board* previous_;
};

// While it lives, make_move and unmake_move on the kept board leave the state alone and the
// readers work from the squares: for moves tried and taken back before it ends (the board is
// then as it was, and so is its kept state). Cheaper than keeping the state in step for
// moves that are only looked at.
class TrialMoves {
  public:
    explicit TrialMoves(const Board& bd) : board_(state_of(bd) != nullptr ? &bd : nullptr) {
        if (board_ != nullptr) kept_state.board = nullptr;
    }
    ~TrialMoves() {
        if (board_ == nullptr) return;
        kept_state.board = board_;
        check_kept_board(*board_, "trial moves");
    }
    TrialMoves(const TrialMoves&) = delete;
    TrialMoves& operator=(const TrialMoves&) = delete;

  private:
    const Board* board_;
};
