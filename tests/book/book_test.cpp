/*
 * Checks the opening book from end to end: its text file is parsed and written back, positions are
 * looked up by their FEN text, and weights change after won games and bulk scans. Most tests write
 * a small book.dat into a scratch folder, load it through the program's own loader, run one
 * operation, then compare the console messages, the book in memory and often the file. The tests
 * share global state: the work path, the move history, the console capture, the input text and the
 * platform hooks. Small guard types set some of it and put it back when a test ends. The later
 * tests judge the shipped book against the game's rules, and let two processes learn into one
 * file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/castling.h"
#include "board/fen.h"
#include "board/movelist.h"
#include "board/rules.h"
#include "book/book.h"
#include "io/console.h"
#include "io/input.h"
#include "io/paths.h"
#include "io/platform.h"
#include "search/movegen.h"
#include "search/search.h"
#include "support/test_files.h"

namespace {

// An entry is found by this text: placement, side to move, castling rights and en-passant square,
// without the move counters of a full FEN. Tests append "$" to it to begin an entry.
const char* START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// While one of these lives, console messages land in its two strings. The destructor passes null
// rather than an earlier pair, so an inner Capture that ends does not hand the console back to an
// outer one; tests therefore load their book before they start capturing.
struct Capture {
    std::string err, out;
    Capture() { console_capture(&err, &out); }
    ~Capture() { console_capture(nullptr, nullptr); }
};

// A fresh working folder per test, removed afterwards.
struct WorkDir {
    // Must stay declared before dir, because members are initialised in declaration order and dir
    // is cut from scratch.dir.
    ScratchFolder scratch{"varnokin-book"};
    const std::string dir = scratch.dir.substr(0, scratch.dir.size() - 1);  // without the "/"
    // The work path is handed over with its final slash. The program joins the file name with
    // another one, which is why expected messages contain "//book.dat".
    WorkDir() { set_work_path(dir + "/"); }
    // Runs before the scratch member is destroyed, so the global path has left the folder by the
    // time the folder goes.
    ~WorkDir() { set_work_path("./"); }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    void write(const std::string& name, const std::string& text) const {
        write_file(file(name), text);
    }
    std::string read(const std::string& name) const { return read_file(file(name)); }
};

// The loader takes its folder from the global work path, not from wd, so wd must be the WorkDir
// made last and the path must not have been changed since. Any earlier book.dat there is
// overwritten, and the loader's messages are dropped with the local Capture.
Book load_text(const WorkDir& wd, const std::string& text) {
    wd.write("book.dat", text);
    Capture c;
    return load_openings();
}

// Writes to the current work path and discards the messages, for tests that look only at the
// resulting file.
void save_quietly(const Book& book) {
    Capture c;
    save_openings(book);
}

// A move as the game records it: castling and en passant are recognised on the board.
Move game_move(const Board& bd, const char* text) {
    // Zeroing first matters: castle, ep and promotion stay 0 unless a rule below sets them.
    // Promotion is not worked out here at all, so games replayed this way must not contain one.
    Move m = {};
    // Columns run from a = 0 and rows from the top, rank 8 = 0. "e2e4" becomes fx 4, fy 6, tx 4,
    // ty 4.
    m.fx = text[0] - 'a';
    m.fy = 8 - (text[1] - '0');
    m.tx = text[2] - 'a';
    m.ty = 8 - (text[3] - '0');
    // Squares are stored row by row from a8, and Black's pieces are negative. The piece must be
    // read before the move is made, so callers pass the board as it stands before the move.
    const int32_t piece = bd.squares[m.fy * 8 + m.fx];
    // A king going from the e file to g or c in one move can only be castling: 1 stands for the
    // king side, 2 for the queen side, the same numbers as the first bracket field in the book
    // text.
    if ((piece == KING || piece == -KING) && m.fx == 4 && (m.tx == 6 || m.tx == 2))
        m.castle = m.tx == 6 ? 1 : 2;
    // A pawn that changes file onto an empty square is capturing en passant. The value is the file
    // difference: e5d6 gives 4 - 3 = 1, written [0,1,0] in the book, and a capture towards the h
    // file gives -1.
    if ((piece == PAWN || piece == -PAWN) && m.fx != m.tx && bd.squares[m.ty * 8 + m.tx] == 0)
        m.ep = m.fx - m.tx;
    return m;
}

// Plays the moves into the history from slot 0; returns the board and the last move.
Board play(const std::vector<const char*>& moves, Move* last = nullptr) {
    // Slots of the global history beyond the played moves keep whatever was there before. Castling
    // rights are not tracked here, so callers that need them supply their own.
    Board bd = reset_board();
    for (size_t i = 0; i < moves.size(); i++) {
        // Needs the board from before make_move, since castling and en passant are read off the
        // squares.
        Move m = game_move(bd, moves[i]);
        history[i] = m;
        make_move(bd, m, i % 2 == 0 ? WHITE : BLACK);
        if (last != nullptr) *last = m;
    }
    return bd;
}

// Like game_move but without a board, so castling and en passant are not recognised and their
// fields stay 0. Tests set these by hand where they matter. The weight goes into score, the field
// in which book options keep it.
Move coord(const char* text, int weight = 0) {
    Move m = {};
    m.fx = text[0] - 'a';
    m.fy = 8 - (text[1] - '0');
    m.tx = text[2] - 'a';
    m.ty = 8 - (text[3] - '0');
    m.score = weight;
    return m;
}

// Lists the weights in file order, so one comparison checks both the number of options and their
// order.
std::vector<int> weights(const BookEntry& e) {
    std::vector<int> w;
    for (const Move& m : e.moves) w.push_back(m.score);
    return w;
}

// ---- The book file ----

TEST(BookFile, RoundTripsEveryFieldAndWritesTheSameText) {
    // Each case is loaded, saved, compared as text and loaded again. The text comparison fixes the
    // format, and the second load shows that what was written still means the same.
    struct Case {
        const char* name;
        std::string text;     // the file as written by hand
        std::string written;  // what saving writes back
        size_t entries;
    };
    // Bare kings and rooks with full rights, so that both castling moves are available to White
    // and stand beside a plain rook move.
    const std::string kiwi = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
    const std::string promo = "8/P6k/8/8/8/8/7p/K7 b - -";
    // An entry is a line with the FEN text, "$" and a free comment, then a line of moves. The
    // bracket group holds castling, en passant and promotion, the braces the weight. Saving drops
    // a group of zeros, so a1b1[0,0,0]{1} returns as a1b1{1}, and adds the end line when it was
    // missing. An entry without moves keeps its blank line, and an empty file becomes "#END#"
    // alone.
    const std::vector<Case> cases = {
        {"castling queen side as fixed text",
         kiwi + "$ castles\ne1c1[2,0,0]{3} e1g1[1,0,0]{1} a1a8{2}\n#END#\n",
         kiwi + "$ castles\ne1c1[2,0,0]{3} e1g1[1,0,0]{1} a1a8{2}\n#END#\n", 1},
        {"promotion and en passant through the bracket group",
         promo + "$\nh2h1[0,0,-5]{4} h2g1[0,0,-3]{1}\n" +
             "8/8/8/3pP3/8/8/8/K6k w - d6$ ep\ne5d6[0,1,0]{2} a1b1[0,0,0]{1}\n#END#\n",
         promo + "$\nh2h1[0,0,-5]{4} h2g1[0,0,-3]{1}\n" +
             "8/8/8/3pP3/8/8/8/K6k w - d6$ ep\ne5d6[0,1,0]{2} a1b1{1}\n#END#\n",
         2},
        {"negative weights and an entry without moves",
         std::string(START) + "$ // start\ne2e4{-7} d2d4{0} g1f3{2147483647}\n" + kiwi +
             "$\n\n#END#\n",
         std::string(START) + "$ // start\ne2e4{-7} d2d4{0} g1f3{2147483647}\n" + kiwi +
             "$\n\n#END#\n",
         2},
        {"a file without the end line",
         std::string(START) + "$\ne2e4{1}\n" + kiwi + "$x\ne1g1[1,0,0]{5}",
         std::string(START) + "$\ne2e4{1}\n" + kiwi + "$x\ne1g1[1,0,0]{5}\n#END#\n", 2},
        {"a file holding only the end line", "#END#\n", "#END#\n", 0},
        {"an empty file", "", "#END#\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir wd;
        Book book = load_text(wd, c.text);
        // Asserted rather than expected, because the loops below index both books by this count.
        ASSERT_EQ(book.entries.size(), c.entries);
        save_quietly(book);
        EXPECT_EQ(wd.read("book.dat"), c.written);
        // This rewrites book.dat with the text just saved, so the second book comes from the
        // program's own output and not from the hand-written case.
        Book again = load_text(wd, wd.read("book.dat"));
        ASSERT_EQ(again.entries.size(), book.entries.size());
        for (size_t i = 0; i < book.entries.size(); i++) {
            EXPECT_EQ(again.entries[i].fen, book.entries[i].fen);
            EXPECT_EQ(again.entries[i].comments, book.entries[i].comments);
            ASSERT_EQ(again.entries[i].moves.size(), book.entries[i].moves.size());
            for (size_t j = 0; j < book.entries[i].moves.size(); j++) {
                const Move& a = again.entries[i].moves[j];
                const Move& b = book.entries[i].moves[j];
                // Compares the fields that the book text carries. Others, such as the captured
                // piece, are not stored in the file.
                EXPECT_TRUE(a.fx == b.fx && a.fy == b.fy && a.tx == b.tx && a.ty == b.ty &&
                            a.castle == b.castle && a.ep == b.ep && a.promotion == b.promotion &&
                            a.score == b.score)
                    << i << "/" << j;
            }
        }
    }
}

// The round trip would also pass if two fields were swapped both on reading and on writing. Here
// the loaded numbers are checked against fixed values.
TEST(BookFile, FieldsAsLoaded) {
    WorkDir wd;
    Book book = load_text(wd,
                          "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -$ c\ne1c1[2,0,0]{3}\n"
                          "8/P6k/8/8/8/8/8/K7 w - -$\na7a8[0,0,5]{-4}\n"
                          "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -$\ne8g8[1,0,0]{1}\n#END#\n");
    ASSERT_EQ(book.entries.size(), 3u);
    const Move& qs = book.entries[0].moves[0];
    EXPECT_EQ(book.entries[0].fen, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -");
    // The comment starts right after the "$", so its leading space belongs to it and has to
    // survive for a byte-exact save.
    EXPECT_EQ(book.entries[0].comments, " c");
    // e1c1 starts and ends on row 7, which is rank 1, and carries castle 2 with weight 3.
    EXPECT_EQ((std::vector<int>{qs.fx, qs.fy, qs.tx, qs.ty, qs.castle, qs.score}),
              (std::vector<int>{4, 7, 2, 7, 2, 3}));
    const Move& pr = book.entries[1].moves[0];
    // A pawn going from a7 to a8 moves from row 1 to row 0. The third bracket field is the
    // promotion piece, and the weight may be negative.
    EXPECT_EQ((std::vector<int>{pr.fx, pr.fy, pr.tx, pr.ty, pr.promotion, pr.score}),
              (std::vector<int>{0, 1, 0, 0, 5, -4}));
    const Move& ks = book.entries[2].moves[0];
    // Black's castling has the same code 1 as White's; only row 0 tells the colours apart.
    EXPECT_EQ((std::vector<int>{ks.fx, ks.fy, ks.tx, ks.ty, ks.castle}),
              (std::vector<int>{4, 0, 6, 0, 1}));
}

TEST(BookFile, LoadMessagesAndAMissingBook) {
    WorkDir wd;
    {
        // The inner block ends this capture before the next one starts, so the two do not overlap.
        Capture c;
        Book book = load_openings();
        EXPECT_TRUE(book.entries.empty());
        // A missing file yields an empty book and a message, not an exception. The doubled slash
        // is the work path's own plus the one added when the name is joined.
        EXPECT_EQ(c.err, "Failed to load opening book " + wd.dir + "//book.dat\n");
    }
    wd.write("book.dat", std::string(START) + "$\ne2e4{1}\n#END#\n");
    Capture c;
    Book book = load_openings();
    EXPECT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(c.err, "Loading opening book ... 1 Positions Loaded OK\n");
    // Freeing empties the entries in place, and the Book object can still be examined afterwards.
    free_openings(book);
    EXPECT_TRUE(book.entries.empty());
}

// Guards against fixed line lengths in the reader. The stretched position text is no valid FEN,
// which also shows that loading keeps the text as it stands and does not check it.
TEST(BookFile, LongTextsAreKeptWhole) {
    WorkDir wd;
    const std::string fen = std::string(START) + std::string(200, 'x');
    const std::string comment(5000, 'c');
    Book book = load_text(wd, fen + "$" + comment + "\ne2e4{1}\n#END#\n");
    ASSERT_EQ(book.entries.size(), 1u);
    EXPECT_EQ(book.entries[0].fen, fen);
    EXPECT_EQ(book.entries[0].comments, comment);
    EXPECT_EQ(book.entries[0].moves.size(), 1u);
}

// Hand-edited or damaged files load what they can: nothing is read outside the board, no
// weight wraps, and reading always ends.
TEST(BookFile, MalformedFilesLoadSafely) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<size_t> moves;  // options per entry
        // Holds the weights of all kept options across all entries, in load order, not just the
        // first of each entry.
        std::vector<int> first_weights;
    };
    const std::string s = START;
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int. Options
    // with squares off the board, or with castling 7 or promotion 9, are dropped one by one and
    // their neighbours stay. A syntax error such as d2d4(5) also loses c2c4 behind it, but not the
    // next entry. A position text cut off by the end of the file makes no entry, while "e2" with
    // nothing after it leaves an entry without moves.
    const std::vector<Case> cases = {
        {"weights beyond 32 bits are clamped",
         s + "$\ne2e4{99999999999999999999} d2d4{-99999999999} c2c4{1}\n#END#\n",
         {3},
         {2147483647, -2147483647 - 1, 1}},
        {"moves off the board are skipped",
         s + "$\ni2e4{5} e9e4{5} e2e4{1} a0a1{1} e2e4[7,0,0]{1} e2e4[0,0,9]{1} d2d4{2}\n#END#\n",
         {2},
         {1, 2}},
        {"a broken move drops the rest of its line only",
         s + "$\ne2e4{3} d2d4(5) c2c4{1}\n" + s + "$\ng1f3{4}\n#END#\n",
         {1, 1},
         {3, 4}},
        {"a move line cut by the newline", s + "$\ne2\n" + s + "$\ng1f3{4}\n#END#\n", {0, 1}, {4}},
        {"a file ending inside a FEN text", s + "$\ne2e4{3}\nrnbqkbnr/ppp", {1}, {3}},
        {"a file ending inside a move", s + "$\ne2e4{3} d2d4{", {1}, {3}},
        {"carriage returns",
         s + "$ c\r\ne2e4{3} d2d4{1}\r\n" + s + "$\r\ng1f3{2}\r\n#END#\r\n",
         {2, 1},
         {3, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir wd;
        Book book = load_text(wd, c.text);
        ASSERT_EQ(book.entries.size(), c.moves.size());
        // Gathered over all entries, so the final comparison catches a lost, extra or reordered
        // option anywhere.
        std::vector<int> all;
        for (size_t i = 0; i < book.entries.size(); i++) {
            EXPECT_EQ(book.entries[i].moves.size(), c.moves[i]) << i;
            for (const Move& m : book.entries[i].moves) {
                // These numbers become indexes into the 64 squares, so a value outside 0 to 7 must
                // not leave the loader.
                EXPECT_TRUE(m.fx >= 0 && m.fx < 8 && m.fy >= 0 && m.fy < 8 && m.tx >= 0 &&
                            m.tx < 8 && m.ty >= 0 && m.ty < 8);
                all.push_back(m.score);
            }
        }
        EXPECT_EQ(all, c.first_weights);
    }
}

TEST(BookFile, AnUnwritableBookKeepsMemoryAndSaysSo) {
    WorkDir wd;
    Book book = load_text(wd, std::string(START) + "$\ne2e4{1}\n#END#\n");
    // Set after loading, so that only the save meets a folder that does not exist. The WorkDir
    // destructor puts the path back.
    set_work_path(wd.dir + "/missing/");
    Capture c;
    save_openings(book);
    EXPECT_EQ(c.err, "Failed to save opening book " + wd.dir + "/missing//book.dat\n");
    // A failed save must not cost the player the book already loaded.
    EXPECT_EQ(book.entries.size(), 1u);
}

// ---- Lookup ----

struct FixedRandom {
    // Seeding makes each draw repeatable, so the statistical checks give the same answer on each
    // run. The destructor resets the platform so that the seed does not reach the next test.
    FixedRandom(uint32_t seed) { platform.seed_random(seed); }
    ~FixedRandom() { platform_reset(); }
};

TEST(BookLookup, ChoosesByWeightWithItsPercentage) {
    struct Case {
        const char* name;
        std::string moves;
        std::vector<int> expected_share;  // per option, in per cent of the draws (+-3)
        // The returned move's score no longer holds the weight but its rounded share: weight times
        // 100 divided by the total of the options that count.
        std::vector<int> percent;         // the score field when the option is chosen
    };
    // With -5, 10 and 30 only the positive ones count, so the total is 40 and the shares are 25
    // and 75. In the last case e2e5 and the blocked castling would take 10 of 11 parts if they
    // were counted; leaving them out gives d2d4 the full 100.
    const std::vector<Case> cases = {
        {"3 and 1", "e2e4{3} d2d4{1}", {75, 25}, {75, 25}},
        {"0, 5, 0", "e2e4{0} d2d4{5} c2c4{0}", {0, 100, 0}, {0, 100, 0}},
        {"one option", "g1f3{7}", {100}, {100}},
        {"negative weights take no share", "e2e4{-5} d2d4{10} c2c4{30}", {0, 25, 75}, {0, 25, 75}},
        {"moves not legal here take no share",
         "e2e5{5} e1g1[1,0,0]{5} d2d4{1}",
         {0, 0, 100},
         {0, 0, 100}},
    };
    const Board bd = reset_board();
    // The order of the four rights is White king side, White queen side, Black king side, Black
    // queen side.
    const int32_t castle[4] = {1, 1, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir wd;
        Book book = load_text(wd, std::string(START) + "$\n" + c.moves + "\n#END#\n");
        FixedRandom seeded(12345);
        const BookEntry& e = book.entries[0];
        std::vector<int> counts(e.moves.size(), 0);
        // At 75 per cent, 4000 draws have a standard deviation of about 0.7 points, so the
        // tolerance of 3 is wide enough for chance and still narrow enough to expose a wrong
        // share.
        const int draws = 4000;
        for (int i = 0; i < draws; i++) {
            std::optional<Move> m = check_opening(bd, WHITE, castle, nullptr, book);
            ASSERT_TRUE(m.has_value());
            // Finds the drawn option by its starting file. In the last case two options share the
            // e file, so either would be counted under the first; both expect no draws, and the
            // check holds all the same.
            size_t k = 0;
            while (k < e.moves.size() && e.moves[k].fx != m->fx) k++;
            ASSERT_LT(k, e.moves.size());
            counts[k]++;
            EXPECT_EQ(m->score, c.percent[k]);
            EXPECT_EQ(m->tx, e.moves[k].tx);
            EXPECT_EQ(m->ty, e.moves[k].ty);
        }
        for (size_t k = 0; k < counts.size(); k++) {
            EXPECT_NEAR(counts[k] * 100.0 / draws, c.expected_share[k], 3.0) << k;
            // The tolerance alone would accept an option of weight 0 that is drawn now and then,
            // so its count is compared exactly.
            if (c.expected_share[k] == 0) {
                EXPECT_EQ(counts[k], 0);
            }
        }
    }
}

TEST(BookLookup, PositionsOutOfTheBook) {
    const Board bd = reset_board();
    const int32_t castle[4] = {1, 1, 1, 1};
    const int32_t no_castle[4] = {0, 0, 0, 0};
    WorkDir wd;
    // The White entry has no options, and the Black entry has options whose weights are all 0.
    // Both are present in the book and must still give no move.
    Book book = load_text(wd, std::string(START) + "$\n\n" +
                                  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -$\n"
                                  "e7e5{0} d7d5{0}\n#END#\n");
    // No options, all weights 0, the other side to move, other castling rights, no book.
    EXPECT_FALSE(check_opening(bd, WHITE, castle, nullptr, book).has_value());
    EXPECT_FALSE(check_opening(bd, BLACK, castle, nullptr, book).has_value());
    EXPECT_FALSE(check_opening(bd, WHITE, no_castle, nullptr, book).has_value());
    EXPECT_FALSE(check_opening(bd, WHITE, castle, nullptr, Book{}).has_value());
    // The plain sum is -3 + 2 = -1, and a total that is not positive yields no move although d2d4
    // has weight 2. In the share test above, -5, 10 and 30 add up to 35, and the positive options
    // are drawn.
    Book negative = load_text(wd, std::string(START) + "$\ne2e4{-3} d2d4{2}\n#END#\n");
    EXPECT_FALSE(check_opening(bd, WHITE, castle, nullptr, negative).has_value());
}

TEST(BookLookup, EveryOptionCountsBeyondTheHundredth) {
    WorkDir wd;
    std::string line;
    // Puts 150 options of weight 0 in front, so the single option that can be drawn stands at
    // index 150. A lookup that stopped after a fixed number of options would find nothing.
    for (int i = 0; i < 150; i++) line += "a2a3{0} ";
    line += "g1f3{9}";
    Book book = load_text(wd, std::string(START) + "$\n" + line + "\n#END#\n");
    ASSERT_EQ(book.entries[0].moves.size(), 151u);
    const int32_t castle[4] = {1, 1, 1, 1};
    std::optional<Move> m = check_opening(reset_board(), WHITE, castle, nullptr, book);
    ASSERT_TRUE(m.has_value());
    // File 6 is g, so this is g1f3. It holds the whole weight, 9 of 9, and the result is certain
    // without a seed.
    EXPECT_EQ(m->fx, 6);
    EXPECT_EQ(m->score, 100);
}

// The engine's own generator never promotes to a rook, but the move is legal and a book may
// hold it; it is chosen by its weight like any other option, for either colour.
TEST(BookLookup, PromotionToARookIsPlayed) {
    struct Case {
        const char* fen;
        int side;
        const char* moves;
        // Promotion pieces carry the colour's sign, as on the board, so Black's rook is expected
        // as a negative value and its book text uses -2.
        int32_t rook;
    };
    for (const Case& c : {
             Case{"k7/4P3/8/8/8/8/8/4K3 w - -", WHITE, "e7e8[0,0,2]{3} e7e8[0,0,5]{1}", ROOK},
             Case{"4k3/8/8/8/8/8/4p3/K7 b - -", BLACK, "e2e1[0,0,-2]{3} e2e1[0,0,-5]{1}", -ROOK},
         }) {
        SCOPED_TRACE(c.fen);
        WorkDir wd;
        Book book = load_text(wd, std::string(c.fen) + "$\n" + c.moves + "\n#END#\n");
        const Board bd = get_board_fen(c.fen);
        const int32_t castle[4] = {0, 0, 0, 0};
        FixedRandom seeded(99);
        int rooks = 0;
        for (int i = 0; i < 400; i++) {
            std::optional<Move> m = check_opening(bd, c.side, castle, nullptr, book);
            ASSERT_TRUE(m.has_value());
            if (m->promotion == c.rook) {
                rooks++;
                EXPECT_EQ(m->score, 75);
            } else {
                EXPECT_EQ(m->score, 25);
            }
        }
        // 400 draws at 3 in 4 give 300 on average with a standard deviation of about 9, so 40
        // leaves ample room.
        EXPECT_NEAR(rooks, 300, 40);
    }
    // Still refused where there is no pawn to promote.
    WorkDir wd;
    // The entry is found and its option has weight 3, yet e2 is empty. The rule that admits the
    // rook promotion must not let such a move through.
    Book book = load_text(wd, "4k3/8/8/8/8/8/8/K7 b - -$\ne2e1[0,0,-2]{3}\n#END#\n");
    const int32_t castle[4] = {0, 0, 0, 0};
    EXPECT_FALSE(check_opening(get_board_fen("4k3/8/8/8/8/8/8/K7"), BLACK, castle, nullptr, book)
                     .has_value());
}

TEST(BookLookup, MatchesTheEnPassantFieldToTheByte) {
    Move last = NO_MOVE;
    Board bd = play({"e2e4"}, &last);
    const int32_t castle[4] = {1, 1, 1, 1};
    const std::string placement = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq ";
    // Confirms the key that the lookup starts from: the square is written after a double step even
    // though no black pawn stands beside e4.
    ASSERT_EQ(board_to_fen(bd, BLACK, 1, 1, 1, 1, &last), placement + "e3");
    WorkDir wd;
    // Three keys differ only at the end: "-", "e3" with a trailing space, and "e3". The exact text
    // wins although the "-" entry comes first in the file, and the trailing space is not trimmed
    // into a match.
    Book book = load_text(wd, placement + "-$\nd7d5{1}\n" + placement + "e3 $\nc7c5{1}\n" +
                                  placement + "e3$\ne7e5{1}\n#END#\n");
    std::optional<Move> m = check_opening(bd, BLACK, castle, &last, book);
    ASSERT_TRUE(m.has_value());
    // These are the squares of e7e5, the option of the third entry, with its full share of 100.
    EXPECT_EQ((std::vector<int>{m->fx, m->fy, m->tx, m->ty, m->score}),
              (std::vector<int>{4, 1, 4, 3, 100}));
    // Without the last move the text ends in "-" and finds the first entry.
    m = check_opening(bd, BLACK, castle, nullptr, book);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->fx, 3);
}

TEST(BookLookup, ResultCarriesTheCapturedPiece) {
    Move last = NO_MOVE;
    Board bd = play({"e2e4", "d7d5"}, &last);
    const int32_t castle[4] = {1, 1, 1, 1};
    WorkDir wd;
    // The key is produced by the program's own FEN writer, so the test does not depend on how the
    // en-passant field is spelled.
    Book book = load_text(wd, board_to_fen(bd, WHITE, 1, 1, 1, 1, &last) + "$\ne4d5{1}\n#END#\n");
    std::optional<Move> m = check_opening(bd, WHITE, castle, &last, book);
    ASSERT_TRUE(m.has_value());
    // The book file does not store what a move captures, so the lookup has to fill this in from
    // the position. White takes a black pawn, hence the minus sign.
    EXPECT_EQ(m->captured, -PAWN);
    EXPECT_EQ(m->check, 0);
}

TEST(BookLookup, MoveStatus) {
    WorkDir wd;
    const std::string kiwi = "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -";
    // The second entry is the same placement without castling rights: cutting the last six
    // characters, "KQkq -", and adding "- -" builds its key. It has no options, which separates an
    // entry without moves from an unknown position.
    Book book = load_text(wd, kiwi + "$\ne1c1[2,0,0]{3} a1a8{0} h1h8{-2} a1a2{4}\n" +
                                  kiwi.substr(0, kiwi.size() - 6) + "- -$\n\n#END#\n");
    const Board bd = get_board_fen(kiwi.c_str());
    const int32_t castle[4] = {1, 1, 1, 1};
    const int32_t none[4] = {0, 0, 0, 0};
    // Squares that fit no castling at all, to show that the flag alone decides the match.
    Move odd_castle = coord("h8h8");
    odd_castle.castle = 2;
    Move king_side = coord("e1g1");
    king_side.castle = 1;
    // The book holds a1a2 with no promotion, so this differs from it in that one field.
    Move promo = coord("a1a2");
    promo.promotion = 5;
    struct Case {
        const char* name;
        const Move* mv;
        const int32_t* rights;
        const Book* book;
        int status;
    };
    // The table keeps pointers to these moves, so they have to be named objects that outlive it.
    const Move a1a8 = coord("a1a8"), h1h8 = coord("h1h8"), a1a2 = coord("a1a2"),
               a1a3 = coord("a1a3");
    const Book empty;
    // The status is 1 for a book move with positive weight, -1 for one that is listed with weight
    // 0 or less, and 0 when the move is not listed or cannot be looked up. A null move counts as
    // not listed.
    const std::vector<Case> cases = {
        {"castling matches whatever its squares", &odd_castle, castle, &book, 1},
        {"the other wing is another move", &king_side, castle, &book, 0},
        {"weight 0", &a1a8, castle, &book, -1},
        {"negative weight", &h1h8, castle, &book, -1},
        {"positive weight", &a1a2, castle, &book, 1},
        {"promotion field differs", &promo, castle, &book, 0},
        {"not an option", &a1a3, castle, &book, 0},
        {"no move given", nullptr, castle, &book, 0},
        {"entry without options", &a1a2, none, &book, 0},
        {"no book", &a1a2, castle, &empty, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(book_move_status(bd, WHITE, c.rights, nullptr, c.mv, *c.book), c.status)
            << c.name;
}

// ---- Learning ----

// A Ruy Lopez of 15 moves by White, the last one a capture (Black resigns or is mated).
const std::vector<const char*> RUY = {
    "e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7",
    "f1e1", "b7b5", "a4b3", "d7d6", "c2c3", "e8g8", "h2h3", "c6a5", "b3c2", "c7c5",
    "d2d4", "d8c7", "b1d2", "c5d4", "c3d4", "a5c6", "d2b3", "a6a5", "c1e3"};

// Gives the key of the position after that many half-moves of the sample game. It replays them
// from the start and so writes the first slots of the global history, which is why tests call
// play(RUY) again before they learn.
std::string fen_after(size_t half_moves) {
    std::vector<const char*> moves(RUY.begin(), RUY.begin() + half_moves);
    Move last = NO_MOVE;
    Board bd = play(moves, &last);
    // The castling rights as the game keeps them.
    int32_t c[4] = {1, 1, 1, 1};
    // White castles at index 8 and Black at index 15, so the rights are gone once more than 8 and
    // more than 15 half-moves have been played.
    if (half_moves > 8) c[0] = c[1] = 0;
    if (half_moves > 15) c[2] = c[3] = 0;
    // At the starting position there is no previous move, and the null pointer says so.
    return board_to_fen(bd, half_moves % 2 == 0 ? WHITE : BLACK, c[0], c[1], c[2], c[3],
                        half_moves == 0 ? nullptr : &last);
}

TEST(BookLearning, FromAWonGame) {
    struct Case {
        const char* name;
        // The loser is 1 for White and 2 for Black; the other side's moves are learned. The move
        // count is in full moves, and 15 is the shortest game accepted here.
        int loser, moves;
        std::string book;
        std::string messages;
        std::vector<std::vector<int>> weights;  // per entry afterwards
        std::string new_comment;                // of an added entry, when one is added
    };
    const std::string after_e4 = fen_after(1), after_e5 = fen_after(2), after_nf3 = fen_after(3);
    const std::string after_nc6 = fen_after(4), after_castle = fen_after(9);
    const std::string start = std::string(START) + "$\ne2e4{3} d2d4{2}\n";
    const std::string saved = "Saving Opening Book - OK!\n";
    // Builds a book that knows White's 15 moves, each with weight 0. The walk then passes through
    // the whole game without changing anything.
    std::string all_zero = std::string(START) + "$\ne2e4{0}\n";
    std::string ignored;
    // White's moves as book text, so castling needs its bracket group here, unlike in the game
    // list.
    const char* white_moves[] = {"e2e4", "g1f3", "f1b5", "b5a4", "e1g1[1,0,0]",
                                 "f1e1", "a4b3", "c2c3", "h2h3", "b3c2",
                                 "d2d4", "b1d2", "c3d4", "d2b3", "c1e3"};
    std::vector<std::vector<int>> zeros = {{0}};
    for (int i = 1; i < 15; i++) {
        // White's move number i is played after 2 * i half-moves, so that position is its key.
        all_zero += fen_after(2 * i) + "$\n" + white_moves[i] + "{0}\n";
        zeros.push_back({0});
    }
    for (int i = 0; i < 15; i++) ignored += "Existing Move Ignored (Zero Score)!\n";
    const std::string updated = "Existing Score Updated!\n";
    // Learning walks the winner's positions from the start. In the second case e2e4 rises from 3
    // to 4, Black's e7e5 stays at 5, g1f3 rises from 1 to 2, and the position after Nc6 is
    // unknown, so an entry with f1b5 at weight 1 is added and the walk ends. A missing option in a
    // known entry ends it in the same way. A weight of 0 is left at 0 but lets the walk go on.
    const std::vector<Case> cases = {
        {"a short game is refused",
         2,
         14,
         start,
         "Game is Dangerously Short (14 moves) - Book Learning Abandoned!\n",
         {{3, 2}},
         ""},
        {"only the winner's moves gain, then a new entry",
         2,
         15,
         start + after_e4 + "$\ne7e5{5}\n" + after_e5 + "$\ng1f3{1}\n",
         "\nUpdating Opening Book:\n" + updated + updated + "New Book Entry Added!\n" + saved,
         {{4, 2}, {5}, {2}, {1}},
         "   // 1. e4 e5 2. Nf3 Nc6"},
        {"a zero weight is kept and learning goes on",
         2,
         15,
         start + after_e5 + "$\ng1f3{0}\n" + after_nc6 + "$\nf1b5{1} f1c4{1}\n",
         "\nUpdating Opening Book:\n" + updated + "Existing Move Ignored (Zero Score)!\n" +
             updated + "New Book Entry Added!\n" + saved,
         {{4, 2}, {0}, {2, 1}, {1}},
         "   // 1. e4 e5 2. Nf3 Nc6 3. Bb5 a6"},
        {"the first missing move is added and nothing after it",
         2,
         15,
         start + after_e5 + "$\nb1c3{1}\n" + after_nc6 + "$\nf1b5{1}\n",
         "\nUpdating Opening Book:\n" + updated + "New Move Option Added!\n" + saved,
         {{4, 2}, {1, 1}, {1}},
         ""},
        {"Black's win learns Black's moves",
         1,
         15,
         start + after_e4 + "$\ne7e5{5}\n",
         "\nUpdating Opening Book:\n" + updated + "New Book Entry Added!\n" + saved,
         {{3, 2}, {6}, {1}},
         "   // 1. e4 e5 2. Nf3"},
        {"castling as a book move",
         2,
         15,
         start + after_e5 + "$\ng1f3{1}\n" + fen_after(4) + "$\nf1b5{1}\n" + fen_after(6) +
             "$\nb5a4{1}\n" + fen_after(8) + "$\ne1g1[1,0,0]{2}\n" + fen_after(10) + "$\n\n",
         "\nUpdating Opening Book:\n" + updated + updated + updated + updated + updated +
             "New Move Option Added!\n" + saved,
         {{4, 2}, {2}, {2}, {2}, {3}, {1}},
         ""},
        {"nothing to change", 2, 15, all_zero,
         "\nUpdating Opening Book:\n" + ignored + "No Changes Made!\n" + saved, zeros, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir wd;
        Book book = load_text(wd, c.book + "#END#\n");
        const std::string before = wd.read("book.dat");
        // Fills the history that learn_opening reads; its arguments carry only the result and the
        // length.
        play(RUY);
        // Started after load_text, whose own Capture would otherwise have ended this one.
        Capture cap;
        learn_opening(c.loser, c.moves, book, LEARN_GAME_MODE);
        EXPECT_EQ(cap.err, c.messages);
        ASSERT_EQ(book.entries.size(), c.weights.size());
        for (size_t i = 0; i < c.weights.size(); i++)
            EXPECT_EQ(weights(book.entries[i]), c.weights[i]) << i;
        if (!c.new_comment.empty()) {
            // New entries are appended, so an added one is the last.
            EXPECT_EQ(book.entries.back().comments, c.new_comment);
        }
        // A refused game must leave the file untouched to the byte. An accepted one is saved, so
        // it is read back and compared instead.
        if (c.moves <= 14) {
            EXPECT_EQ(wd.read("book.dat"), before);
        } else {
            // The book on disk is the book in memory.
            Book saved_book = load_text(wd, wd.read("book.dat"));
            ASSERT_EQ(saved_book.entries.size(), book.entries.size());
            for (size_t i = 0; i < book.entries.size(); i++)
                EXPECT_EQ(weights(saved_book.entries[i]), weights(book.entries[i]));
        }
    }
}

TEST(BookLearning, NewEntryKeepsTheGameText) {
    WorkDir wd;
    // Black wins: the position after 1. e4 e5 2. Nf3 is new.
    Book book =
        load_text(wd, std::string(START) + "$\ne2e4{1}\n" + fen_after(1) + "$\ne7e5{1}\n#END#\n");
    play(RUY);
    Capture cap;
    // White is the loser, so Black's moves are learned: e7e5 gains in its entry, and the reply to
    // Nf3 opens the new one.
    learn_opening(WHITE, 15, book, LEARN_GAME_MODE);
    ASSERT_EQ(book.entries.size(), 3u);
    const BookEntry& added = book.entries[2];
    EXPECT_EQ(added.fen, fen_after(3));
    EXPECT_EQ(added.comments, "   // 1. e4 e5 2. Nf3");
    ASSERT_EQ(added.moves.size(), 1u);
    // b8c6 in board numbers: file 1, row 0 to file 2, row 2. A move in a new entry starts with
    // weight 1.
    EXPECT_EQ((std::vector<int>{added.moves[0].fx, added.moves[0].fy, added.moves[0].tx,
                                added.moves[0].ty, added.moves[0].score}),
              (std::vector<int>{1, 0, 2, 2, 1}));
    // Looks for the key, "$", the comment and the move line as one run of text, so the saved
    // layout is checked together with the content.
    EXPECT_NE(wd.read("book.dat").find(fen_after(3) + "$   // 1. e4 e5 2. Nf3\nb8c6{1}\n"),
              std::string::npos);
}

TEST(BookLearning, LongGamesAndTheHalfMoveLimit) {
    WorkDir wd;
    // Every position of the game is in the book, so the replay runs to its limit; the last
    // half-move looked at shows how far it went.
    std::string text;
    std::vector<const char*> moves;
    // Both knights go out and back, so the position repeats after four half-moves. Ten rounds make
    // 40 half-moves that need just four book entries.
    for (int i = 0; i < 10; i++) {
        for (const char* m : {"g1f3", "g8f6", "f3g1", "f6g8"}) moves.push_back(m);
    }
    Board bd = reset_board();
    for (size_t i = 0; i < 4; i++) {
        Move m = game_move(bd, moves[i]);
        // The key is taken before the move is made. Knight moves leave no en-passant square, so no
        // last move is needed.
        text += board_to_fen(bd, i % 2 == 0 ? WHITE : BLACK, 1, 1, 1, 1, nullptr) + "$\n" +
                moves[i] + "{1}\n";
        make_move(bd, m, i % 2 == 0 ? WHITE : BLACK);
    }
    play(moves);
    struct Case {
        int loser, moves;
        int expected;  // weight of the first option afterwards: 1 + the times it was passed
        bool warning;
    };
    // With 101 moves White's first position is passed at half-moves 0, 4 and so on to 36, ten
    // times, and an eleventh pass at 40 would show. With 15 moves it is passed at 0 to 28, eight
    // times. Black's first position comes at 1 to 25, seven times, so half-move 29 is no longer
    // looked at.
    for (const Case& c :
         {Case{2, 101, 1 + 10, true}, Case{2, 15, 1 + 8, false}, Case{1, 15, 1 + 7, false}}) {
        Book book = load_text(wd, text + "#END#\n");
        Capture cap;
        learn_opening(c.loser, c.moves, book, LEARN_GAME_MODE);
        // Entry 0 is White's first position and entry 1 Black's. The winner's entry is the one
        // that counts the passes.
        const int mover = c.loser == 1 ? 1 : 0;
        EXPECT_EQ(book.entries[mover].moves[0].score, c.expected) << c.moves;
        EXPECT_EQ(cap.err.find("Very Long (101 moves)") != std::string::npos, c.warning);
    }
    // No book: nothing at all.
    Book none;
    Capture cap;
    learn_opening(2, 20, none, LEARN_GAME_MODE);
    // An empty book gives no message at all, not even the heading that other games get.
    EXPECT_EQ(cap.err, "");
}

// ---- SCANBOOK ----

int no_shell(const char*) {
    return 0;
}

struct QuietShell {
    // Replaces the platform's shell hook, so a command started during a test does nothing and
    // returns 0. The destructor resets the hook.
    QuietShell() { platform.shell = no_shell; }
    ~QuietShell() { platform_reset(); }
};

TEST(BookScan, BulkRules) {
    WorkDir wd;
    QuietShell shell;
    const std::string d4 = "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3";
    const std::string nf3 = "rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R b KQkq -";
    // The start entry has five options, one of them at 99 and one at 100, and the Nf3 entry has an
    // option above 20. These are the values at which the bulk rules change.
    Book book =
        load_text(wd, std::string(START) + "$\na2a3{1} b2b3{1} c2c3{1} d2d4{100} " + "g1f3{99}\n" +
                          d4 + "$\nd7d5{1}\n" + nf3 + "$\nd7d5{21}\n#END#\n");
    // Unlike learning from a won game, a scan lets the moves of both sides gain. A weight stops at
    // 100, and a line still ends at its first new option or entry.
    std::string lines =
        "d2d4 d7d5\n"        // 100 stays, 1 -> 2
        "g1f3 d7d5 c2c4\n"   // 99 -> 100, 21 -> 22, new entry
        "e2e4 e7e5\n"        // five options: new option weight 0, then stop
        "g1f3 g8f6\n"        // an option above 20: weight 0
        "d2d4 g8f6\n"        // two options, none above 20: weight 1
        "a2a3 h7h6 e2e4\n";  // 1 -> 2, new entry h7h6{1}
    std::string very_long;
    // 260 rounds of four moves and one more make 1041, beyond the end of the history, so the scan
    // has to cut the line without writing past it.
    for (int i = 0; i < 260; i++) very_long += "g1f3 g8f6 f3g1 f6g8 ";
    lines += very_long + "g1f3\n";  // 1041 moves: the history holds 1024
    lines += "b2b3 e7e5\n";         // read after the long line
    wd.write("games.txt", lines);
    // Marks the slots before the scan, with a different move in slot 5, so the checks below can
    // tell whether the game in progress was put back.
    for (int i = 0; i < HISTORY_SIZE; i++) history[i] = coord("h2h3", 0);
    history[5] = coord("a2a4", 0);

    Capture cap;
    input_from_string("games.txt\n");
    scan_book(book);
    // One dot stands for each line, seven up to the long one and one after it. The warning says
    // 513 moves, which is 1024 / 2 + 1: the count comes from the half-moves kept, not from the
    // 1041 on the line.
    EXPECT_EQ(cap.err,
              "\nScanning File ......."
              "Warning : Game is Very Long (513 moves) - Possibly not Worth Learning!\n"
              ".");
    EXPECT_EQ(cap.out.substr(cap.out.size() - 19), "\nBook Scanned O.K.\n");
    // The long line overwrote the slots while it was scanned. Slot 5 is a2a4 again and slot 6 is
    // h2h3 again, so the history was restored.
    EXPECT_EQ(history[5].fx, 0);
    EXPECT_EQ(history[5].tx, 0);
    EXPECT_EQ(history[6].fx, 7);

    ASSERT_EQ(book.entries.size(), 7u);
    // a2a3 and b2b3 gained once each, d2d4 stayed at its limit, g1f3 reached it, and e2e4 came in
    // at the end with weight 0 because five options were there already.
    EXPECT_EQ(weights(book.entries[0]), (std::vector<int>{2, 2, 1, 100, 100, 0}));
    EXPECT_EQ(book.entries[0].moves[5].fx, 4);  // e2e4
    EXPECT_EQ(weights(book.entries[1]), (std::vector<int>{2, 1}));
    EXPECT_EQ(weights(book.entries[2]), (std::vector<int>{22, 0}));
    // The key after d7d5 carries d6, the square passed by the last double step.
    EXPECT_EQ(book.entries[3].fen, "rnbqkbnr/ppp1pppp/8/3p4/8/5N2/PPPPPPPP/RNBQKB1R w KQkq d6");
    EXPECT_EQ(book.entries[3].comments, "   // 1. Nf3 d5");
    EXPECT_EQ(weights(book.entries[3]), (std::vector<int>{1}));
    EXPECT_EQ(book.entries[4].comments, "   // 1. a3");
    EXPECT_EQ(book.entries[5].comments, "   // 1. Nf3 Nf6");  // from the long line
    EXPECT_EQ(book.entries[6].comments, "   // 1. b3");
    EXPECT_EQ(weights(book.entries[6]), (std::vector<int>{1}));
    // The scan saved the book.
    Book saved = load_text(wd, wd.read("book.dat"));
    ASSERT_EQ(saved.entries.size(), 7u);
    EXPECT_EQ(weights(saved.entries[2]), (std::vector<int>{22, 0}));
}

TEST(BookScan, CastlingAndEnPassantAreRecognised) {
    WorkDir wd;
    QuietShell shell;
    struct Case {
        const char* line;
        // A line stops at its first new entry, so each scan goes one position deeper: scan n adds
        // the position after n half-moves.
        int scans;  // one new position per scan
        const char* fen;
        const char* comment;
        const char* written;
    };
    // In the first case the fourth scan adds e5d6 with weight 1. The fifth passes it, raises it to
    // 2 and adds the position behind it, which is why the expected text ends in {2}. Castling
    // works out the same way on scans six and seven.
    for (const Case& c : {
             Case{"e2e4 g8f6 e4e5 d7d5 e5d6 e7d6", 5,
                  "rnbqkb1r/ppp1pppp/3P1n2/8/8/8/PPPP1PPP/RNBQKBNR b KQkq -",
                  "   // 1. e4 Nf6 2. e5 d5 3. exd6",
                  "$   // 1. e4 Nf6 2. e5 d5\ne5d6[0,1,0]{2}\n"},
             Case{"g1f3 g8f6 g2g3 g7g6 f1g2 f8g7 e1g1 e8g8", 7,
                  "rnbqk2r/ppppppbp/5np1/8/8/5NP1/PPPPPPBP/RNBQ1RK1 b kq -",
                  "   // 1. Nf3 Nf6 2. g3 g6 3. Bg2 Bg7 4. 0-0",
                  "$   // 1. Nf3 Nf6 2. g3 g6 3. Bg2 Bg7\ne1g1[1,0,0]{2}\n"},
         }) {
        SCOPED_TRACE(c.line);
        Book book = load_text(wd, std::string(START) + "$\ne2e4{1} g1f3{1}\n#END#\n");
        wd.write("lines.txt", std::string(c.line) + "\n");
        Capture cap;
        for (int i = 0; i < c.scans; i++) {
            // A scan uses up its input, so the file name has to be supplied again each time.
            input_from_string("lines.txt\n");
            scan_book(book);
        }
        ASSERT_EQ(book.entries.size(), static_cast<size_t>(c.scans) + 1);
        EXPECT_EQ(book.entries.back().fen, c.fen);
        EXPECT_EQ(book.entries.back().comments, c.comment);
        EXPECT_NE(wd.read("book.dat").find(c.written), std::string::npos) << wd.read("book.dat");
    }
}

// Without a book nothing can be learned, so the scan leaves the file alone: a book that could
// not be read at start-up (or read as empty) is not replaced by an empty one.
TEST(BookScan, NoBookKeepsTheBookFile) {
    WorkDir wd;
    QuietShell shell;
    // The extra line at the top makes a rewritten file easy to tell from the original, since the
    // comparison below is byte by byte.
    const std::string text = "# kept by hand\n" + std::string(START) + "$\ne2e4{1}\n#END#\n";
    wd.write("book.dat", text);
    wd.write("games.txt", "e2e4 e7e5\nd2d4 d7d5\n");
    Book none;
    Capture cap;
    input_from_string("games.txt\n");
    scan_book(none);
    // Two dots: the lines are still read, although there is nothing to learn into.
    EXPECT_EQ(cap.err, "\nScanning File ..");
    EXPECT_NE(cap.out.find("\nBook Scanned O.K.\n"), std::string::npos);
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(wd.read("book.dat"), text);
}

TEST(BookScan, FailuresChangeNothing) {
    WorkDir wd;
    QuietShell shell;
    Book book = load_text(wd, std::string(START) + "$\ne2e4{1}\n#END#\n");
    const std::string file = wd.read("book.dat");
    // A marker in the history, file 3 for d2d4, that must still be there after both failures.
    history[0] = coord("d2d4", 0);
    {
        Capture cap;
        input_from_string("nosuchfile\n");
        scan_book(book);
        EXPECT_NE(cap.out.find("\n!!! Cannot Open File !!!"), std::string::npos);
        EXPECT_EQ(cap.err, "");
    }
    {
        Capture cap;
        // The name is refused and the prompt comes again, but the input is used up, so the scan
        // leaves by the InputEnded exception.
        input_from_string("ab\n");
        EXPECT_THROW(scan_book(book), InputEnded);
        EXPECT_NE(cap.out.find("   Illegal Name!"), std::string::npos);
    }
    EXPECT_EQ(history[0].fx, 3);
    EXPECT_EQ(wd.read("book.dat"), file);
    EXPECT_EQ(weights(book.entries[0]), (std::vector<int>{1}));
}

// ---- SELFTEST ----

TEST(BookSelftest, PromptsSkippingAndNoBook) {
    const std::string prompts =
        "Thinking time (s) : Ignore Entries with > # Total Weighting : "
        "Ignore first # entries : Number of Entries to Study : ";
    WorkDir wd;
    Book book = load_text(wd, std::string(START) + "$\ne2e4{5}\n" + START + "$\nd2d4{50}\n" +
                                  START + "$\nd2d4{60}\n" + START + "$\nd2d4{3}\n#END#\n");
    struct Case {
        const char* input;
        const Book* book;
        std::string output;
    };
    const Book none;
    // The four numbers answer the prompts in order: time, weight limit, entries to ignore and
    // entries to study. Ignoring four entries prints four dots. With 0 to study, or with an empty
    // book, the word appears without dots, and with 0 to ignore it does not appear.
    for (const Case& c : {
             Case{"0 10 4 3\n", &book, prompts + "Ignoring ....Study Finished!\n"},
             Case{"0 10 1 0\n", &book, prompts + "Ignoring Study Finished!\n"},
             Case{"0 10 2 3\n", &none, prompts + "Ignoring Study Finished!\n"},
             Case{"0 10 0 5\n", &none, prompts + "Study Finished!\n"},
         }) {
        Capture cap;
        input_from_string(c.input);
        book_selftest(*c.book);
        EXPECT_EQ(cap.err, c.output) << c.input;
    }
    Capture cap;
    // The fourth answer is missing, so the exception has to come out of the prompts before any
    // study starts.
    input_from_string("0 10 0");
    EXPECT_THROW(book_selftest(book), InputEnded);
}

TEST(BookSelftest, StudiesPositionsWithTheEngine) {
    // The selftest runs a real search here, so the engine is initialised first.
    init_search();
    WorkDir wd;
    // Two heavy entries skipped under one "Ignoring ", then a mate in one for White with the
    // mating move in the book, the same with weights totalling 0, and an entry without moves.
    const std::string mate = "6k1/5ppp/8/8/8/8/8/R5K1 w - -";
    // With a limit of 10 the totals 50 and 60 are skipped. The next three entries total 4, 0 and 0
    // and are studied, which uses up the requested number.
    Book book = load_text(wd, std::string(START) + "$\ne2e4{50}\n" + START + "$\nd2d4{60}\n" +
                                  mate + "$\na1a8{3} a1a2{1}\n" + mate + "$\na1a8{0} a1a2{0}\n" +
                                  START + "$\n\n#END#\n");
    Capture cap;
    input_from_string("0 10 0 3\n");
    book_selftest(book);
    const std::string& out = cap.err;
    // The number counts from 1 over the whole book, skipped entries included, so the first
    // position studied is #3.
    const std::string study_mate = "Studying position #3 = " + mate + "\nA1 - A8{3} A1 - A2{1} \n";
    const std::string found = "Suggested Best Move = A1 - A8  Move Score = 49999999\n";
    EXPECT_NE(out.find("Number of Entries to Study : Ignoring ..\n" + study_mate),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(found + "Book Move! (75%)\n"), std::string::npos) << out;
    // The weights total 0, and the share is reported as 0 per cent instead of being divided by
    // that total.
    EXPECT_NE(out.find(found + "Book Move! (0%)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Studying position #5 = " + std::string(START) + "\n\n"), std::string::npos);
    EXPECT_NE(out.find("Does Not Agree With Book!\nStudy Finished!\n"), std::string::npos);
}

}  // namespace

namespace {

// ---- The shipped book ----

struct ShippedBook {
    Book book;
    // Loads the book from the source tree and not from a scratch folder. The path goes back to
    // "./" straight after loading, because this type has no destructor to do it later.
    ShippedBook() {
        Capture c;
        set_work_path(std::string(VARNOKIN_SOURCE_DIR) + "/data/");
        book = load_openings();
        set_work_path("./");
    }
};

// Every entry is the program's own FEN text of a real position, and every option is a legal
// move there, so that each can be found and played.
TEST(ShippedBook, EntriesAreTheProgramsTextsAndMovesAreLegal) {
    ShippedBook shipped;
    ASSERT_GT(shipped.book.entries.size(), 1000u);
    int positive = 0;
    for (const BookEntry& e : shipped.book.entries) {
        SCOPED_TRACE(e.fen);
        // Splits the key into its four fields so that board, side, rights and en-passant square
        // can be rebuilt and written out again.
        std::istringstream fields(e.fen);
        std::string placement, side_text, rights, ep;
        fields >> placement >> side_text >> rights >> ep;
        Board bd = get_board_fen(placement.c_str());
        const int side = side_text == "w" ? WHITE : BLACK;
        const int32_t castle[4] = {
            rights.find('K') != std::string::npos, rights.find('Q') != std::string::npos,
            rights.find('k') != std::string::npos, rights.find('q') != std::string::npos};
        Move last = NO_MOVE;
        const Move* last_ptr = nullptr;
        if (ep != "-") {
            // The double step that left this en-passant square.
            last.fx = last.tx = ep[0] - 'a';
            // The side to move did not make the double step. With Black to move a white pawn went
            // from row 6 to row 4, otherwise a black one from row 1 to row 3.
            last.fy = side == BLACK ? 6 : 1;
            last.ty = side == BLACK ? 4 : 3;
            last_ptr = &last;
        }
        // The lookup compares text, so an entry that the program would spell differently could not
        // be found in play.
        EXPECT_EQ(board_to_fen(bd, side, castle[0], castle[1], castle[2], castle[3], last_ptr),
                  e.fen);
        // White's two castling rights start at index 0 and Black's at index 2.
        const int base = side == WHITE ? 0 : 2;
        // The generator leaves its moves in the shared move_list[0] and returns their number, so
        // the list must be read before anything else generates moves.
        const int n = gen_moves(bd, side, castle[base], castle[base + 1], last_ptr, 1, 0);
        for (const Move& opt : e.moves) {
            bool legal = false;
            for (int i = 0; i < n && !legal; i++) {
                const Move& g = move_list[0].moves[i];
                // Castling is compared by its flag alone. Other moves must agree in squares, en
                // passant and promotion.
                legal = (opt.castle != 0 && opt.castle == g.castle) ||
                        (opt.castle == 0 && g.castle == 0 && opt.fx == g.fx && opt.fy == g.fy &&
                         opt.tx == g.tx && opt.ty == g.ty && opt.ep == g.ep &&
                         opt.promotion == g.promotion);
            }
            EXPECT_TRUE(legal) << opt.fx << opt.fy << opt.tx << opt.ty;
            if (opt.score > 0) positive++;
        }
    }
    EXPECT_GT(positive, 2000);
}

// The computer opens only with main first moves and, playing both sides from the book,
// stays in it for at least eight moves each in every game.
TEST(ShippedBook, PlaysMainFirstMovesAndDeepLines) {
    ShippedBook shipped;
    const BookEntry& start = shipped.book.entries.at(0);
    ASSERT_EQ(start.fen, START);
    for (const Move& m : start.moves) {
        // Turns the board numbers back into text: row 6 gives '8' - 6 = '2', so e2e4 reads as it
        // does in the book file.
        const std::string text = {static_cast<char>('a' + m.fx), static_cast<char>('8' - m.fy),
                                  static_cast<char>('a' + m.tx), static_cast<char>('8' - m.ty)};
        if (m.score > 0) {
            EXPECT_TRUE(text == "e2e4" || text == "d2d4" || text == "c2c4" || text == "g1f3")
                << text;
        }
    }
    FixedRandom seeded(2024);
    const int games = 300;
    int deep = 0;
    std::vector<std::string> openings;
    for (int g = 0; g < games; g++) {
        Board bd = reset_board();
        int32_t castle[4] = {1, 1, 1, 1};
        // The loop keeps its own copy of the last move, because the optional that holds it ends
        // with each round while the next lookup still needs the pointer.
        Move previous = NO_MOVE;
        const Move* last = nullptr;
        int side = WHITE, ply = 0;
        std::string opening;
        for (;;) {
            std::optional<Move> m = check_opening(bd, side, castle, last, shipped.book);
            if (!m) break;
            update_castling_rights(castle, *m, side);
            // Identifies the first two half-moves by their files alone: e2e4 gives 4 * 8 + 4 = 36.
            // Moves on the same files count as one, so the variety found can only be
            // underestimated.
            if (ply < 2) opening += std::to_string(m->fx * 8 + m->tx) + " ";
            make_move(bd, *m, side);
            previous = *m;
            last = &previous;
            // WHITE and BLACK are 1 and 2, so subtracting from 3 swaps them.
            side = 3 - side;
            ply++;
        }
        // Sixteen half-moves are eight by each side.
        if (ply >= 16) deep++;
        if (std::find(openings.begin(), openings.end(), opening) == openings.end())
            openings.push_back(opening);
    }
    EXPECT_EQ(deep, games);
    // Varied: several first-move pairs come up.
    EXPECT_GE(openings.size(), 6u);
}

// Plays coordinate moves from the initial position with the game's rules; the board, the side
// to move, the castling rights and the last move after them.
struct Replayed {
    Board bd = reset_board();
    // Side, rights and last move are exactly what check_opening needs beside the board, so a
    // Replayed can be passed to a lookup at any point.
    int side = WHITE;
    int32_t castle[4] = {1, 1, 1, 1};
    Move last = NO_MOVE;
    explicit Replayed(const std::vector<const char*>& moves) {
        for (const char* text : moves) play(text);
    }
    void play(const char* text) {
        // The move is interpreted on the board before it is made; afterwards its starting square
        // would be empty.
        last = game_move(bd, text);
        make_move(bd, last, side);
        update_castling_rights(castle, last, side);
        side = 3 - side;
    }
};

// The replies the book once had no answer to, the opponents' irregular first moves and a
// transposition through a double step all find a book move.
TEST(ShippedBook, AnswersTheRepliesOpponentsPlay) {
    ShippedBook shipped;
    // The side to move follows from the length: after an odd number of half-moves the book answers
    // for Black, after an even number for White. Both colours are covered.
    const std::vector<std::vector<const char*>> lines = {
        {"e2e4", "d7d5"},
        {"e2e4", "g8f6"},
        {"e2e4", "g7g6"},
        {"e2e4", "b8c6"},
        {"d2d4", "f7f5"},
        {"d2d4", "d7d6"},
        {"d2d4", "g7g6"},
        {"d2d4", "c7c5"},
        {"d2d4", "c7c6"},
        {"e2e4", "e7e5", "g1f3", "d7d6"},
        {"g2g3"},
        {"b2b3"},
        {"f2f4"},
        {"b1c3"},
        {"e2e3"},
        {"d2d3"},
        {"b2b4"},
        {"e2e4", "e7e5", "b1c3"},
        {"e2e4", "e7e5", "f1c4"},
        {"e2e4", "e7e5", "f2f4"},
        {"e2e4", "e7e5", "d2d4"},
        {"d2d4", "g8f6", "c1f4"},
        {"d2d4", "g8f6", "c1g5"},
        {"d2d4", "g8f6", "e2e3"},
        {"d2d4", "d7d5", "c1f4"},
        {"d2d4", "d7d5", "c1g5"},
        {"d2d4", "d7d5", "e2e3"},
        {"d2d4", "e7e6", "c2c4", "d7d5"},
        {"c2c4", "e7e6", "d2d4", "d7d5"},
    };
    for (const auto& line : lines) {
        Replayed r(line);
        std::string text;
        for (const char* m : line) text += std::string(m) + " ";
        EXPECT_TRUE(check_opening(r.bd, r.side, r.castle, &r.last, shipped.book).has_value())
            << text;
    }
}

// Games that other engines played from their own books (tests/fixtures/book): the book has a
// move in nine of ten of their positions of the first ten half-moves, and a game stays in it
// for eight half-moves on average.
TEST(ShippedBook, AnswersTheOpeningsOtherEnginesPlay) {
    ShippedBook shipped;
    // Finding entries by hash avoids going through the whole book for each position of 400 games.
    // The pointers stay valid because the book is not changed in this test, and emplace keeps the
    // first entry if two had the same text.
    std::unordered_map<std::string, const BookEntry*> by_text;
    for (const BookEntry& e : shipped.book.entries) by_text.emplace(e.fen, &e);
    std::ifstream games(std::string(VARNOKIN_SOURCE_DIR) + "/tests/fixtures/book/engine_games.txt");
    std::string row;
    long count = 0, positions = 0, answered = 0, in_book = 0;
    while (std::getline(games, row)) {
        std::istringstream words(row);
        std::vector<std::string> moves;
        for (std::string w; words >> w;) moves.push_back(w);
        count++;
        Replayed r({});
        // Turns false at the first position without an answer and stays so, which makes in_book
        // count the unbroken run from the start of each game.
        bool still = true;
        for (size_t i = 0; i < moves.size(); i++) {
            // Looked up in the entry the program would find, by the program's own lookup.
            Book found;
            // The keys are tried in the order given and the first hit is kept. At the start of a
            // game there is no last move, so null is passed.
            for (const std::string& key :
                 book_position_keys(r.bd, r.side, r.castle, i > 0 ? &r.last : nullptr)) {
                auto it = by_text.find(key);
                if (it != by_text.end() && found.entries.empty())
                    found.entries.push_back(*it->second);
            }
            // An entry alone is not enough: the lookup must also find an option it may play there.
            const bool has =
                !found.entries.empty() &&
                check_opening(r.bd, r.side, r.castle, i > 0 ? &r.last : nullptr, found).has_value();
            if (i < 10) {
                positions++;
                answered += has;
            }
            still = still && has;
            in_book += still;
            r.play(moves[i].c_str());
        }
    }
    // The count also catches a fixture that could not be opened, which would otherwise leave
    // nothing to check and let both comparisons pass at 0.
    ASSERT_EQ(count, 400);
    // The same as answered / positions >= 0.9, but in whole numbers.
    EXPECT_GE(answered * 10, positions * 9) << answered << " of " << positions;
    EXPECT_GE(in_book, count * 8) << in_book;
}

// Every entry has a move to play, and none carries an en-passant square no pawn can use, so
// that one entry serves every move order.
TEST(ShippedBook, EveryEntryPlaysAMoveUnderTheTextEveryMoveOrderFinds) {
    ShippedBook shipped;
    std::set<std::string> texts;
    for (const BookEntry& e : shipped.book.entries) {
        SCOPED_TRACE(e.fen);
        // insert reports false for a text that is already in the set, so two entries for one
        // position fail here.
        EXPECT_TRUE(texts.insert(e.fen).second);
        bool plays = false;
        for (const Move& m : e.moves) plays = plays || m.score > 0;
        EXPECT_TRUE(plays);
        const std::string ep = e.fen.substr(e.fen.rfind(' ') + 1);
        if (ep == "-") continue;
        std::istringstream fields(e.fen);
        std::string placement, side_text, rights;
        fields >> placement >> side_text >> rights;
        const int side = side_text == "w" ? WHITE : BLACK;
        Board bd = get_board_fen(placement.c_str());
        Move last = NO_MOVE;
        // Rebuilds the double step behind the en-passant square, since the keys are worked out
        // from the last move.
        last.fx = last.tx = ep[0] - 'a';
        last.fy = side == BLACK ? 6 : 1;
        last.ty = side == BLACK ? 4 : 3;
        const int32_t castle[4] = {0, 0, 0, 0};
        // A square that no pawn can use gives a second key without it, so exactly one key means
        // the square matters. The castling rights do not affect the number of keys and are left at
        // 0.
        EXPECT_EQ(book_position_keys(bd, side, castle, &last).size(), 1u);
    }
}

}  // namespace

// ---- Programs sharing a folder ----

namespace sharing {

// A won game by White of 15 moves whose first moves are `moves`; the rest of the history is
// never reached, since learning stops at its first change.
void set_game(const std::vector<const char*>& moves) {
    // Covers the first 40 slots with a harmless move, so leftovers of an earlier game cannot
    // follow the new moves.
    for (int i = 0; i < 40; i++) history[i] = coord("a2a3");
    play(moves);
}

// Each child learns its games one after another, as a long-lived program would, after both
// have read the book.
void learn_games(const std::vector<std::vector<const char*>>& games, int barrier) {
    Capture quiet;
    Book book = load_openings();
    char go = 0;
    // Waits until the parent has started both processes. Each child takes one byte, and any other
    // result of read ends it with its own exit code.
    if (read(barrier, &go, 1) != 1) _exit(2);
    for (const auto& game : games) {
        set_game(game);
        // Black is the loser, so White's moves are learned. The same Book is used for game after
        // game while the other process changes the file.
        learn_opening(BLACK, 15, book, LEARN_GAME_MODE);
    }
    // _exit skips destructors and exit handlers, so the child neither removes the parent's scratch
    // folder nor goes on with the test run. Code 0 needs at least one entry to have been added.
    _exit(book.entries.size() > 1 ? 0 : 1);
}

}  // namespace sharing

TEST(BookLearning, ProgramsSharingAFolderKeepEveryChange) {
    using sharing::learn_games;
    // The first e4 game raises e2e4 and adds an entry for White's second move, and the other two
    // do the same for different replies. The first d4 game only adds d2d4 as an option; the next
    // two raise it and add one entry each.
    const std::vector<std::vector<const char*>> e4_games = {
        {"e2e4", "e7e5", "g1f3"}, {"e2e4", "c7c5", "g1f3"}, {"e2e4", "e7e6", "d2d4"}};
    const std::vector<std::vector<const char*>> d4_games = {
        {"d2d4", "d7d5", "c2c4"}, {"d2d4", "g8f6", "c2c4"}, {"d2d4", "f7f5", "g2g3"}};
    // The two processes interleave differently each time, so several rounds give a lost update
    // more chances to show.
    for (int round = 0; round < 10; round++) {
        SCOPED_TRACE(round);
        WorkDir wd;
        wd.write("book.dat", std::string(START) + "$\ne2e4{1}\n#END#\n");
        int barrier[2];
        ASSERT_EQ(pipe(barrier), 0);
        // Empties the stdio buffers before forking, so the children do not start with copies of
        // unwritten output.
        std::fflush(nullptr);
        std::vector<pid_t> children;
        for (const auto* games : {&e4_games, &d4_games}) {
            pid_t pid = fork();
            ASSERT_GE(pid, 0);
            // learn_games does not return, so a child does not reach the rest of this loop.
            if (pid == 0) learn_games(*games, barrier[0]);
            children.push_back(pid);
        }
        // One byte for each child, written after both have been started.
        ASSERT_EQ(write(barrier[1], "go", 2), 2);
        close(barrier[0]);
        close(barrier[1]);
        // The file is final only when both have ended, so it is read after this loop.
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        Book book = load_text(wd, wd.read("book.dat"));
        // Five new positions; 1. e4 gained three times, 1. d4 was added and gained twice.
        ASSERT_EQ(book.entries.size(), 6u);
        EXPECT_EQ(weights(book.entries[0]), (std::vector<int>{4, 3}));
        for (size_t i = 1; i < book.entries.size(); i++)
            EXPECT_EQ(weights(book.entries[i]), (std::vector<int>{1}));
    }
}

TEST(BookLearning, TheBookInMemoryFollowsTheFile) {
    WorkDir wd;
    Book book = load_text(wd, std::string(START) + "$\ne2e4{1}\n#END#\n");
    // Another program learned 1. d4 meanwhile.
    wd.write("book.dat", std::string(START) + "$\ne2e4{1} d2d4{1}\n#END#\n");
    // White's first move is known and the position after 1... e5 is not, so learning raises e2e4
    // and adds one entry.
    sharing::set_game({"e2e4", "e7e5", "g1f3"});
    Capture cap;
    learn_opening(BLACK, 15, book, LEARN_GAME_MODE);
    ASSERT_EQ(book.entries.size(), 2u);
    // e2e4 gained one, and d2d4, which was only in the file, is now in memory too. Saving the old
    // memory over the file would have lost it.
    EXPECT_EQ(weights(book.entries[0]), (std::vector<int>{2, 1}));
    Book file = load_text(wd, wd.read("book.dat"));
    ASSERT_EQ(file.entries.size(), 2u);
    EXPECT_EQ(weights(file.entries[0]), (std::vector<int>{2, 1}));
    EXPECT_EQ(file.entries[1].fen, book.entries[1].fen);
}

// A save that fails says so and claims nothing else; the book file, here a FIFO put in its
// place, is neither replaced nor read.
TEST(BookSave, AFailedSaveSaysOnlyThat) {
    struct Case {
        const char* name;
        void (*run)(Book& book);
        const char* expected;  // the end of the messages
    };
    // The expected texts are the ends of the messages without the file name, which is known only
    // once the work path is set and is appended below.
    const Case cases[] = {
        {"learning",
         [](Book& book) {
             sharing::set_game({"e2e4", "e7e5", "g1f3"});
             learn_opening(BLACK, 15, book, LEARN_GAME_MODE);
         },
         "New Book Entry Added!\nSaving Opening Book - Failed to save opening book "},
        {"SCANBOOK",
         [](Book& book) {
             input_from_string("lines.txt\n");
             scan_book(book);
         },
         "\nScanning File .Failed to save opening book "},
    };
    QuietShell shell;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkDir wd;
        Book book = load_text(wd, std::string(START) + "$\ne2e4{1}\n#END#\n");
        wd.write("lines.txt", "d2d4 d7d5\n");
        // Done after loading, so the book is in memory before the FIFO takes its place. Opening a
        // FIFO to read waits for a writer, so code that tried to read it would hang here.
        std::remove(wd.file("book.dat").c_str());
        ASSERT_EQ(mkfifo(wd.file("book.dat").c_str(), 0644), 0);
        Capture cap;
        c.run(book);
        const std::string end = c.expected + book_file_name() + "\n";
        // Checked first, because the subtraction below would wrap if the output were shorter than
        // the expected end.
        ASSERT_GE(cap.err.size(), end.size());
        EXPECT_EQ(cap.err.substr(cap.err.size() - end.size()), end);
        EXPECT_EQ(cap.err.find("OK"), std::string::npos);
        struct stat st;
        // lstat looks at the name itself and does not follow a link, so anything put in the FIFO's
        // place would be noticed.
        ASSERT_EQ(lstat(book_file_name().c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        // The change stays in memory.
        EXPECT_EQ(book.entries.size() + book.entries[0].moves.size(), 3u);
    }
}

TEST(BookScan, IllegalMovesEndTheirLine) {
    WorkDir wd;
    QuietShell shell;
    Book book = load_text(wd, std::string(START) + "$\ne2e4{1}\n#END#\n");
    // A move against the rules, from an empty square, castling through its own pieces and a
    // capture en passant that is not there; the lines' legal moves before them are learned.
    wd.write("lines.txt",
             "e2e4 e7e4\n"
             "d2d4 d4d5 e7e5\n"
             "g1f3 g8f6 e1g1\n"
             "e2e4 d7d5 e4e5 f7f5 e5d6\n");
    Capture cap;
    input_from_string("lines.txt\n");
    scan_book(book);
    EXPECT_NE(cap.err.find("Illegal Move e7e4 in Line 1 - Rest of Line Ignored!\n"),
              std::string::npos);
    EXPECT_NE(cap.err.find("Illegal Move d4d5 in Line 2"), std::string::npos);
    EXPECT_NE(cap.err.find("Illegal Move e1g1 in Line 3"), std::string::npos);
    EXPECT_NE(cap.err.find("Illegal Move e5d6 in Line 4"), std::string::npos);
    const std::string file = wd.read("book.dat");
    // Searches the whole saved text, so a refused move is noticed in whatever entry it might have
    // been stored.
    for (const char* never : {"e7e4", "d4d5", "e1g1", "e5d6"})
        EXPECT_EQ(file.find(never), std::string::npos) << never;
    // e2e4 gained twice; d2d4 and g1f3 were added; then the positions after e4 and Nf3.
    EXPECT_EQ(weights(book.entries[0]), (std::vector<int>{3, 1, 1}));
}

// ---- Transpositions through a double pawn step ----

TEST(BookLookup, ADoubleStepThatNoPawnCanTakeFindsTheSamePosition) {
    // The book keeps 1. d4 d5 2. c4 e6 without an en-passant square; 1. d4 e6 2. c4 d5 reaches
    // it with one (d6), which no white pawn can take.
    const std::string qgd = "rnbqkbnr/ppp2ppp/4p3/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq -";
    WorkDir wd;
    Book book = load_text(wd, qgd + "$\nb1c3{3}\n#END#\n");
    const int32_t castle[4] = {1, 1, 1, 1};
    struct Case {
        std::vector<const char*> moves;
        bool found;
    };
    // The first order ends with e7e6 and gives the stored key directly. The other two end with
    // d7d5, whose d6 square has to be dropped before the entry is found.
    const Case cases[] = {
        {{"d2d4", "d7d5", "c2c4", "e7e6"}, true},
        {{"d2d4", "e7e6", "c2c4", "d7d5"}, true},
        {{"c2c4", "e7e6", "d2d4", "d7d5"}, true},
    };
    for (const Case& c : cases) {
        Move last = NO_MOVE;
        Board bd = play(c.moves, &last);
        EXPECT_EQ(check_opening(bd, WHITE, castle, &last, book).has_value(), c.found) << c.moves[1];
        Move nc3 = coord("b1c3");
        // The status of a move must come from the same entry as the choice of a move, or a book
        // move could be reported as unknown.
        EXPECT_EQ(book_move_status(bd, WHITE, castle, &last, &nc3, book), 1) << c.moves[1];
    }
    // Where the pawn can be taken en passant the square is part of the position.
    const std::string ep_book = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq -";
    // White's pawn on e5 can take on f6 after f7f5, so the position differs from the one stored
    // with "-", and falling back to that entry would be wrong.
    Book other = load_text(wd, ep_book + "$\nd2d4{1}\n#END#\n");
    Move last = NO_MOVE;
    Board bd = play({"e2e4", "d7d5", "e4e5", "f7f5"}, &last);
    EXPECT_FALSE(check_opening(bd, WHITE, castle, &last, other).has_value());
}

TEST(BookLearning, ATranspositionThroughADoubleStepGainsTheKnownMove) {
    const std::string qgd = "rnbqkbnr/ppp2ppp/4p3/3p4/2PP4/8/PP2PPPP/RNBQKBNR w KQkq -";
    WorkDir wd;
    Book book = load_text(wd, std::string(START) + "$\nd2d4{1}\n" +
                                  "rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3$\n"
                                  "e7e6{1}\n" +
                                  "rnbqkbnr/pppp1ppp/4p3/8/3P4/8/PPP1PPPP/RNBQKBNR w KQkq -$\n"
                                  "c2c4{1}\n" +
                                  qgd + "$\nb1c3{1}\n#END#\n");
    // The order d4 e6, c4 d5 reaches the stored position through the double step. The moves behind
    // it lead out of the book.
    sharing::set_game({"d2d4", "e7e6", "c2c4", "d7d5", "b1c3", "g8f6", "c1g5"});
    Capture cap;
    learn_opening(BLACK, 15, book, LEARN_GAME_MODE);
    ASSERT_EQ(book.entries.size(), 5u);
    // This is the telling check. If the known entry were missed, a second one with d6 would be
    // added instead, the total would still be five, and this weight would stay at 1.
    EXPECT_EQ(weights(book.entries[3]), (std::vector<int>{2}));
}

// A book written by hand in the old form (the square after every double step, bracket groups
// of zeros, spaces) loads and saves back to the same bytes where the writer would write them so.
TEST(BookFile, AnOldFormatBookSavesBackByteForByte) {
    // The bracket groups here each hold a value other than 0, and the spacing is the writer's own.
    // Negative and zero weights, comments, promotions and an entry without moves are all included.
    const std::string text =
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -$ start\n"
        "e2e4{12} d2d4{5} c2c4{0} g1f3{-2}\n"
        "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3$   // 1. e4\n"
        "e7e5{3} c7c5{2}\n"
        "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -$\n"
        "e1g1[1,0,0]{1} e1c1[2,0,0]{1}\n"
        "8/8/8/3pP3/8/8/8/K6k w - d6$\n"
        "e5d6[0,1,0]{2}\n"
        "8/1P6/8/8/8/8/8/K6k w - -$\n"
        "b7b8[0,0,5]{1} b7b8[0,0,3]{1}\n"
        "8/8/8/8/8/8/8/K6k b - -$\n"
        "\n"
        "#END#\n";
    WorkDir wd;
    Book book = load_text(wd, text);
    ASSERT_EQ(book.entries.size(), 6u);
    save_quietly(book);
    // Compared as one string, so a changed space, a lost blank line or a different order would
    // fail.
    EXPECT_EQ(wd.read("book.dat"), text);
}
