// Whole two-player sessions at the prompt: typed lines in, the console text out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect.h"
#include "transcript.h"

namespace {

// Plays one session and hands back only its console text. EXPECT_EQ does not stop the test, so the
// text is still compared after a status other than 1.
std::string play(const std::vector<std::string>& lines, const std::vector<std::string>& args = {}) {
    TranscriptResult r = run_session(typed(lines), args);
    EXPECT_EQ(r.status, 1) << r.err;
    return r.err;
}

TEST(Play, ScholarsMateEndsInCheckmate) {
    // After the mate on f7, e8f7 takes a queen guarded by the bishop on c4, while e8d8 runs into
    // Black's own queen; hence two different refusals.
    std::string err = play({"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6", "h5f7", "comp", "e8f7",
                            "e8d8", "moves", "1", "4"});
    EXPECT_TRUE(
        in_order(err, {"\n[1]W:>", "\n[1]B:>", "\n[2]W:>", "\n[2]B:>", "\n[3]W:>", "\n[3]B:>",
                       "\n[4]W:>\nCHECKMATE!!", "\n[4]B#:>", "You are in Checkmate!\n", "\n[4]B#:>",
                       "    That Would Leave You In Check!\n", "\n[4]B#:>", "    Illegal Move!\n",
                       "\n 4.   H5 x F7       .......\n"}));
    EXPECT_EQ(count_of(err, "CHECKMATE!!"), 1u);
    // The mating move is announced as mate alone, without the note for an ordinary check.
    EXPECT_EQ(count_of(err, "\nCheck!"), 0u);
}

TEST(Play, CheckIsAnnouncedAndShownInThePrompt) {
    // The queen on h5 checks along the diagonal to e8. a7a6 ignores that and is refused with the
    // prompt unchanged; g7g6 blocks it, so the "+" goes away.
    std::string err = play({"e2e4", "f7f6", "d1h5", "a7a6", "g7g6"});
    EXPECT_TRUE(in_order(err, {"\n[2]W:>\nCheck!\n[2]B+:>", "    That Would Leave You In Check!\n",
                               "\n[2]B+:>\n[3]W:>"}));
}

TEST(Play, LoydsStalemate) {
    // Nineteen half-moves, so the stalemate falls on White's tenth and Black is to move at 10. The
    // queen's capture on d7 gives the check seen at 6; comp and hint must both answer with the
    // stalemate note.
    std::string err = play({"e2e3", "a7a5", "d1h5", "a8a6", "h5a5", "h7h5", "h2h4",
                            "a6h6", "a5c7", "f7f6", "c7d7", "e8f7", "d7b7", "d8d3",
                            "b7b8", "d3h7", "b8c8", "f7g6", "c8e6", "comp", "hint"});
    EXPECT_TRUE(in_order(err, {"\n[6]B+:>", "\n[10]B$:>", "You are in Stalemate!\n", "\n[10]B$:>",
                               "You are in Stalemate!\n"}));
    EXPECT_EQ(count_of(err, "CHECKMATE"), 0u);
}

TEST(Play, ThreefoldRepetitionByKnightMoves) {
    std::vector<std::string> lines;
    // Each round brings the starting position back, after half-moves 4 and 8. With the position
    // before the first move that makes three, so the claim is due at Black's fourth move.
    for (int i = 0; i < 2; i++)
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) lines.push_back(m);
    lines.push_back("moves");
    lines.push_back("1");
    lines.push_back("5");
    std::string err = play(lines);
    EXPECT_EQ(count_of(err, "You May Claim DRAW by repetition!\n"), 1u) << err;
    EXPECT_TRUE(in_order(err, {"\n[4]B:>You May Claim DRAW by repetition!\n\n[5]W:>"}));
    // A pawn move in between ends the count: no draw.
    err = play({"g1f3", "g8f6", "f3g1", "f6g8", "e2e3", "e7e6", "g1f3", "g8f6", "f3g1", "f6g8",
                "g1f3", "g8f6", "f3g1", "f6g8"});
    // The position after e7e6 stands after half-moves 6, 10 and 14, so the only claim comes at
    // Black's seventh move. The start position, seen just twice before the pawn moves, adds none.
    EXPECT_EQ(count_of(err, "DRAW"), 1u);
    EXPECT_TRUE(in_order(err, {"\n[7]B:>You May Claim DRAW by repetition!\n\n[8]W:>"}));
}

TEST(Play, CastlingBothWaysForBothSides) {
    // Four spellings are tried: 0-0, o-o, E1C1 in capitals and e8c8. The new game starts again at
    // move 1, so its castlings stand in row 5 of the move list.
    std::string err = play({"e2e4", "e7e5", "g1f3", "g8f6", "f1c4", "f8c5",  "0-0",  "dfen", "o-o",
                            "dfen", "new",  "d2d4", "d7d5", "b1c3", "b8c6",  "c1f4", "c8f5", "d1d2",
                            "d8d7", "E1C1", "dfen", "e8c8", "dfen", "moves", "5",    "5"});
    EXPECT_TRUE(
        in_order(err, {"FEN is: rnbqk2r/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 b kq -\n",
                       "FEN is: rnbq1rk1/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w - -\n",
                       "\nNew Game!\n---------\n",
                       "FEN is: r3kbnr/pppqpppp/2n5/3p1b2/3P1B2/2N5/PPPQPPPP/2KR1BNR b kq -\n",
                       "FEN is: 2kr1bnr/pppqpppp/2n5/3p1b2/3P1B2/2N5/PPPQPPPP/2KR1BNR w - -\n",
                       "\n 5.   0-0-0         0-0-0  \n"}));
    // Castling words with the king's move are castling only while the right is there.
    err = play({"e2e4", "e7e5", "g1f3", "g8f6", "f1c4", "f8c5", "e1e2", "e8e7", "e2e1", "e7e8",
                "e1g1", "0-0", "e8g8", "o-o", "dfen"});
    // The kings have gone out and back, so the pieces stand as if castling were possible and only
    // the lost rights forbid it. It is White's turn throughout, which rules out e8g8 in any case.
    EXPECT_TRUE(in_order(err, {"\n[6]W:>    Illegal Move!\n", "\n[6]W:>    Illegal Move!\n",
                               "\n[6]W:>    Illegal Move!\n", "\n[6]W:>    Illegal Move!\n",
                               "FEN is: rnbqk2r/pppp1ppp/5n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w "
                               "- -\n"}));
}

TEST(Play, CastlingRefusals) {
    // Pieces in between; through an attacked square; out of check; a right read without its
    // rook on the corner is dropped.
    std::string err = play({"0-0", "o-o-o", "fen", "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq -", "0-0",
                            "dfen", "0-0-0", "dfen"});
    // The rook on f2 attacks f1, which the king would cross on the short side. It attacks neither
    // e1, d1 nor c1, so the long castling from the same position goes through.
    EXPECT_TRUE(in_order(
        err, {"\n[1]W:>    Illegal Move!\n", "\n[1]W:>    Illegal Move!\n",
              "\n[1]W:>    Illegal Move!\n", "FEN is: r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq -\n",
              "FEN is: r3k2r/8/8/8/8/8/5r2/2KR3R b kq -\n"}));
    err = play({"fen", "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", "h8h1", "0-0-0", "0-0", "dfen"});
    // White is in check after Rxh1+: neither castling is allowed. The rook taken on its corner
    // ends that right, and the black rook leaving h8 ends Black's.
    EXPECT_TRUE(in_order(err, {"\n[2]W+:>    Illegal Move!\n", "\n[2]W+:>    Illegal Move!\n",
                               "FEN is: r3k3/8/8/8/8/8/8/R3K2r w Qq -\n"}));
    err = play({"fen", "r3k2r/8/8/8/R7/8/8/4K2R w KQkq -", "a4a5", "dfen"});
    // The text claims Q, but White's rook stands on a4 and a1 is empty, so K alone is left of
    // White's rights.
    EXPECT_EQ(last_fen(err), "r3k2r/8/8/R7/8/8/8/4K2R b Kkq -") << err;
    err = play({"fen", "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "a1a4", "h8h5", "dfen"});
    // One rook of each side leaves its corner, and each side loses only the right on that wing.
    EXPECT_EQ(last_fen(err), "r3k3/8/8/7r/R7/8/8/4K2R w Kq -") << err;
    // A second rook leaving the file keeps the right of the rook still on its corner, so the
    // castling stays legal.
    err =
        play({"fen", "r3k2r/r7/8/8/7R/8/8/R3K2R w KQkq -", "h4h5", "a7a6", "e1g1", "e8c8", "dfen"});
    EXPECT_EQ(last_fen(err), "2kr3r/8/r7/7R/8/8/8/R4RK1 w - -") << err;
}

TEST(Play, EnPassantByCommandAndByCoordinates) {
    const std::vector<std::string> setup = {"d2d4", "a7a6", "d4d5", "a6a5",
                                            "f2f4", "h7h6", "f4f5", "e7e5"};
    // The set-up leaves white pawns on d5 and f5 beside the pawn that just reached e5, so ep has
    // to ask for a file. The answer x leaves no text behind; f then captures, and the d5 pawn
    // stays.
    std::vector<std::string> lines = setup;
    for (const char* l : {"ep", "x", "f", "dfen", "moves", "5", "5"}) lines.push_back(l);
    std::string err = play(lines);
    EXPECT_TRUE(in_order(
        err, {"\n[5]W:>    Take From Which File? (D or F)  You Capture En-Passant!\n", "\n[5]B:>",
              "FEN is: rnbqkbnr/1ppp1pp1/4P2p/p2P4/8/8/PPP1P1PP/RNBQKBNR b "
              "KQkq -\n",
              "\n 5.   F5 x E6       .......\n"}));
    lines = setup;
    for (const char* l : {"d5e6", "dfen", "r", "dfen"}) lines.push_back(l);
    err = play(lines);
    // Taking the capture back must restore the black pawn on e5 and the en-passant square e6 as
    // well, or the capture could not be played again.
    EXPECT_TRUE(
        in_order(err, {"FEN is: rnbqkbnr/1ppp1pp1/4P2p/p4P2/8/8/PPP1P1PP/RNBQKBNR b KQkq -\n",
                       "FEN is: rnbqkbnr/1ppp1pp1/7p/p2PpP2/8/8/PPP1P1PP/RNBQKBNR w KQkq e6\n"}));
    // One capturing pawn: no question. Too late, or never possible: refused.
    err = play({"ep", "e2e4", "d7d5", "e4e5", "f7f5", "EP", "dfen", "ep", "a7a6", "ep"});
    // Only the pawn on e5 can take on f6, so the capture follows without a question. The next two
    // tries come after moves that were no double step.
    EXPECT_TRUE(in_order(
        err, {"\n[1]W:>    No En-Passant Capture Possible!\n", "\n[3]W:>You Capture En-Passant!\n",
              "FEN is: rnbqkbnr/ppp1p1pp/5P2/3p4/8/8/PPPP1PPP/RNBQKBNR b KQkq -\n",
              "\n[3]B:>    No En-Passant Capture Possible!\n",
              "\n[4]W:>    No En-Passant Capture Possible!\n"}));
    // En passant that would expose the king along the rank.
    err = play({"fen", "8/3p4/8/K3P2r/8/8/8/7k b - -", "d7d5", "ep", "e5d6", "dfen"});
    // The capture would take both the e5 and d5 pawns off the fifth rank and open it from the rook
    // on h5 to the king on a5. The FEN still names d6: the square is shown even though the capture
    // is illegal.
    EXPECT_TRUE(
        in_order(err, {"\n[2]W:>    No En-Passant Capture Possible!\n",
                       "\n[2]W:>    Illegal Move!\n", "FEN is: 8/8/8/K2pP2r/8/8/8/7k w - d6\n"}));
    err = play({"fen", "8/8/8/8/k2p3R/8/4P3/4K3 w - -", "e2e4", "ep", "d4e3", "dfen"});
    // The same for Black: d4 and e4 would both empty, opening the fourth rank from h4 to a4.
    EXPECT_TRUE(
        in_order(err, {"\n[1]B:>    No En-Passant Capture Possible!\n",
                       "\n[1]B:>    Illegal Move!\n", "FEN is: 8/8/8/8/k2pP2R/8/8/4K3 b - e3\n"}));
}

TEST(Play, PromotionAskedAndGiven) {
    std::string err = play({"fen", "4k3/P7/8/8/8/8/6p1/4K3 w - -", "a7a8", "x", "n", "dfen",
                            "g2g1r", "dfen", "moves", "1", "1"});
    // The wrong answer x leaves the question open, and n then puts a knight on a8. The rook
    // promoted on g1 checks the king on e1 along the first rank.
    EXPECT_TRUE(in_order(
        err, {"\n[1]W:>\nChoose a Piece.[Q,R,B,N]..", "\n[1]B:>",
              "FEN is: N3k3/8/8/8/8/8/6p1/4K3 b - -\n", "\n[1]B:>\nCheck!\n[2]W+:>",
              "FEN is: N3k3/8/8/8/8/8/8/4K1r1 w - -\n", "\n 1.   P-A8(N)       P-G1(R)\n"}));
    // The question is not printed again after x, and g2g1r brings its own letter, so one is the
    // right count.
    EXPECT_EQ(count_of(err, "Choose a Piece"), 1u);
    // A letter on a move that does not reach the last rank is ignored; a wrong letter is no
    // move at all.
    err = play({"e2e4q", "e7-e5", "E2E4", "g1f3x", "dfen"});
    // The dash in e7-e5 is accepted. E2E4 is understood as a move but refused because e2 is empty
    // by then, whereas g1f3x is not even read as a move.
    EXPECT_TRUE(
        in_order(err, {"\n[1]B:>\n[2]W:>    Illegal Move!\n", "\n[2]W:>    Unknown Command!\n",
                       "FEN is: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6\n"}));
    // Promotion by capture, with the letter given.
    err = play({"fen", "1r2k3/P7/8/8/8/8/8/4K3 w - -", "a7b8q", "dfen"});
    EXPECT_EQ(last_fen(err), "1Q2k3/8/8/8/8/8/8/4K3 b - -") << err;
}

TEST(Play, RetakeUndoAndGoto) {
    std::string err = play(
        {"retake", "goto", "e2e4", "e7e5", "g1f3", "R",    "dfen", "undo", "dfen", "undo", "UNDO",
         "dfen",   "e2e4", "e7e5", "g1f3", "b8c6", "goto", "0",    "goto", "4",    "goto", "3",
         "w",      "goto", "3",    "b",    "goto", "1",    "B",    "dfen", "goto", "x",    "dfen"});
    // Goto takes turns already reached: with White to move at 3, both 0 and 4 are refused, and so
    // is 3 for Black. A word such as x leaves the position unchanged and is then read as a
    // command, which gives the "Unknown Command!" before the last FEN.
    EXPECT_TRUE(in_order(
        err,
        {"\n[1]W:>First Move!!\n", "\n[1]W:>First Move!!\n", "\n[2]B:>\nCurrent Position\n",
         "FEN is: rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6\n",
         "FEN is: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3\n",
         "\n[1]W:>First Move!!\n", "FEN is: rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -\n",
         "\n[3]W:>\nGoto Which Move? - Illegal Entry", "\nGoto Which Move? - Illegal Entry",
         "\nGoto Which Move? - \n(W)hite or (B)lack? \nCurrent Position\n",
         "\n[3]W:>\nGoto Which Move? - \n(W)hite or (B)lack? Illegal Entry",
         "\nGoto Which Move? - \n(W)hite or (B)lack? \nCurrent Position\n", "\n[1]B:>",
         "FEN is: rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3\n",
         "\n[1]B:>\nGoto Which Move? -     (Unchanged)\n[1]B:>    Unknown Command!\n\n[1]B:>FEN "
         "is: "}));
    // With the timer on every take-back is refused.
    err = play({"e2e4", "timer", "r", "goto", "undo"});
    EXPECT_EQ(count_of(err, "This option is disabled in TIMER mode!\n"), 3u) << err;
    // A position set up with black to move has no earlier position to go back to.
    err = play({"fen", "4k3/8/8/8/8/8/8/R3K3 b Q -", "e8d7", "r", "r", "goto", "1", "w", "dfen"});
    EXPECT_TRUE(in_order(
        err, {"\n[2]W:>\nCurrent Position\n", "\n[1]B:>First Move!!\n",
              "(W)hite or (B)lack? Illegal Entry", "FEN is: 4k3/8/8/8/8/8/8/R3K3 b Q -\n"}));
}

TEST(Play, MovesOverARange) {
    std::string err =
        play({"moves", "1", "1", "e2e4",  "e7e5", "g1f3", "b8c6", "f1b5", "moves", "2", "3",
              "moves", "0", "9", "moves", "3",    "1",    "2",    "3",    "moves", "x"});
    // A range of 0 to 9 is cut to the moves that exist, 1 to 3. A finish before the start is asked
    // for again: with start 3, the answers 1 and 2 are refused and 3 is taken. In a game without
    // moves the list is one dotted row.
    EXPECT_TRUE(in_order(err, {"\nStart at - \nFinish at - \n 1.   .......\n",
                               "\nStart at - \nFinish at - \n 2.   G1 - F3       B8 - C6"
                               "\n 3.   F1 - B5       .......\n",
                               "\n 1.   E2 - E4       E7 - E5\n 2.   G1 - F3       B8 - C6"
                               "\n 3.   F1 - B5       .......\n",
                               "\nStart at - \nFinish at - Illegal Entry\nFinish at - Illegal "
                               "Entry\nFinish at - \n 3.   F1 - B5       .......\n",
                               "\n[3]B:>\nStart at -     (Unchanged)\n[3]B:>"}));
}

TEST(Play, LongLinesAndIgnoredLines) {
    std::string long_line(100, 'a');
    std::string err = play({long_line, std::string(99, ' '), "bm", "-", "- 0 1", "e2e4; x", "Help",
                            "e9e4", "i2i4", "e3e4", "e7e5", "a", "b"});
    // The prompt stays at White's first move, which shows that "e2e4; x" was not played; e7e5 is
    // refused for the same reason. e9e4 and i2i4 name squares off the board, and e3e4 starts from
    // an empty one.
    EXPECT_TRUE(in_order(err, {"\n[1]W:>    Unknown Command!\n\n[1]W:>    Unknown Command!\n"
                               "\n[1]W:>\n[1]W:>\n[1]W:>\n[1]W:>\n[1]W:>    Illegal Move!\n",
                               "\n[1]W:>    Illegal Move!\n\n[1]W:>    Illegal Move!\n"
                               "\n[1]W:>    Illegal Move!\n\n[1]W:>    Illegal Move!\n",
                               "\n[1]W:>\nPosition on Turn 1\n", "\n[1]W:>\nCurrent Position\n"}));
}

}  // namespace
