// Settings and game-control transcripts: every prompt with its clamps, the toggles, the
// mistyped words, a new game, and the fixed texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect.h"
#include "transcript.h"

namespace {

// Each entry is typed as one line, and the whole transcript comes back from standard error, where
// the prompts go. None of the scripts quits: the input simply runs out, which ends the program as
// quit does, with status 1. A wrong status is reported with EXPECT, so the caller still gets the
// text and its own checks run as well.
std::string play(const std::vector<std::string>& lines, const std::vector<std::string>& args = {}) {
    TranscriptResult r = run_session(typed(lines), args);
    EXPECT_EQ(r.status, 1) << r.err;
    return r.err;
}

// The level belongs to the side to move. White goes 12, then 12 again (20 is held to the top of
// the range), then 1 (0 is held to the bottom). After e2e4 the prompt shows Black's own 12, which
// becomes 5, and after e7e5 White's 1 is back. An "x" shows the stored value in brackets without
// changing it; the command loop then reads the same "x" and answers "Unknown Command!".
TEST(Settings, SkillOfTheSideToMove) {
    std::string err = play({"skill", "20", "skill", "0", "skill", "x", "e2e4", "skill", "5",
                            "skill", "x", "e7e5", "skill", "x"});
    EXPECT_TRUE(in_order(
        err, {"\n[1]W:>    New Skill Level [12] :-     (Set at 12)",
              "\n[1]W:>    New Skill Level [12] :-     (Set at 1)",
              "\n[1]W:>    New Skill Level [1] :-     (Unchanged)\n[1]W:>    Unknown Command!\n"
              "\n[1]W:>\n[1]B:>",
              "    New Skill Level [12] :- \n[1]B:>",
              "    New Skill Level [5] :-     (Unchanged)\n[1]B:>    Unknown Command!\n"
              "\n[1]B:>\n[2]W:>",
              "    New Skill Level [1] :-     (Unchanged)\n[2]W:>"}));
}

// The bracketed value in each prompt is what the answer before it left behind, so the chain proves
// that the clamped value was stored and not merely announced. Reordering the typed lines therefore
// changes the brackets expected further down.
TEST(Settings, HashLimitQuiescenceAndDepthPrompts) {
    std::string err = play({"hash",  "10", "hash",  "0",     "hash",  "20", "hash",  "-3",
                            "hash",  "x",  "limit", "50000", "limit", "0",  "limit", "-5",
                            "limit", "7",  "limit", "x",     "qui",   "31", "qui",   "-1",
                            "qui",   "x",  "depth", "41",    "depth", "1",  "depth", "x"});
    // A size of n gives 2^n kbytes: 10 is 1024 and 16 is 65536, while 0 turns the table off. The
    // time limit is in seconds, so 50000 is held to 43200, which is 12 * 3600. Both 0 and -5 end
    // as 0 and are reported as unlimited, whereas 7 is within range and gets no message.
    EXPECT_TRUE(in_order(
        err, {"    Set Hash Table Size (0-16) [14] :- \nSize 10 = 1024 kbyte(s)",
              "    Set Hash Table Size (0-16) [10] :- \nHash Table OFF",
              "    Set Hash Table Size (0-16) [0] :-     (Set at 16)\nSize 16 = 65536 kbyte(s)",
              "    Set Hash Table Size (0-16) [16] :-     (Set at 0)\nHash Table OFF",
              "    Set Hash Table Size (0-16) [0] :-     (Unchanged)\n[1]W:>    Unknown Command!\n",
              "    Set Time Limit [10] :-     (Set at 12 Hours)",
              "    Set Time Limit [43200] :-     (Unlimited)",
              "    Set Time Limit [0] :-     (Unlimited)", "    Set Time Limit [0] :- \n",
              "    Set Time Limit [7] :-     (Unchanged)\n[1]W:>",
              "    New Quiescence Depth [1] :-     (Set at 30)",
              "    New Quiescence Depth [30] :-     (Set at 0)",
              "    New Quiescence Depth [0] :-     (Unchanged)\n[1]W:>",
              "    New Search Depth [5] :-     (Set at 40)",
              "    New Search Depth [40] :-     (Set at 2)",
              "    New Search Depth [2] :-     (Unchanged)\n"}));
}

// Setting the depth this way prints nothing unless the value is clamped, so a "depth" and "x" pair
// follows to show what was stored.
TEST(Settings, DepthWithItsArgument) {
    // A plain number sets the depth without a prompt (held to the prompt's range); anything
    // else leaves it alone.
    std::string err = play({"depth 7",   "depth",    "x",      "DEPTH 12 more", "depth", "x",
                            "depth 99",  "depth",    "x",      "depth 1",       "depth", "x",
                            "depth abc", "depth -3", "depthx", "depth ",        "depth", "x",
                            "Depth 9",   "depth",    "x"});
    // In "DEPTH 12 more" the number counts and the rest is dropped. The four lines "depth abc",
    // "depth -3", "depthx" and "depth " give neither a message nor a change, hence the run of bare
    // prompts before [2]; a signed number is not a plain one here, or -3 would have been reported
    // as clamped. "Depth 9" in mixed case is no command word, so the depth is still 2 afterwards.
    EXPECT_TRUE(
        in_order(err, {"\n[1]W:>\n[1]W:>    New Search Depth [7] :- ",
                       "\n[1]W:>\n[1]W:>    New Search Depth [12] :- ",
                       "\n[1]W:>    (Set at 40)\n[1]W:>    New Search Depth [40] :- ",
                       "\n[1]W:>    (Set at 2)\n[1]W:>    New Search Depth [2] :- ",
                       "\n[1]W:>\n[1]W:>\n[1]W:>\n[1]W:>\n[1]W:>    New Search Depth [2] :- ",
                       "\n[1]W:>    Unknown Command!\n\n[1]W:>    New Search Depth [2] :- "}));
}

// Toggling twice shows the starting value as well as the switch: the first answer is the opposite
// of the default. So automatic move and fight to the death start off, while the book and its
// learning start on.
TEST(Settings, TogglesAndComputerSides) {
    std::string err = play({"cmove", "CMOVE", "death", "death", "book", "BOOK", "learn", "learn",
                            "coff", "auto", "x", "auto", "0", "cmove", "random"});
    // The last "cmove" answers OFF although the second one had already switched it off, so
    // automatic move was on again by the time "auto" had taken its 0. "random" has no text of its
    // own: it is accepted with just a new prompt, where an unknown word would have drawn a
    // message.
    EXPECT_TRUE(in_order(
        err, {"\n[1]W:>Computer Automatic Move ON\n[1]W:>Computer Automatic Move OFF\n[1]W:>",
              "Fight To The Death ON\n[1]W:>Fight To The Death OFF\n[1]W:>",
              "Opening Book OFF\n[1]W:>Opening Book ON\n[1]W:>",
              "Opening Book Learning OFF\n[1]W:>Opening Book Learning ON\n[1]W:>",
              "Computer Autoplay OFF!\n\n[1]W:>", "How Many Automoves? -     (Unchanged)\n[1]W:>",
              "How Many Automoves? - \n[1]W:>Computer Automatic Move OFF\n[1]W:>\n[1]W:>"}));
}

// Two swapped letters bring a suggestion, in small letters even when the word was typed in
// capitals. "KILL" gets the joke but "Kill" does not: in mixed case it is no command word, and its
// four letters are tried as a move.
TEST(Settings, MistypedWords) {
    std::string err = play({"dpeth", "SVAE", "cmop", "score", "KILL", "Kill"});
    EXPECT_TRUE(in_order(
        err,
        {"I think perhaps you mean 'depth'?\n", "I think perhaps you mean 'save'?\n",
         "I think perhaps you mean 'comp'?\n", "I think you've been playing too much MUD! :)\n",
         "I think you've been playing too much MUD! :)\n", "\n[1]W:>    Illegal Move!\n"}));
}

// Everything is moved away from its starting value first: depth 9, skill 3, a pawn move, 77
// seconds for Black and a running timer. After RESET the depth is 5 again, both clocks show 300s,
// the timer is off and the board is at the start, but skill 3 stays. White is to move before and
// after, so both skill prompts concern the same side. The second half plays e2e4 again and starts
// over with "new"; the list for move 1 then has no moves in it.
TEST(Settings, NewGameKeepsTheSettingsButNotTheDepth) {
    std::string err = play({"depth", "9",     "skill", "3",     "e2e4",  "set",   "b",
                            "77",    "timer", "RESET", "depth", "x",     "skill", "x",
                            "clock", "dfen",  "e2e4",  "new",   "moves", "1",     "1"});
    EXPECT_TRUE(
        in_order(err, {"\nNew Game!\n---------\n\n[1]W:>    New Search Depth [5] :- ",
                       "    New Skill Level [3] :- ", "TIMER OFF  White: 300s  Black: 300s\n",
                       "FEN is: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n",
                       "\nNew Game!\n---------\n", "\n 1.   .......\n"}));
}

// The help, computer help, analysis help and about texts are compared character by character,
// spacing and line breaks included, so a change of wording in the program has to be repeated here.
TEST(Settings, FixedTexts) {
    const std::string help =
        "\n    Command List\n    ------------\n"
        "\nE2-E4/E2E4 - Move a Piece (i.e. from E2 to E4)"
        "\n               Neither method is case sensitive."
        "\n0-0/0-0-0  - Castle King's Side/Queen's Side"
        "\nEP         - Capture a Pawn 'En-Passant' (can also use co-ordinate form)"
        "\nBoard      - Display the Board (Shortcut 'B')"
        "\nComphelp   - Help on how to use the Computer Player"
        "\nAnalyhelp  - Help on how to use the Specialist Analysis Functions"
        "\nMoves      - Display Move List"
        "\nRetake     - Retake Last Move (Shortcut 'R')"
        "\nGoto       - Goto a Previous Move"
        "\nSet        - Set the Value of a Player's Clock"
        "\nTimer      - Toggle the Timer ON/OFF"
        "\nClock      - Check the Time Remaining"
        "\nLoad       - Load a Previously Saved Game"
        "\nSave       - Save Current Game"
        "\nExport     - Export Current Game to .pgn Format"
        "\nImport     - Import a Game From .pgn Format"
        "\nResign     - Resign the Game"
        "\nFen        - Input a new FEN board position"
        "\nDFen       - Display Current FEN board position"
        "\nReset      - Start a New Game"
        "\nCredits    - Displays the Credits"
        "\nAbout      - Info About This Edition"
        "\nExit       - Exit the Program\n";
    const std::string comphelp =
        "\n    Computer Player Options\n    -----------------------\n"
        "\nComp     - Force Computer Player to Move"
        "\nSkill    - Set Computer Skill for Current Side (1-12)"
        "\nDepth    - Set the MINIMUM Computer Search Depth"
        "\nQui      - Set Minimum Quiescence Depth (0-12)"
        "\nHash     - Set Hash Table Size (0-16)"
        "\nDeath    - Toggle Fight to the Death ON/OFF (Computer never resigns)"
        "\nCmove    - Toggle Auto Computer Move ON/OFF"
        "\nAuto     - Set up Computer Automoves"
        "\nLimit    - Set Computer Time Limit. 0 = Unlimited"
        "\nWhite    - Computer Plays White"
        "\nBlack    - Computer Plays Black"
        "\nCoff     - Computer Does NOT Play by Default"
        "\n             Use 'Comp' to Force Computer to Move"
        "\nBoth     - Computer Plays BOTH Sides"
        "\nBook     - Toggle Opening Book ON/OFF"
        "\nLearn    - Toggle Opening Book Learning ON/OFF\n";
    const std::string analyhelp =
        "\n    Analysis Options\n    ----------------\n"
        "\nAnaly      - Give Static Position Analysis (Shortcut 'A')"
        "\nDanger     - Display Danger Squares (Shortcut 'D')"
        "\nTest       - Load & Run an EPD Test"
        "\nEPDanaly   - Analyse an EPD file"
        "\nAnnotate   - Annotate a PGN file"
        "\nStudy      - Study a PGN file and learn new positions"
        "\n               (Learns the first new game position only)"
        "\nSelftest   - Perform Self test on current Opening Book\n";
    const std::string about =
        "\n      About Varnokin '2000 V7.0 Zem\n      -------------------------"
        "\n\nRelease Date  -  21 Feb 2000"
        "\n\nMajor Enhancements Since Varnokin V5.6"
        "\n     Opening Book Finetuned!"
        "\n     Significant Speed Increases!"
        "\n     Computer Timing Much Improved & Corrected!"
        "\n     Draw Support Fixed!"
        "\n     Specialised Endgame Functions!"
        "\n\nNext Version Will Include;"
        "\n     Unknown at This Stage!\n";
    const std::string prompt = "\n[1]W:>";
    std::string err = play({"help", "COMPHELP", "analyhelp", "ABOUT", "credits", "Help"});
    // A prompt directly before and after the help text shows that nothing else is printed around
    // it. For the credits, only the heading and one phrase are looked for. "Help" in mixed case is
    // again four letters taken for a move.
    EXPECT_TRUE(in_order(err, {prompt + help + prompt, comphelp + prompt, analyhelp + prompt,
                               about + prompt, "\n     Credits\n     -------", "the Varnokin team",
                               prompt + "    Illegal Move!\n"}));
}

// At the player question "x" is passed over without a message or a second question, and the "b"
// after it is taken, so 45 goes to Black. For White, "abc" leaves 300s in place, as the next
// "clock" shows. The value has no lower clamp: -20 is stored and displayed as it is. The player
// letter works in both cases.
TEST(Settings, ClockCommandsAtThePrompt) {
    std::string err = play({"clock", "set", "x", "b", "45", "set", "w", "abc", "clock", "set", "W",
                            "-20", "clock", "timer", "timer"});
    EXPECT_TRUE(in_order(
        err, {"\n[1]W:>TIMER OFF  White: 300s  Black: 300s\n",
              "\n[1]W:>Which Player [W/B]? - New Clock Value - New Clock Value "
              "Set!\n",
              "\n[1]W:>Which Player [W/B]? - New Clock Value -     (Unchanged)\n[1]W:>",
              "TIMER OFF  White: 300s  Black: 45s\n", "TIMER OFF  White: -20s  Black: 45s\n",
              "\n[1]W:>TIMER ON!\n", "\n[1]W:>TIMER OFF!\n"}));
}

TEST(Settings, NumericPromptKeepsTheSettingAndTheTypedLine) {
    // An empty line or a non-number leaves the setting as it was; a move or command typed at
    // the prompt is then read by the command loop, and so is what follows a number.
    const std::string start = "FEN is: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n";
    // The same start after e2e4: Black is to move and e3 is the en passant square, so this text
    // appears only if the move typed at a prompt was really played.
    const std::string after_e4 =
        "FEN is: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3\n";
    // Each case is a session of its own and starts from the default settings.
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> expected;  // in this order
    };
    // In the "qui" row e2e4 is refused as a number and then played, so the prompt changes from
    // White to Black. "7 e2e4" stores 7 first and then plays the move. "5x" is not taken as 5 but
    // refused as a whole, then read as a command. "  +1  " does count as a number, 1, and is held
    // to 2. In the last row the "b" answers the start question of "moves", changes nothing there,
    // and then works as the shortcut that shows the board. An empty line is used up by the prompt
    // and draws no second one.
    const Case cases[] = {
        {{"skill", "", "skill", "3"},
         {"New Skill Level [12] :-     (Unchanged)\n[1]W:>    New Skill Level [12] :- "}},
        {{"hash", "   ", "hash", "big", "hash", "9"},
         {"(0-16) [14] :-     (Unchanged)\n[1]W:>    Set Hash",
          "(0-16) [14] :-     (Unchanged)\n[1]W:>    Unknown Command!\n",
          "(0-16) [14] :- \nSize 9 = 512 kbyte(s)"}},
        {{"qui", "e2e4", "dfen", "qui", "2"},
         {"Quiescence Depth [1] :-     (Unchanged)\n[1]W:>\n[1]B:>" + after_e4,
          "Quiescence Depth [1] :- \n"}},
        {{"limit", "7 e2e4", "dfen", "limit", "", "auto", "5x", "depth", "3", "depth", "-"},
         {"Time Limit [10] :- \n[1]W:>\n[1]B:>" + after_e4,
          "Time Limit [7] :-     (Unchanged)\n[1]B:>How Many Automoves? -     (Unchanged)\n"
          "[1]B:>    Unknown Command!\n",
          "Search Depth [5] :- \n[1]B:>    New Search Depth [3] :-     (Unchanged)\n"}},
        {{"depth", "99", "depth", "  +1  ", "depth", "", "qui", "-7 dfen"},
         {"Search Depth [5] :-     (Set at 40)", "Search Depth [40] :-     (Set at 2)",
          "Search Depth [2] :-     (Unchanged)",
          "Quiescence Depth [1] :-     (Set at 0)\n[1]W:>" + start}},
        {{"e2e4", "goto", "", "moves", "b", "set", "w", "", "clock", "set", "b", "60 dfen",
          "clock"},
         {"\nGoto Which Move? -     (Unchanged)\n[1]B:>\nStart at -     (Unchanged)\n"
          "[1]B:>\nCurrent Position\n",
          "New Clock Value -     (Unchanged)\n[1]B:>TIMER OFF  White: 300s  Black: 300s\n",
          "New Clock Value Set!\n\n[1]B:>" + after_e4, "White: 300s  Black: 60s\n"}},
    };
    for (const Case& c : cases) {
        std::string err = play(c.lines);
        // The failure message names a case by its first two typed lines, so every row needs at
        // least two.
        EXPECT_TRUE(in_order(err, c.expected)) << c.lines[0] << " " << c.lines[1];
    }
}

}  // namespace
