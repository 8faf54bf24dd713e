// Start-up transcripts: the working path, the version line and banner, the usage text, the
// command-line options with their clamps and messages, and a missing weights file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transcript.h"

namespace {

// This line goes to standard output, while the banner, the prompts and the farewell go to standard
// error; the tests compare the two streams separately.
const char* const version_line = "Varnokin Version 7.0 Zem.  Official Linux version by Tessaly.\n";
const char* const banner = "\n\nWelcome to Varnokin 2000!\n-------------------------\n";
const char* const farewell = "\n\nThanks for Playing Varnokin 2000!\nPlay Again Soon!\n\n\n";
const char* const usage =
    "Command Line Options;\n---------------------\n"
    "CHESS Q<quiescence depth> H<hash size> D<search depth> L<Time limit>\n"
    "SW<White Player Skill> SB<Black Player Skill> DEATH WHITE BLACK BOTH\n"
    "LEARN NOLEARN BOOK NOBOOK\n\n";

// The size test must come first: with a shorter string the subtraction would wrap round and
// compare would throw instead of giving false.
bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Startup, BannerPromptAndFarewellOnTheirStreams) {
    WorkFolder work;
    TranscriptResult r = run_varnokin({}, "quit\n", work.path);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, version_line);
    // A search with rfind limited to position 0 succeeds only if the text begins with the path
    // line.
    EXPECT_EQ(r.err.rfind("Using Path " + work.path + "\n", 0), 0u) << r.err;
    size_t at = r.err.find(banner);
    // This has to stop the test, because substr below would throw on a position that was not
    // found.
    ASSERT_NE(at, std::string::npos) << r.err;
    // From the banner on, the match is exact, so any extra output between banner, prompt and
    // farewell fails here.
    EXPECT_EQ(r.err.substr(at), std::string(banner) + "\n[1]W:>" + farewell);
}

// Closed input must not leave the program waiting or repeating its prompt. The second run stops
// inside the skill question, so the farewell follows that question and not a new command prompt.
TEST(Startup, EndOfInputEndsAsQuit) {
    TranscriptResult r = run_session("");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.err, std::string("\n[1]W:>") + farewell)) << r.err;
    // Inside a prompt too.
    r = run_session("skill\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(ends_with(r.err, std::string(" [12] :- ") + farewell)) << r.err;
}

TEST(Startup, ExitQuitAndResignEndWithStatusOne) {
    for (const char* word : {"EXIT", "exit", "QUIT", "quit"}) {
        // The move after the word must stay unread: the farewell directly follows White's first
        // prompt, where a played move would have brought up Black's.
        TranscriptResult r = run_session(std::string(word) + "\ne2e4\n");
        EXPECT_EQ(r.status, 1) << word;
        EXPECT_TRUE(ends_with(r.err, std::string("\n[1]W:>") + farewell)) << word << r.err;
    }
    // The side to move is the one that resigns: Black after e2e4, White at the start. No input is
    // left for "Press A Key!", and the program still ends normally.
    TranscriptResult r = run_session("e2e4\nresign\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(
        ends_with(r.err, std::string("\n[1]B:>\nBlack Resigns!\n\nPress A Key!") + farewell))
        << r.err;
    r = run_session("RESIGN\n");
    EXPECT_TRUE(ends_with(r.err, std::string("\nWhite Resigns!\n\nPress A Key!") + farewell));
    // Mixed case is no command word: four letters are read as a move.
    r = run_session("Quit\nResign\n");
    EXPECT_NE(r.err.find("\n[1]W:>    Illegal Move!\n\n[1]W:>    Unknown Command!\n"),
              std::string::npos)
        << r.err;
}

// As first argument a help word ends the run with status 0, and the D5 after it changes nothing.
// Standard error then holds just the path line and the usage text.
TEST(Startup, UsageOnlyFromTheFirstArgument) {
    for (const char* help : {"?", "HELP", "help", "--help", "-h"}) {
        WorkFolder work;
        TranscriptResult r = run_varnokin({help, "D5"}, "", work.path);
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.out, version_line);
        EXPECT_EQ(r.err, "Using Path " + work.path + "\n" + usage) << help;
    }
    // Here the help words come second and third, so a game starts. "?" is reported as unknown.
    TranscriptResult r = run_session("quit\n", {"D5", "?", "Help"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("? - Unrecognised Option!\n"), std::string::npos) << r.err;
    // "Help" starts with H: it is the hash option, silently.
    EXPECT_EQ(r.err.find("Help - "), std::string::npos) << r.err;
}

TEST(Startup, UnrecognisedOptionsAreReportedAndSkipped) {
    TranscriptResult r = run_session("quit\n", {"Sx3", "Death", "S", "xyz", "BOTHER"});
    EXPECT_EQ(r.status, 1);
    // Words beginning with S are reported with a small "option", the others with a capital one.
    // BOTHER shows that BOTH has to match as a whole word, and Death that mixed case does not
    // count. The messages keep the order of the arguments.
    std::string expected =
        "Sx3 - Unrecognised option!\nDeath - Unrecognised Option!\nS - Unrecognised option!\n"
        "xyz - Unrecognised Option!\nBOTHER - Unrecognised Option!\n";
    size_t at = r.err.find(expected);
    EXPECT_NE(at, std::string::npos) << r.err;
    // The banner starts exactly where the last message ends, so nothing else may be printed
    // between them.
    EXPECT_EQ(r.err.find(banner), at + expected.size());
}

// Each row: the arguments, the commands that show the settings, and the text they must show.
struct OptionCase {
    std::vector<std::string> args;
    std::string input;
    std::string shown;
};

// A letter without a number counts as 0: L, Q and SW show 0, and D is raised to 2. When an option
// is repeated or reversed the later one wins, so D3 D8 gives 8 and NOLEARN learn leaves learning
// on. Small "death" leaves the depth at 5, so it is not read as D with a missing number. Toggle
// rows show the opposite of what the option set: after NOBOOK, "book" answers ON. SB3 needs e2e4
// first, because the skill prompt shows the side to move.
TEST(Startup, OptionsSetTheirFieldsWithClamps) {
    const OptionCase cases[] = {
        {{"D1"}, "depth\nx\n", "    New Search Depth [2] :- "},
        {{"D"}, "depth\nx\n", "    New Search Depth [2] :- "},
        {{"d7"}, "depth\nx\n", "    New Search Depth [7] :- "},
        {{"D99"}, "depth\nx\n", "    New Search Depth [40] :- "},
        {{"D3", "D8"}, "depth\nx\n", "    New Search Depth [8] :- "},
        {{"DEATH"}, "death\n", "Fight To The Death OFF"},
        {{"death"}, "depth\nx\n", "    New Search Depth [5] :- "},
        {{"L"}, "limit\nx\n", "    Set Time Limit [0] :- "},
        {{"L5000"}, "limit\nx\n", "    Set Time Limit [3600] :- "},
        {{"l30"}, "limit\nx\n", "    Set Time Limit [30] :- "},
        {{"LEARN"}, "limit\nx\n", "    Set Time Limit [10] :- "},
        {{"nolearn"}, "learn\n", "Opening Book Learning ON"},
        {{"NOLEARN", "learn"}, "learn\n", "Opening Book Learning OFF"},
        {{"NOBOOK"}, "book\n", "Opening Book ON"},
        {{"sw5"}, "skill\nx\n", "    New Skill Level [5] :- "},
        {{"SW20"}, "skill\nx\n", "    New Skill Level [12] :- "},
        {{"SW"}, "skill\nx\n", "    New Skill Level [0] :- "},
        {{"SB3"}, "e2e4\nskill\nx\n", "    New Skill Level [3] :- "},
        {{"H0"}, "hash\nx\n", "    Set Hash Table Size (0-16) [0] :- "},
        {{"H20"}, "hash\nx\n", "    Set Hash Table Size (0-16) [16] :- "},
        {{"h9"}, "hash\nx\n", "    Set Hash Table Size (0-16) [9] :- "},
        {{"Q"}, "qui\nx\n", "    New Quiescence Depth [0] :- "},
        {{"Q45"}, "qui\nx\n", "    New Quiescence Depth [30] :- "},
        {{"q4"}, "qui\nx\n", "    New Quiescence Depth [4] :- "},
    };
    for (const OptionCase& c : cases) {
        TranscriptResult r = run_session(c.input + "quit\n", c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.shown), std::string::npos) << c.args[0] << "\n" << r.err;
        // An option that is understood must not be reported as unrecognised as well.
        EXPECT_EQ(r.err.find("Unrecognised"), std::string::npos) << c.args[0];
    }
}

TEST(Startup, MissingWeightsFileNamesItsPathAndEndsWithStatusTwo) {
    // An empty source means nothing is copied in, so the weights file is missing.
    WorkFolder empty("");
    TranscriptResult r = run_varnokin({}, "quit\n", empty.path);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, version_line);
    // The file name is joined directly to the folder, which works because the folder's path ends
    // in "/".
    EXPECT_NE(r.err.find("ERROR LOADING DATA FILE! (" + empty.path + "chessdat.dat)\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Welcome"), std::string::npos);
}

TEST(Startup, WorkingPathFromTheEnvironment) {
    WorkFolder work;
    // Without the variable the program works in its current folder and names no path.
    TranscriptResult r = run_program({}, "quit\n", work.path, nullptr);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("Using Path"), std::string::npos);
    EXPECT_NE(r.err.find(banner), std::string::npos);
    // A path too long for the working-path buffer is named but ignored ("./" stays).
    std::string long_path(5000, 'x');
    // The program still starts in the work folder, so it finds its data through "./" once the long
    // path has been ignored.
    r = run_program({}, "quit\n", work.path, long_path.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("Using Path " + long_path + "\n", 0), 0u);
    EXPECT_NE(r.err.find(banner), std::string::npos);
    // A path without its final "/" names the same folder.
    std::string bare = work.path.substr(0, work.path.size() - 1);
    // With an empty folder the program stays in the test's own current folder, so it must find its
    // data through the variable alone.
    r = run_program({}, "quit\n", "", bare.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("Using Path " + bare + "\n", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(banner), std::string::npos) << r.err;
}

}  // namespace
