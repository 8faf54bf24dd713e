// The game module's writers on positions whose answer is known: a move recorded and taken back,
// by walking back (RETAKE) and by replaying from the start (the engine protocol's UNDO), leaves
// the squares, rights and turn exactly as before; a position set up from text keeps none of an
// earlier game's moves but the double step its en-passant field names.
#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "board/castling.h"
#include "board/fen.h"
#include "console/game.h"
#include "io/console.h"

namespace {

// Checks the functions that change the shared game and its history by comparing copies of the
// game's state taken before and after each step. One test records a move, takes it back and
// replays it; the other sets up a position over a history full of old moves. Both reset the
// console and the game state before set_up_position, because the game, the history and the boards
// are globals that outlive a test.
struct GameSnapshot {
    int32_t squares[64];
    int32_t castle[4];
    int32_t side, move_number;
};

GameSnapshot current() {
    GameSnapshot p{};
    memcpy(p.squares, game.squares, sizeof p.squares);
    memcpy(p.castle, game.castle, sizeof p.castle);
    p.side = game.side_to_move;
    p.move_number = game.move_number;
    return p;
}

void expect_same(const GameSnapshot& a, const GameSnapshot& b, const char* what) {
    EXPECT_EQ(memcmp(a.squares, b.squares, sizeof a.squares), 0) << what;
    for (int i = 0; i < 4; i++) EXPECT_EQ(a.castle[i], b.castle[i]) << what << " right " << i;
    EXPECT_EQ(a.side, b.side) << what;
    EXPECT_EQ(a.move_number, b.move_number) << what;
}

// x counts files from a = 0 and y counts rows from Black's back row = 0, so e1 is (4, 7), which is
// square 7 * 8 + 4 = 60.
Move move_of(int fx, int fy, int tx, int ty, int castle = 0, int ep = 0, int promotion = 0) {
    Move m{};
    m.fx = fx;
    m.fy = fy;
    m.tx = tx;
    m.ty = ty;
    m.castle = castle;
    m.ep = ep;
    m.promotion = promotion;
    m.score = 77;  // a search's fields are not recorded
    m.check = 1;
    return m;
}

struct MoveCase {
    const char* name;
    const char* placement;
    int side;
    Move mv;
    // Signed as on the board: negative for a black piece, 0 for no capture.
    int32_t captured;
    // In the order K, Q, k, q: a1 takes a8 costs both queen sides, giving {1, 0, 1, 0}.
    int32_t rights_after[4];
};

}  // namespace

TEST(GameWriters, AMoveRecordedIsTakenBackByEitherWay) {
    const MoveCase cases[] = {
        {"white castles king side",
         "r3k2r/8/8/8/8/8/8/R3K2R",
         WHITE,
         move_of(4, 7, 6, 7, 1),
         0,
         {0, 0, 1, 1}},
        {"black castles queen side",
         "r3k2r/8/8/8/8/8/8/R3K2R",
         BLACK,
         move_of(4, 0, 2, 0, 2),
         0,
         {1, 1, 0, 0}},
        {"en passant",
         "4k3/8/8/3pP3/8/8/8/4K3",
         WHITE,
         move_of(4, 3, 3, 2, 0, 1),
         -PAWN,
         {0, 0, 0, 0}},
        {"promotion with capture",
         "1n2k3/P7/8/8/8/8/8/4K3",
         WHITE,
         move_of(0, 1, 1, 0, 0, 0, KNIGHT),
         -KNIGHT,
         {0, 0, 0, 0}},
        {"rook takes rook on its corner",
         "r3k2r/8/8/8/8/8/8/R3K2R",
         WHITE,
         move_of(0, 7, 0, 0),
         -ROOK,
         {1, 0, 1, 0}},
    };
    console_reset();
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_game_state();
        const Board start = get_board_fen(c.placement);
        int32_t rights[4];
        castling_rights_from_text(rights, "KQkq", start.squares);
        // No earlier double step is given, even for the en passant case: the move carries its own
        // ep flag.
        set_up_position(start.squares, rights, c.side, 10, NO_MOVE);
        const GameSnapshot before = current();
        // Index of the entry record_move will fill: move 10 gives 18 for White and 19 for Black.
        const int half = current_half_move();

        record_move(c.mv);
        const Move& entry = history[half];
        EXPECT_EQ(entry.captured, c.captured);
        EXPECT_EQ(entry.castle, c.mv.castle);
        EXPECT_EQ(entry.ep, c.mv.ep);
        EXPECT_EQ(entry.promotion, c.mv.promotion);
        EXPECT_EQ(entry.score, 0);
        EXPECT_EQ(entry.check, 0);
        GameSnapshot expected = before;
        // do_move works from the starting board, so the expected squares do not depend on
        // record_move.
        memcpy(expected.squares, do_move(start, c.mv, c.side).squares, sizeof expected.squares);
        memcpy(expected.castle, c.rights_after, sizeof expected.castle);
        // The two sides add up to 3, and the move number rises only after Black's move.
        expected.side = 3 - c.side;
        expected.move_number = c.side == BLACK ? 11 : 10;
        const GameSnapshot after = current();
        expect_same(after, expected, "after the move");
        EXPECT_EQ(memcmp(boards.work.squares, game.squares, sizeof game.squares), 0);

        take_back_to(10, c.side);
        expect_same(current(), before, "walked back");
        // Replays up to, but not including, half + 1, so it needs the entry at half to survive the
        // walk back. With half as the end, nothing is replayed and the start must come back.
        replay_from(before.squares, before.castle, c.side, 10, half + 1);
        expect_same(current(), after, "replayed");
        replay_from(before.squares, before.castle, c.side, 10, half);
        expect_same(current(), before, "replayed to the start");
    }
}

TEST(GameWriters, ASetUpPositionKeepsOnlyTheDoubleStepThatLedThere) {
    console_reset();
    reset_game_state();
    for (Move& m : history) m = move_of(1, 7, 2, 5);  // an earlier game's moves
    const Board bd = get_board_fen("4k3/8/8/8/4P3/8/8/4K3");
    const int32_t rights[4] = {0, 0, 0, 0};
    const Move step = en_passant_step(bd.squares, BLACK, "e3");
    // A negative fx marks an entry without a move; here it would mean that no double step to e4
    // was found.
    ASSERT_GE(step.fx, 0);
    set_up_position(bd.squares, rights, BLACK, 3, step);
    // Two full moves and White's third come before Black's move 3: 2 * 2 + 1 = 5, so the double
    // step belongs at entry 4.
    EXPECT_EQ(current_half_move(), 5);
    for (int k = 0; k < 4; k++) EXPECT_EQ(history[k].fx, -1) << k;
    EXPECT_EQ(memcmp(&history[4], &step, sizeof step), 0);
    EXPECT_EQ(history[5].fx, 1);  // where the next move goes: not the position's concern
    // Rights are counted as unchanged only from the set-up position on, not back into the earlier
    // game.
    EXPECT_EQ(rights_unchanged_since(), 5);
    EXPECT_EQ(last_history_move(), &history[4]);
}
