// Transcripts of the analysis tools: TEST over a small suite in the working folder, with the
// shell's listing, the verdicts, the summary and the log; DANGER on the initial position.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_files.h"
#include "transcript.h"

namespace {

TEST(EpdTranscript, TestListsTheSuitesScoresAndLogs) {
    WorkFolder work;
    std::ofstream(work.path + "tests/mates.epd")
        << "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"mate in 1\";\n"
           "7k/8/8/8/8/8/R7/1R5K w - - bm Ra7 Rb7; id \"mate in 2\";\n";
    TranscriptResult r = run_varnokin({}, typed({"test", "mates", "1", "yes", "quit"}), work.path);
    EXPECT_EQ(r.status, 1);
    // The listing comes from the shell: the shipped suites and the new one.
    EXPECT_NE(r.out.find("\nDirectory of EPD Files\n"), std::string::npos) << r.out;
    for (const char* name : {"wac.epd", "bk.epd", "sts.epd", "mate2.epd", "mate3.epd", "mates.epd"})
        EXPECT_NE(r.out.find(name), std::string::npos) << name << " in " << r.out;
    EXPECT_NE(r.err.find("mates.epd loaded OK!\nSet Time Limit [5] :- Log to File mates.out "
                         "[YES/NO]? Appending to output file!\nTest #1 : White to play\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("---Answer: Ra8#     **-Correct-**\nCorrect So Far: 1[1]/1\n\n"
                         "Test #2 : White to play\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("---Answers: Ra7 Rb7     **-Correct-**\nCorrect So Far: 2[2]/2\n\n"
                         "Result: 2[2]/2  (100%)[100%]\n\n"),
              std::string::npos)
        << r.err;

    // The log is written in the program's current folder, the working folder here.
    std::istringstream log(read_file(work.path + "mates.out"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("6k1/5ppp/8/8/8/8/8/R5K1 w - - acd ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("; bm Ra8+; ce 0; pv a1a8+; c0 \"**-Correct-**\";"), std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("7k/8/8/8/8/8/R7/1R5K w - - acd ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("; ce -2; pv "), std::string::npos) << lines[1];
}

TEST(EpdTranscript, DangerShowsWhoControlsEachSquare) {
    TranscriptResult r = run_session(typed({"d", "quit"}));
    const std::string table =
        "\nDanger Squares\n--------------\n"
        " 0 -1 -1 -1 -1 -1 -1  0 \n"
        "-1 -1 -1 -4 -4 -1 -1 -1 \n"
        "-2 -2 -3 -2 -2 -3 -2 -2 \n"
        " 0  0  0  0  0  0  0  0 \n"
        " 0  0  0  0  0  0  0  0 \n"
        " 2  2  3  2  2  3  2  2 \n"
        " 1  1  1  4  4  1  1  1 \n"
        " 0  1  1  1  1  1  1  0 \n";
    EXPECT_NE(r.err.find(table), std::string::npos) << r.err;
}

}  // namespace
