// Book files that fuzzing found mishandled (the inputs themselves are replayed from
// tests/fuzz/corpus/book by the console's fuzz replay test).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "board/fen.h"
#include "book/book.h"
#include "io/console.h"
#include "io/paths.h"
#include "io/platform.h"
#include "search/search.h"
#include "support/test_files.h"

namespace {

// Loads `text` as the book file of a scratch folder.
Book load_book_text(const std::string& text) {
    ScratchFolder folder("varnokin-bookin");
    set_work_path(folder.dir);
    write_file(book_file_name(), text);
    std::string err, out;
    console_capture(&err, &out);
    Book book = load_openings();
    console_capture(nullptr, nullptr);
    set_work_path("./");
    return book;
}

const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Ranks at the ends of the 32-bit range (the reader holds bigger numbers there) are off the
// board like any other: the move is dropped, the rest of the line is read.
TEST(BookInput, RanksAtTheEndsOfTheNumberRangeAreOffTheBoard) {
    Book book = load_book_text(std::string(START) +
                               "$\na-2147483648a3{1} h2147483647h1{1} e2e4{2}\n#END#\n");
    ASSERT_EQ(book.entries.size(), 1u);
    ASSERT_EQ(book.entries[0].moves.size(), 1u);
    EXPECT_EQ(book.entries[0].moves[0].fy, 6);
    EXPECT_EQ(book.entries[0].moves[0].ty, 4);
}

// A move listed twice is its first option everywhere: with weight 0 first it is never
// played, although a later copy has weight, and its status says so.
TEST(BookInput, AMoveListedTwiceIsItsFirstOption) {
    Book book = load_book_text(std::string(START) + "$\ne2e4{0} d2d4{1} e2e4{50}\n#END#\n");
    ASSERT_EQ(book.entries.size(), 1u);
    if (search.ctx[0].lists == nullptr) init_search();
    Board bd = get_board_fen(START);
    const int32_t castle[4] = {1, 1, 1, 1};
    for (uint32_t seed = 1; seed <= 20; seed++) {
        platform.seed_random(seed);
        std::optional<Move> mv = check_opening(bd, WHITE, castle, nullptr, book);
        ASSERT_TRUE(mv.has_value());
        EXPECT_EQ(mv->fx, 3) << "d2d4 is the only move the book plays";
        EXPECT_EQ(mv->score, 100);
        EXPECT_EQ(book_move_status(bd, WHITE, castle, nullptr, &*mv, book), 1);
    }
    Move e4 = book.entries[0].moves[0];
    EXPECT_EQ(book_move_status(bd, WHITE, castle, nullptr, &e4, book), -1);
}

}  // namespace
