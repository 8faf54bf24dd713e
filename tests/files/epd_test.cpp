/*
 * Checks the EPD code from single moves up to whole runs. Tables of cases cover comparing and
 * writing moves and splitting one line into its fields; the EpdRun tests then put suites through
 * run_epd with typed answers and compare the console text and the log file. Those runs depend on
 * process-wide state, namely the paths, the platform hooks and the current directory, which the
 * fixture changes before each test and puts back after it. A Capture must be alive while the code
 * under test prints, or its text is not collected.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
// GCC 12 reports a false "may be used uninitialized" inside <regex> when optimising with the
// sanitizers; the warning is about the library's code, not ours.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../io/file_size_limit.h"
#include "board/board.h"
#include "board/fen.h"
#include "eval/eval.h"
#include "files/epd.h"
#include "io/console.h"
#include "io/input.h"
#include "io/paths.h"
#include "io/platform.h"
#include "search/search.h"
#include "support/test_files.h"

namespace {

// Collects console text for as long as the object lives. The destructor passes null for both
// streams instead of restoring an earlier capture, so two captures must not overlap. The strings
// are members, so the text has to be read before the object goes.
struct Capture {
    std::string err, out;
    Capture() { console_capture(&err, &out); }
    ~Capture() { console_capture(nullptr, nullptr); }
};

// A move from coordinates ("g1f3"), with the special fields given.
Move coord_move(const char* text, int castle = 0, int ep = 0, int promotion = 0) {
    // Starts from NO_MOVE, so fields not set below keep its values. Rows count down from rank 8:
    // "g1f3" becomes from (6,7) to (5,5). A castle value of 1 goes with the king's move to g1 and
    // 2 with the move to c1. The text must have at least four characters.
    Move mv = NO_MOVE;
    mv.fx = text[0] - 'a';
    mv.fy = '8' - text[1];
    mv.tx = text[2] - 'a';
    mv.ty = '8' - text[3];
    mv.score = 0;
    mv.castle = castle;
    mv.ep = ep;
    mv.promotion = promotion;
    return mv;
}

// Each case pairs a move with a text and says whether they agree. Near misses stand next to
// matches, for example the same target reached by the other knight, or a castling move described
// as Kg1.
TEST(SameMove, MatchesShortAlgebraicText) {
    const char* initial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    const char* two_knights = "4k3/8/8/8/8/5N2/8/1N2K3";
    const char* two_rooks = "k7/8/8/8/8/4R3/4p3/4R1K1";
    const char* castling = "r3k2r/8/8/8/8/8/8/R3K2R";
    const char* promotion = "n3k3/1P6/8/8/8/8/8/4K3";
    const char* en_passant = "4k3/8/8/3pP3/8/8/8/4K3";
    struct Case {
        const char* placement;
        Move move;
        const char* text;
        int expected;
    } cases[] = {
        {initial, coord_move("g1f3"), "Nf3", 1},
        {initial, coord_move("g1f3"), "Nf3+", 1},
        {initial, coord_move("g1f3"), "Nf3#", 1},
        {initial, coord_move("g1f3"), "Nf3!", 1},
        {initial, coord_move("g1f3"), "Ngf3", 1},
        {initial, coord_move("g1f3"), "Ng1f3", 1},
        {initial, coord_move("g1f3"), "Nh3", 0},
        {initial, coord_move("g1h3"), "Nf3", 0},
        {initial, coord_move("e2e4"), "e4", 1},
        {initial, coord_move("e2e4"), "e3", 0},
        {initial, coord_move("g1f3"), nullptr, 0},
        // Nbd2 names the knight on the b-file only; plain Nd2 fits either.
        {two_knights, coord_move("b1d2"), "Nbd2", 1},
        {two_knights, coord_move("f3d2"), "Nbd2", 0},
        {two_knights, coord_move("f3d2"), "Nfd2", 1},
        {two_knights, coord_move("b1d2"), "Nd2", 1},
        // R1xe2 names the rook on rank 1.
        {two_rooks, coord_move("e1e2"), "R1xe2", 1},
        {two_rooks, coord_move("e3e2"), "R1xe2", 0},
        {two_rooks, coord_move("e3e2"), "R3xe2", 1},
        {two_rooks, coord_move("e3e2"), "Rxe2+", 1},
        {two_rooks, coord_move("e3e2"), "Re2", 0},
        // Castling words in every usual spelling, compared in full.
        {castling, coord_move("e1g1", 1), "o-o", 1},
        {castling, coord_move("e1g1", 1), "O-O", 1},
        {castling, coord_move("e1g1", 1), "0-0", 1},
        {castling, coord_move("e1g1", 1), "O-O+", 1},
        {castling, coord_move("e1g1", 1), "o-o-o", 0},
        {castling, coord_move("e1g1", 1), "O-O-O", 0},
        {castling, coord_move("e1g1", 1), "Kg1", 0},
        {castling, coord_move("e1c1", 2), "o-o-o", 1},
        {castling, coord_move("e1c1", 2), "O-O-O", 1},
        {castling, coord_move("e1c1", 2), "0-0-0#", 1},
        {castling, coord_move("e1c1", 2), "O-O", 0},
        {castling, coord_move("e1f1"), "O-O", 0},
        {castling, coord_move("e1f1"), "Kf1", 1},
        // Promotions, with or without "=", and a promoting capture.
        {promotion, coord_move("b7b8", 0, 0, QUEEN), "b8=Q", 1},
        {promotion, coord_move("b7b8", 0, 0, QUEEN), "b8=Q+", 1},
        {promotion, coord_move("b7b8", 0, 0, QUEEN), "b8Q", 1},
        {promotion, coord_move("b7b8", 0, 0, KNIGHT), "b8=Q", 0},
        {promotion, coord_move("b7b8", 0, 0, KNIGHT), "b8=N", 1},
        {promotion, coord_move("b7a8", 0, 0, QUEEN), "bxa8=Q", 1},
        // En passant in its usual form.
        {en_passant, coord_move("e5d6", 0, 1), "exd6", 1},
        {en_passant, coord_move("e5d6", 0, 1), "d6", 0},
        {en_passant, coord_move("e5e6"), "e6", 1},
        {en_passant, coord_move("e5e6"), "exd6", 0},
    };
    // The board is rebuilt for each case because the text alone does not name the moving piece;
    // same_move takes it from the square the move starts on.
    for (const Case& c : cases) {
        Board bd = get_board_fen(c.placement);
        EXPECT_EQ(same_move(c.move, c.text, bd), c.expected)
            << c.placement << " " << (c.text ? c.text : "(null)") << " castle " << c.move.castle;
    }
}

TEST(SameMove, EmptyFromSquareIsReportedAndNoMoveNeverAgrees) {
    Capture cap;
    Board bd = get_board_fen("4k3/8/8/8/8/8/8/4K3");
    // Only e1 and e8 are occupied, so d2 offers no piece to compare with. That gives no agreement
    // plus an error message.
    EXPECT_EQ(same_move(coord_move("d2d4"), "Nf3", bd), 0);
    EXPECT_EQ(cap.err, "ERROR 1 IN SAME_MOVE!\n");
    EXPECT_EQ(same_move(NO_MOVE, "e4", bd), 0);
    // A castle value of 3 is neither of the two castling kinds, and with an empty text the answer
    // must still be 0.
    Move odd = coord_move("e1g1", 3);
    EXPECT_EQ(same_move(odd, "", bd), 0);
}

// write_san prints to a C stream, so a temporary file carries the text back into a string. The
// stream must be rewound between writing and reading. A function that returns a value cannot use
// ASSERT, hence the EXPECT followed by an early return.
std::string written(const Move& mv, int piece_type) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return std::string();
    write_san(f, mv, piece_type);
    std::rewind(f);
    char buffer[64] = {};
    size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    return std::string(buffer, n);
}

TEST(WriteSan, ShortAlgebraicAndCoordinates) {
    // Adds the two fields coord_move leaves alone: the captured piece, which decides the "x", and
    // the check flag, which decides the "+".
    auto with = [](Move mv, int captured, int check) {
        mv.captured = captured;
        mv.check = check;
        return mv;
    };
    // A piece type of -1 selects coordinates instead of short algebraic text, as in "e4xd5"
    // against "exd5". Castling is written as o-o in both forms, and a promotion piece with a
    // negative sign still prints as a plain capital letter.
    struct Case {
        Move move;
        int piece_type;
        const char* expected;
    } cases[] = {
        {coord_move("g1f3"), KNIGHT, "Nf3"},
        {coord_move("e2e4"), PAWN, "e4"},
        {with(coord_move("e4d5"), -PAWN, 0), PAWN, "exd5"},
        {with(coord_move("e5d6", 0, 1), -PAWN, 0), PAWN, "exd6"},
        {coord_move("e5d6", 0, 1), PAWN, "exd6"},  // en passant even without the capture noted
        {with(coord_move("h5f7"), -PAWN, 1), QUEEN, "Qxf7+"},
        {coord_move("b7b8", 0, 0, QUEEN), PAWN, "b8=Q"},
        {with(coord_move("b7a8", 0, 0, KNIGHT), -KNIGHT, 1), PAWN, "bxa8=N+"},
        {coord_move("e1g1", 1), KING, "o-o"},
        {coord_move("e8c8", 2), KING, "o-o-o"},
        {coord_move("e2e4"), -1, "e2e4"},
        {with(coord_move("e4d5"), -PAWN, 0), -1, "e4xd5"},
        {coord_move("b7b8", 0, 0, -QUEEN), -1, "b7b8=Q"},
        {coord_move("e1g1", 1), -1, "o-o"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(written(c.move, c.piece_type), c.expected) << c.expected;
    }
    // NO_MOVE is written as a single dash, whatever piece type comes with it.
    EXPECT_EQ(written(NO_MOVE, KNIGHT), "-");
}

TEST(ParseEpd, PublishedLinesParse) {
    EpdFields f;
    const std::string wac1 =
        "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1 w - - bm Qg6; id \"WAC.001\";";
    // In TEST_MODE the result is the number of best moves found, so one move gives 1.
    ASSERT_EQ(parse_epd(wac1, f, TEST_MODE), 1);
    EXPECT_EQ(f.placement, "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1");
    EXPECT_EQ(f.side_char, 'w');
    EXPECT_EQ(f.castling, "-");
    EXPECT_EQ(f.en_passant, "-");
    EXPECT_EQ(f.best[0], "Qg6");
    // Slots beyond the moves found hold "-", so a reader can tell where the list ends without the
    // returned count.
    for (int i = 1; i < EPD_MAX_BEST; i++) EXPECT_EQ(f.best[i], "-");
    // EPDANALY_MODE leaves the best moves unread and returns 0 for the same line, while the
    // position's fields are still filled in.
    EXPECT_EQ(parse_epd(wac1, f, EPDANALY_MODE), 0);
    EXPECT_EQ(f.placement, "2rr3k/pp3pp1/1nnqbN1p/3pN3/2pP4/2P3Q1/PPB4P/R4RK1");

    // An avoid-move operation before the best moves, several best moves.
    ASSERT_EQ(parse_epd("8/1p6/p5R1/k7/Prpp4/K7/1NP5/8 w - - am Rd6; bm Rb6 Rg5+; id \"WAC.274\";",
                        f, TEST_MODE),
              2);
    // Rd6 is the move to avoid, so it must not show up among the best moves; the list starts with
    // the operand of bm.
    EXPECT_EQ(f.best[0], "Rb6");
    EXPECT_EQ(f.best[1], "Rg5+");
    EXPECT_EQ(f.best[2], "-");

    // Castling and en-passant fields, counters, and "bm" inside a quoted operand.
    ASSERT_EQ(parse_epd("rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3 "
                        "c0 \"the bm is exd6\"; bm exd6;",
                        f, TEST_MODE),
              1);
    // The "0 3" after the en-passant square are counters and have to be skipped before the
    // operations are read.
    EXPECT_EQ(f.castling, "KQkq");
    EXPECT_EQ(f.en_passant, "d6");
    // A plain search for "bm" would have stopped inside the quoted comment and taken "is" as the
    // move.
    EXPECT_EQ(f.best[0], "exd6");

    // Black to move, and a predicted move (pm) taken as the best move.
    ASSERT_EQ(parse_epd("4k3/8/8/8/8/8/8/4K2R b K - pm Kd7;", f, TEST_MODE), 1);
    EXPECT_EQ(f.side_char, 'b');
    EXPECT_EQ(f.castling, "K");
    EXPECT_EQ(f.best[0], "Kd7");
}

// Each line breaks off or goes wrong one stage later than the one before: side to move, en-passant
// square, operations, and the best move itself. In the last case "bm e4" lacks its closing
// semicolon.
TEST(ParseEpd, MalformedLinesPrintTheirMessage) {
    struct Case {
        const char* line;
        EpdMode mode;
        const char* message;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8", TEST_MODE, "Bad EPD before side to move."},
        {"rnbqkbnr/pppppppp/8/8", EPDANALY_MODE, "Bad EPD before side to move."},
        {"8/8/8/8/8/8/8/8 w KQkq", TEST_MODE, "Bad EPD before E-P square."},
        {"8/8/8/8/8/8/8/8 w", EPDANALY_MODE, "Bad EPD before E-P square."},
        {"8/8/8/8/8/8/8/8 w - -", TEST_MODE, "Bad EPD before best move."},
        {"8/8/8/8/8/8/8/8 w - - id \"bm e4\";", TEST_MODE, "No best move in EPD!"},
        {"8/8/8/8/8/8/8/8 w - - bm e4", TEST_MODE, "Bad Best Move Data in EPD!\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each line lets the message be compared exactly, so a second message
        // would fail the test too.
        Capture cap;
        EpdFields f;
        EXPECT_EQ(parse_epd(c.line, f, c.mode), EPD_MALFORMED) << c.line;
        EXPECT_EQ(cap.err, c.message) << c.line;
    }
    // EPDANALY needs no operations.
    EpdFields f;
    // Here 0 means success with no best moves read, which is distinct from EPD_MALFORMED.
    EXPECT_EQ(parse_epd("8/8/8/8/8/8/8/8 w - -", f, EPDANALY_MODE), 0);
}

TEST(ParseEpd, FieldsBeyondTheirRoomAreRefused) {
    const std::string board = "4k3/8/8/8/8/8/8/4K3";
    std::string ten, eleven;
    // The remainder keeps the names on the board: i from 0 to 7 gives e1 to e8, then 8 and 9 give
    // e1 and e2 again. Repeated moves still count towards the limit, so this makes exactly ten.
    for (int i = 0; i < 10; i++) ten += " e" + std::to_string(i % 8 + 1);
    eleven = ten + " a3";
    const std::string move19(19, 'a');
    // Most cases come in pairs on either side of a limit: 10 and 11 best moves, 19 and 20
    // characters in a move, 8 and 9 in the castling field, 99 and 100 in the placement. Whether
    // the placement describes a real board is not judged at this stage, so a run of 99 eights
    // still parses.
    struct Case {
        std::string line;
        int expected;
    } cases[] = {
        {board + " w - - bm" + ten + ";", 10},
        {board + " w - - bm" + eleven + ";", EPD_TOO_MANY},
        {board + " w - - bm " + move19 + ";", 1},
        {board + " w - - bm " + move19 + "a;", EPD_TOO_LONG},
        {board + " w KQkqKQkq - bm e4;", 1},
        {board + " w KQkqKQkqK - bm e4;", EPD_TOO_LONG},
        {board + " w - e3x bm e4;", EPD_TOO_LONG},
        {std::string(99, '8') + " w - - bm e4;", 1},
        {std::string(100, '8') + " w - - bm e4;", EPD_TOO_LONG},
        {board + " w - - bm e4; c0 \"" + std::string(480, 'x') + "\";", EPD_TOO_LONG},
    };
    for (const Case& c : cases) {
        Capture cap;
        EpdFields f;
        EXPECT_EQ(parse_epd(c.line, f, TEST_MODE), c.expected) << c.line;
        // Unlike malformed lines, oversized ones print nothing here; the result code alone tells
        // the caller, and the runner words the refusal.
        EXPECT_EQ(cap.err, "") << c.line;
    }
}

// ---------------------------------------------------------------------------------------------
// Whole runs, in process: the suite is in a temporary working folder, the log goes to the
// current directory (the same folder), the shell listing runs nothing, and the processor clock
// is a counter, so the amount searched does not depend on the machine or its load.

int64_t fake_cpu_now = 0;

// With 5,000 microseconds added per reading, a one-second limit is used up after 200 readings,
// however long they really take.
int64_t fake_cpu_microseconds() {
    fake_cpu_now += 5000;
    return fake_cpu_now;
}

// Reports success without running a command, so the directory listing before the name prompt stays
// empty.
int no_shell(const char*) {
    return 0;
}

// Gives each test its own folder as both work path and current directory, with a tests subfolder
// for the suites. Logs therefore land in that folder, where the tests look for them.
class EpdRun : public ::testing::Test {
  protected:
    // Optional so that SetUp can create the folder and TearDown can remove it at a chosen point,
    // rather than with the fixture's other members.
    std::optional<ScratchFolder> scratch;
    std::string folder;  // the scratch folder, without its final "/"
    std::string old_cwd;
    Paths old_paths;

    void SetUp() override {
        // Taken before the first set_work_path, since the path is changed twice below and TearDown
        // needs the original.
        old_paths = paths;
        set_work_path(std::string(VARNOKIN_SOURCE_DIR) + "/data/");
        {
            // Keeps anything printed during initialisation away from the test's output. The block
            // ends the capture, so the one made by the test body does not overlap it.
            Capture quiet;
            init_eval();
        }
        init_search();
        scratch.emplace("varnokin-epd");
        folder = scratch->dir.substr(0, scratch->dir.size() - 1);
        ASSERT_TRUE(std::filesystem::create_directory(folder + "/tests"));
        write_file(folder + "/tests/suite.epd",
                   read_file(std::string(VARNOKIN_SOURCE_DIR) + "/tests/fixtures/epd/suite.epd"));
        // This line names no best move, so a scoring run ends right after the prompts. That lets
        // the prompt cases use it without waiting for a search.
        write_file(folder + "/tests/short.epd", "8/8/8/8 w - - a\n");
        write_file(folder + "/outside.epd", "8/8/8/8 w - - a\n");
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        old_cwd = cwd;
        // The log is opened relative to the current directory, not the work path, so both have to
        // point at the scratch folder.
        ASSERT_EQ(chdir(folder.c_str()), 0);
        set_work_path(folder + "/");
        platform.shell = no_shell;
        platform.cpu_microseconds = fake_cpu_microseconds;
    }

    void TearDown() override {
        platform_reset();
        paths = old_paths;
        // TearDown also runs when SetUp stopped at a failed assertion. An empty string means the
        // directory was not changed yet, so there is nothing to go back to.
        if (!old_cwd.empty()) {
            EXPECT_EQ(chdir(old_cwd.c_str()), 0);
        }
        // Removed last, once the process has left the folder and the paths no longer point into
        // it.
        scratch.reset();
    }

    bool exists(const std::string& name) { return std::ifstream(folder + "/" + name).good(); }
};

// The lines of the console text that carry the runner's own reports, from the report on (the
// search's thinking may stand before one on the same line).
std::vector<std::string> report_lines(const std::string& text) {
    // These texts start the reports that are compared; the prompts and the search's own output
    // contain none of them and drop out.
    const char* markers[] = {"Test #", "---Answer", "Correct So Far", "Result:"};
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        for (const char* marker : markers) {
            size_t at = line.find(marker);
            if (at != std::string::npos) {
                // Cuts off whatever the search printed earlier on the same line. The break keeps a
                // line from being added twice if it holds more than one marker.
                lines.push_back(line.substr(at));
                break;
            }
        }
    }
    return lines;
}

std::vector<std::string> file_lines(const std::string& path) {
    std::vector<std::string> lines;
    // The newline that ends the file does not produce an extra empty entry, so the size of the
    // result equals the number of log lines.
    std::istringstream in(read_file(path));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

TEST_F(EpdRun, TestScoresTheSuiteAndLogsEachPosition) {
    Capture cap;
    // The answers are the suite's name without its extension, one second per position, and yes to
    // the log.
    input_from_string("suite\n1\nyes\n");
    run_epd(12, 12, 1, 10, TEST_MODE);

    EXPECT_NE(cap.out.find("\nDirectory of EPD Files\n"), std::string::npos);
    EXPECT_NE(cap.out.find("\nPlease Input Name:-"), std::string::npos);
    // Comparing the position with 0 means that nothing may be printed before this text. The typed
    // answers are not echoed, which is why the prompts run together on one line.
    EXPECT_EQ(cap.err.find("suite.epd loaded OK!\nSet Time Limit [5] :- Log to File suite.out "
                           "[YES/NO]? Appending to output file!\nTest #1 : White to play\n"),
              0u)
        << cap.err.substr(0, 200);
    const std::vector<std::string> expected = {
        "Test #1 : White to play",
        "---Answer: Ra8#     **-Correct-**",
        "Correct So Far: 1[1]/1",
        "Test #2 : White to play",
        "---Answer: Rxd5     **-Correct-**",
        "Correct So Far: 2[1]/2",
        "Test #3 : line refused (more than 10 best moves)",
        "Test #4 : White to play",
        "---Answers: Ra7 Rb7     **-Correct-**",
        "Correct So Far: 3[2]/3",
        "Test #5 : line refused (not a playable position)",
        "Test #6 : Black to play",
        "---Answer: Kf8    ?\?-Incorrect-?\?",
        "Correct So Far: 3[2]/4",
        "Result: 3[2]/4  (75%)[50%]",
    };
    EXPECT_EQ(report_lines(cap.err), expected) << cap.err;
    EXPECT_NE(cap.err.find("Result: 3[2]/4  (75%)[50%]\n\n"), std::string::npos);

    // One log line per position searched, in EPD form.
    std::vector<std::string> log = file_lines(folder + "/suite.out");
    // Six lines less the two refused. This has to be an assertion because the loop below reads
    // entries 0 to 3.
    ASSERT_EQ(log.size(), 4u) << read_file(folder + "/suite.out");
    // The variation is in coordinates; when the search leaves none, the best move stands for it.
    const std::string figures = R"re( acd \d+; acn \d+; acs \d+(\.\d+)?; bm )re";
    // Depth, node count and time vary, so only their form is matched. The two mating positions
    // have a fixed ce, 0 and -2, while the two captures accept any number. The raw strings need
    // the "re" delimiter because the last pattern contains a parenthesis followed by a quote,
    // which would end a plain one.
    const std::string patterns[] = {
        R"re(6k1/5ppp/8/8/8/8/8/R5K1 w - -)re" + figures +
            R"re(Ra8\+; ce 0; pv a1a8\+; c0 "\*\*-Correct-\*\*";)re",
        R"re(4k3/8/8/3q4/8/8/3R4/4K3 w - -)re" + figures +
            R"re(Rxd5; ce -?\d+; pv (d2xd5( \S+)*|Rxd5); c0 "\*\*-Correct-\*\*";)re",
        R"re(7k/8/8/8/8/8/R7/1R5K w - -)re" + figures +
            R"re(R[ab]7; ce -2; pv (a2a7|b1b7)( \S+)*; c0 "\*\*-Correct-\*\*";)re",
        R"re(4k3/3r4/8/8/3Q4/8/5PPP/4K3 b - -)re" + figures +
            R"re(Rxd4; ce -?\d+; pv (d7xd4( \S+)*|Rxd4); c0 "\?\?-Incorrect-\?\? \(Kf8\)";)re",
    };
    for (size_t i = 0; i < 4; i++)
        EXPECT_TRUE(std::regex_match(log[i], std::regex(patterns[i]))) << log[i];
}

// Positions are searched with their en-passant square: the capture is the only legal move in
// the first two; without the square the first is stalemate.
TEST_F(EpdRun, EnPassantSquaresAreSearched) {
    // The third line repeats the first with "-" for the en-passant square, so the two results
    // differ through that field alone.
    write_file(folder + "/tests/ep.epd",
               "6r1/8/4k3/3pP3/8/5n2/8/7K w - d6 bm exd6;\n"
               "7k/5K2/6Q1/8/3pP3/3P4/8/8 b - e3 bm dxe3;\n"
               "6r1/8/4k3/3pP3/8/5n2/8/7K w - - bm exd6;\n");
    Capture cap;
    // Answers separated by spaces work like answers on separate lines, because each prompt takes
    // one word.
    input_from_string("ep 1 yes\n");
    run_epd(12, 12, 1, 10, TEST_MODE);
    const std::vector<std::string> log = file_lines(folder + "/ep.out");
    ASSERT_EQ(log.size(), 3u) << cap.err;
    EXPECT_NE(log[0].find(" bm exd6; "), std::string::npos) << log[0];
    EXPECT_NE(log[1].find(" bm dxe3; "), std::string::npos) << log[1];
    EXPECT_NE(log[2].find(" bm -; "), std::string::npos) << log[2];  // no move: stalemate
}

// The log's comment judges by the score: a winning score of more than 90 pawns that is no mate
// (here two knights against the bare king after taking the rook) reads as a longer mate, while
// the console's verdict, which asks for a mate, stays incorrect.
TEST_F(EpdRun, LogCallsAWinningScoreALongerMate) {
    write_file(folder + "/tests/won.epd", "7k/8/8/3r4/8/2N5/8/2N1K3 w - - bm Kd2;\n");
    Capture cap;
    input_from_string("won 1 yes\n");
    run_epd(12, 12, 1, 10, TEST_MODE);
    // The suite asks for Kd2 and the search takes the rook, so the position counts as tried but
    // not solved: 0 of 1.
    const std::vector<std::string> expected = {
        "Test #1 : White to play",
        "---Answer: Kd2    ?\?-Incorrect-?\?",
        "Correct So Far: 0[0]/1",
        "Result: 0[0]/1  (0%)[0%]",
    };
    EXPECT_EQ(report_lines(cap.err), expected) << cap.err;
    std::vector<std::string> log = file_lines(folder + "/won.out");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(std::regex_match(log[0], std::regex(R"re(.* bm Nxd5; ce 32000; pv c3xd5.*)re")))
        << log[0];
    // Takes everything from the comment to the end of the line, so the comparison also shows that
    // nothing follows it.
    EXPECT_EQ(log[0].substr(log[0].find("; c0 ")), "; c0 \"**Longer CM Found**\";") << log[0];
}

TEST_F(EpdRun, AnalysisSearchesEveryPositionWithoutScoring) {
    Capture cap;
    input_from_string("suite.epd 1 YES\n");
    // The name is typed with its extension this time and must lead to the same suite and the same
    // log name.
    run_epd(12, 12, 1, 10, EPDANALY_MODE);
    const std::vector<std::string> expected = {
        "Test #1 : White to play", "Test #2 : White to play",
        "Test #3 : White to play",  // its best moves are not read
        "Test #4 : White to play", "Test #5 : line refused (not a playable position)",
        "Test #6 : Black to play",
    };
    EXPECT_EQ(report_lines(cap.err), expected) << cap.err;
    std::vector<std::string> log = file_lines(folder + "/suite.out");
    ASSERT_EQ(log.size(), 5u);
    for (const std::string& line : log) {
        // The c0 comment carries the verdict, and with nothing to compare against there is none to
        // write.
        EXPECT_EQ(line.find("c0"), std::string::npos) << line;
        EXPECT_EQ(line.compare(line.size() - 1, 1, ";"), 0) << line;
    }
}

TEST_F(EpdRun, PromptsClampsAndTheLogQuestion) {
    // The limit is 12 hours, 12 x 3600 = 43200 seconds: 43201 is cut back with a message and 43200
    // passes in silence. 0 means unlimited, while the non-number x is not taken for 0. The log
    // question accepts yes and YES, but the mixed-case Yes opens no log.
    struct Case {
        const char* input;
        std::vector<std::string> present;  // in the console text
        std::vector<std::string> absent;
        const char* log_file;  // created, or null when none may be
    } cases[] = {
        {"short 0 YES\n",
         {"    (Unlimited)Log to File short.out", "Appending"},
         {"Result"},
         "short.out"},
        {"short 43201 no\n",
         {"    (Set at 12 Hours)Log to File short.out [YES/NO]? "},
         {"Appending", "Unlimited"},
         nullptr},
        {"short 43200 Yes\n",
         {"Set Time Limit [5] :- Log to File"},
         {"Appending", "Set at 12 Hours"},
         nullptr},
        {"short\nx\nyes\n", {"Set Time Limit [5] :- Log"}, {"Unlimited"}, "short.out"},
        // The log is named from the typed word but always lands in the current directory.
        {"../outside.epd 5 yes\n", {"Log to File outside.out [YES/NO]? "}, {}, "outside.out"},
        // Otherwise the name is the typed one, whatever its characters.
        {"wac+1 5 yes\n", {"Log to File wac+1.out [YES/NO]? "}, {}, "wac+1.out"},
        {".dot\xc3\xa9 5 yes\n",
         {"Log to File .dot\xc3\xa9.out [YES/NO]? "},
         {},
         ".dot\xc3\xa9.out"},
    };
    // A plus sign, a leading dot and a two-byte UTF-8 letter must pass unchanged from the typed
    // word into the log's name.
    write_file(folder + "/tests/wac+1.epd", "8/8/8/8 w - - a\n");
    write_file(folder + "/tests/.dot\xc3\xa9.epd", "8/8/8/8 w - - a\n");
    for (const Case& c : cases) {
        // Several cases share this log, so one left by an earlier case would hide a missing file
        // or look like an unwanted one.
        std::remove((folder + "/short.out").c_str());
        Capture cap;
        input_from_string(c.input);
        run_epd(12, 12, 1, 10, TEST_MODE);
        for (const std::string& text : c.present)
            EXPECT_NE(cap.err.find(text), std::string::npos) << c.input << ": " << cap.err;
        for (const std::string& text : c.absent)
            EXPECT_EQ(cap.err.find(text), std::string::npos) << c.input << ": " << cap.err;
        // The cases without a log all use the short suite, so short.out is the name that must be
        // absent.
        if (c.log_file != nullptr)
            EXPECT_TRUE(exists(c.log_file)) << c.input;
        else
            EXPECT_FALSE(exists("short.out")) << c.input;
    }
    // Suites are looked up in the tests folder, so "../outside.epd" is found one level up. The log
    // must not follow the same step and end up above the current directory.
    EXPECT_FALSE(std::ifstream(folder + "/../outside.out").good());

    Capture cap;
    input_from_string("missing\n");
    run_epd(12, 12, 1, 10, TEST_MODE);
    EXPECT_NE(cap.out.find("\n!!! Cannot Open File !!!"), std::string::npos);
    // A suite that cannot be opened ends the command before the time limit is asked, which is why
    // a single answer is enough.
    EXPECT_EQ(cap.err.find("loaded OK"), std::string::npos);
}

TEST_F(EpdRun, MalformedLineStopsTheRunWithoutSummary) {
    // Good, malformed, good: the first line is scored, the second has no best move and ends the
    // run, and the third is there to show that it is not reached.
    write_file(folder + "/tests/bad.epd",
               "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#;\n6k1/5ppp/8/8/8/8/8/R5K1 w - - id x;\n"
               "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#;\n");
    Capture cap;
    input_from_string("bad 1 no\n");
    run_epd(12, 12, 1, 10, TEST_MODE);
    EXPECT_NE(cap.err.find("Correct So Far: 1[1]/1\n\nNo best move in EPD!"), std::string::npos)
        << cap.err;
    // The message replaces the heading of the second position, and the totals are left out even
    // though one position was already scored.
    EXPECT_EQ(cap.err.find("Test #2"), std::string::npos);
    EXPECT_EQ(cap.err.find("Result"), std::string::npos);
}

TEST_F(EpdRun, UnplayableLinesAreRefusedAndTheRunGoesOn) {
    // The first five placements do not describe a board of eight ranks and eight files with known
    // letters. The next four do, but no legal game could continue from them. The embedded zero
    // byte has to be added as a character, because a string literal converted on its own would end
    // there.
    const std::string lines[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR/8 w KQkq - bm e4;",  // nine ranks
        "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4;",    // nine files
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBN w KQkq - bm e4;",     // seven files
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - bm e4;",    // unknown letter
        std::string("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKB") + '\0' + "R w - - bm e4;",
        "4k3/8/8/8/8/8/8/4KK2 w - - bm Kd2;",             // two white kings
        "P3k3/8/8/8/8/8/8/4K3 w - - bm Kd2;",             // a pawn on the last rank
        "QQQQkQQQ/QQQQQQQQ/8/8/8/8/8/4K3 w - - bm Kd2;",  // more queens than a game makes
        "4k3/8/8/8/8/8/8/4R1K1 w - - bm Kh2;",            // Black in check, White to move
        "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#;",
    };
    std::string suite;
    for (const std::string& line : lines) suite += line + "\n";
    write_file(folder + "/tests/odd.epd", suite);
    Capture cap;
    input_from_string("odd 1 no\n");
    run_epd(12, 12, 1, 10, TEST_MODE);
    std::vector<std::string> expected;
    for (int i = 1; i <= 5; i++)
        expected.push_back("Test #" + std::to_string(i) +
                           " : line refused (the placement is not a board)");
    for (int i = 6; i <= 9; i++)
        expected.push_back("Test #" + std::to_string(i) +
                           " : line refused (not a playable position)");
    // The sound position at the end is still searched. Since the nine refusals do not count, the
    // score is 1 of 1.
    expected.push_back("Test #10 : White to play");
    expected.push_back("---Answer: Ra8#     **-Correct-**");
    expected.push_back("Correct So Far: 1[1]/1");
    expected.push_back("Result: 1[1]/1  (100%)[100%]");
    EXPECT_EQ(report_lines(cap.err), expected) << cap.err;
    EXPECT_EQ(cap.err.find("BAD FEN"), std::string::npos);
}

// A log that cannot be written says so: never "Appending to output file!" before a log that
// was not opened, nor silence over one that stopped taking lines.
TEST_F(EpdRun, ALogThatCannotBeWrittenSaysSo) {
    {
        // A directory that already has the log's name makes opening the file fail whatever the
        // user's permissions are. The run then stops before the first position.
        ASSERT_TRUE(std::filesystem::create_directory(folder + "/suite.out"));
        Capture cap;
        input_from_string("suite\n1\nyes\n");
        run_epd(12, 12, 1, 10, TEST_MODE);
        EXPECT_EQ(cap.err.find("Appending"), std::string::npos);
        EXPECT_NE(cap.err.find("\n!!! Cannot Open File !!!"), std::string::npos);
        EXPECT_EQ(cap.err.find("Test #1"), std::string::npos);
        // Cleared away so that the second part can open a real file under this name.
        std::filesystem::remove(folder + "/suite.out");
    }
    {
        Capture cap;
        input_from_string("suite\n1\nyes\n");
        {
            // The limit allows the log to be opened but no line to be stored in it. It is lifted
            // at the end of the block, before the checks start.
            FileSizeLimit full(0);  // a full disk
            run_epd(12, 12, 1, 10, EPDANALY_MODE);
        }
        const std::string failed = "\n!!! Cannot Write Log File suite.out !!!\n";
        const size_t at = cap.err.find(failed);
        ASSERT_NE(at, std::string::npos);
        // Searching on from one character past the first message finds a repetition, even though
        // several positions fail to be logged.
        EXPECT_EQ(cap.err.find(failed, at + 1), std::string::npos);  // said once
        EXPECT_NE(cap.err.find("Test #2"), std::string::npos);       // the run goes on
        // The file was created but has to stay empty, with no part of a line left in it.
        EXPECT_EQ(read_file(folder + "/suite.out"), "");
    }
}

}  // namespace
