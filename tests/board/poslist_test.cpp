#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "board/poslist.h"
#include "io/console.h"
#include "io/platform.h"
#include "support.h"

namespace {

struct Capture {
    std::string err, out;
    Capture() { console_capture(&err, &out); }
    ~Capture() { console_capture(nullptr, nullptr); }
};

class PosLists_ : public ::testing::Test {
  protected:
    PosLists lists;
    SearchContext ctx = {};
    void SetUp() override {
        platform.seed_random(99);
        for (int s = 0; s < 64; s++) draw_square_keys(s);
        for (Move& m : history) m = NO_MOVE;
        ctx.lists = &lists;
        clear_poslists(lists);
    }
    void TearDown() override { console_reset(); }

    // Plays the moves from `fen` into history from half-move `first` (1 = White's first move)
    // and returns the position reached. Moves: "g1f3", "a7a8q", "d5e6ep", "O-O", "O-O-O",
    // "--" for an empty entry.
    Board play(const char* fen, int first, const std::string& moves) {
        Board bd = get_board_fen(fen);
        std::istringstream in(moves);
        std::string word;
        int half = first;
        while (in >> word) {
            const int side = half % 2 == 1 ? WHITE : BLACK;
            Move m = NO_MOVE;
            if (word == "--") {
                history[half++ - 1] = m;
                continue;
            }
            m = Move{};
            const int row = side == WHITE ? 7 : 0;
            if (word == "O-O" || word == "O-O-O") {
                m.castle = word == "O-O" ? 1 : 2;
                m.fx = 4;
                m.fy = m.ty = row;
                m.tx = m.castle == 1 ? 6 : 2;
            } else {
                m.fx = word[0] - 'a';
                m.fy = '8' - word[1];
                m.tx = word[2] - 'a';
                m.ty = '8' - word[3];
                const std::string rest = word.substr(4);
                if (rest == "ep") m.ep = m.fx - m.tx;
                const int sign = side == WHITE ? 1 : -1;
                if (rest == "q") m.promotion = QUEEN * sign;
                if (rest == "n") m.promotion = KNIGHT * sign;
            }
            make_move(bd, m, side);
            history[half++ - 1] = m;
        }
        return bd;
    }

    int recorded() const {
        int n = 0;
        for (int s = 0; s < 2; s++) n += lists.seen_once[s].count + 2 * lists.seen_twice[s].count;
        return n;
    }
};

constexpr const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
constexpr const char* dance = "g1f3 g8f6 f3g1 f6g8";

TEST_F(PosLists_, StartOfTheGameHasNoEarlierPositions) {
    const Board bd = reset_board();
    lists.seen_once[0].count = 5;  // whatever was there is cleared
    get_poslist(ctx, 0, bd);
    EXPECT_EQ(recorded(), 0);
    lists.seen_twice[1].count = 3;
    get_poslist(ctx, -1, bd);
    EXPECT_EQ(recorded(), 0);
    Capture cap;
    EXPECT_EQ(repeated_third_time(WHITE, 1, bd), 0);
    EXPECT_EQ(cap.err, "");
}

TEST_F(PosLists_, KnightDanceRepeatsTheInitialPositionThreeTimes) {
    const Board once = play(start, 1, dance);
    {
        Capture cap;
        EXPECT_EQ(repeated_third_time(WHITE, 3, once),
                  0);  // only the second occurrence
        EXPECT_EQ(cap.err, "");
    }
    const Board twice = play(start, 1, std::string(dance) + " " + dance);
    get_poslist(ctx, 8, twice);
    // Both white-to-move placements and both black-to-move ones were seen twice before.
    EXPECT_EQ(lists.seen_once[0].count, 0);
    EXPECT_EQ(lists.seen_once[1].count, 0);
    EXPECT_EQ(lists.seen_twice[0].count, 2);
    EXPECT_EQ(lists.seen_twice[1].count, 2);
    const PosKey key = position_keys(twice.squares);
    EXPECT_EQ(in_poslist(lists.seen_twice[0], key.key1, key.key2), 1);
    EXPECT_EQ(in_poslist(lists.seen_twice[1], key.key1, key.key2), 0);

    {
        Capture cap;
        EXPECT_EQ(repeated_third_time(WHITE, 5, twice), 1);
        EXPECT_EQ(cap.err, "");
    }
    // The draw test works on lists of its own: the game's are left as they were.
    EXPECT_EQ(lists.seen_twice[0].count, 2);
}

TEST_F(PosLists_, OccurrencesAreCountedPerSideToMove) {
    // The white king walks a triangle while the black king shuffles, so the placement with
    // both kings at home comes back with Black to move: 3 occurrences in all after half-move
    // 9, but only the second with Black to move; the third comes at half-move 13.
    const char* kings = "4k3/8/8/8/8/8/8/4K3";
    const char* walk = "e1d1 e8d8 d1d2 d8e8 d2e1 e8d8 e1d1 d8e8 d1e1 e8d8 e1d1 d8e8 d1e1";
    Capture cap;
    const Board at5 = play(kings, 1, "e1d1 e8d8 d1d2 d8e8 d2e1");
    EXPECT_EQ(repeated_third_time(BLACK, 3, at5), 0);
    const Board at9 = play(kings, 1, "e1d1 e8d8 d1d2 d8e8 d2e1 e8d8 e1d1 d8e8 d1e1");
    EXPECT_EQ(repeated_third_time(BLACK, 5, at9), 0);
    const Board at13 = play(kings, 1, walk);
    EXPECT_EQ(repeated_third_time(BLACK, 7, at13), 1);
    EXPECT_EQ(cap.err, "");
}

// A position repeats only with the same castling rights and en-passant possibility: the
// placement after a double step that could be taken en passant, or before a right was lost,
// is another position.
TEST_F(PosLists_, RightsAndEnPassantTellPositionsApart) {
    const char* shuffle = " g8f6 g1f3 f6g8 f3g1 g8f6 g1f3 f6g8 f3g1";
    const char* rooks = "g1f3 g8f6 h1g1 h8g8 g1h1 g8h8 f3g1 f6g8 g1f3 g8f6";
    struct Case {
        const char* what;
        const char* fen;
        std::string moves;
        int side, move_number, first, draw;
    } cases[] = {
        {"en passant was possible after the double step", "6nk/8/8/8/3p4/8/4P3/6NK",
         std::string("e2e4") + shuffle, BLACK, 5, 0, 0},
        {"no pawn could take: the same position three times", "6nk/8/8/8/8/8/4P3/6NK",
         std::string("e2e4") + shuffle, BLACK, 5, 0, 1},
        {"the pawn beside is pinned: the same position three times", "3k2n1/8/8/8/3p4/8/4P3/3Q2NK",
         std::string("e2e4") + shuffle, BLACK, 5, 0, 1},
        {"rights lost by the rooks' moves (they last changed at half-move 4)", start, rooks, WHITE,
         6, 4, 0},
        {"the same moves counted from the start", start, rooks, WHITE, 6, 0, 1},
    };
    for (const Case& c : cases) {
        Capture cap;
        const Board bd = play(c.fen, 1, c.moves);
        EXPECT_EQ(repeated_third_time(c.side, c.move_number, bd, c.first), c.draw) << c.what;
    }
}

TEST_F(PosLists_, IrreversibleMovesEndTheWalk) {
    struct Case {
        const char* name;
        const char* fen;
        const char* moves;
        int recorded;
    } cases[] = {
        {"quiet moves", start, dance, 4},
        {"pawn move", start, "e2e4 g8f6 g1f3 f6g8", 3},
        {"black pawn move", start, "g1f3 e7e5 f3g1 g8f6", 2},
        {"capture", "4k3/8/8/8/8/8/n7/R3K3", "a1a2 e8d8 e1d1 d8e8", 3},
        {"castling", "r3k2r/8/8/8/8/8/8/R3K2R", "O-O e8d8 g1h1 d8e8", 3},
        {"en passant", "4k3/8/8/3Pp3/8/8/8/4K3", "d5e6ep e8d8 e1d1 d8c7", 3},
        // A promotion without a capture is taken back like any other move.
        {"promotion", "4k3/P7/8/8/8/8/8/4K3", "a7a8q e8e7 e1d1 e7d6", 4},
        {"capturing promotion", "1r2k3/P7/8/8/8/8/8/4K3", "a7b8q e8e7 e1d1 e7d6", 3},
    };
    for (const Case& c : cases) {
        for (Move& m : history) m = NO_MOVE;
        const Board bd = play(c.fen, 1, c.moves);
        get_poslist(ctx, 4, bd);
        EXPECT_EQ(recorded(), c.recorded) << c.name;
    }
}

TEST_F(PosLists_, EmptyEntryOfABlackToMoveSetUp) {
    // The set-up position has Black to move; White's first move is the empty entry, which
    // records nothing. Two round trips of the kings bring the set-up back a third time.
    const char* kings = "4k3/8/8/8/8/8/8/4K3";
    Capture cap;
    const Board one = play(kings, 1, "-- e8d8 e1d1 d8e8 d1e1");
    get_poslist(ctx, 5, one);
    EXPECT_EQ(recorded(), 4);
    EXPECT_EQ(repeated_third_time(BLACK, 3, one), 0);
    const Board two = play(kings, 1, "-- e8d8 e1d1 d8e8 d1e1 e8d8 e1d1 d8e8 d1e1");
    EXPECT_EQ(repeated_third_time(BLACK, 5, two), 1);
    EXPECT_EQ(cap.err, "");
}

TEST_F(PosLists_, SeenOnceThenSeenTwice) {
    update_poslist(ctx, WHITE, 10, 20);
    EXPECT_EQ(in_poslist(lists.seen_once[0], 10, 20), 1);
    EXPECT_EQ(in_poslist(lists.seen_once[0], 10, 21), 0);  // both keys must match
    EXPECT_EQ(in_poslist(lists.seen_once[1], 10, 20), 0);
    update_poslist(ctx, WHITE, 10, 20);
    EXPECT_EQ(lists.seen_once[0].count, 0);
    EXPECT_EQ(lists.seen_twice[0].count, 1);
    // seen_twice is not searched: the third occurrence lands in seen_once again and the
    // fourth moves it to seen_twice a second time.
    update_poslist(ctx, WHITE, 10, 20);
    EXPECT_EQ(lists.seen_once[0].count, 1);
    update_poslist(ctx, WHITE, 10, 20);
    EXPECT_EQ(lists.seen_once[0].count, 0);
    EXPECT_EQ(lists.seen_twice[0].count, 2);
    EXPECT_EQ(lists.seen_once[1].count + lists.seen_twice[1].count, 0);

    PosList copy;
    copy_poslist(copy, lists.seen_twice[0]);
    EXPECT_EQ(copy.count, 2);
    EXPECT_EQ(in_poslist(copy, 10, 20), 1);
    free_poslist(copy);
    EXPECT_EQ(copy.count, 0);
    EXPECT_EQ(in_poslist(copy, 10, 20), 0);
}

TEST_F(PosLists_, FullListsIgnoreFurtherPositions) {
    for (int i = 0; i < POSLIST_CAPACITY + 20; i++) update_poslist(ctx, BLACK, i, i);
    EXPECT_EQ(lists.seen_once[1].count, POSLIST_CAPACITY);
    for (int i = 0; i < POSLIST_CAPACITY; i++) update_poslist(ctx, BLACK, i, i);
    for (int i = 0; i < 30; i++) update_poslist(ctx, BLACK, i, i);
    EXPECT_LE(lists.seen_twice[1].count, POSLIST_CAPACITY);
    EXPECT_LE(lists.seen_once[1].count, POSLIST_CAPACITY);
    // A whole history of quiet moves stays within the lists.
    for (int h = 0; h < HISTORY_SIZE; h++) history[h] = NO_MOVE;
    Board bd = play(start, 1, dance);
    for (int h = 4; h < HISTORY_SIZE; h++) history[h] = history[h % 4];
    get_poslist(ctx, HISTORY_SIZE + 100, bd);
    // Two placements, 256 occurrences each: every second one moves a pair to seen_twice.
    EXPECT_EQ(lists.seen_twice[0].count, 256);
    EXPECT_EQ(lists.seen_once[0].count, 0);
    SearchContext no_lists = {};
    update_poslist(no_lists, WHITE, 1, 1);  // no storage: nothing happens
    get_poslist(no_lists, 4, bd);
}

}  // namespace
