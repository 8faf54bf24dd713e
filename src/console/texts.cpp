/*
 * Writes the fixed texts to the console without reading or changing the game state. The longer
 * ones are static tables of string pieces ending in a null pointer, which write_all sends to
 * con_write in order. The farewell and the usage text are written directly. The pieces carry their
 * own line breaks, since write_all adds none.
 */
#include "console/texts.h"

#include "io/console.h"

static void write_all(const char* const* pieces) {
    // The null pointer is the only end mark: a table without it would send the loop past its last
    // piece.
    for (; *pieces; pieces++) con_write(*pieces);
}

// These lines only describe commands: adding one makes no command work, and a new command stays
// unlisted until its line is put in before the nullptr.
void print_help() {
    static const char* const text[] = {
        "\n    Command List",
        "\n    ------------\n",
        "\nE2-E4/E2E4 - Move a Piece (i.e. from E2 to E4)",
        "\n               Neither method is case sensitive.",
        "\n0-0/0-0-0  - Castle King's Side/Queen's Side",
        "\nEP         - Capture a Pawn 'En-Passant' (can also use co-ordinate form)",
        "\nBoard      - Display the Board (Shortcut 'B')",
        "\nComphelp   - Help on how to use the Computer Player",
        "\nAnalyhelp  - Help on how to use the Specialist Analysis Functions",
        "\nMoves      - Display Move List",
        "\nRetake     - Retake Last Move (Shortcut 'R')",
        "\nGoto       - Goto a Previous Move",
        "\nSet        - Set the Value of a Player's Clock",
        "\nTimer      - Toggle the Timer ON/OFF",
        "\nClock      - Check the Time Remaining",
        "\nLoad       - Load a Previously Saved Game",
        "\nSave       - Save Current Game",
        "\nExport     - Export Current Game to .pgn Format",
        "\nImport     - Import a Game From .pgn Format",
        "\nResign     - Resign the Game",
        "\nFen        - Input a new FEN board position",
        "\nDFen       - Display Current FEN board position",
        "\nReset      - Start a New Game",
        "\nCredits    - Displays the Credits",
        "\nAbout      - Info About This Edition",
        "\nExit       - Exit the Program\n",
        nullptr,
    };
    write_all(text);
}

// The ranges here are plain text, not taken from setting_ranges.h, so a change there has to be
// repeated here. Hash is a power of two in kilobytes, as hash_command reports it: 10 means 1024,
// 16 means 65536, and 0 turns the table off.
void print_comphelp() {
    static const char* const text[] = {
        "\n    Computer Player Options",
        "\n    -----------------------\n",
        "\nComp     - Force Computer Player to Move",
        "\nSkill    - Set Computer Skill for Current Side (1-12)",
        "\nDepth    - Set the MINIMUM Computer Search Depth",
        "\nQui      - Set Minimum Quiescence Depth (0-12)",
        "\nHash     - Set Hash Table Size (0-16)",
        "\nDeath    - Toggle Fight to the Death ON/OFF (Computer never resigns)",
        "\nCmove    - Toggle Auto Computer Move ON/OFF",
        "\nAuto     - Set up Computer Automoves",
        "\nLimit    - Set Computer Time Limit. 0 = Unlimited",
        "\nWhite    - Computer Plays White",
        "\nBlack    - Computer Plays Black",
        "\nCoff     - Computer Does NOT Play by Default",
        "\n             Use 'Comp' to Force Computer to Move",
        "\nBoth     - Computer Plays BOTH Sides",
        "\nBook     - Toggle Opening Book ON/OFF",
        "\nLearn    - Toggle Opening Book Learning ON/OFF",
        "\n",
        nullptr,
    };
    write_all(text);
}

// Study takes two pieces: the second continues its description and is not another command.
void print_analyhelp() {
    static const char* const text[] = {
        "\n    Analysis Options",
        "\n    ----------------\n",
        "\nAnaly      - Give Static Position Analysis (Shortcut 'A')",
        "\nDanger     - Display Danger Squares (Shortcut 'D')",
        "\nTest       - Load & Run an EPD Test",
        "\nEPDanaly   - Analyse an EPD file",
        "\nAnnotate   - Annotate a PGN file",
        "\nStudy      - Study a PGN file and learn new positions",
        "\n               (Learns the first new game position only)",
        "\nSelftest   - Perform Self test on current Opening Book",
        "\n",
        nullptr,
    };
    write_all(text);
}

void print_about() {
    static const char* const text[] = {
        "\n      About Varnokin '2000 V7.0 Zem",
        "\n      -------------------------",
        "\n\nRelease Date  -  21 Feb 2000",
        "\n\nMajor Enhancements Since Varnokin V5.6",
        "\n     Opening Book Finetuned!",
        "\n     Significant Speed Increases!",
        "\n     Computer Timing Much Improved & Corrected!",
        "\n     Draw Support Fixed!",
        "\n     Specialised Endgame Functions!",
        "\n\nNext Version Will Include;",
        "\n     Unknown at This Stage!",
        "\n",
        nullptr,
    };
    write_all(text);
}

void print_credits() {
    static const char* const text[] = {
        "\n     Credits",
        "\n     -------",
        "\n\nDesigned and programmed by the Varnokin team.",
        "\n\nSpecial thanks to two friends of the program:",
        "\n     one for many hours of play-testing and careful bug reports,",
        "\n     one for advice on the opening book and the endgame rules.",
        "\n",
        nullptr,
    };
    write_all(text);
}

// The closing line breaks leave the cursor at the start of a line for whatever is printed next.
void print_goodbye() {
    con_write("\n\nThanks for Playing Varnokin 2000!\n");
    con_write("Play Again Soon!\n\n\n");
}

// varnokin_main prints this and returns before any option is applied. A number follows its letter
// directly: Q4 is one option, while Q 4 arrives as two arguments, a Q read as 0 and an
// unrecognised 4.
void print_usage() {
    con_write("Command Line Options;\n---------------------\n");
    con_write("CHESS Q<quiescence depth> H<hash size> D<search depth> L<Time limit>\n");
    // The two literals join into one string; the space after BOOK keeps it apart from NOBOOK.
    con_write(
        "SW<White Player Skill> SB<Black Player Skill> DEATH WHITE BLACK BOTH\nLEARN NOLEARN BOOK "
        "NOBOOK\n\n");
}
