#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "board/keys.h"
#include "eval/eval.h"
#include "eval/pieces.h"
#include "eval/weights.h"
#include "eval_support.h"
#include "io/paths.h"
#include "io/platform.h"

using namespace eval_test;

namespace {

class Weights : public ::testing::Test {
  protected:
    void SetUp() override {
        init_tables();
        zero_weights();
    }
    void TearDown() override { platform_reset(); }
};

// Blocks whose entries name their table and square: table t, square s holds t * 100 + s.
void numbered_blocks(Block blocks[6]) {
    for (int t = 0; t < 6; t++) {
        for (int s = 0; s < 64; s++) blocks[t].v[s] = t * 100 + s;
        blocks[t].shift = 0;
        blocks[t].scale = 1;
    }
}

TEST_F(Weights, ShiftAndScaleTransformEachBlock) {
    Block blocks[6];
    numbered_blocks(blocks);
    blocks[0].v[10] = 5;
    blocks[0].shift = 10;
    blocks[0].scale = 2;  // 5 -> 30
    blocks[3].shift = -3;
    blocks[3].scale = 1;
    blocks[5].shift = 0;
    blocks[5].scale = -1;
    ASSERT_TRUE(load_weights_text(weights_text(blocks)));
    EXPECT_EQ(eval_tables.piece_square[0][10], 30);
    EXPECT_EQ(eval_tables.piece_square[0][11], (11 + 10) * 2);
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(eval_tables.piece_square[1][s], 100 + s);  // SHIFT=0, SCALE=1: as written
        EXPECT_EQ(eval_tables.piece_square[3][s], 300 + s - 3);
        EXPECT_EQ(eval_tables.piece_square[5][s], -(500 + s));
        EXPECT_EQ(eval_tables.pawn_square_copy[s], eval_tables.piece_square[0][s]) << s;
    }
}

TEST_F(Weights, BlackPiecesReadTheMirroredEntry) {
    // The knight entry written for e2 (row 6) serves a black knight on e7 (row 1); the one
    // written for e7 serves a white knight there.
    Block blocks[6] = {};
    for (auto& b : blocks) b.scale = 1;
    blocks[2].v[sq("e2")] = 40;
    blocks[2].v[sq("e7")] = 9;
    ASSERT_TRUE(load_weights_text(weights_text(blocks)));
    SearchContext ctx = context_with_total(55);  // base 310, no sortie
    Board black = board("7K/4n3/8/8/8/8/8/k7");
    Board white = board("7k/4N3/8/8/8/8/8/K7");
    // h8 to e7 is 3 + 1 steps away either way.
    EXPECT_EQ(knight_term(black, BLACK, 4, 1, ctx), 310 + 40 - 4);
    EXPECT_EQ(knight_term(white, WHITE, 4, 1, ctx), 310 + 9 - 4);
}

TEST_F(Weights, AcceptsLooseWhiteSpaceAndCarriageReturns) {
    Block blocks[6];
    numbered_blocks(blocks);
    std::string text = weights_text(blocks);
    std::string loose;
    for (char c : text) loose += c == '\n' ? std::string("\r\n \t") : std::string(1, c);
    // Blanks in the header pattern match any run, also none.
    loose.replace(0, std::string("CHESS DATA FILE").size(), "CHESS   DATA\nFILE");
    ASSERT_TRUE(load_weights_text(loose));
    for (int t = 0; t < 6; t++)
        for (int s = 0; s < 64; s++) EXPECT_EQ(eval_tables.piece_square[t][s], t * 100 + s);
}

TEST_F(Weights, FileEndingAfterRookBlockScalesUnreadTablesWithLastPair) {
    Block blocks[6];
    numbered_blocks(blocks);
    blocks[1].shift = 7;
    blocks[1].scale = 3;
    std::string text = "CHESS DATA FILE\n\n" + block_text(blocks[0]) + block_text(blocks[1]);
    ASSERT_TRUE(load_weights_text(text));
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(eval_tables.piece_square[0][s], s);
        EXPECT_EQ(eval_tables.piece_square[1][s], (100 + s + 7) * 3);
        for (int t = 2; t < 6; t++) EXPECT_EQ(eval_tables.piece_square[t][s], (0 + 7) * 3);
    }
}

TEST_F(Weights, UnreadEntriesKeepTheirPreviousContents) {
    Block first[6];
    numbered_blocks(first);
    ASSERT_TRUE(load_weights_text(weights_text(first)));
    // The second text breaks off in the middle of the knight block's third row.
    Block second[6] = {};
    for (auto& b : second) b.scale = 1;
    second[2].shift = 1;
    second[2].scale = 2;
    std::string text = weights_text(second);
    size_t knight = text.find("-----", text.find("-----", text.find("-----") + 1) + 1);
    size_t row3 = knight + 6;
    for (int row = 0; row < 2; row++) row3 = text.find('\n', row3) + 1;
    text = text.substr(0, row3) + "0,0,x,0";
    ASSERT_TRUE(load_weights_text(text));
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(eval_tables.piece_square[0][s], 0);
        EXPECT_EQ(eval_tables.piece_square[1][s], 0);
        // Read entries are 0; the rest keep 200 + s; the rook block's pair (0, 1) is the last
        // one read.
        EXPECT_EQ(eval_tables.piece_square[2][s], s < 18 ? 0 : 200 + s) << s;
        EXPECT_EQ(eval_tables.piece_square[5][s], 500 + s);
    }
}

TEST_F(Weights, MismatchStopsTheReading) {
    struct Case {
        const char* name;
        std::string text;
        bool any;         // load_weights_text's answer
        int32_t pawn_a8;  // resulting entries
        int32_t rook_a8;
    };
    Block blocks[6];
    numbered_blocks(blocks);
    const std::string good = weights_text(blocks);
    std::string space_before_comma = good;
    space_before_comma.replace(good.find("1,"), 2, "1 ,");
    const Case cases[] = {
        // Nothing read at all: every entry becomes (e + 0) * 0.
        {"empty", "", false, 0, 0},
        {"wrong header", "CHESS DATA FILES\n\n" + good.substr(17), false, 0, 0},
        {"lower case header", "chess data file\n\n" + good.substr(17), false, 0, 0},
        // "%d," needs the comma right after the number; the pawn block then ends at square 1.
        {"space before comma", space_before_comma, true, 0, 0},
        {"header only", "CHESS DATA FILE\n\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        zero_weights();
        EXPECT_EQ(load_weights_text(c.text), c.any) << c.name;
        EXPECT_EQ(eval_tables.piece_square[0][0], c.pawn_a8) << c.name;
        EXPECT_EQ(eval_tables.piece_square[1][0], c.rook_a8) << c.name;
        for (int s = 0; s < 64; s++) EXPECT_EQ(eval_tables.piece_square[5][s], 0) << c.name;
    }
}

TEST_F(Weights, HugeNumbersAreHeldWithinTheLimit) {
    Block blocks[6];
    numbered_blocks(blocks);
    std::string text = weights_text(blocks);
    // Pawn row 8 reads "0,1,2,...": make a8 and c8 far too large, and the pawn block's pair too.
    text.replace(text.find("-----\n") + 6, 1, "99999999999999999999999999");
    text.replace(text.find(",2,"), 3, ",-99999999999999,");
    text.replace(text.find("SHIFT=0"), 7, "SHIFT=99999999999");
    text.replace(text.find("SCALE=1"), 7, "SCALE=2147483647");
    ASSERT_TRUE(load_weights_text(text));
    EXPECT_EQ(eval_tables.piece_square[0][0], WEIGHT_LIMIT);
    EXPECT_EQ(eval_tables.piece_square[0][1], WEIGHT_LIMIT);
    EXPECT_EQ(eval_tables.piece_square[0][2], -WEIGHT_LIMIT);  // (min + max) * max < 0
    EXPECT_EQ(eval_tables.piece_square[1][1], 101);            // the next block reads normally
}

TEST_F(Weights, ShippedFileLoadsCompletely) {
    init_tables();
    // Positional values only: the material is in the piece terms.
    for (int t = 0; t < 6; t++)
        for (int s = 0; s < 64; s++) EXPECT_LE(std::abs(eval_tables.piece_square[t][s]), 60);
    // A knight on the rim is worse than in the centre; a pawn gains as it advances.
    EXPECT_LT(eval_tables.piece_square[KNIGHT - 1][sq("a4")],
              eval_tables.piece_square[KNIGHT - 1][sq("d4")]);
    EXPECT_LT(eval_tables.piece_square[PAWN - 1][sq("e3")],
              eval_tables.piece_square[PAWN - 1][sq("e5")]);
    EXPECT_LT(eval_tables.piece_square[PAWN - 1][sq("e5")],
              eval_tables.piece_square[PAWN - 1][sq("e7")]);
    // With the queens on, a castled king on g1 is better than one on e1 or in the centre.
    SearchContext ctx = context_with_total(78);
    Board bd = board("3qk3/8/8/8/8/8/8/4K3");
    EXPECT_GT(king_term(bd, WHITE, 6, 7, ctx), king_term(bd, WHITE, 4, 7, ctx));
    EXPECT_GT(king_term(bd, WHITE, 4, 7, ctx), king_term(bd, WHITE, 4, 4, ctx));
    // In a late ending the centre wins.
    SearchContext late = context_with_total(12);
    EXPECT_GT(king_term(bd, WHITE, 4, 4, late), king_term(bd, WHITE, 6, 7, late));
}

TEST_F(Weights, StartUpTables) {
    const int32_t centre[64] = {-2, -1, 0, 1, 1, 0, -1, -2, -1, 0,  1, 2, 2, 1, 0,  -1,
                                0,  1,  2, 3, 3, 2, 1,  0,  1,  2,  3, 4, 4, 3, 2,  1,
                                1,  2,  3, 4, 4, 3, 2,  1,  0,  1,  2, 3, 3, 2, 1,  0,
                                -1, 0,  1, 2, 2, 1, 0,  -1, -2, -1, 0, 1, 1, 0, -1, -2};
    const int32_t edge[64] = {10, 6,  4,  2,  2,  4,  6,  10, 4,  0,  -2, -4, -4, -2, 0,  4,
                              2,  -2, -4, -6, -6, -4, -2, 2,  0,  -4, -6, -8, -8, -6, -4, 0,
                              0,  -4, -6, -8, -8, -6, -4, 0,  2,  -2, -4, -6, -6, -4, -2, 2,
                              4,  0,  -2, -4, -4, -2, 0,  4,  10, 6,  4,  2,  2,  4,  6,  10};
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(eval_tables.centre_table[s], centre[s]) << s;
        EXPECT_EQ(eval_tables.edge_table[s], edge[s]) << s;
        // The centre table is symmetric under exchanging row and file; the edge table is not
        // (the back rows weigh twice the edge files), so it is always read at [row * 8 + file].
        EXPECT_EQ(eval_tables.centre_table[(s % 8) * 8 + s / 8], centre[s]);
    }
    const int32_t passed[8] = {100, 48, 24, 8, 4, 0, 0, 0};
    const int32_t half[8] = {50, 24, 12, 4, 2, 0, 0, 0};
    const int32_t queen_row[8] = {0, 12, 20, 24, 24, 20, 12, 0};
    const int32_t wing[8] = {6, 3, 0, -2, -2, 0, 3, 6};
    const int32_t wing_kp[8] = {12, 6, 0, -4, -4, 0, 6, 12};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(eval_tables.passed_rank_bonus[i], passed[i]);
        EXPECT_EQ(eval_tables.passed_rank_half[i], half[i]);
        EXPECT_EQ(eval_tables.queen_row_penalty[i], queen_row[i]);
        EXPECT_EQ(eval_tables.wing_file_bonus[i], wing[i]);
        EXPECT_EQ(eval_tables.wing_file_bonus_kp[i], wing_kp[i]);
    }
    const int32_t points[7] = {0, 1, 5, 3, 3, 9, 1000};
    const int32_t capture[7] = {0, 100, 500, 300, 300, 900, 0};
    const int32_t attacker[7] = {0, 10, 50, 30, 30, 90, 0};
    for (int i = 0; i < 7; i++) {
        EXPECT_EQ(eval_tables.material_points[i], points[i]);
        EXPECT_EQ(eval_tables.capture_value[i], capture[i]);
        EXPECT_EQ(eval_tables.attacker_value[i], attacker[i]);
    }
    EXPECT_EQ(eval_tables.half_table[0], 0);
    EXPECT_EQ(eval_tables.half_table[7], 3);
    EXPECT_EQ(eval_tables.half_table[999], 499);
    EXPECT_EQ(eval_tables.square_table[11], 121);
    EXPECT_EQ(eval_tables.square_table[19], 361);
}

TEST_F(Weights, KeysAreDrawnSquareBySquare) {
    platform.seed_random(12345);
    init_tables();
    KeyTables drawn = key_tables;
    platform.seed_random(12345);
    for (int s = 0; s < 64; s++) {
        for (int c = 0; c < 13; c++)
            EXPECT_EQ(drawn.key_table1[s][c], platform.random() % 10000000) << s << " " << c;
        for (int c = 0; c < 13; c++)
            EXPECT_EQ(drawn.key_table2[s][c], platform.random() % 10000) << s << " " << c;
    }
}

TEST(WeightsFile, MissingFileEndsTheProgram) {
    // The message names the path tried; the status tells a script the program failed.
    set_work_path("/nonexistent-folder-for-varnokin-tests/");
    EXPECT_EXIT(
        load_weights(), ::testing::ExitedWithCode(2),
        "^ERROR LOADING DATA FILE! \\(/nonexistent-folder-for-varnokin-tests/chessdat\\.dat\\)\n$");
    // A folder in place of the file cannot be read either.
    const std::string folder = ::testing::TempDir() + "varnokin-eval-folder/";
    std::filesystem::create_directories(folder + "chessdat.dat");
    set_work_path(folder);
    EXPECT_EXIT(load_weights(), ::testing::ExitedWithCode(2),
                "^ERROR LOADING DATA FILE! \\(.*\\)\n$");
    set_work_path(VARNOKIN_SOURCE_DIR "/data/");
}

}  // namespace
