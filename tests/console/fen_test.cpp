// FEN and DFEN at the prompt: whole lines read field by field, round trips, the refusals of
// placements the rules cannot play from, and what a set-up position does to the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect.h"
#include "transcript.h"

namespace {

std::string play(const std::vector<std::string>& lines) {
    TranscriptResult r = run_session(typed(lines));
    EXPECT_EQ(r.status, 1) << r.err;
    return r.err;
}

TEST(Fen, WholeLinesRoundTrip) {
    const char* const positions[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq",
        "r3k2r/pppq1ppp/2npbn2/4p3/4P3/2NPBN2/PPPQ1PPP/R3K2R b Kq",
        "8/8/4k3/8/2P5/8/4K3/8 w -",
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1 b -",
    };
    for (const char* fen : positions) {
        // The rest of the line ("- 0 1") reaches the loop, which ignores it.
        std::string err = play({"fen", std::string(fen) + " - 0 1", "dfen"});
        EXPECT_EQ(last_fen(err), std::string(fen) + " -") << err;
        EXPECT_TRUE(in_order(err, {"Input FEN Position: \n(W)hite or (B)lack? \nInput Castling "
                                   "Permissions [KQkq or -] : \n[1]",
                                   ":>\n[1]"}));
        EXPECT_EQ(count_of(err, "Unknown"), 0u);
    }
}

TEST(Fen, FieldsOnSeparateLinesWithRetries) {
    std::string err =
        play({"fen", "4k3/8/8/8/8/8/8/R3K2R", "x", "y", "b", "KQkqX", "", "Kk", "dfen"});
    // Of the rights typed, only those whose king and rook stand at home are kept.
    EXPECT_EQ(last_fen(err), "4k3/8/8/8/8/8/8/R3K2R b K -") << err;
    // Black to move from a set-up position: the move list shows dots for white's move and no
    // en-passant square is derived from it.
    err = play({"fen", "4k3/8/8/8/8/8/8/4K3 b - -", "e8d8", "moves", "1", "2"});
    EXPECT_TRUE(in_order(err, {"\n[1]B:>", "\n[2]W:>",
                               "\n 1.   .......       E8 - D8"
                               "\n 2.   .......\n"}));
}

TEST(Fen, ExtraSquaresOnARankPrintBadFen) {
    std::string err =
        play({"fen", "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", "dfen"});
    EXPECT_EQ(count_of(err, "BAD FEN!\n"), 1u) << err;
    EXPECT_EQ(last_fen(err), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
}

TEST(Fen, PlacementsTheRulesCannotPlayFromAreRefused) {
    struct Case {
        const char* fen;
        const char* reason;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/8/4K3 w -", "Each Side Needs Exactly One King"},
        {"4k3/8/8/8/8/8/8/8 b -", "Each Side Needs Exactly One King"},
        {"4k2k/8/8/8/8/8/8/4K3 w -", "Each Side Needs Exactly One King"},
        {"P3k3/8/8/8/8/8/8/4K3 w -", "Pawn on the First or Last Rank"},
        {"4k3/8/8/8/8/8/8/p3K3 b -", "Pawn on the First or Last Rank"},
        {"4k3/8/8/8/8/QQQQQQQQ/PPPPPPPP/QQQQK3 w -", "More Than 16 Pieces of One Side"},
        {"4k3/8/8/8/8/8/8/4K2r b -", "The Side Not to Move is in Check"},
        {"4k3/4Q3/8/8/8/8/8/4K3 w -", "The Side Not to Move is in Check"},
    };
    for (const Case& c : cases) {
        std::string err =
            play({"e2e4", "fen", std::string(c.fen) + " -", "dfen", "moves", "1", "1"});
        EXPECT_TRUE(in_order(err, {std::string("\n    Position Refused - ") + c.reason + "!\n",
                                   "FEN is: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b "
                                   "KQkq e3\n",
                                   "\n 1.   E2 - E4       .......\n"}))
            << c.fen;
    }
    // In check itself is fine: the side to move answers it.
    std::string err = play({"fen", "4k3/8/8/8/8/8/8/4K2r w - -", "dfen"});
    EXPECT_EQ(last_fen(err), "4k3/8/8/8/8/8/8/4K2r w - -");
    EXPECT_TRUE(in_order(err, {"\n[1]W+:>"}));
}

TEST(Fen, SetUpPositionsResetTheGameButAreNeverLearned) {
    // The clocks go back to 300 seconds, the move number to 1; mate from a set-up position is
    // announced but not learned.
    std::string err = play(
        {"set", "w", "5", "e2e4", "fen", "6k1/5ppp/8/8/8/8/8/R5K1 w - -", "clock", "a1a8", "dfen"});
    EXPECT_TRUE(in_order(err, {"TIMER OFF  White: 300s  Black: 300s\n", "\n[1]W:>\nCHECKMATE!!",
                               "\n[1]B#:>FEN is: R5k1/5ppp/8/8/8/8/8/6K1 b - -\n"}));
    EXPECT_EQ(count_of(err, "Book Learning"), 0u);
    EXPECT_EQ(count_of(err, "Updating Opening Book"), 0u);
}

TEST(Fen, DfenShowsTheEnPassantSquareOfADoubleStepOnly) {
    std::string err = play({"e2e4", "dfen", "g8f6", "dfen", "new", "g1f3", "dfen"});
    EXPECT_TRUE(
        in_order(err, {"FEN is: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3\n",
                       "FEN is: rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq -\n",
                       "FEN is: rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -\n"}));
}

}  // namespace
