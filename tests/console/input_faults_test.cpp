// Faults that fuzzing found in the way the console takes its input, each shown by a small
// version of the input that found it (the inputs themselves are replayed from
// tests/fuzz/corpus by the fuzz replay test).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "console/game.h"
#include "io/platform.h"
#include "session.h"
#include "transcript.h"

namespace {

int no_shell(const char*) {
    return 0;
}

void write_game_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A saved game after 1. e4 e5, marked learnable; `board_row_7` replaces White's pawn row,
// `row_0` Black's back row and `black_move` the line of Black's move.
std::string saved_game(const char* board_row_7, const char* row_0 = "-2 -3 -4 -5 -6 -4 -3 -2",
                       const char* black_move = "4,1 4,3 [0][0][0][0]") {
    return std::string("#VARNOKIN SAVEGAME#\n1\n2\n1\n12\n12\n5\n0\n0\n1\n1\n1\n1\n1\n") + row_0 +
           "\n-1 -1 -1 -1 0 -1 -1 -1\n0 0 0 0 0 0 0 0\n0 0 0 0 -1 0 0 0\n" +
           "0 0 0 0 1 0 0 0\n0 0 0 0 0 0 0 0\n" + board_row_7 +
           "\n2 3 4 5 6 4 3 2\n4,6 4,4 [0][0][0][0]\n" + black_move;
}

// Learning replays the saved moves from the initial position: a file whose moves do not lead
// to its position (a queen where the moves leave a pawn) must not teach the book that game.
TEST(InputFaults, LoadedGameIsLearnableOnlyWhenItsMovesLeadToItsPosition) {
    WorkFolder work;
    platform.shell = no_shell;
    write_game_file(work.path + "games/played.chs", saved_game("1 1 1 1 0 1 1 1"));
    write_game_file(work.path + "games/edited.chs", saved_game("1 5 1 1 0 1 1 1"));

    SessionResult played = run_in_process({}, "load\nplayed.chs\nquit\n", work.path);
    EXPECT_EQ(game.learnable, 1);
    EXPECT_NE(played.out.find("\nFile Loaded O.K.\n"), std::string::npos);
    EXPECT_EQ(played.err.find("will not be learned"), std::string::npos);

    SessionResult edited = run_in_process({}, "load\nedited.chs\nquit\n", work.path);
    EXPECT_EQ(game.learnable, 0);
    EXPECT_EQ(game.squares[6 * 8 + 1], 5) << "the position itself is taken";
    EXPECT_NE(edited.err.find("Saved moves do not lead to the position - the game will not be "
                              "learned!\n"),
              std::string::npos);
    platform_reset();
}

// A refused LOAD keeps the game, its moves included: with the moves of the refused file in the
// history, RETAKE used to take back moves that were never played here. Refused are positions
// the rules cannot play and saved moves that do not take back to legal positions (here
// Black's move is d7-d5 while the board shows e7-e5).
TEST(InputFaults, RefusedLoadKeepsTheGameAndItsMoves) {
    WorkFolder work;
    platform.shell = no_shell;
    write_game_file(work.path + "games/pawn.chs",
                    saved_game("1 1 1 1 0 1 1 1", "-2 -3 -4 -5 -6 -4 -3 1"));
    write_game_file(
        work.path + "games/moves.chs",
        saved_game("1 1 1 1 0 1 1 1", "-2 -3 -4 -5 -6 -4 -3 -2", "3,1 3,3 [0][0][0][0]"));
    struct Case {
        const char* file;
        const char* message;
    } cases[] = {
        {"pawn.chs", "Position Refused - Pawn on the First or Last Rank!"},
        {"moves.chs", "Position Refused - The Saved Moves Do Not Lead to It!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SessionResult r =
            run_in_process({}, std::string("d2d4\nload\n") + c.file + "\nr\nquit\n", work.path);
        EXPECT_NE(r.err.find(c.message), std::string::npos);
        EXPECT_EQ(r.out.find("Loaded"), std::string::npos) << "a refused file is not loaded";
        // RETAKE took back d2-d4 (not the file's moves): the initial position.
        EXPECT_EQ(game.squares[6 * 8 + 3], 1);
        EXPECT_EQ(game.squares[4 * 8 + 3], 0);
        EXPECT_EQ(game.squares[6 * 8 + 4], 1);
        EXPECT_EQ(game.squares[1 * 8 + 4], -1);
        EXPECT_EQ(game.learnable, 0);
    }
    platform_reset();
}

}  // namespace
