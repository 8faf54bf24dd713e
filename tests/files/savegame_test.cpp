/*
 * Sends games through savegame() and loadgame() and checks the exact text written, the fields
 * restored and how unusable input is refused. Each test builds a Workspace before touching files,
 * queues the file name as typed input, then calls the function. Moves do not travel in the
 * GameRecord: they sit in the shared history array, so tests fill or scramble it before a call and
 * inspect it afterwards. How many entries count follows from the record: 2 * move_number - 2
 * half-moves with White to move, one more with Black to move.
 */
#include "files/savegame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game_files_support.h"

namespace {

using files_test::coord;
using files_test::Workspace;

// A game at move 3 with Black to move: five half-moves, with castling, en passant, promotion
// and capture fields that differ from each other so a swapped field shows.
GameRecord sample_record() {
    GameRecord g{};
    g.move_number = 3;
    g.white_skill = 7;
    g.black_skill = 9;
    g.side_to_move = BLACK;
    g.auto_move = 1;
    g.fight_to_death = 1;
    g.quiescence_depth = 4;
    g.search_depth = 6;
    Board bd = reset_board();
    for (int i = 0; i < 64; ++i) g.squares[i] = bd.squares[i];
    // Squares are indexed row * 8 + column with row 0 at Black's back rank, so e2 is 6 * 8 + 4 =
    // 52 and e4 is 4 * 8 + 4 = 36.
    g.squares[6 * 8 + 4] = 0;  // e2 empty
    g.squares[4 * 8 + 4] = 1;  // pawn on e4
    // The pattern 1, 0, 0, 1 changes if a side's two rights are exchanged or the two colours are.
    g.castle[0] = 1;
    g.castle[1] = 0;
    g.castle[2] = 0;
    g.castle[3] = 1;
    g.learnable = 1;
    return g;
}

void fill_history() {
    // Entry 0 carries nonzero values in fields the file omits, such as its score of 11, yet its
    // saved brackets must all be 0. The later entries put distinct values in the castle, ep,
    // promotion and captured brackets, in that order.
    const Move moves[5] = {
        {4, 6, 4, 4, 11, 0, 1, 0, 0, 5, 0, 1},  {3, 1, 3, 3, 12, 0, 0, 0, 0, 0, -1, 0},
        {7, 7, 5, 7, 13, 1, 0, 0, 0, 0, 0, 0},  {2, 1, 2, 3, 14, 0, 0, -1, 0, 0, 1, 0},
        {1, 1, 0, 0, 15, 0, 0, 0, 5, 0, -2, 0},
    };
    for (int i = 0; i < 5; ++i) history[i] = moves[i];
}

std::string saved_text(const GameRecord& g, const std::string& name) {
    input_from_string(name + "\n");
    savegame(g.squares, &g, g.castle);
    // savegame() adds the .chs ending only when it is absent, so the path read back has to follow
    // the same rule.
    return read_file(paths.game_dir +
                     (name.find(".chs") == std::string::npos ? name + ".chs" : name));
}

TEST(SaveGame, WritesTheDescribedLayoutWithoutAFinalNewline) {
    Workspace ws;
    fill_history();
    GameRecord g = sample_record();
    std::string text = saved_text(g, "game");
    // After the mark come learnable 1, move 3, side 2 (Black), skills 7 and 9, search depth 6, two
    // flags, castling 1 0 0 1 and, last, quiescence depth 4. The board follows from rank 8 down,
    // then five move lines, since 2 * 3 - 1 = 5.
    std::string expected =
        "#VARNOKIN SAVEGAME#\n1\n3\n2\n7\n9\n6\n1\n1\n1\n0\n0\n1\n4\n"
        "-2 -3 -4 -5 -6 -4 -3 -2\n-1 -1 -1 -1 -1 -1 -1 -1\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n"
        "0 0 0 0 1 0 0 0\n0 0 0 0 0 0 0 0\n1 1 1 1 0 1 1 1\n2 3 4 5 6 4 3 2\n"
        "4,6 4,4 [0][0][0][0]\n3,1 3,3 [0][0][0][-1]\n7,7 5,7 [1][0][0][0]\n"
        "2,1 2,3 [0][-1][0][1]\n1,1 0,0 [0][0][5][-2]";
    EXPECT_EQ(text, expected);
    EXPECT_NE(ws.out.find("\nDirectory of *.chs Files\n"), std::string::npos);
    EXPECT_NE(ws.out.find("\nFile Saved O.K.\n"), std::string::npos);
    ASSERT_EQ(files_test::shell_commands.size(), 1u);
    // The folder is quoted but *.chs stays outside the quotes, because a shell does not expand a
    // quoted wildcard.
    EXPECT_EQ(files_test::shell_commands[0], "ls '" + paths.game_dir + "'*.chs");
}

TEST(SaveGame, LoadRestoresEveryFieldAndTheHistory) {
    Workspace ws;
    fill_history();
    GameRecord g = sample_record();
    saved_text(g, "round.chs");
    Move before[5];
    for (int i = 0; i < 5; ++i) before[i] = history[i];
    // Scramble what the file holds; the fields it does not hold must stay as they are.
    for (int i = 0; i < 5; ++i) {
        history[i] = NO_MOVE;
        // Scores 100 to 104 differ per entry, so a load that resets or shifts them is caught.
        history[i].score = 100 + i;
        history[i].check = 1;
    }
    // The game was saved as "round.chs"; typing the name without its ending must find the same
    // file.
    input_from_string("round\n");
    std::optional<GameRecord> loaded = loadgame(history);
    ASSERT_TRUE(loaded.has_value());
    // Compares the whole record at once, so fields sample_record() left at zero count too.
    EXPECT_EQ(std::memcmp(&*loaded, &g, sizeof g), 0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(history[i].fx, before[i].fx);
        EXPECT_EQ(history[i].fy, before[i].fy);
        EXPECT_EQ(history[i].tx, before[i].tx);
        EXPECT_EQ(history[i].ty, before[i].ty);
        EXPECT_EQ(history[i].castle, before[i].castle);
        EXPECT_EQ(history[i].ep, before[i].ep);
        EXPECT_EQ(history[i].promotion, before[i].promotion);
        EXPECT_EQ(history[i].captured, before[i].captured);
        EXPECT_EQ(history[i].score, 100 + i);
        EXPECT_EQ(history[i].check, 1);
    }
    // The caller says the file is loaded once it has taken the position.
    EXPECT_EQ(ws.out.find("Loaded"), std::string::npos);
}

TEST(SaveGame, MoveOneWithWhiteToMoveHasNoMoveLines) {
    Workspace ws;
    GameRecord g = sample_record();
    g.move_number = 1;
    g.side_to_move = WHITE;
    std::string text = saved_text(g, "start");
    // 22 lines: the header, 13 numbers and 8 board rows, and no newline after the last.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21);
    // Eight one-digit codes and seven blanks make 15 characters: White's back rank must end the
    // file.
    EXPECT_EQ(text.substr(text.size() - 15), "2 3 4 5 6 4 3 2");
    // Commas occur only in move lines, so finding none proves that no move was written.
    EXPECT_EQ(text.find(','), std::string::npos);
    history[0] = NO_MOVE;
    input_from_string("start\n");
    std::optional<GameRecord> loaded = loadgame(history);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->move_number, 1);
    // Still -1 from NO_MOVE: with 2 * 1 - 2 = 0 half-moves, the load has nothing to store.
    EXPECT_EQ(history[0].fx, -1);
}

TEST(SaveGame, SetUpPositionWithBlackToMoveKeepsItsEmptyFirstMove) {
    Workspace ws;
    GameRecord g = sample_record();
    g.move_number = 1;
    g.side_to_move = BLACK;
    history[0] = NO_MOVE;
    std::string text = saved_text(g, "setup");
    // Black to move at move 1 counts as one half-move, so a line is written although White never
    // moved. The loader has to accept its -1 squares, while other values off the board are
    // refused.
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), "-1,-1 -1,-1 [0][0][0][0]");
    input_from_string("setup\n");
    EXPECT_TRUE(loadgame(history).has_value());
}

TEST(SaveGame, FileNotStartingWithTheMarkIsRefused) {
    Workspace ws;
    // The leading # is absent, which gives the format message. A file that begins with # but
    // misspells the rest is reported as corrupt instead, as the cases further down show.
    write_file(paths.game_dir + "old.chs", "VARNOKIN SAVEGAME#\n1\n1\n1\n");
    history[0] = coord("e2e4");
    input_from_string("old\n");
    EXPECT_FALSE(loadgame(history).has_value());
    EXPECT_EQ(ws.err, "SAVEGAME not in Varnokin v5.2 or greater format!\n");
    EXPECT_EQ(history[0].fx, 4);
    EXPECT_EQ(ws.out.find("File Loaded"), std::string::npos);
}

TEST(SaveGame, MissingFileIsReported) {
    Workspace ws;
    input_from_string("absent\n");
    EXPECT_FALSE(loadgame(history).has_value());
    EXPECT_NE(ws.out.find("\n!!! Cannot Open File !!!"), std::string::npos);
    // Saving into a games folder that does not exist fails the same way.
    std::filesystem::remove_all(paths.game_dir);
    GameRecord g = sample_record();
    input_from_string("game\n");
    // The failed load already left the same message in the output; without clearing it, the check
    // below would pass whatever savegame() did.
    ws.out.clear();
    savegame(g.squares, &g, g.castle);
    EXPECT_NE(ws.out.find("\n!!! Cannot Open File !!!"), std::string::npos);
    EXPECT_EQ(ws.out.find("File Saved"), std::string::npos);
}

TEST(SaveGame, NullRecordIsRefused) {
    Workspace ws;
    int32_t squares[64] = {};
    int32_t castle[4] = {};
    savegame(squares, nullptr, castle);
    EXPECT_EQ(ws.err, "Game Data not Initialised Properly in savegame()!\n");
    // A normal save lists the folder through the shell first, so an empty list shows the null
    // check comes before that and before any name is read.
    EXPECT_TRUE(files_test::shell_commands.empty());
}

// Each case edits one spot of a good save: the load must refuse it and change nothing.
TEST(SaveGame, CorruptFilesAreRefusedAndChangeNothing) {
    // Position after 1. e4 e5: move 2 with White to move needs 2 * 2 - 2 = 2 move lines.
    const std::string good =
        "#VARNOKIN SAVEGAME#\n1\n2\n1\n12\n12\n5\n0\n0\n1\n1\n1\n1\n1\n"
        "-2 -3 -4 -5 -6 -4 -3 -2\n-1 -1 -1 -1 0 -1 -1 -1\n0 0 0 0 0 0 0 0\n0 0 0 0 -1 0 0 0\n"
        "0 0 0 0 1 0 0 0\n0 0 0 0 0 0 0 0\n1 1 1 1 0 1 1 1\n2 3 4 5 6 4 3 2\n"
        "4,6 4,4 [0][0][0][0]\n4,1 4,3 [0][0][0][0]";
    // Only the first match is edited, so patterns include neighbouring values to pin the spot:
    // "1\n2\n1\n12" covers learnable, move number, side and white skill. A pattern that is not
    // found is reported, and replace() then throws out_of_range.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    struct Case {
        const char* what;
        // Several edits sit one step past a limit: skill 13, search depths 1 and 50, quiescence
        // depth 31. Cutting 12 characters removes exactly the last "[0][0][0][0]", leaving a move
        // with squares but no brackets.
        std::string text;
    } cases[] = {
        {"cut inside the board", good.substr(0, good.find("0 0 0 0 1 0 0 0"))},
        {"cut inside the moves", good.substr(0, good.size() - 12)},
        {"missing last move", good.substr(0, good.rfind('\n'))},
        {"header misspelt", replace("SAVEGAME#", "SAVEGAME!")},
        {"piece code 7", replace("2 3 4 5 6 4 3 2", "2 3 4 5 6 4 3 7")},
        {"piece code -9", replace("-2 -3 -4", "-9 -3 -4")},
        {"no black king", replace("-5 -6 -4", "-5 0 -4")},
        {"side 3", replace("1\n2\n1\n12", "1\n2\n3\n12")},
        {"move number 0", replace("1\n2\n1\n12", "1\n0\n1\n12")},
        {"more moves than the history", replace("1\n2\n1\n12", "1\n600\n1\n12")},
        {"castling right 2", replace("0\n0\n1\n1\n1\n1", "0\n0\n2\n1\n1\n1")},
        {"learnable -1", replace("#\n1\n", "#\n-1\n")},
        {"letters for a number", replace("\n12\n12\n", "\nab\n12\n")},
        {"huge number", replace("\n12\n12\n", "\n99999999999999\n12\n")},
        {"skill 13", replace("\n12\n12\n5\n", "\n13\n12\n5\n")},
        {"search depth 50", replace("\n12\n12\n5\n", "\n12\n12\n50\n")},
        {"search depth 1", replace("\n12\n12\n5\n", "\n12\n12\n1\n")},
        {"quiescence depth 31", replace("1\n1\n1\n1\n1\n-2", "1\n1\n1\n1\n31\n-2")},
        {"from-file 8", replace("4,6 4,4", "8,6 4,4")},
        {"to-row -3", replace("4,6 4,4", "4,6 4,-3")},
        {"castle field 3", replace("4,1 4,3 [0]", "4,1 4,3 [3]")},
        {"promotion to a king", replace("[0][0][0][0]\n4,1", "[0][0][6][0]\n4,1")},
        {"bracket missing", replace("4,4 [0][0]", "4,4 0][0]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws;
        write_file(paths.game_dir + "bad.chs", c.text);
        // These moves start on files 0 and 7, while both moves in the file start on file 4. A
        // loader that stored moves while still parsing would be caught, even when only the second
        // line is bad.
        history[0] = coord("a2a3");
        history[1] = coord("h7h6");
        input_from_string("bad\n");
        EXPECT_FALSE(loadgame(history).has_value());
        EXPECT_EQ(ws.err, "Corrupt SAVEGAME file!\n");
        EXPECT_EQ(history[0].fx, 0);
        EXPECT_EQ(history[1].fx, 7);
        EXPECT_EQ(ws.out.find("File Loaded"), std::string::npos);
    }
    // The unedited file loads, so every refusal above is the edit's doing.
    Workspace ws;
    // The added newline shows that a final line break is accepted, although savegame() writes
    // none.
    write_file(paths.game_dir + "good.chs", good + "\n");
    input_from_string("good\n");
    std::optional<GameRecord> g = loadgame(history);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->move_number, 2);
    // Rows count down from rank 8, so e7 to e5 reads as row 1 to row 3.
    EXPECT_EQ(history[1].fy, 1);
    EXPECT_EQ(history[1].ty, 3);
}

}  // namespace
