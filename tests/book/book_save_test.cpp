// The book is replaced whole when it is saved, or not at all.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../io/file_size_limit.h"
#include "book/book.h"
#include "io/console.h"
#include "io/paths.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

const std::string PREVIOUS =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -$main line\ne2e4{5} d2d4{3}\n#END#\n";

// Member order matters: dir is initialised from scratch.dir, so scratch must be declared first.
struct BookFolder {
    ScratchFolder scratch{"varnokin-booksave"};
    const std::string dir = scratch.dir;  // ends in "/"
    std::string err, out;
    BookFolder() {
        set_work_path(dir);
        write_file(dir + "book.dat", PREVIOUS);
        console_capture(&err, &out);
    }
    ~BookFolder() {
        // The capture was given the addresses of err and out, so it is ended here, while both
        // members still exist.
        console_capture(nullptr, nullptr);
        set_work_path("./");
    }
    std::string book() const { return read_file(dir + "book.dat"); }
    // Counts regular files directly in the folder, so a temporary file left beside book.dat would
    // give 2.
    size_t files() const {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
        return n;
    }
};

// The loaded book with one more learned option, as learning leaves it before it saves.
Book changed_book() {
    std::string err, out;
    console_capture(&err, &out);
    Book book = load_openings();
    // This also ends the capture BookFolder began, so each test calls console_capture again with
    // f.err and f.out before it saves.
    console_capture(nullptr, nullptr);
    EXPECT_EQ(book.entries.size(), 1u);
    // Columns count from a and rows from rank 8 down, so (2, 6) to (2, 4) is c2c4; its score of 1
    // is saved as {1}.
    Move m = {};
    m.fx = 2;
    m.fy = 6;
    m.tx = 2;
    m.ty = 4;
    m.score = 1;
    // A failed EXPECT_EQ does not stop the function, so an empty book must not be indexed here.
    if (!book.entries.empty()) book.entries[0].moves.push_back(m);
    return book;
}

TEST(BookSave, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    BookFolder f;
    Book book = changed_book();
    console_capture(&f.err, &f.out);
    save_openings(book);
    EXPECT_EQ(f.book(),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -$main line\n"
              "e2e4{5} d2d4{3} c2c4{1}\n#END#\n");
    EXPECT_EQ(f.files(), 1u);
    EXPECT_EQ(f.err.find("Failed"), std::string::npos);
}

TEST(BookSave, FailedWriteKeepsTheOldFileAndTheChangeInMemory) {
    const std::string failed = "Failed to save opening book ";
    {
        // The disk fills up half-way through the book.
        BookFolder f;
        Book book = changed_book();
        console_capture(&f.err, &f.out);
        {
            // The inner block confines the limit object to the save; the checks run after it is
            // destroyed.
            FileSizeLimit limit(16);
            save_openings(book);
        }
        // dir already ends in "/", so the expected message has two slashes before book.dat.
        EXPECT_EQ(f.err, failed + f.dir + "/book.dat\n");
        EXPECT_EQ(f.book(), PREVIOUS);
        EXPECT_EQ(f.files(), 1u);
        ASSERT_EQ(book.entries.size(), 1u);
        // The two moves loaded from PREVIOUS and the added c2c4 are all still there.
        EXPECT_EQ(book.entries[0].moves.size(), 3u);
    }
    if (geteuid() != 0) {  // folder permissions do not stop the superuser
        BookFolder f;
        Book book = changed_book();
        console_capture(&f.err, &f.out);
        // Without write permission on the folder, no file can be created, renamed or removed in
        // it.
        chmod(f.dir.c_str(), 0555);
        save_openings(book);
        chmod(f.dir.c_str(), 0755);
        EXPECT_EQ(f.err, failed + f.dir + "/book.dat\n");
        EXPECT_EQ(f.book(), PREVIOUS);
        EXPECT_EQ(f.files(), 1u);
    }
}

}  // namespace
