/*
 * Pins down the exact text of the console printers for durations, moves, the board, errors and
 * progress. Each check wraps a printer call in a lambda and compares what output_of returns for
 * it. Blanks and backspaces count, so a change of spacing in a printer has to be made here as
 * well.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/display.h"
#include "io/console.h"
#include "io/input.h"
#include "support.h"
#include "support/console_output.h"

namespace {

using board_test::step;

// Fields not named here stay as `step` leaves them. In the cases below, promotion is positive for
// White and negative for Black.
Move move_with(int fx, int fy, int tx, int ty, int castle, int promotion, int captured) {
    Move m = step(fx, fy, tx, ty);
    m.castle = castle;
    m.promotion = promotion;
    m.captured = captured;
    return m;
}

// Input is in tenths of a second. Below 10 seconds two decimals are shown, then one up to a
// minute, and from 600 on whole units: 1234 is 123.4 seconds, printed as 2 minutes and 3 seconds.
// The value 37000 is 3700 seconds, or 1 hour, 1 minute and 40 seconds. Zero takes the plural for
// seconds but not for minutes.
TEST(Display, PrintTime) {
    struct Case {
        double tenths;
        const char* text;
    } cases[] = {
        {10, "1.00 Second"},
        {95, "9.50 Seconds"},
        {0, "0.00 Seconds"},
        {100, "10.0 Seconds"},
        {599, "59.9 Seconds"},
        {600, "1 Minute, 0 Seconds"},
        {610, "1 Minute, 1 Second"},
        {1234, "2 Minutes, 3 Seconds"},
        {37000, "1 Hour, 1 Minute, 40 Seconds"},
        {72000, "2 Hours, 0 Minute, 0 Seconds"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(output_of([&] { print_time(c.tenths); }), c.text) << c.tenths;
    // Absurd durations still print something and never overflow.
    EXPECT_FALSE(output_of([] { print_time(1e30); }).empty());
}

TEST(Display, MovePrinters) {
    // This move and the next differ in the score set here: with `check` set, the mate score prints
    // # and the other +. The long form shows neither sign.
    Move mate = move_with(3, 7, 7, 3, 0, 0, 0);
    mate.score = 49999999;
    mate.check = 1;
    Move check = move_with(3, 7, 7, 3, 0, 0, 0);
    check.check = 1;
    struct Case {
        Move mv;
        const char* coord;
        const char* longform;
    } cases[] = {
        {move_with(4, 6, 4, 4, 0, 0, 0), "e2e4", "E2 - E4"},
        {move_with(4, 4, 3, 3, 0, 0, -1), "e4d5", "E4 x D5"},
        {move_with(4, 1, 4, 0, 0, QUEEN, 0), "e7e8q", "P-E8(Q)"},
        {move_with(4, 1, 4, 0, 0, KNIGHT, 0), "e7e8n", "P-E8(N)"},
        {move_with(1, 6, 0, 7, 0, -ROOK, 2), "b2a1r", "PxA1(R)"},
        {move_with(6, 6, 6, 7, 0, -BISHOP, 0), "g2g1b", "P-G1(B)"},
        {move_with(4, 7, 6, 7, 1, 0, 0), "e1g1", "0-0    "},
        {move_with(7, 7, 5, 7, 1, 0, 0), "e1g1", "0-0    "},  // the search's rook form
        {move_with(4, 0, 2, 0, 2, 0, 0), "e8c8", "0-0-0  "},
        {move_with(0, 0, 3, 0, 2, 0, 0), "e8c8", "0-0-0  "},
        {move_with(4, 0, 6, 0, 1, 0, 0), "e8g8", "0-0    "},
        {move_with(4, 7, 2, 7, 2, 0, 0), "e1c1", "0-0-0  "},
        {mate, "d1h5#", "D1 - H5"},
        {check, "d1h5+", "D1 - H5"},
        {NO_MOVE, "...", "......."},
        {move_with(4, 7, 6, 7, 3, 0, 0), "e1g1", "ERROR IN PRINTMOVE!"},
    };
    // Castling prints the king's squares even when the move holds the rook's. Apart from the error
    // text, each long form is seven characters wide, hence the trailing blanks. A castle value of
    // 3 still prints plain coordinates but is an error in the long form.
    for (const Case& c : cases) {
        EXPECT_EQ(output_of([&] { print_move_coord(&c.mv); }), c.coord);
        EXPECT_EQ(output_of([&] { printmove(&c.mv); }), c.longform);
    }
    // A null pointer prints nothing, unlike NO_MOVE, which prints dots.
    EXPECT_EQ(output_of([] { print_move_coord(nullptr); }), "");
    EXPECT_EQ(output_of([] { printmove(nullptr); }), "");
}

TEST(Display, BoardDiagram) {
    const std::string expected =
        "\nCurrent Position\n----------------\n"
        "r n b q k b n r \n"
        "p p p p p p p p      pP=Pawn\n"
        ". . . . . . . .      rR=Rook\n"
        ". . . . . . . .      nN=Knight     lower=Black\n"
        ". . . . . . . .      bB=Bishop      CAPS=White\n"
        ". . . . . . . .      qQ=Queen\n"
        "P P P P P P P P      kK=King\n"
        "R N B Q K B N R \n";
    EXPECT_EQ(output_of([] { print_board(reset_board()); }), expected);
    // Codes outside the pieces are shown, not looked up out of range.
    Board odd = reset_board();
    odd.squares[0] = 99;
    odd.squares[1] = -40;
    // The heading takes 35 characters, so these five are the first three squares of the top row:
    // the two odd codes and the untouched bishop.
    EXPECT_EQ(output_of([&] { print_board(odd); }).substr(35, 5), "? ? b");
}

TEST(Display, ErrorsAndProgress) {
    EXPECT_EQ(output_of([] { print_error(1); }), "    Illegal Move!\n");
    EXPECT_EQ(output_of([] { print_error(2); }), "    Unknown Command!\n");
    EXPECT_EQ(output_of([] { print_error(3); }), "    That Would Leave You In Check!\n");
    EXPECT_EQ(output_of([] { print_error(4); }), "    No En-Passant Capture Possible!\n");
    // An unknown error number prints nothing.
    EXPECT_EQ(output_of([] { print_error(5); }), "");
    // The first digit has nothing to wipe out; later ones begin with a backspace to overwrite the
    // one before. Even 20 of 20 prints the single digit 9, so one backspace is enough.
    EXPECT_EQ(output_of([] { print_progress(1, 0, 20); }), "0");
    EXPECT_EQ(output_of([] { print_progress(1, 7, 20); }), "\b3");
    EXPECT_EQ(output_of([] { print_progress(1, 20, 20); }), "\b9");
    EXPECT_EQ(output_of([] { print_progress(1, 3, 0); }), "\b0");  // no division by zero
    // In mode 2 a count of 3 steps back over two characters and prints a colon, while 4 steps back
    // over one and prints a dot.
    EXPECT_EQ(output_of([] { print_progress(2, 3, 0); }), "\b\b:");
    EXPECT_EQ(output_of([] { print_progress(2, 4, 0); }), "\b.");
    EXPECT_EQ(output_of([] { print_progress(3, 4, 5); }), "");
}

}  // namespace
