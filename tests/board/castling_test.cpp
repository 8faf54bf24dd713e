/*
 * Checks the two sources of castling rights: update_castling_rights, which strikes rights after a
 * move, and castling_rights_from_text, which reads them from a text field and a placement. Both
 * fill an array ordered white short, white long, black short, black long. `letters` turns it into
 * text, so that a failure reads like a castling field.
 */
#include <gtest/gtest.h>

#include <string>

#include "board/castling.h"
#include "board/fen.h"
#include "support.h"

namespace {

// The letters come out in this fixed order whatever the input's order was, so the field "qkQK" is
// expected back as "KQkq". No rights at all give "-".
std::string letters(const int32_t r[4]) {
    std::string s;
    if (r[0]) s += 'K';
    if (r[1]) s += 'Q';
    if (r[2]) s += 'k';
    if (r[3]) s += 'q';
    return s.empty() ? "-" : s;
}

// Builds the king's two-column step from column 4, to column 6 for wing 1 and to column 2
// otherwise: castling(BLACK, 2) is e8 to c8.
Move castling(int side, int wing) {
    const int row = side == WHITE ? 7 : 0;
    Move m = board_test::step(4, row, wing == 1 ? 6 : 2, row);
    m.castle = wing;
    return m;
}

// How one move changes the four rights, all of them set before it.
TEST(Castling, RightsAfterAMove) {
    // The function is given no board, so a rook's loss shows only through the corner squares: a
    // move from or to h1 costs K, whichever side makes it. NO_MOVE must cost nothing.
    struct Case {
        const char* what;
        Move move;
        int side;
        const char* after;
    } cases[] = {
        {"a quiet move", board_test::step(6, 7, 5, 5), WHITE, "KQkq"},
        {"white king steps", board_test::step(4, 7, 4, 6), WHITE, "kq"},
        {"black king steps", board_test::step(4, 0, 3, 1), BLACK, "KQ"},
        {"white castles short", castling(WHITE, 1), WHITE, "kq"},
        {"black castles long", castling(BLACK, 2), BLACK, "KQ"},
        {"h1 rook leaves", board_test::step(7, 7, 7, 5), WHITE, "Qkq"},
        {"a1 rook leaves", board_test::step(0, 7, 1, 7), WHITE, "Kkq"},
        {"h8 rook leaves", board_test::step(7, 0, 6, 0), BLACK, "KQq"},
        {"a8 rook leaves", board_test::step(0, 0, 0, 3), BLACK, "KQk"},
        {"bishop takes the rook on h8", board_test::step(1, 6, 7, 0), WHITE, "KQq"},
        {"bishop takes the rook on a8", board_test::step(6, 6, 0, 0), WHITE, "KQk"},
        {"knight takes the rook on h1", board_test::step(6, 5, 7, 7), BLACK, "Qkq"},
        {"queen takes the rook on a1", board_test::step(0, 3, 0, 7), BLACK, "Kkq"},
        {"a rook elsewhere on the a-file", board_test::step(0, 4, 4, 4), WHITE, "KQkq"},
        {"a rook on the first rank, not a corner", board_test::step(3, 7, 3, 3), WHITE, "KQkq"},
        {"no move", NO_MOVE, WHITE, "KQkq"},
    };
    for (const Case& c : cases) {
        int32_t rights[4] = {1, 1, 1, 1};
        update_castling_rights(rights, c.move, c.side);
        EXPECT_EQ(letters(rights), c.after) << c.what;
    }
}

// A castling field read against a placement: only rights whose king and rook stand on their
// first squares are kept.
TEST(Castling, RightsReadFromText) {
    // With the king on f1 both white rights go. With the a-file rooks swapped in colour, only the
    // short rights K and k survive. Unknown letters grant nothing.
    struct Case {
        const char* placement;
        const char* field;
        const char* rights;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R", "KQkq", "KQkq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R", "qkQK", "KQkq"},
        {"r3k2r/8/8/8/8/8/8/R3K2R", "-", "-"},
        {"r3k2r/8/8/8/8/8/8/R3K2R", "Kq", "Kq"},
        {"4k3/8/8/8/8/8/8/4K3", "KQkq", "-"},
        {"r3k2r/8/8/8/8/8/8/R4K1R", "KQkq", "kq"},
        {"r3k3/8/8/8/8/8/8/4K2R", "KQkq", "Kq"},
        {"R3k2r/8/8/8/8/8/8/r3K2R", "KQkq", "Kk"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", "xyz", "-"},
    };
    for (const Case& c : cases) {
        const Board bd = get_board_fen(c.placement);
        // Starting from all ones shows that rights the field does not name are actively cleared.
        int32_t rights[4] = {1, 1, 1, 1};
        castling_rights_from_text(rights, c.field, bd.squares);
        EXPECT_EQ(letters(rights), c.rights) << c.placement << " " << c.field;
    }
}

}  // namespace
