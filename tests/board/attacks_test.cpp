/*
 * Checks which squares the mark functions write for each kind of piece, and with which value.
 * Expected results are written as text such as "d3:2" and turned into a map from square to mark.
 * The first test runs one function per case and compares all 64 squares, so a surplus mark fails
 * just as a missing one does. The second passes start coordinates outside the board and expects an
 * untouched map.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"

namespace {

using MarkFn = void (*)(int, int, const int32_t*, int32_t*);

// Squares count from a8 = 0 along the rows to h1 = 63, so "e2" gives 6 * 8 + 4 = 52. The name is
// not checked.
int square_of(const std::string& name) {
    return ('8' - name[1]) * 8 + (name[0] - 'a');
}

// "e3:1 d3:2" -> {square: mark}
std::map<int, int> parse_marks(const std::string& text) {
    std::map<int, int> marks;
    std::istringstream in(text);
    // Extraction skips blanks, so an empty text gives an empty map, which means that nothing may
    // be marked. The mark is the single digit after the colon.
    std::string item;
    while (in >> item) marks[square_of(item.substr(0, 2))] = item[3] - '0';
    return marks;
}

// In these cases 1 stands on squares the piece can move to or capture on. A 2 stands on squares it
// only covers: one held by its own side, or a pawn's diagonal with no enemy on it. Sliding lines
// end at the first piece met, and that square is still marked. Cases on the edge files and in the
// corners catch marks that wrap round to the neighbouring row.
TEST(AttackMaps, MarksOfEachPieceKind) {
    struct Case {
        const char* name;
        const char* fen;
        MarkFn fn;
        const char* from;
        const char* marks;
    } cases[] = {
        {"pawn double step", "4k3/8/8/8/8/8/4P3/4K3", mark_pawn_white, "e2", "e3:1 e4:1 d3:2 f3:2"},
        {"pawn blocked two ahead", "4k3/8/8/8/4n3/8/4P3/4K3", mark_pawn_white, "e2",
         "e3:1 d3:2 f3:2"},
        {"pawn blocked", "4k3/8/8/8/8/4n3/4P3/4K3", mark_pawn_white, "e2", "d3:2 f3:2"},
        {"pawn captures", "4k3/8/8/8/8/3n1N2/4P3/4K3", mark_pawn_white, "e2",
         "e3:1 e4:1 d3:1 f3:2"},
        {"pawn on the a-file", "4k3/8/8/1p6/P7/8/8/4K3", mark_pawn_white, "a4", "a5:1 b5:1"},
        {"pawn on the last row", "P3k3/8/8/8/8/8/8/4K3", mark_pawn_white, "a8", ""},
        {"black pawn", "4k3/3p4/2N5/8/8/8/8/4K3", mark_pawn_black, "d7", "d6:1 d5:1 c6:1 e6:2"},
        {"black pawn single", "4k3/8/3p4/8/8/8/8/4K3", mark_pawn_black, "d6", "d5:1 c5:2 e5:2"},
        {"black pawn on row 7", "4k3/8/8/8/8/8/8/p3K3", mark_pawn_black, "a1", ""},
        {"rook behind its knight", "4k3/8/8/8/8/8/8/RN2K3", mark_rook_white, "a1",
         "b1:2 a2:1 a3:1 a4:1 a5:1 a6:1 a7:1 a8:1"},
        {"rook lines", "4k3/8/8/3p4/8/8/3R2P1/4K3", mark_rook_white, "d2",
         "a2:1 b2:1 c2:1 e2:1 f2:1 g2:2 d1:1 d3:1 d4:1 d5:1"},
        {"black rook", "3rk3/8/8/8/8/8/8/3QK3", mark_rook_black, "d8",
         "a8:1 b8:1 c8:1 e8:2 d7:1 d6:1 d5:1 d4:1 d3:1 d2:1 d1:1"},
        {"knight in the corner", "N3k3/8/8/8/8/8/8/4K3", mark_knight_white, "a8", "b6:1 c7:1"},
        {"knight among pieces", "4k3/8/8/3p1P2/8/4N3/8/3K4", mark_knight_white, "e3",
         "d5:1 f5:2 c4:1 g4:1 c2:1 g2:1 d1:2 f1:1"},
        {"black knight", "4k3/8/8/8/8/8/8/4K2n", mark_knight_black, "h1", "g3:1 f2:1"},
        {"bishop stops at an enemy", "4k3/8/8/8/8/2p5/8/B3K3", mark_bishop_white, "a1",
         "b2:1 c3:1"},
        {"bishop stops at its own", "4k3/8/8/8/8/8/6P1/4K2B", mark_bishop_white, "h1", "g2:2"},
        {"black bishop", "4k3/8/8/8/8/8/8/b3K3", mark_bishop_black, "a1",
         "b2:1 c3:1 d4:1 e5:1 f6:1 g7:1 h8:1"},
        {"king in the middle", "8/8/8/4K3/8/8/8/8", mark_king_white, "e5",
         "d6:1 e6:1 f6:1 d5:1 f5:1 d4:1 e4:1 f4:1"},
        {"king in the corner", "k7/1P6/8/8/8/8/8/8", mark_king_black, "a8", "b8:1 a7:1 b7:1"},
        {"king beside its own", "8/8/8/8/8/8/PPP5/1K6", mark_king_white, "b1",
         "a1:1 c1:1 a2:2 b2:2 c2:2"},
    };
    for (const Case& c : cases) {
        const Board bd = get_board_fen(c.fen);
        int32_t map[64];
        // Unreached entries keep whatever the caller put there.
        for (auto& m : map) m = 9;
        const int from = square_of(c.from);
        // The column comes before the row: e2 is square 52, passed as column 4 and row 6.
        c.fn(from % 8, from / 8, bd.squares, map);
        const std::map<int, int> expected = parse_marks(c.marks);
        for (int s = 0; s < 64; s++) {
            auto it = expected.find(s);
            // A square missing from the text must still hold 9. As no mark has that value, even a
            // stray write of 0 is noticed.
            EXPECT_EQ(map[s], it == expected.end() ? 9 : it->second)
                << c.name << ": square " << static_cast<char>('a' + s % 8) << 8 - s / 8;
        }
    }
}

// Column -1 or 8 would still give an index inside the array if it were used unchecked: column -1
// in row 3 is index 23, which is h6, and column 8 is index 32, which is a4. Such a mistake would
// show as marks on wrong squares and not as a crash.
TEST(AttackMaps, CoordinatesOffTheBoardMarkNothing) {
    const Board bd = get_board_fen("4k3/8/8/8/8/8/8/4K3");
    const MarkFn all[] = {
        mark_pawn_white,   mark_pawn_black,   mark_rook_white,   mark_rook_black, mark_knight_white,
        mark_knight_black, mark_bishop_white, mark_bishop_black, mark_king_white, mark_king_black};
    for (MarkFn fn : all) {
        // One zeroed map serves all three calls, so a mark left by any of them fails the loop
        // below.
        int32_t map[64] = {};
        fn(-1, 3, bd.squares, map);
        fn(8, 3, bd.squares, map);
        fn(3, 8, bd.squares, map);
        for (int32_t m : map) EXPECT_EQ(m, 0);
    }
}

}  // namespace
