// The file commands as the loop uses them: what SAVE hands over, what LOAD and IMPORT take
// back into the game, and a failed LOAD or IMPORT stopping the game from being learned.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "expect.h"
#include "transcript.h"

namespace {

// Drives the whole program with typed command lines and judges it by the text it writes to
// standard error and the files it leaves. Each play_in call is one run and expects exit status 1,
// so a run that ends otherwise fails even when its text matches. Runs within a test share its work
// folder, so files written by one are there for the next.
std::string play_in(const WorkFolder& work, const std::vector<std::string>& lines) {
    TranscriptResult r = run_varnokin({}, typed(lines), work.path);
    EXPECT_EQ(r.status, 1) << r.err;
    return r.err;
}

TEST(Files, SaveThenLoadRestoresTheGameAndItsSettings) {
    WorkFolder work;
    // Skill and quiescence are changed to 2 and 0 after SAVE, so the 7 and 3 shown after LOAD come
    // from the file. The x answers are there to make each prompt show its current value in
    // brackets.
    std::string err =
        play_in(work, {"e2e4",  "e7e5",   "skill",  "7",     "qui",   "3",   "death", "cmove",
                       "save",  "mygame", "new",    "skill", "2",     "qui", "0",     "death",
                       "cmove", "load",   "mygame", "skill", "x",     "qui", "x",     "depth",
                       "x",     "death",  "cmove",  "dfen",  "moves", "1",   "2"});
    EXPECT_TRUE(std::filesystem::exists(work.path + "games/mygame.chs"));
    // DEATH and CMOVE are switches: OFF from the last use of each means that LOAD had left them
    // on.
    EXPECT_TRUE(in_order(err, {"\nNew Game!\n", "\n[2]W:>    New Skill Level [7] :- ",
                               "    New Quiescence Depth [3] :- ", "    New Search Depth [5] :- ",
                               "Fight To The Death OFF", "Computer Automatic Move OFF",
                               "FEN is: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq "
                               "e6\n",
                               "\n 1.   E2 - E4       E7 - E5\n 2.   .......\n"}));
}

TEST(Files, AFailedLoadKeepsTheGameButStopsLearning) {
    WorkFolder work;
    const std::vector<std::string> mate = {"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7"};
    // DFEN right after the failed LOAD shows e2-e4 still on the board; NEW then starts a fresh
    // game for the mate.
    std::vector<std::string> lines = {"e2e4", "load", "nosuchgame", "dfen", "new"};
    lines.insert(lines.end(), mate.begin(), mate.end());
    std::string err = play_in(work, lines);
    EXPECT_TRUE(in_order(err, {"FEN is: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq "
                               "e3\n",
                               "CHECKMATE!!"}));
    // The new game is learnable again: the mate reaches the book's learning.
    EXPECT_EQ(count_of(err, "Dangerously Short"), 1u) << err;
    // The same mate without NEW after the failed LOAD: it is still played out, but nothing is
    // learned from it.
    lines = {"load", "nosuchgame"};
    lines.insert(lines.end(), mate.begin(), mate.end());
    err = play_in(work, lines);
    EXPECT_NE(err.find("CHECKMATE!!"), std::string::npos);
    EXPECT_EQ(count_of(err, "Dangerously Short"), 0u) << err;
}

TEST(Files, ImportTakesThePositionAndResetsTheGameSettings) {
    WorkFolder work;
    std::filesystem::copy_file(
        std::string(VARNOKIN_SOURCE_DIR) + "/tests/fixtures/console/short_game.pgn",
        work.path + "short_game.pgn");
    // Skill 4, depth 9 and quiescence 6 differ from the 12, 5 and 1 expected after IMPORT, so a
    // setting left alone would show.
    std::string err =
        play_in(work, {"skill", "4", "depth 9", "qui", "6", "import", "short_game", "dfen", "skill",
                       "x", "depth", "x", "qui", "x", "moves", "5", "6"});
    EXPECT_TRUE(in_order(err, {"FEN is: r1bqk2r/1pppbppp/p1n2n2/4p3/B3P3/5N2/PPPP1PPP/RNBQ1RK1 w "
                               "kq -\n",
                               "    New Skill Level [12] :- ", "    New Search Depth [5] :- ",
                               "    New Quiescence Depth [1] :- ",
                               "\n 5.   0-0           F8 - E7\n 6.   .......\n"}));
    // Export writes the game into the games folder.
    err = play_in(work, {"e2e4", "export", "opening"});
    EXPECT_TRUE(std::filesystem::exists(work.path + "games/opening.pgn"));
}

}  // namespace
