// Transcripts of the opening book at play: the computer's book move with its percentage, the
// lookup after a double pawn step, and SCANBOOK at the prompt.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "book/book.h"
#include "io/console.h"
#include "io/paths.h"
#include "support/test_files.h"
#include "transcript.h"

namespace {

// Checks the opening book through whole program runs, comparing the printed move and percentage,
// or the saved book file, with known book contents. One test measures the program against the book
// in the default data folder, which it loads directly; the others write a small book into a work
// folder and run the program there. Book entries are keyed by position text, and this is the text
// of the initial position, with four fields and no move counters.
const std::string START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// The work path is global: it points at the data folder only while the book loads, then goes back
// to the current folder. The capture keeps the loading messages out of the test output and ends
// before its strings go away.
Book shipped_book() {
    std::string err, out;
    console_capture(&err, &out);
    set_work_path(default_data_folder() + "/");
    Book book = load_openings();
    set_work_path("./");
    console_capture(nullptr, nullptr);
    return book;
}

TEST(BookTranscript, ComputerOpensWithAMainLineBookMove) {
    const Book book = shipped_book();
    ASSERT_FALSE(book.entries.empty());
    ASSERT_EQ(book.entries[0].fen, START);
    int64_t total = 0;
    for (const Move& m : book.entries[0].moves) total += m.score;
    // The total is the divisor for the percentage below, so it must not be zero.
    ASSERT_GT(total, 0);

    // The book move may differ from run to run, so three sessions are tried and four first moves
    // are accepted.
    for (int game = 0; game < 3; game++) {
        TranscriptResult r = run_session(typed({"quit"}), {"white", "nolearn"});
        // "\nBest = E2 - E4 <Book 54%>\n"
        const size_t at = r.err.find("\nBest = ");
        ASSERT_NE(at, std::string::npos) << r.err;
        const std::string shown = r.err.substr(at + 8, 7);
        // Picks the squares out of text such as "E2 - E4": characters 0, 1, 5 and 6 give "E2E4".
        const std::string move = {shown[0], shown[1], shown[5], shown[6]};
        // Eight characters of "\nBest = " and seven of the move come before the percentage.
        const size_t percent_at = at + 15;
        ASSERT_EQ(r.err.compare(percent_at, 7, " <Book "), 0) << r.err;
        const size_t end = r.err.find("%>\n", percent_at);
        ASSERT_NE(end, std::string::npos) << r.err;
        const int percent = std::stoi(r.err.substr(percent_at + 7, end - percent_at - 7));
        EXPECT_TRUE(move == "E2E4" || move == "D2D4" || move == "C2C4" || move == "G1F3") << move;
        // The percentage is the move's share of the weights of the initial position.
        bool found = false;
        for (const Move& opt : book.entries[0].moves) {
            // Files count from A as 0 and rows count down from rank 8, so E4 is x 4, y 4.
            if (opt.fx == move[0] - 'A' && opt.fy == 8 - (move[1] - '0') &&
                opt.tx == move[2] - 'A' && opt.ty == 8 - (move[3] - '0')) {
                found = true;
                EXPECT_GT(opt.score, 0);
                // Integer division drops the fraction: a weight of 2 in a total of 3 shows as 66.
                EXPECT_EQ(percent, opt.score * 100 / total);
            }
        }
        EXPECT_TRUE(found) << move;
    }
}

// After 1. e4 the position's text ends in the en-passant field e3: an entry of the same
// placement with "-" is another position.
TEST(BookTranscript, AfterADoubleStepTheEntryWithTheEnPassantFieldAnswers) {
    WorkFolder work;
    const std::string placement = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq ";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program reads it. The "-" entry would answer D7 - D5, which makes a wrong lookup visible.
    std::ofstream(work.path + "book.dat")
        << START << "$\ne2e4{1}\n"
        << placement << "-$\nd7d5{1}\n"
        << placement << "e3$   // 1. e4\nc7c5{3} e7e5{0}\n#END#\n";
    TranscriptResult r =
        run_varnokin({"black", "nolearn"}, typed({"e2e4", "dfen", "quit"}), work.path);
    EXPECT_NE(r.err.find("Loading opening book ... 3 Positions Loaded OK\n"), std::string::npos)
        << r.err;
    // The weights 3 and 0 give C7 - C5 the full 100 percent.
    EXPECT_NE(r.err.find("\nBest = C7 - C5 <Book 100%>\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("FEN is: rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6\n"),
              std::string::npos)
        << r.err;
}

TEST(BookTranscript, ScanbookLearnsAFileOfLinesAndSavesTheBook) {
    WorkFolder work;
    std::ofstream(work.path + "book.dat") << START << "$\ne2e4{1}\n#END#\n";
    // Two games, one per line, that part at the first move.
    std::ofstream(work.path + "lines.txt") << "e2e4 e7e5 g1f3\nd2d4 d7d5\n";
    TranscriptResult r =
        run_varnokin({"nolearn"}, typed({"scanbook", "lines.txt", "quit"}), work.path);
    EXPECT_NE(r.out.find("\nDirectory of All Files\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("lines.txt"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nPlease Input Name:-"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nBook Scanned O.K.\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("\nScanning File .."), std::string::npos) << r.err;
    // The weight of e2e4 rises from 1 to 2, and d2d4 joins with 1. The last half-move of each
    // line, g1f3 and d7d5, leaves no entry in the saved book.
    EXPECT_EQ(read_file(work.path + "book.dat"),
              START + "$\ne2e4{2} d2d4{1}\n" +
                  "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3$   // 1. e4\n"
                  "e7e5{1}\n#END#\n");
}

}  // namespace
