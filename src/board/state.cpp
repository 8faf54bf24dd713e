/*
 * Builds a board's square sets and keys from its 64 squares and chooses which board the shared
 * kept_state follows. A KeptBoard switches to its own board through keep, then back to the earlier
 * one. The same full recomputation is the yardstick for the debug check.
 */
#include "board/state.h"

#include <cstdlib>

#include "io/console.h"

KeptState kept_state = {nullptr, 0, {}, {}};

BoardState compute_board_state(const Board& bd) {
    BoardState st = {};
    for (int s = 0; s < 64; s++) {
        const int32_t code = bd.squares[s];
        // Code + 6 picks the set: -6 goes to 0, an empty square to 6, 6 to 12. Other codes would
        // index past the array.
        if (code < -6 || code > 6) continue;
        st.pieces[code + 6] |= uint64_t{1} << s;
    }
    st.key = position_keys(bd.squares);
    return st;
}

bool board_is_ok(const Board& bd, const BoardState& state) {
    const BoardState fresh = compute_board_state(bd);
    for (int i = 0; i < 13; i++)
        if (fresh.pieces[i] != state.pieces[i]) return false;
    return fresh.key.key1 == state.key.key1 && fresh.key.key2 == state.key.key2;
}

#ifndef NDEBUG
void check_kept_board(const Board& bd, const char* where) {
    const BoardState* st = state_of(bd);
    if (st == nullptr || board_is_ok(bd, *st)) return;
    con_printf("Kept board state differs from the squares after %s\n", where);
    con_flush();
    std::abort();
}
#endif

namespace {

// Keeps `bd` (recomputing its state), or nothing when it is null or holds a code the sets
// cannot follow.
void keep(const Board* bd) {
    kept_state.board = nullptr;
    kept_state.generation++;
    if (bd == nullptr) return;
    kept_state.state = compute_board_state(*bd);
    for (int s = 0; s < 64; s++) {
        for (int i = 0; i < 13; i++) {
            kept_state.square_keys[s][i] = {i == 6 ? 0 : key_tables.key_table1[s][i],
                                            i == 6 ? 0 : key_tables.key_table2[s][i]};
        }
    }
    uint64_t known = 0;
    for (uint64_t set : kept_state.state.pieces) known |= set;
    // A skipped code leaves its square in no set, so a full union proves all 64 codes can be
    // tracked.
    if (known == ~uint64_t{0}) kept_state.board = bd;
}

}  // namespace

KeptBoard::KeptBoard(const Board& bd) : previous_(kept_state.board) {
    keep(&bd);
}

KeptBoard::~KeptBoard() {
    // Reads the earlier board's squares again, so that board must still exist and nested keepers
    // must end in reverse order.
    keep(previous_);
}
