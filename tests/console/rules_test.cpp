// The rules of chess as whole sessions show them: castling rights through take-backs,
// captures on the corners and positions read from text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect.h"
#include "transcript.h"

namespace {

// The first list is taken by value, so shared ones such as OPENING stay as they are; the second is
// put after it.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Both kings' sides still free to castle; White's king steps out and back is avoided.
const std::vector<std::string> OPENING = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6"};
// The text runs to the line's end, so a lost right or a stray en-passant square makes the
// comparison fail.
const char* const AFTER_OPENING =
    "FEN is: r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -\n";

// Four rows leave OPENING by a move that costs White rights, go back and expect KQkq again. Where
// castling follows, it must also be legal, leaving only kq. In the corner row the bishop takes on
// h8, and the rook from a7 later retakes there: a rook is back beside an unmoved king, yet the
// right stays lost. The last FEN, with the king still on e8, shows that e8g8 was refused too.
TEST(Rules, CastlingRightsInSessions) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> expected;  // in this order
    } cases[] = {
        {"two take-backs restore the rights a king move ended",
         joined(OPENING, {"e1e2", "f8c5", "r", "r", "dfen", "0-0", "dfen"}),
         {AFTER_OPENING,
          "[4]B:>FEN is: r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b "
          "kq -\n"}},
        {"a castling taken back",
         joined(OPENING, {"0-0", "retake", "dfen", "e1g1", "dfen"}),
         {AFTER_OPENING,
          "[4]B:>FEN is: r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b "
          "kq -\n"}},
        {"undo, as a take-back",
         joined(OPENING, {"h1g1", "f8e7", "undo", "undo", "dfen"}),
         {AFTER_OPENING}},
        {"goto an earlier move",
         joined(OPENING, {"e1f1", "e8e7", "f1e1", "e7e8", "goto", "4", "w", "dfen"}),
         {AFTER_OPENING}},
        {"the rights of a position set up from text come back too",
         {"fen", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq", "e1d1", "e8d8", "r", "r", "dfen"},
         {"FEN is: r3k2r/8/8/8/8/8/8/R3K2R w KQkq -\n"}},
        {"a rook taken on its corner ends that right",
         {"fen", "4k2r/r7/8/8/8/8/1B6/4K3 w k", "b2h8", "dfen", "a7h7", "e1d1", "h7h8", "d1d2",
          "0-0", "e8g8", "dfen"},
         {"FEN is: 4k2B/r7/8/8/8/8/8/4K3 b - -\n", "[3]B:>    Illegal Move!\n", "[3]B:>",
          "FEN is: 4k2r/8/8/8/8/8/3K4/8 b - -\n"}},
        {"a right without its king and rook at home is not read",
         {"fen", "4k3/8/8/8/8/8/8/4K3 w KQkq", "dfen", "fen", "r3k3/8/8/8/8/8/8/4K2R b KQkq",
          "dfen"},
         {"FEN is: 4k3/8/8/8/8/8/8/4K3 w - -\n", "FEN is: r3k3/8/8/8/8/8/8/4K2R b Kq -\n"}},
    };
    for (const Case& c : cases) {
        // Each row gets a session of its own, and a failed check does not keep the later rows from
        // running.
        TranscriptResult r = run_session(typed(c.lines));
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_TRUE(in_order(r.err, c.expected)) << c.what;
    }
}

// A castling is announced like any other move, and a game it wins is learned.
TEST(Rules, CastlingThatChecksIsAnnounced) {
    // E. Lasker - Thomas, London 1912, which ends in a long castling that mates.
    const std::vector<std::string> mating_game = {
        "d2d4", "e7e6", "g1f3", "f7f5", "b1c3", "g8f6", "c1g5", "f8e7", "g5f6",
        "e7f6", "e2e4", "f5e4", "c3e4", "b7b6", "f3e5", "e8g8", "f1d3", "c8b7",
        "d1h5", "d8e7", "h5h7", "g8h7", "e4f6", "h7h6", "e5g4", "h6g5", "h2h4",
        "g5f4", "g2g3", "f4f3", "d3e2", "f3g2", "h1h2", "g2g1", "0-0-0"};
    // In the check row the rook lands on f1 and attacks f8 down the open file. The learned game
    // has 35 half-moves, so its castling is White's move 18. In the set-up mate the rook reaches
    // d1 against the king on d3, while the king on c1 and the knight on g1 cover c2, d2 and e2.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    } cases[] = {
        {"check", {"fen", "5k2/8/8/8/8/8/8/4K2R w K", "0-0"}, {"[1]W:>\nCheck!\n[1]B+:>"}},
        {"mate, learned",
         mating_game,
         {"[18]W:>\nCHECKMATE!!\nUpdating Opening Book:", "[18]B#:>"}},
        {"mate set up from text",
         {"fen", "8/8/8/8/2p1p3/2pkp3/8/R3K1N1 w Q", "e1c1"},
         {"[1]W:>\nCHECKMATE!!\n[1]B#:>"}},
        {"mate in engine mode",
         {"xboard", "protover 2", "force", "setboard 8/8/8/8/2p1p3/2pkp3/8/R3K1N1 w Q - 0 1",
          "usermove e1c1"},
         {"\n1-0 {White mates}\n"}},
    };
    for (const Case& c : cases) {
        TranscriptResult r = run_session(typed(c.lines));
        // The streams are joined, console text first, so that one list of expected texts serves
        // both the prompt rows and the engine row.
        EXPECT_TRUE(in_order(r.err + r.out, c.expected)) << c.what;
    }
}

// A whole FEN line pasted at the prompt keeps its en-passant square.
TEST(Rules, PastedFenLineKeepsItsEnPassantSquare) {
    // The capture rows check that the pawn passed over disappears, not only that the move is
    // accepted. In the last row no white pawn stands on d4, so d3 cannot be real.
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    } cases[] = {
        {"White to take: the game goes on at move 2",
         {"fen", "6r1/8/4k3/3pP3/8/5n2/8/7K w - d6 0 1", "dfen", "e5d6", "dfen"},
         {"[2]W:>FEN is: 6r1/8/4k3/3pP3/8/5n2/8/7K w - d6\n",
          "[2]B:>FEN is: 6r1/8/3Pk3/8/8/5n2/8/7K b - -\n"}},
        {"Black to take",
         {"fen", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1", "ep", "dfen"},
         {"[1]B:>You Capture En-Passant!\n", "FEN is: 4k3/8/8/8/8/3p4/8/4K3 w - -\n"}},
        {"a square no double step can have led to is dropped",
         {"fen", "4k3/8/8/8/4p3/8/8/4K3 b - d3 0 1", "dfen"},
         {"[1]B:>FEN is: 4k3/8/8/8/4p3/8/8/4K3 b - -\n"}},
    };
    for (const Case& c : cases) {
        TranscriptResult r = run_session(typed(c.lines));
        EXPECT_TRUE(in_order(r.err, c.expected)) << c.what;
        // in_order passes over extra text, so this count is what catches a piece of the pasted
        // line, such as its final counters, being read as a command.
        EXPECT_EQ(count_of(r.err, "Unknown Command!"), 0u) << c.what << r.err;
    }
}

// A draw by repetition needs the same side to move, castling rights and en-passant possibility.
TEST(Rules, RepetitionNeedsTheSameRights) {
    // With both knights out, the same placement arises after half-moves 2, 6 and 10. The rook
    // trips to g1 and g8 cost K and k after the first, so only two of the three are equal.
    const std::vector<std::string> rooks = {"g1f3", "g8f6", "h1g1", "h8g8", "g1h1",
                                            "g8h8", "f3g1", "f6g8", "g1f3", "g8f6"};
    // The starting position returns after half-moves 4 and 8 with all rights kept, which makes
    // three with the start.
    const std::vector<std::string> dance = {"g1f3", "g8f6", "f3g1", "f6g8",
                                            "g1f3", "g8f6", "f3g1", "f6g8"};
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        size_t claims;
    } cases[] = {
        {"rights lost between the occurrences", rooks, 0},
        {"rights lost, in engine mode",
         joined({"xboard", "protover 2", "force"}, joined(rooks, {"dfen"})), 0},
        {"a true repetition is still claimed", dance, 1},
        {"a true repetition, in engine mode",
         joined({"xboard", "protover 2", "force"}, joined(dance, {"dfen"})), 1},
    };
    for (const Case& c : cases) {
        TranscriptResult r = run_session(typed(c.lines));
        // The two modes word the draw differently. Adding both counts lets one number serve either
        // mode, and a draw announced twice fails as well.
        EXPECT_EQ(count_of(r.err + r.out, "DRAW by repetition!") +
                      count_of(r.err + r.out, "{Draw by repetition}"),
                  c.claims)
            << c.what << r.err << r.out;
    }
}

}  // namespace
