// The analysis commands at the prompt (ANALY, DANGER, MOVES at the end of a long game) and the
// refusal of moves once the game record is full.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/analysis.h"
#include "console/game.h"
#include "console/loop.h"
#include "expect.h"
#include "io/console.h"
#include "io/platform.h"
#include "transcript.h"

namespace {

// Runs console sessions from typed lines and looks for expected fragments of the transcript in
// order, so text between two fragments is not checked. The helper joins the run and the status
// check: it expects exit status 1 and hands back the error stream, where the prompts appear. The
// verdict words are tested by direct calls, and the last test sets the global game state itself
// instead of playing up to it.
std::string play(const std::vector<std::string>& lines) {
    TranscriptResult r = run_session(typed(lines));
    EXPECT_EQ(r.status, 1) << r.err;
    return r.err;
}

TEST(Analysis, VerdictWordsByScore) {
    struct Row {
        int score;
        const char* text;
    };
    // The rows sit on both sides of the score limits, such as -201 and -200. The limits are not
    // mirrored around zero: -30 is still even, while 30 is already favourable.
    const Row rows[] = {
        {-250, "Very Bad\n"},
        {-201, "Very Bad\n"},
        {-200, "Bad\n"},
        {-101, "Bad\n"},
        {-100, "Unfavourable\n"},
        {-50, "Unfavourable\n"},
        {-49, "Slightly Unfavourable\n"},
        {-31, "Slightly Unfavourable\n"},
        {-30, "Even Sides\n"},
        {0, "Even Sides\n"},
        {29, "Even Sides\n"},
        {30, "Favourable\n"},
        {31, "Slightly Favourable\n"},
        {49, "Slightly Favourable\n"},
        {50, "Favourable\n"},
        {99, "Favourable\n"},
        {100, "Good\n"},
        {200, "Good\n"},
        {201, "Very Good\n"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(std::string(analysis_degree(r.score)) + analysis_verdict(r.score), r.text)
            << r.score;
}

TEST(Analysis, AnalyAndDangerAtThePrompt) {
    // Both "a" and "ANALY" print the analysis, before and after the move; "d" prints the danger
    // table.
    std::string err = play({"a", "e2e4", "ANALY", "d"});
    EXPECT_TRUE(in_order(err, {"\n[1]W:>\nPosition on Turn 1\n\nYour Points = 39\nOpp. Points = "
                               "39\n\nOverall Position Score = ",
                               " Pawns\n\nOverall Position Analysis = ",
                               "\n[1]B:>\nPosition on "
                               "Turn 1\n",
                               "\n[1]B:>\nDanger Squares\n--------------\n"}));
    // Every row of the table holds eight entries, each non-negative one after a space.
    size_t at = err.find("--------------\n", err.rfind("Danger Squares"));
    ASSERT_NE(at, std::string::npos);
    // Skips the 14 dashes and their newline, so that the first row starts here.
    at += 15;
    for (int row = 0; row < 8; row++) {
        size_t end = err.find('\n', at);
        std::string line = err.substr(at, end - at);
        int entries = 0;
        // An entry takes three characters: a space or minus sign, one character for the value, and
        // a space. Eight entries make a row of 24.
        for (size_t i = 0; i < line.size(); i += 3, entries++) {
            ASSERT_LE(i + 3, line.size()) << line;
            EXPECT_TRUE(line[i] == ' ' || line[i] == '-') << line;
            EXPECT_EQ(line[i + 2], ' ') << line;
        }
        EXPECT_EQ(entries, 8) << line;
        at = end + 1;
    }
}

TEST(Analysis, AFullGameRecordRefusesFurtherMoves) {
    // 1024 half-moves of knight moves fill the record.
    std::vector<std::string> lines;
    // Four half-moves bring the knights home again, so 256 rounds give 1024 half-moves, or 512
    // full moves, and the prompt stands at 513 with the initial position on the board.
    for (int i = 0; i < 256; i++)
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) lines.push_back(m);
    // Castling is blocked in that position and is reported as illegal, not as a full record. "r"
    // takes back F6 - G8, which leaves Black to move, so e2e4 is then illegal.
    for (const char* l : {"e2e4", "0-0", "hint", "moves", "512", "513", "r", "e2e4", "dfen"})
        lines.push_back(l);
    std::string err = play(lines);
    EXPECT_TRUE(in_order(
        err, {"\n[513]W:>    Game Record Full - No More Moves!\n", "\n[513]W:>    Illegal Move!\n",
              "\n[513]W:>", "    Game Record Full - No More Moves!\n",
              "\n 512. F3 - G1       F6 - G8\n 513. .......\n", "\n[512]B:>    Illegal Move!\n",
              "FEN is: rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -\n"}));
    // The hint request must be refused before a search starts.
    EXPECT_EQ(count_of(err, "Thinking"), 0u);
}

int64_t frozen_seconds() {
    return 5000;
}

TEST(Analysis, AFullRecordStopsTheComputer) {
    std::string err, out;
    platform.wall_seconds = frozen_seconds;
    reset_game_state();
    console_capture(&err, &out);
    // Sets the first move number past the 512 that fit, without playing them.
    game.move_number = 513;
    game.computer_side = COMPUTER_BOTH;
    game.automoves = 4;
    EXPECT_TRUE(begin_turn());
    run_line("comp");
    EXPECT_EQ(game.computer_side, 0);
    EXPECT_EQ(game.automoves, 0);
    // With both sides cleared, begin_turn no longer returns true as it did above.
    EXPECT_FALSE(begin_turn());
    // The capture points at local strings and the clock is a global hook, so both are undone
    // before the test ends.
    console_capture(nullptr, nullptr);
    platform_reset();
    EXPECT_TRUE(in_order(err, {"\n[513]W:>    Game Record Full - No More Moves!\n\n[513]W:>"}));
}

}  // namespace
