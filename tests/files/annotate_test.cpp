/*
 * Runs annotate_game in its annotating and studying modes, with PGN files written to a private
 * folder, books built in memory and the user's answers queued by input_from_string. Afterwards the
 * tests compare the annotation file, the captured console text and the book's entries with what
 * the game should have produced. An AnnotateWorkspace has to exist before annotate_game is called,
 * because it prepares the engine's tables, the folder and the counting clock. Book positions are
 * matched by FEN text, so fen_after supplies both the keys put into a book and the keys expected
 * after learning.
 */
#include "files/annotate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

// GCC 12 reports a false "may be used uninitialized" inside <regex> when optimising with the
// sanitizers; the warning is about the library's code, not ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <string>

#include "board/fen.h"
#include "book/book.h"
#include "eval/eval.h"
#include "game_files_support.h"
#include "search/search.h"

namespace {

using files_test::coord;
using files_test::Workspace;

// The processor clock as a counter: every reading is 20 ms later, so a search with a one-second
// allowance stops after its first iterations whatever the machine's speed.
int64_t fake_cpu = 0;
// A one-second allowance is 1,000,000 microseconds, which 50 readings of 20,000 use up. The
// counter runs on from test to test, so only the difference between two readings means anything.
int64_t counting_cpu_microseconds() {
    fake_cpu += 20000;
    return fake_cpu;
}

// Shared by all workspaces in the process, and set only after both init calls have returned. The
// tables outlive the workspace that built them, so later ones skip the work.
bool engine_ready = false;

// Evaluation tables and the search's lists, once; then a private working folder.
struct AnnotateWorkspace : Workspace {
    AnnotateWorkspace() {
        if (!engine_ready) {
            // The Workspace base is constructed before this body runs, so the path saved here is
            // the one it left in place. The tables are initialised with the path on the source
            // tree's data folder; without the restore, the first test would go on working there.
            std::string saved = paths.work_path;
            set_work_path(std::string(VARNOKIN_SOURCE_DIR) + "/data/");
            init_eval();
            init_search();
            set_work_path(saved);
            engine_ready = true;
        }
        // Outside the guard on purpose: the clock is installed again for each workspace, while the
        // tables are built once.
        platform.cpu_microseconds = counting_cpu_microseconds;
    }
};

// The FEN a book entry needs for the position after `moves` (coordinates) from the start.
std::string fen_after(const std::vector<const char*>& moves) {
    // Replays the moves from the starting position, flipping the side with 3 - side, which swaps
    // the values 1 and 2. The four flags passed to board_to_fen stay 1 whatever was played; the
    // lines used in these tests consist of pawn moves alone.
    Board bd = reset_board();
    int side = WHITE;
    Move last = NO_MOVE;
    for (const char* m : moves) {
        last = coord(m);
        bd = do_move(bd, last, side);
        side = 3 - side;
    }
    // With no moves there is no last move to describe, so null is passed instead of the address of
    // the NO_MOVE placeholder.
    return board_to_fen(bd, side, 1, 1, 1, 1, moves.empty() ? nullptr : &last);
}

// Makes an entry with a single move. The book weight travels in the move's score field, so a
// weight of 0 gives the zero-score case and 5 an ordinary book move.
BookEntry entry(const std::string& fen, const char* move, int weight) {
    BookEntry e;
    e.fen = fen;
    e.has_comments = false;
    Move m = coord(move);
    m.score = weight;
    e.moves.push_back(m);
    return e;
}

// Each of the three half-moves meets a different book case: e2e4 is listed with weight 5, e7e5
// with weight 0, and g1f3 is absent from an entry that offers d2d4, so the book's move appears in
// braces beside it.
TEST(Annotate, BookVerdictsAndTheFileLayout) {
    AnnotateWorkspace ws;
    write_file(ws.dir + "game.pgn", "[Event \"x\"]\n\n1. e4 e5 2. Nf3 *\n");
    Book book;
    book.entries.push_back(entry(fen_after({}), "e2e4", 5));
    book.entries.push_back(entry(fen_after({"e2e4"}), "e7e5", 0));
    book.entries.push_back(entry(fen_after({"e2e4", "e7e5"}), "d2d4", 3));
    // Thinking times of 0 and above 36000 are asked again.
    input_from_string("game\n0\n36001\n7\nY\nnotes\n");
    annotate_game(book, 1, ANNOTATE_MODE);
    EXPECT_EQ(read_file(ws.dir + "notes.ann"),
              "Varnokin Game Annotation\nVarnokin Version 7.0 Zem, 7 Seconds per Move\n\n"
              "1. e2e4  (Book Move)\n"
              "   e7e5  (Zero Score Book Move)\n"
              "2. g1f3  { d2d4  (Book Move) }\n");
    // Three prompts in a row account for the three answers: 0 and 36001 each bring the question
    // back, and 7 ends it.
    const std::string ask = "Maximum Thinking Time per Move (s) : ";
    EXPECT_NE(ws.err.find("Game Loaded OK!\n" + ask + ask + ask + "Annotate to a file? [Y/N] : "),
              std::string::npos);
    EXPECT_NE(ws.err.find("Varnokin found this move in its opening book!\n"), std::string::npos);
    EXPECT_NE(ws.err.find("Varnokin found this move in its opening book with a zero score!\n"),
              std::string::npos);
    EXPECT_NE(ws.err.find("Varnokin Disagrees with the move played!\nSuggested Best Move = "),
              std::string::npos);
    EXPECT_NE(ws.err.find("\nNow Analysing White's Move Number 2; "), std::string::npos);
    EXPECT_EQ(ws.err.find("Nodes="), std::string::npos);  // nothing was searched
    EXPECT_EQ(book.entries.size(), 3u);                   // ANNOTATE never changes the book
    // The check above covers the book in memory; this one covers the disk, where no book file may
    // have been created either.
    EXPECT_FALSE(std::filesystem::exists(book_file_name()));
    // One listing precedes the question for the game and one the question for the output file. The
    // folder is inside quotes and the pattern outside them, so a shell would still expand the
    // star.
    ASSERT_EQ(files_test::shell_commands.size(), 2u);
    EXPECT_EQ(files_test::shell_commands[0], "ls '" + ws.dir + "'*.pgn");
    EXPECT_EQ(files_test::shell_commands[1], "ls '" + ws.dir + "'*.ann");
}

// The book does hold e2e4 for the first position, but the setting passed is 0. All three
// half-moves must therefore be searched, and the text "opening book" must not appear.
TEST(Annotate, SearchedMovesGetAScoreOrTheEnginesChoice) {
    AnnotateWorkspace ws;
    write_file(ws.dir + "short.pgn", "1. e4 e5 2. Qh5 *");
    Book book;
    book.entries.push_back(entry(fen_after({}), "e2e4", 5));  // the book setting is off
    input_from_string("short\n1\ny\nshort\n");
    annotate_game(book, 0, ANNOTATE_MODE);
    std::string text = read_file(ws.dir + "short.ann");
    // The search's figures are not fixed, so only their form is checked: either a bare score such
    // as (0.25) when the move is accepted, or another move with its score, such as { g1f3  (0.31)
    // }.
    const std::string verdict =
        "(\\(-?\\d+\\.\\d\\d\\)|\\{ [a-h][1-8][a-h][1-8]  \\(-?\\d+\\.\\d\\d\\) \\})\n";
    std::regex layout(
        "Varnokin Game Annotation\nVarnokin Version 7\\.0 Zem, 1 Seconds per Move\n\n"
        "1\\. e2e4  " +
        verdict + "   e7e5  " + verdict + "2\\. d1h5  " + verdict);
    // regex_match has to cover the whole file, so a stray line before, between or after the three
    // verdicts fails the test as well.
    EXPECT_TRUE(std::regex_match(text, layout)) << text;
    EXPECT_NE(ws.err.find("Nodes="), std::string::npos);
    EXPECT_EQ(ws.err.find("opening book"), std::string::npos);
}

TEST(Annotate, AllGamesCarryTheirHeadings) {
    AnnotateWorkspace ws;
    std::string games;
    // Eleven games take the number to two digits, which changes both the range shown in the prompt
    // and the length of the line under the heading.
    for (int i = 0; i < 11; ++i) games += "[Event \"g\"]\n\n1. e4 *\n\n";
    write_file(ws.dir + "many.pgn", games);
    Book book;
    book.entries.push_back(entry(fen_after({}), "e2e4", 5));
    // 12 lies outside 1-11 and is asked again, then 0 selects all the games. The remaining answers
    // are 3 seconds, yes to a file, and its name.
    input_from_string("many\n12\n0\n3\nY\nmany\n");
    annotate_game(book, 1, ANNOTATE_MODE);
    std::string expected =
        "Varnokin Game Annotation\nVarnokin Version 7.0 Zem, 3 Seconds per Move\n\nGame 1\n\n"
        "1. e2e4  (Book Move)\n";
    // Game 1 follows the blank line that ends the file's header; each later game brings its own
    // blank line before its heading.
    for (int i = 2; i <= 11; ++i)
        expected += "\nGame " + std::to_string(i) + "\n\n1. e2e4  (Book Move)\n";
    EXPECT_EQ(read_file(ws.dir + "many.ann"), expected);
    const std::string ask = "Load Which Game Number? [1-11, 0=all] : ";
    EXPECT_NE(ws.err.find("Importing ... OK\n" + ask + ask + "Game 1 Loaded OK!\n"),
              std::string::npos);
    // The rule under the heading follows the heading's length, so it is one sign longer for Game
    // 11 than for Game 2.
    EXPECT_NE(ws.err.find("\n\nGame 2 Loaded OK!\n=================\n\n"), std::string::npos);
    EXPECT_NE(ws.err.find("\n\nGame 11 Loaded OK!\n==================\n\n"), std::string::npos);
}

TEST(Annotate, OneChosenGameOfSeveral) {
    AnnotateWorkspace ws;
    // The first game opens with d4, which the book does not list, so annotating the wrong game
    // would give a different file.
    write_file(ws.dir + "two.pgn", "[Event \"a\"]\n\n1. d4 *\n\n[Event \"b\"]\n\n1. e4 *\n");
    Book book;
    book.entries.push_back(entry(fen_after({}), "e2e4", 5));
    input_from_string("two\n2\n1\nY\ntwo\n");
    annotate_game(book, 1, ANNOTATE_MODE);
    // With one game chosen out of two, the file carries no "Game 2" heading and looks like that of
    // a single-game PGN.
    EXPECT_EQ(read_file(ws.dir + "two.ann"),
              "Varnokin Game Annotation\nVarnokin Version 7.0 Zem, 1 Seconds per Move\n\n"
              "1. e2e4  (Book Move)\n");
}

// Every failure gets its own block and workspace, so text captured for one case cannot satisfy the
// check of another. The missing file is reported on the output stream, the other three failures on
// the error stream.
TEST(Annotate, FailuresStopTheCommand) {
    {
        AnnotateWorkspace ws;
        Book book;
        input_from_string("missing\n");
        annotate_game(book, 1, ANNOTATE_MODE);
        EXPECT_NE(ws.out.find("\n!!! Cannot Open File !!!"), std::string::npos);
    }
    {
        AnnotateWorkspace ws;
        // The king on e1 cannot reach e3, so loading fails on the third half-move. No further
        // answers are queued because the command ends before asking for a thinking time.
        write_file(ws.dir + "bad.pgn", "1. e4 e5 2. Ke3");
        Book book;
        input_from_string("bad\n");
        annotate_game(book, 1, ANNOTATE_MODE);
        EXPECT_NE(ws.err.find("Error in parsing move Ke3!\nError loading game!"),
                  std::string::npos);
    }
    {
        AnnotateWorkspace ws;
        // White cannot open with e5, but that stands in the second game. All games are selected,
        // so the error appears once that game is reached, and its message carries the number 2.
        write_file(ws.dir + "second.pgn", "[Event \"a\"]\n\n1. e4 *\n\n[Event \"b\"]\n\n1. e5 *\n");
        Book book;
        book.entries.push_back(entry(fen_after({}), "e2e4", 5));
        input_from_string("second\n0\n1\nN\n");
        annotate_game(book, 1, ANNOTATE_MODE);
        EXPECT_NE(ws.err.find("Error in parsing move e5!\nError loading game 2!"),
                  std::string::npos);
    }
    {
        AnnotateWorkspace ws;
        write_file(ws.dir + "game.pgn", "1. e4 *");
        Book book;
        input_from_string("game\n1\nY\nsub/x\n");  // the folder "sub" does not exist
        annotate_game(book, 1, ANNOTATE_MODE);
        EXPECT_NE(ws.err.find("\n!!! Cannot Create File !!!"), std::string::npos);
        // The output file has to be opened before the first move is examined, so a bad name costs
        // no thinking time.
        EXPECT_EQ(ws.err.find("Now Analysing"), std::string::npos);
    }
}

TEST(Study, AcceptModeAddsOnePositionPerGameAndSavesTheBook) {
    AnnotateWorkspace ws;
    write_file(ws.dir + "study.pgn",
               "[Event \"a\"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n[Event \"b\"]\n\n1. e4 c5 2. Nf3 d6 *\n");
    Book book;
    book.entries.push_back(entry(fen_after({}), "e2e4", 5));
    book.entries.push_back(entry(fen_after({"e2e4"}), "e7e5", 3));
    // Accept mode asks for no thinking time, so after the 0 for all games the x goes to the
    // accept-or-re-evaluate question. It is not a valid choice, and the A that follows answers the
    // repeated question.
    input_from_string("study\n0\nx\nA\nY\nstudy\n");
    annotate_game(book, 1, STUDY_MODE);

    std::string first = fen_after({"e2e4", "e7e5"});
    std::string second = fen_after({"e2e4", "c7c5"});
    // Two entries were there and each game adds one. Game 1 follows the book through e4 e5 and
    // learns the position before Nf3; Nc6 is not reached. Game 2 leaves the book's advice at c5,
    // but that position is known, so it too learns at Nf3.
    ASSERT_EQ(book.entries.size(), 4u);
    EXPECT_EQ(book.entries[2].fen, first);
    EXPECT_EQ(book.entries[3].fen, second);
    for (int i : {2, 3}) {
        ASSERT_EQ(book.entries[i].moves.size(), 1u);
        const Move& m = book.entries[i].moves[0];
        // Files count from a = 0 and rows from rank 8 = 0, so g1 is (6,7) and f3 is (5,5).
        EXPECT_EQ(m.fx, 6);  // g1f3, the move played
        EXPECT_EQ(m.fy, 7);
        EXPECT_EQ(m.tx, 5);
        EXPECT_EQ(m.ty, 5);
        EXPECT_EQ(m.score, 1);
        // Written without a comment; the book in memory is the one read back under the lock.
        EXPECT_EQ(book.entries[i].comments, "");
    }
    EXPECT_EQ(read_file(ws.dir + "study.ann"),
              "Varnokin Game Annotation\nVarnokin Version 7.0 Zem, 0 Seconds per Move\n\n"
              "Game 1\n\n1. e2e4  (Book Move)\n   e7e5  (Book Move)\n2. g1f3  (0.00)\n" +
                  first +
                  "\n - Adding to Opening Book!\n"
                  "\nGame 2\n\n1. e2e4  (Book Move)\n   c7c5  { e7e5  (Book Move) }\n"
                  "2. g1f3  (0.00)\n" +
                  second + "\n - Adding to Opening Book!\n");
    EXPECT_EQ(ws.err.find("Maximum Thinking Time"), std::string::npos);
    EXPECT_EQ(ws.err.find("Nodes="), std::string::npos);  // accept mode never searches
    EXPECT_NE(ws.err.find("(A)ccept Given Move or (R)e-evaluate? : "), std::string::npos);
    EXPECT_NE(ws.err.find("Varnokin Does not Know this Position!\nLearning New Position\n"
                          "Saving Opening Book!\nOpening Book Saved OK!\n"),
              std::string::npos);

    // The saved book holds the learned positions.
    Book saved = load_openings();
    // Read back from disk, since the checks above would also pass if only the copy in memory had
    // changed.
    ASSERT_EQ(saved.entries.size(), 4u);
    EXPECT_EQ(saved.entries[3].fen, second);
}

TEST(Study, WithoutABookTheNewBookIsHandedBack) {
    AnnotateWorkspace ws;
    write_file(ws.dir + "one.pgn", "1. d4 d5 *");
    Book book;  // no book loaded
    // A PGN with one game brings no question for its number, so the answers are the file, accept
    // and no annotation file. Lower-case letters count too.
    input_from_string("one\na\nn\n");
    annotate_game(book, 1, STUDY_MODE);
    // The caller's empty book receives the entry. One entry for two half-moves also shows that the
    // game ends at the first position learned: d2d4, with column 3 and target row 4.
    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.entries[0].fen, fen_after({}));
    EXPECT_EQ(book.entries[0].moves[0].fx, 3);
    EXPECT_EQ(book.entries[0].moves[0].ty, 4);
    EXPECT_EQ(load_openings().entries.size(), 1u);
}

// Once STUDY has learned into an empty book, a book is loaded: the later games are looked up
// in it, so the same game teaches the next position rather than the same one again.
TEST(Study, LaterGamesConsultTheBookLearnedFromEmpty) {
    AnnotateWorkspace ws;
    // Game 1 teaches the starting position with d2d4. Game 2 then finds d2d4 in the book and moves
    // on to d7d5, so the second entry is the position after one half-move.
    write_file(ws.dir + "twice.pgn",
               "[Event \"a\"]\n\n1. d4 d5 *\n\n[Event \"b\"]\n\n1. d4 d5 *\n");
    Book book;
    input_from_string("twice\n0\nA\nN\n");
    annotate_game(book, 1, STUDY_MODE);
    ASSERT_EQ(book.entries.size(), 2u);
    EXPECT_EQ(book.entries[0].fen, fen_after({}));
    EXPECT_EQ(book.entries[1].fen, fen_after({"d2d4"}));
    EXPECT_EQ(book.entries[1].moves[0].fy, 1);  // d7d5, the move played
    EXPECT_EQ(book.entries[1].moves[0].ty, 3);
    EXPECT_NE(ws.err.find("Varnokin found this move in its opening book!\n"), std::string::npos);
}

TEST(Study, ReevaluateModeLearnsTheEnginesMove) {
    AnnotateWorkspace ws;
    write_file(ws.dir + "one.pgn", "1. a3 *");
    Book book;
    // Unlike accept mode, R brings the question for a thinking time, answered here with 1 second.
    input_from_string("one\nR\n1\nN\n");
    annotate_game(book, 1, STUDY_MODE);
    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.entries[0].fen, fen_after({}));
    ASSERT_EQ(book.entries[0].moves.size(), 1u);
    const Move& m = book.entries[0].moves[0];
    EXPECT_EQ(m.score, 1);
    // The engine's choice is not fixed, so only its starting row is checked: row 6 holds White's
    // pawns and row 7 the pieces.
    EXPECT_TRUE(m.fy == 6 || m.fy == 7);  // one of White's first moves
    // Leaving out the start of the word lets the check match both Agrees and Disagrees, as either
    // verdict is possible.
    EXPECT_NE(ws.err.find("grees with the move played!\n"), std::string::npos);
    EXPECT_NE(ws.err.find("Nodes="), std::string::npos);
    EXPECT_NE(ws.err.find("Learning New Position\n"), std::string::npos);
}

// With the book off the position played may be in the book already: its entry takes the move
// instead of a second entry that would never be read.
TEST(Study, WithTheBookOffAKnownPositionGetsNoSecondEntry) {
    AnnotateWorkspace ws;
    write_file(ws.dir + "one.pgn", "1. d4 d5 *");
    Book book;
    book.entries.push_back(entry(fen_after({}), "e2e4", 5));
    // Saved first so that disk and memory hold the same book when the study run updates it.
    save_openings(book);
    input_from_string("one\na\nn\n");
    annotate_game(book, 0, STUDY_MODE);
    ASSERT_EQ(book.entries.size(), 1u);
    // The existing e2e4 keeps its place at index 0 and the learned d2d4 is appended after it.
    ASSERT_EQ(book.entries[0].moves.size(), 2u);
    EXPECT_EQ(book.entries[0].moves[1].fx, 3);  // d2d4, the move played, weight 1
    EXPECT_EQ(book.entries[0].moves[1].score, 1);
    EXPECT_EQ(load_openings().entries.size(), 1u);
}

// A book that cannot be saved (a FIFO stands in its place) says so and claims nothing more.
TEST(Study, AFailedSaveSaysOnlyThat) {
    AnnotateWorkspace ws;
    write_file(ws.dir + "one.pgn", "1. d4 d5 *");
    Book book;
    book.entries.push_back(entry(fen_after({}), "e2e4", 5));
    ASSERT_EQ(mkfifo(book_file_name().c_str(), 0644), 0);
    input_from_string("one\na\nn\n");
    annotate_game(book, 1, STUDY_MODE);
    const std::string end =
        "Saving Opening Book!\nFailed to save opening book " + book_file_name() + "\n";
    // The sizes are unsigned, so with a shorter text the subtraction below would wrap round and
    // substr would throw. The assertion stops the test before that.
    ASSERT_GE(ws.err.size(), end.size());
    EXPECT_EQ(ws.err.substr(ws.err.size() - end.size()), end);
    EXPECT_EQ(ws.err.find("Saved OK"), std::string::npos);
    EXPECT_EQ(book.entries.size(), 2u);  // the change stays in memory
}

}  // namespace
