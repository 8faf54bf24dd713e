/*
 * Checks that chess games in PGN text are read, counted, imported and exported as expected.
 * Low-level tests write movetext to a file in a Workspace, run the reader or the counter on the
 * open stream, and compare the moves as coordinate strings. The import and export tests work
 * through the program's dialogs instead: the typed answers must be queued with input_from_string
 * before the call, and the moves travel through the global history array. That array outlives each
 * test, so a test that depends on its contents fills or clears it first. Messages are compared
 * with the console text that the Workspace captures.
 */
#include "files/pgn.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "board/rules.h"
#include "game_files_support.h"

namespace {

using files_test::fixture;
using files_test::short_fen;
using files_test::Workspace;

// Lets unique_ptr own a C stream, so it is closed even when a failed ASSERT returns early from a
// test. unique_ptr does not call its deleter on a null pointer, so a failed fopen does not reach
// fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The file name is fixed, so a second call with the same Workspace reuses the same file. The
// caller declares the Workspace before the returned stream; locals are destroyed in reverse order,
// so the stream closes before the folder is given up.
FilePtr open_text(const Workspace& ws, const std::string& text) {
    std::string path = ws.dir + "movetext.pgn";
    write_file(path, text);
    return FilePtr(std::fopen(path.c_str(), "r"));
}

// Reads just the first game of the text. The stream closes on return, so a test that needs the
// following games calls open_text itself and keeps the stream.
std::optional<std::vector<Move>> read_text(const Workspace& ws, const std::string& text) {
    FilePtr f = open_text(ws, text);
    return read_pgn_game(f.get());
}

// Inverse of files_test::coord. Columns count from the a-file and rows from rank 8 downwards, so
// fx 4, fy 6 gives "e2". Promotion, castling and en passant do not show in the string, which is
// why other tests check those fields separately.
std::string coords(const Move& m) {
    std::string s;
    s += static_cast<char>('a' + m.fx);
    s += static_cast<char>('8' - m.fy);
    s += static_cast<char>('a' + m.tx);
    s += static_cast<char>('8' - m.ty);
    return s;
}

// The separator goes in front of each move but the first, so there is no trailing space and an
// empty list gives "", matching the literals in the tests.
std::string all_coords(const std::vector<Move>& moves) {
    std::string s;
    for (const Move& m : moves) s += (s.empty() ? "" : " ") + coords(m);
    return s;
}

// The tag line, the move numbers and the closing 1/2-1/2 must leave no trace: six moves come back
// and the console stays silent.
TEST(ReadPgn, ExampleMovetextReadsSixMovesAndSkipsTheResult) {
    Workspace ws;
    auto moves = read_text(ws, "[Event \"x\"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 1/2-1/2\n");
    ASSERT_TRUE(moves.has_value());
    EXPECT_EQ(all_coords(*moves), "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6");
    EXPECT_EQ(ws.err, "");
}

// Movetext as published, and the tokens outside the plain subset: what is read, and what the
// console says. Every case starts from the initial position.
TEST(ReadPgn, TokensCommentsVariationsAndMessages) {
    // The 3000 letters overrun the token buffer, and the tail puts a parenthesis, a move and a
    // bracket inside the braces. The reader has to stay in the comment until "}", so the move
    // after it, e5, is still read as Black's reply to e4.
    const std::string long_comment = "{" + std::string(3000, 'x') + " (1. d4) [%x] }";
    struct Case {
        const char* what;
        std::string text;
        const char* moves;  // null: the game is rejected
        const char* err;
    } cases[] = {
        {"0-1 is a result, 0-0 castles", "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. 0-0 Nf6 0-1",
         "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6", ""},
        {"O-O and O-O-O", "1. d4 d5 2. Nc3 Nc6 3. Bf4 Bf5 4. Qd2 Qd7 5. O-O-O O-O-O",
         "d2d4 d7d5 b1c3 b8c6 c1f4 c8f5 d1d2 d8d7 e1c1 e8c8", ""},
        {"mate ends the game and its line", "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# Ke7 5. Qe6\n",
         "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7", ""},
        {"glued move numbers", "1.e4 e5 2.Nf3 Nc6 3.Bb5 3...a6 4.Ba4",
         "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4", ""},
        {"variations are skipped whole, nested too",
         "1. e4 (1. d4 d5 (1... Nf6 2. c4) 2. c4) e5 (1... c5 {a (comment)}) 2. Nf3 *",
         "e2e4 e7e5 g1f3", ""},
        {"glyphs, comments, a line comment",
         "1. e4 $1 {good} e5 $2 {[%eval 0.3]} 2. Nf3!? ; e4 e5\nNc6 *", "e2e4 e7e5 g1f3 b8c6", ""},
        {"a move glued to its comment", "1. e4{best} e5{[%clk 0:10:00]}2. Nf3", "e2e4 e7e5 g1f3",
         ""},
        {"signs after a move", "1. e4! e5? 2. Nf3?! Nc6!! 3. Bb5+? a6",
         "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", ""},
        {"unbalanced brace", "1. e4 } e5 2. Nf3", "e2e4 e7e5 g1f3",
         "Bad Bracket Formation in PGN!\n"},
        {"comment longer than the token buffer", "1. e4 " + long_comment + " e5", "e2e4 e7e5", ""},
        {"comment never closed", "1. e4 e5 {to the end", "e2e4 e7e5", ""},
        {"no newline at the end", "1. e4 e5", "e2e4 e7e5", ""},
        {"e4 from e3", "1. e3 d6 2. e4", "e2e3 d7d6 e3e4", ""},
        {"en passant marks", "1. e4 a6 2. e5 d5 3. exd6ep c5 4. d4 Nc6 5. d5 e5 6. dxe6 e.p. Qxd6",
         "e2e4 a7a6 e4e5 d7d5 e5d6 c7c5 d2d4 b8c6 d4d5 e7e5 d5e6 d8d6", ""},
        {"promotion without its sign, lower-case piece",
         "1. h4 g5 2. hxg5 Nf6 3. gxf6 Rg8 4. fxe7 Rg6 5. exf8Q++ Kxf8 6. a4 b5 7. axb5 a6 8. bxa6 "
         "Bb7 "
         "9. axb7 Nc6 10. bxa8=q",
         "h2h4 g7g5 h4g5 g8f6 g5f6 h8g8 f6e7 g8g6 e7f8 e8f8 a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 "
         "b8c6 "
         "b7a8",
         ""},
        {"illegal pawn move", "1. e4 e5 2. e5", nullptr, "Error in parsing move e5!\n"},
        {"pawn move too far", "1. e5", nullptr, "Error in parsing move e5!\n"},
        {"capture of nothing", "1. exd3", nullptr, "Error in parsing move exd3!\n"},
        {"unresolved piece", "1. e4 e5 2. Nd4", nullptr,
         "Problem in PGN - Move Nd4 unresolved\nError in parsing move Nd4!\n"},
        {"strange pawn move", "1. e4 zz9", nullptr,
         "Strange Pawn Move in PGN : zz9\nError in parsing move zz9!\n"},
        {"null move", "1. e4 --", nullptr,
         "Strange Pawn Move in PGN : --\nError in parsing move --!\n"},
        {"castling through pieces", "1. O-O", nullptr, "Error in parsing move O-O!\n"},
        {"token longer than the buffer", "1. e4 " + std::string(1500, 'e'), nullptr, nullptr},
    };
    // A new Workspace for each case empties the captured console text, so a message from one case
    // cannot satisfy or spoil the next. The trace names the case when a check fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws;
        auto moves = read_text(ws, c.text);
        // A rejected game gives no value at all, not the moves read before the bad token: "1. e4
        // e5 2. e5" must not come back as two moves.
        if (c.moves == nullptr) {
            EXPECT_FALSE(moves.has_value());
        } else {
            ASSERT_TRUE(moves.has_value()) << ws.err;
            EXPECT_EQ(all_coords(*moves), c.moves);
        }
        // A null err leaves the message unchecked, as for the 1500-letter token, whereas ""
        // demands that nothing was printed.
        if (c.err) {
            EXPECT_EQ(ws.err, c.err);
        }
    }
}

// Checks what a coordinate string cannot show. Moves are indexed by half-move from 0: White's move
// n is at 2n - 2 and Black's at 2n - 1, so 3. exd6 is entry 4 and 7... O-O-O is entry 13.
TEST(ReadPgn, SpecialFieldsOfTheMovesRead) {
    Workspace ws;
    FilePtr f(std::fopen(fixture("rare_moves.pgn").c_str(), "r"));
    ASSERT_TRUE(f);
    // The three calls share one stream and must stay in file order, since each one continues where
    // the last stopped.
    auto castling = read_pgn_game(f.get());
    auto promotions = read_pgn_game(f.get());
    auto disambiguation = read_pgn_game(f.get());
    ASSERT_TRUE(castling && promotions && disambiguation) << ws.err;

    // The ep field holds the from-column minus the to-column, here e (4) minus d (3), which is 1.
    // Pieces are signed by colour, so a captured black pawn is -PAWN.
    const Move& ep = (*castling)[4];  // 3. exd6
    EXPECT_EQ(coords(ep), "e5d6");
    EXPECT_EQ(ep.ep, 1);
    EXPECT_EQ(ep.captured, -PAWN);
    EXPECT_EQ((*castling)[13].castle, 2);  // 7... O-O-O, as the king's move
    EXPECT_EQ(coords((*castling)[13]), "e8c8");

    // A promotion piece carries the mover's sign: KNIGHT for White on entry 8, -QUEEN for Black on
    // entry 9.
    EXPECT_EQ((*promotions)[8].promotion, KNIGHT);  // 5. gxh8=N
    EXPECT_EQ((*promotions)[8].captured, -ROOK);
    EXPECT_EQ((*promotions)[9].promotion, -QUEEN);  // 5... bxa1=Q
    EXPECT_EQ(coords((*promotions)[14]), "e3e4");   // 8. e4 with the pawn on e3

    // Here the text alone does not settle the starting square; the reader needs the position,
    // including pins, to choose between pieces of one kind.
    EXPECT_EQ(coords((*disambiguation)[4]), "g1f3");   // 3. Nf3: the d2 knight is pinned
    EXPECT_EQ(coords((*disambiguation)[11]), "b8d7");  // 6... Nbd7 beside Nf6
    EXPECT_EQ(coords((*disambiguation)[18]), "a3e3");  // 10. Rae3
    EXPECT_EQ(coords((*disambiguation)[20]), "e1e2");  // 11. R1e2 beside Re3
    EXPECT_EQ((*disambiguation)[10].castle, 1);
}

// Four games and then the end of the file. In the first, a line beginning with "[" lies inside a
// comment and must not end the game. The third has no moves but does have a result, so it comes
// back as an empty list, which differs from the missing value at the end. The two Event lines of
// the fourth form one tag group and so one game.
TEST(ReadPgn, StopsAtTheNextGameAndLeavesItsTags) {
    Workspace ws;
    FilePtr f = open_text(ws,
                          "[Event \"a\"]\n\n1. e4 {[%eval 0.3]\n[not a tag]} e5\n"
                          "[Event \"b\"]\n[Site \"s\"]\n\n1. d4 *\n\n[Event \"c\"]\n\n*\n"
                          "[Event \"d\"]\n[Event \"e\"]\n\n1. c4\n");
    auto a = read_pgn_game(f.get());
    auto b = read_pgn_game(f.get());
    auto c = read_pgn_game(f.get());
    auto d = read_pgn_game(f.get());
    auto end = read_pgn_game(f.get());
    ASSERT_TRUE(a && b && c && d);
    EXPECT_EQ(all_coords(*a), "e2e4 e7e5");
    EXPECT_EQ(all_coords(*b), "d2d4");
    EXPECT_TRUE(c->empty());
    EXPECT_EQ(all_coords(*d), "c2c4");
    EXPECT_FALSE(end.has_value());
}

// A "[" within a movetext line ends that game; the next game is the one whose tags begin a
// line, as the game count has it.
TEST(ReadPgn, BracketInsideAMovetextLineEndsTheGame) {
    // The first game gives e2e4 alone: e5 and the whole second line after the bracket are dropped,
    // and must not turn up as a game of their own between the two.
    Workspace ws;
    FilePtr f = open_text(ws,
                          "[Event \"a\"]\n\n1. e4 [x] e5\n2. Nf3 Nc6\n\n"
                          "[Event \"b\"]\n\n1. d4 *\n");
    auto a = read_pgn_game(f.get());
    auto b = read_pgn_game(f.get());
    ASSERT_TRUE(a && b) << ws.err;
    EXPECT_EQ(all_coords(*a), "e2e4");
    EXPECT_EQ(all_coords(*b), "d2d4");
    EXPECT_FALSE(read_pgn_game(f.get()).has_value());
}

// A heading without brackets is passed over and the moves below it are read. Text with neither
// moves nor a result, whether empty or just tags, gives no value.
TEST(ReadPgn, MovetextMayFollowACommentOrStandWithoutTags) {
    Workspace ws;
    auto commented = read_text(ws, "[Event \"a\"]\n\n{ an opening\nremark } 1. e4 e5\n");
    ASSERT_TRUE(commented.has_value());
    EXPECT_EQ(all_coords(*commented), "e2e4 e7e5");
    auto bare = read_text(ws, "some heading\n\n1.d4 d5");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(all_coords(*bare), "d2d4 d7d5");
    EXPECT_FALSE(read_text(ws, "").has_value());
    EXPECT_FALSE(read_text(ws, "[Event \"only tags\"]\n").has_value());
}

// Neighbouring tag lines count once, so Event and Site together are one game, while a blank line
// between two tags separates two games. Text without tags counts as 0 even though read_pgn_game
// can read moves from it, so a count of 0 does not mean there is nothing to load.
TEST(CountPgn, CountsTagGroupsUpToTheEndOfTheFile) {
    struct Case {
        const char* what;
        const char* text;
        int games;
    } cases[] = {
        {"empty", "", 0},
        {"no tags at all", "1. e4 e5 2. Nf3", 0},
        {"one game, no final newline", "[Event \"a\"]\n\n1. e4 e5", 1},
        {"two games", "[Event \"a\"]\n[Site \"b\"]\n\n1. e4 *\n\n[Event \"c\"]\n\n1. d4 *\n", 2},
        {"a heading before the first game", "notes\n[Event \"a\"]\n\n1. e4\n[Event \"b\"]\n1. d4",
         2},
        {"a bracket inside a comment", "[Event \"a\"]\n\n1. e4 {\n[%eval 1]\n} e5\n", 1},
        {"a game without movetext", "[Event \"a\"]\n\n[Event \"b\"]\n\n1. e4\n", 2},
        {"last line a tag without newline", "[Event \"a\"]\n\n1. e4\n[Event \"b\"]", 2},
        // Only a line that begins with "[" starts the next game.
        {"a bracket inside a movetext line",
         "[Event \"a\"]\n\n1. e4 [x] e5\n2. Nf3 Nc6\n\n[Event \"b\"]\n\n1. d4 *\n", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws;
        FilePtr f = open_text(ws, c.text);
        EXPECT_EQ(count_pgn_games(f.get()), c.games);
    }
}

// IMPORT of real games and of the constructed ones: each game's final position must match the
// FinalPosition tag written into the fixture, and the history must replay to it.
TEST(ImportPgn, GamesReplayToTheFixturePositions) {
    for (const char* name :
         {"rare_moves.pgn", "lichess.pgn", "steinitz.pgn", "morphy.pgn", "annotated.pgn"}) {
        // The expected positions come from the same text that is copied into the Workspace, so a
        // game added to a fixture with its FinalPosition tag is tested without a change here.
        std::string text = read_file(fixture(name));
        std::vector<std::string> expected = files_test::final_positions(text);
        ASSERT_FALSE(expected.empty()) << name;
        for (size_t k = 1; k <= expected.size(); ++k) {
            SCOPED_TRACE(std::string(name) + " game " + std::to_string(k));
            Workspace ws;
            write_file(ws.dir + name, text);
            // The answers are the file name and then the game number, counted from 1, hence
            // expected[k - 1] below. The name is typed with its extension here and without it in
            // other tests; both forms must find the file.
            input_from_string(std::string(name) + "\n" + std::to_string(k) + "\n");
            std::optional<GameRecord> g = import_pgn(history);
            ASSERT_TRUE(g.has_value());
            EXPECT_EQ(ws.err.find("Error"), std::string::npos) << ws.err;
            EXPECT_EQ(ws.err.find("Problem"), std::string::npos) << ws.err;
            EXPECT_EQ(short_fen(g->squares, g->side_to_move, g->castle), expected[k - 1]);

            // Replays the history from the initial position as a second check, independent of the
            // board that import returned.
            Board bd = reset_board();
            // Turns the move about to be played into the number of half-moves already made: move
            // 10 with White to play gives 20 - 2 = 18, and move 4 with Black to play gives 8 - 1 =
            // 7.
            int played = 2 * g->move_number - (g->side_to_move == WHITE ? 2 : 1);
            for (int i = 0; i < played; ++i) {
                EXPECT_EQ(history[i].score, 0);
                bd = do_move(bd, history[i], i % 2 == 0 ? WHITE : BLACK);
            }
            // ASSERT rather than EXPECT, so a wrong board stops at its first differing square
            // instead of reporting up to 64.
            for (int i = 0; i < 64; ++i) ASSERT_EQ(bd.squares[i], g->squares[i]) << i;
        }
    }
}

TEST(ImportPgn, AsksForTheGameNumberUntilItIsInRange) {
    Workspace ws;
    std::string text = read_file(fixture("rare_moves.pgn"));
    write_file(ws.dir + "three.pgn", text);
    // After the file name, 0 is too low, 4 is too high and x is no number, so each brings the
    // prompt back. The fourth answer, 2, is accepted, which makes four prompts in all.
    input_from_string("three\n0\n4\nx\n2\n");
    std::optional<GameRecord> g = import_pgn(history);
    ASSERT_TRUE(g.has_value());
    const std::string prompt = "Load Which Game Number? [1-3] : ";
    EXPECT_EQ(ws.err, prompt + prompt + prompt + prompt);
    EXPECT_EQ(short_fen(g->squares, g->side_to_move, g->castle),
              files_test::final_positions(text)[1]);
    EXPECT_EQ(g->move_number, 10);
    EXPECT_EQ(g->side_to_move, WHITE);
    ASSERT_EQ(files_test::shell_commands.size(), 1u);
    EXPECT_EQ(files_test::shell_commands[0], "ls '" + ws.dir + "'*.pgn");
    EXPECT_NE(ws.out.find("\nDirectory of *.pgn Files\n\n"), std::string::npos);
}

// The text has no tags, and the input holds just a file name because no game number is asked for.
// The rights are ordered White short, White long, Black short, Black long. Rh3 already costs White
// the short side, so castle[1] is the entry that shows the effect of Ke2. Black's king and h8 rook
// have not moved, so castle[2] stays 1.
TEST(ImportPgn, RightsFollowKingAndRookMoves) {
    Workspace ws;
    write_file(ws.dir + "rights.pgn", "1. h4 a5 2. Rh3 Ra6 3. e4 e5 4. Ke2 *");
    input_from_string("rights\n");
    std::optional<GameRecord> g = import_pgn(history);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->castle[0], 0);  // the king moved
    EXPECT_EQ(g->castle[1], 0);
    EXPECT_EQ(g->castle[2], 1);
    EXPECT_EQ(g->castle[3], 0);  // the a8 rook moved
    EXPECT_EQ(g->move_number, 4);
    EXPECT_EQ(g->side_to_move, BLACK);
}

// An unreadable game still returns a record, holding the initial position, unlike a missing file
// or a refused set-up, which return nothing.
TEST(ImportPgn, UnreadableGameGivesTheInitialPosition) {
    Workspace ws;
    write_file(ws.dir + "bad.pgn", "[Event \"x\"]\n\n1. e4 e5 2. Ke3 *\n");
    // Marks the history with a move the file does not contain. If e4 had been stored before Ke3
    // failed, history[0].fx would be 4 instead of the 0 of a2a3.
    for (int i = 0; i < 4; ++i) history[i] = files_test::coord("a2a3");
    input_from_string("bad\n");
    std::optional<GameRecord> g = import_pgn(history);
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(ws.err, "Problem in PGN - Move Ke3 unresolved\nError in parsing move Ke3!\n");
    EXPECT_EQ(g->move_number, 1);
    EXPECT_EQ(g->side_to_move, WHITE);
    Board start = reset_board();
    for (int i = 0; i < 64; ++i) EXPECT_EQ(g->squares[i], start.squares[i]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g->castle[i], 1);
    EXPECT_EQ(history[0].fx, 0);  // nothing was written into the history
}

TEST(ImportPgn, MissingFileReturnsNothing) {
    Workspace ws;
    input_from_string("nowhere\n");
    EXPECT_FALSE(import_pgn(history).has_value());
    EXPECT_NE(ws.out.find("\n!!! Cannot Open File !!!"), std::string::npos);
}

// Overwrites just the leading entries; later ones keep what an earlier test left. That does no
// harm as long as the export is asked for no more half-moves than were set. The list must fit in
// the history, as nothing here checks its length.
void set_history(const std::vector<Move>& moves) {
    for (size_t i = 0; i < moves.size(); ++i) history[i] = moves[i];
}

// The arguments name the move about to be played, not the last one made. Repeated calls answer
// with the same file name, so each export replaces the one before.
std::string exported(int move_number, int side) {
    input_from_string("out\n");
    export_pgn(move_number, side);
    return read_file(paths.game_dir + "out.pgn");
}

// Six half-moves are stored, but the arguments decide how many are written: move 3 with White to
// play gives four, with Black to play five, and move 1 with White to play none. The stored a7a6
// must not appear in any of them.
TEST(ExportPgn, WritesTheMovesPlayedUpToTheSideToMove) {
    using files_test::coord;
    Workspace ws;
    set_history(
        {coord("e2e4"), coord("e7e5"), coord("g1f3"), coord("b8c6"), coord("f1b5"), coord("a7a6")});
    EXPECT_EQ(exported(3, WHITE), "1. e2-e4 e7-e5 2. g1-f3 b8-c6 \n*");
    EXPECT_EQ(exported(3, BLACK), "1. e2-e4 e7-e5 2. g1-f3 b8-c6 3. f1-b5 \n*");
    EXPECT_EQ(exported(1, WHITE), "\n*");
    EXPECT_NE(ws.out.find("\nDirectory of *.pgn files\n"), std::string::npos);
    EXPECT_NE(ws.out.find("\nFile Exported O.K.!\n"), std::string::npos);
    EXPECT_EQ(files_test::shell_commands[0], "ls '" + paths.game_dir + "'*.pgn");
}

TEST(ExportPgn, FourPairsOnTheFirstLineThenFiveAndCastlingAsTheKingsMove) {
    using files_test::coord;
    Workspace ws;
    std::vector<Move> moves;
    // The knight moves repeat without regard to legality, which is enough here because the export
    // is expected to write out the history as it stands.
    for (int i = 0; i < 20; ++i) moves.push_back(coord(i % 2 ? "g8f6" : "g1f3"));
    // Entry 6 is White's fourth move and entry 7 Black's fourth. The rook's h1f1 must come out as
    // e1-g1, and -QUEEN as a plain Q joined to the square.
    Move castle = coord("h1f1");  // the search keeps the rook's move for castling
    castle.castle = 1;
    moves[6] = castle;
    Move promotion = coord("b7a8");
    promotion.promotion = -QUEEN;
    moves[7] = promotion;
    set_history(moves);
    // Move 11 with White to play covers all 20 half-moves. Breaks fall before moves 5 and 10,
    // which leaves four pairs on the first line and five on the second.
    std::string text = exported(11, WHITE);
    EXPECT_EQ(text,
              "1. g1-f3 g8-f6 2. g1-f3 g8-f6 3. g1-f3 g8-f6 4. e1-g1 b7-a8Q \n"
              "5. g1-f3 g8-f6 6. g1-f3 g8-f6 7. g1-f3 g8-f6 8. g1-f3 g8-f6 9. g1-f3 g8-f6 \n"
              "10. g1-f3 g8-f6 \n*");
}

// The line break before every fifth move number is written even when that move is not played
// yet, so a game stopping just before move 5, 10, ... ends with an empty line before "*".
TEST(ExportPgn, LineBreakBeforeAMoveNotYetPlayed) {
    using files_test::coord;
    Workspace ws;
    std::vector<Move> moves;
    for (int i = 0; i < 10; ++i) moves.push_back(coord(i % 2 ? "g8f6" : "g1f3"));
    set_history(moves);
    const std::string four = "1. g1-f3 g8-f6 2. g1-f3 g8-f6 3. g1-f3 g8-f6 4. g1-f3 g8-f6 ";
    // Eight half-moves are played, so the break due before move 5 is followed at once by the line
    // end that precedes the star. With one more half-move, 5. g1-f3 stands between the two.
    EXPECT_EQ(exported(5, WHITE), four + "\n\n*");
    EXPECT_EQ(exported(5, BLACK), four + "\n5. g1-f3 \n*");
    EXPECT_EQ(exported(6, WHITE), four + "\n5. g1-f3 g8-f6 \n*");
}

TEST(ExportPgn, OpenFailureIsReported) {
    Workspace ws;
    // Without its folder the output file cannot be created, which forces the failure. The error
    // goes to the error stream, and the success message must stay away.
    std::filesystem::remove_all(paths.game_dir);
    input_from_string("out\n");
    export_pgn(2, WHITE);
    EXPECT_EQ(ws.err, "\n!! CANNOT OPEN FILE !!");
    EXPECT_EQ(ws.out.find("Exported"), std::string::npos);
}

// A game's moves from their coordinates ("e2e4", "b7a8n" for a promotion to a knight, "O-O"
// and "O-O-O" for castling), played from `fen` into a history of their own.
struct Played {
    std::vector<Move> moves;
    Board final_board;
};

// Builds the expected moves without using the PGN reader, so the round trip is not compared with
// itself. The words are taken as legal and are not checked.
Played play_moves(const std::string& fen, const std::vector<std::string>& words) {
    Played p;
    std::istringstream in(fen);
    std::string placement, side_field;
    in >> placement >> side_field;
    Board bd = get_board_fen(placement.c_str());
    // Any side field other than "b" counts as White.
    int side = side_field == "b" ? BLACK : WHITE;
    for (const std::string& w : words) {
        Move m = NO_MOVE;
        const int row = side == WHITE ? 7 : 0;
        if (w == "O-O" || w == "O-O-O") {
            m = files_test::coord(side == WHITE ? "e1g1" : "e8g8");
            m.castle = w == "O-O" ? 1 : 2;
            m.tx = m.castle == 1 ? 6 : 2;
            // Castling is stored as the king's move: the column becomes 6 for the short side and 2
            // for the long one, so White's O-O-O ends as e1c1. This is the form in which import
            // returns it.
            m.fy = m.ty = row;
        } else {
            m = files_test::coord(w.c_str());
            const int sign = side == WHITE ? 1 : -1;
            // A fifth letter names the promotion piece. Its own sign is removed and the mover's
            // put on, so b7a8n by White gives KNIGHT and c2c1r by Black gives -ROOK.
            if (w.size() == 5) m.promotion = sign * std::abs(piece_of_letter(w[4]));
            // A pawn that changes column onto an empty square captures en passant. This has to be
            // tested before make_move changes the board. For d4c3 the field becomes 3 - 2 = 1.
            if (std::abs(bd.squares[m.fy * 8 + m.fx]) == PAWN && m.fx != m.tx &&
                bd.squares[m.ty * 8 + m.tx] == 0)
                m.ep = m.fx - m.tx;
        }
        make_move(bd, m, side);
        p.moves.push_back(m);
        // Switches sides; this relies on WHITE and BLACK adding up to 3.
        side = 3 - side;
    }
    p.final_board = bd;
    return p;
}

// The moves an independent reader (Debian's pgn-extract) finds in a file, in coordinates;
// nothing when it is not installed.
std::optional<std::string> independent_reading(const std::string& path) {
    const char* const candidates[] = {"/usr/games/pgn-extract", "/usr/bin/pgn-extract"};
    std::string program;
    for (const char* c : candidates)
        if (std::filesystem::exists(c)) program = c;
    // No value means that no reader could be run, and the caller then skips the comparison. A
    // reader that runs but prints no moves gives an empty string instead, which fails the
    // comparison.
    if (program.empty()) return std::nullopt;
    std::string command = program + " -s -Wlalg --notags '" + path + "' 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string text;
    // The character is kept in an int so that EOF stays distinct from every byte value.
    for (int c; (c = std::fgetc(pipe)) != EOF;) text += static_cast<char>(c);
    pclose(pipe);
    std::istringstream in(text);
    std::string word, moves;
    while (in >> word) {
        // Words with a dot are move numbers and "*" is the result; neither is a move. Check and
        // mate signs are stripped next and letters lowered, so a word such as b7b8Q+ becomes
        // b7b8q, the form used in the test cases.
        if (word.find('.') != std::string::npos || word == "*") continue;
        while (!word.empty() && (word.back() == '+' || word.back() == '#')) word.pop_back();
        for (char& ch : word) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        moves += (moves.empty() ? "" : " ") + word;
    }
    return moves;
}

// EXPORT writes what IMPORT and an independent reader read back as the same moves: promotion
// pieces, castling as the king's move, and the position a set-up game began from.
TEST(ExportPgn, ReadsBackThroughImportAndAnIndependentReader) {
    struct Case {
        const char* what;
        std::string fen;  // empty: the initial position
        std::vector<std::string> moves;
    } cases[] = {
        {"an under-promotion that captures",
         "",
         {"e2e4", "d7d5", "e4d5", "c7c6", "d5c6", "g8f6", "c6b7", "b8d7", "b7a8n"}},
        {"set up: promotions and a long castling",
         "4k3/1P4P1/8/8/8/8/8/R3K3 w Q - 0 1",
         {"b7b8q", "e8d7", "g7g8n", "d7c6", "O-O-O"}},
        {"set up with Black to move, and an en-passant capture",
         "4k3/8/8/8/2Pp4/8/8/4K3 b - c3 0 1",
         {"d4c3", "e1d1", "c3c2", "d1d2", "c2c1r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws;
        const std::string fen =
            c.fen.empty() ? "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1" : c.fen;
        const Played played = play_moves(fen, c.moves);
        // Even history entries belong to White and odd ones to Black. A game that begins with
        // Black therefore starts at entry 1 and leaves entry 0 empty.
        const int first = fen.find(" b ") != std::string::npos ? 1 : 0;
        for (Move& m : history) m = NO_MOVE;
        for (size_t i = 0; i < played.moves.size(); ++i) history[first + i] = played.moves[i];
        // Counts half-moves from White's first slot. The Black-first case has 1 + 5 = 6, so the
        // export gets move 4 with White to play; the nine moves of the first case give move 5 with
        // Black to play.
        const int half = first + static_cast<int>(played.moves.size());
        input_from_string("out\n");
        // Passes c.fen, not the filled-in fen: an empty string stands for an ordinary game, and
        // import must then report set_up as false.
        export_pgn(half / 2 + 1, half % 2 == 0 ? WHITE : BLACK, c.fen, first);
        const std::string path = paths.game_dir + "out.pgn";
        // Export writes to the games folder while import looks in the working folder, so the file
        // has to be copied across.
        std::filesystem::copy_file(path, ws.dir + "out.pgn");

        // Clears the moves that were exported; otherwise an import that stored nothing would still
        // find the right ones in place.
        for (Move& m : history) m = NO_MOVE;
        input_from_string("out\n");
        PgnStart start;
        std::optional<GameRecord> g = import_pgn(history, &start);
        ASSERT_TRUE(g.has_value()) << ws.err;
        EXPECT_EQ(ws.err.find("Error"), std::string::npos) << ws.err;
        EXPECT_EQ(start.set_up, !c.fen.empty());
        EXPECT_EQ(start.half_move(), first);
        std::string ours, expected;
        for (size_t i = 0; i < played.moves.size(); ++i) {
            const Move& m = history[first + i];
            const Move& want = played.moves[i];
            ours += coords(m) + " ";
            expected += coords(want) + " ";
            EXPECT_EQ(m.promotion, want.promotion) << i;
            EXPECT_EQ(m.castle, want.castle) << i;
        }
        EXPECT_EQ(ours, expected) << read_file(path);
        for (int i = 0; i < 64; ++i) ASSERT_EQ(g->squares[i], played.final_board.squares[i]) << i;

        std::optional<std::string> independent = independent_reading(path);
        if (!independent) continue;  // no independent reader on this machine
        std::string lower;
        for (const std::string& w : c.moves) {
            // The outside reader gives castling as the king's squares, so the expected words are
            // translated to match. The colour is taken from the side that begins the game, which
            // suits a case where that side is the one castling.
            std::string m = w == "O-O" ? (first == 0 ? "e1g1" : "e8g8")
                            : w == "O-O-O"
                                ? (fen.find(" w ") != std::string::npos ? "e1c1" : "e8c8")
                                : w;
            lower += (lower.empty() ? "" : " ") + m;
        }
        EXPECT_EQ(*independent, lower) << read_file(path);
    }
}

// IMPORT begins a game at its SetUp and FEN tags, reads the program's own coordinate moves, and
// refuses a position the rules cannot play from.
TEST(ImportPgn, SetUpPositionsAndCoordinateMoves) {
    struct Case {
        const char* what;
        const char* text;
        const char* final_position;  // null: refused
        const char* err;
    } cases[] = {
        {"a rook-odds game",
         "[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/1NBQKBNR w KQkq - 0 1\"]\n\n"
         "1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 4.b4 Bxb4 5.c3 Bc5 6.d4 exd4 7.cxd4 Bb6 8.O-O 1-0\n",
         "r1bqk1nr/pppp1ppp/1bn5/8/2BPP3/5N2/P4PPP/1NBQ1RK1 b kq", ""},
        {"SetUp 0 keeps the initial position",
         "[SetUp \"0\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 1\"]\n\n1. e4 *\n",
         "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq", ""},
        {"the program's own export",
         "1. e2-e4 e7-e5 2. g1-f3 b8-c6 3. f1-c4 g8-f6 4. e1-g1 f8-c5 \n*",
         "r1bqk2r/pppp1ppp/2n2n2/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQ1RK1 w kq", ""},
        {"no white king", "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/8 w - - 0 1\"]\n\n1... Kd7 *\n",
         nullptr, "\n    Position Refused - Each Side Needs Exactly One King!\n"},
        {"no side to move", "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3\"]\n\n1. Kd2 *\n", nullptr,
         "\n    Position Refused - Not a Playable Position!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace ws;
        write_file(ws.dir + "game.pgn", c.text);
        input_from_string("game\n");
        std::optional<GameRecord> g = import_pgn(history);
        EXPECT_EQ(ws.err, c.err);
        // A refused position gives no record, so there is nothing further to compare and the loop
        // goes on to the next case.
        if (c.final_position == nullptr) {
            EXPECT_FALSE(g.has_value());
            continue;
        }
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(short_fen(g->squares, g->side_to_move, g->castle), c.final_position);
    }
}

}  // namespace
