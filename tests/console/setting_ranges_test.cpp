// Every setting's limits through each place that sets it: the prompts, the command-line
// options, xboard's words of both versions, UCI's hash option, the move number of a position
// set up by setboard or IMPORT, and a saved game read by LOAD. Each row takes a value at a
// limit or just past it; the places of one setting differ on purpose (the options allow skill
// 0, sd and LOAD reach depth 49, ...).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/game.h"
#include "io/platform.h"
#include "session.h"
#include "transcript.h"

namespace {

int no_shell(const char*) {
    return 0;
}
void no_signal() {}

// A PGN game of no moves from a set-up position at this move number.
std::string set_up_game(const char* move_number) {
    return std::string("[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/8/4K3 w - - 0 ") + move_number +
           "\"]\n\n*\n";
}

// A saved game at move 1 with white to move and no moves, holding these settings.
std::string saved_settings(int skill, int depth, int quiescence) {
    return "#VARNOKIN SAVEGAME#\n1\n1\n1\n" + std::to_string(skill) + "\n12\n" +
           std::to_string(depth) + "\n0\n0\n1\n1\n1\n1\n" + std::to_string(quiescence) +
           "\n-2 -3 -4 -5 -6 -4 -3 -2\n-1 -1 -1 -1 -1 -1 -1 -1\n0 0 0 0 0 0 0 0\n"
           "0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0\n1 1 1 1 1 1 1 1\n"
           "2 3 4 5 6 4 3 2";
}

struct RangeCase {
    std::vector<std::string> args;
    std::vector<std::string> lines;
    int32_t GameState::*field;
    int32_t expected;
    const char* shown;  // the note, or "" when the value is taken or changed silently
    std::string file;   // for LOAD and IMPORT: the file's text ("games/ranges.chs", "ranges.pgn")
};

const std::string set_up = "setboard 4k3/8/8/8/8/8/8/4K3 w - - 0 ";

TEST(SettingRanges, EachPlaceHoldsItsSettingToItsLimits) {
    using G = GameState;
    const std::vector<std::string> v1 = {"xboard"};
    const std::vector<std::string> v2 = {"xboard", "protover 2"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const RangeCase cases[] = {
        // The prompts: every change is noted.
        {{}, {"skill", "0"}, &G::white_skill, 1, "    (Set at 1)", ""},
        {{}, {"skill", "1"}, &G::white_skill, 1, "", ""},
        {{}, {"skill", "13"}, &G::white_skill, 12, "    (Set at 12)", ""},
        {{}, {"e2e4", "skill", "13"}, &G::black_skill, 12, "    (Set at 12)", ""},
        {{}, {"depth", "1"}, &G::search_depth, 2, "    (Set at 2)", ""},
        {{}, {"depth", "40"}, &G::search_depth, 40, "", ""},
        {{}, {"depth", "41"}, &G::search_depth, 40, "    (Set at 40)", ""},
        {{}, {"depth 1"}, &G::search_depth, 2, "    (Set at 2)", ""},
        {{}, {"depth 41"}, &G::search_depth, 40, "    (Set at 40)", ""},
        {{}, {"qui", "-1"}, &G::quiescence_depth, 0, "    (Set at 0)", ""},
        {{}, {"qui", "30"}, &G::quiescence_depth, 30, "", ""},
        {{}, {"qui", "31"}, &G::quiescence_depth, 30, "    (Set at 30)", ""},
        {{}, {"hash", "-1"}, &G::hash_size, 0, "    (Set at 0)", ""},
        {{}, {"hash", "17"}, &G::hash_size, 16, "    (Set at 16)", ""},
        {{}, {"limit", "0"}, &G::time_limit, 0, "    (Unlimited)", ""},
        {{}, {"limit", "1"}, &G::time_limit, 1, "", ""},
        {{}, {"limit", "43201"}, &G::time_limit, 43200, "    (Set at 12 Hours)", ""},
        // The options: silently, with their own limits where they differ.
        {{"SW0"}, {}, &G::white_skill, 0, "", ""},
        {{"SW-1"}, {}, &G::white_skill, 0, "", ""},
        {{"SB13"}, {}, &G::black_skill, 12, "", ""},
        {{"D1"}, {}, &G::search_depth, 2, "", ""},
        {{"D41"}, {}, &G::search_depth, 40, "", ""},
        {{"Q-1"}, {}, &G::quiescence_depth, 0, "", ""},
        {{"Q31"}, {}, &G::quiescence_depth, 30, "", ""},
        {{"H-1"}, {}, &G::hash_size, 0, "", ""},
        {{"H17"}, {}, &G::hash_size, 16, "", ""},
        {{"L-1"}, {}, &G::time_limit, 0, "", ""},
        {{"L3601"}, {}, &G::time_limit, 3600, "", ""},
        // xboard's first version: a value outside the limits is ignored.
        {{}, with(v1, {"sd 10", "sd 2"}), &G::search_depth, 10, "", ""},
        {{}, with(v1, {"sd 3"}), &G::search_depth, 3, "", ""},
        {{}, with(v1, {"sd 49"}), &G::search_depth, 49, "", ""},
        {{}, with(v1, {"sd 10", "sd 50"}), &G::search_depth, 10, "", ""},
        {{}, with(v1, {"st 1"}), &G::time_limit, 10, "", ""},
        {{}, with(v1, {"st 2"}), &G::time_limit, 2, "", ""},
        {{}, with(v1, {"st 3600"}), &G::time_limit, 3600, "", ""},
        {{}, with(v1, {"st 3601"}), &G::time_limit, 10, "", ""},
        {{}, with(v1, {"time 99"}), &G::black_clock, 300, "", ""},
        {{}, with(v1, {"time 100"}), &G::black_clock, 1, "", ""},
        {{}, with(v1, {"otim 2999999"}), &G::white_clock, 29999, "", ""},
        {{}, with(v1, {"otim 3000000"}), &G::white_clock, 300, "", ""},
        // The second version: sd 1 is a one-ply limit on a search of depth 2.
        {{}, with(v2, {"sd 10", "sd 0"}), &G::search_depth, 10, "", ""},
        {{}, with(v2, {"sd 1"}), &G::search_depth, 2, "", ""},
        {{}, with(v2, {"sd 49"}), &G::search_depth, 49, "", ""},
        {{}, with(v2, {"sd 10", "sd 50"}), &G::search_depth, 10, "", ""},
        {{}, with(v2, {set_up + "0"}), &G::move_number, 1, "", ""},
        {{}, with(v2, {set_up + "300"}), &G::move_number, 300, "", ""},
        {{}, with(v2, {set_up + "301"}), &G::move_number, 300, "", ""},
        {{}, {"import", "ranges"}, &G::move_number, 1, "", set_up_game("0")},
        {{}, {"import", "ranges"}, &G::move_number, 300, "", set_up_game("300")},
        {{}, {"import", "ranges"}, &G::move_number, 300, "", set_up_game("301")},
        // UCI's hash option in megabytes, sizes 10 (1 MB) to 16 (64 MB).
        {{}, {"uci", "setoption name Hash value 0"}, &G::hash_size, 10, " min 1 max 64\n", ""},
        {{}, {"uci", "setoption name Hash value 2"}, &G::hash_size, 11, "", ""},
        {{}, {"uci", "setoption name Hash value 64"}, &G::hash_size, 16, "", ""},
        {{}, {"uci", "setoption name Hash value 65"}, &G::hash_size, 16, "", ""},
        // LOAD takes what the options and the protocols can give, and refuses a file beyond.
        {{}, {"load", "ranges.chs"}, &G::white_skill, 0, "", saved_settings(0, 5, 1)},
        {{}, {"load", "ranges.chs"}, &G::white_skill, 12, "Corrupt", saved_settings(13, 5, 1)},
        {{}, {"load", "ranges.chs"}, &G::search_depth, 2, "", saved_settings(12, 2, 1)},
        {{}, {"load", "ranges.chs"}, &G::search_depth, 5, "Corrupt", saved_settings(12, 1, 1)},
        {{}, {"load", "ranges.chs"}, &G::search_depth, 49, "", saved_settings(12, 49, 1)},
        {{}, {"load", "ranges.chs"}, &G::search_depth, 5, "Corrupt", saved_settings(12, 50, 1)},
        {{}, {"load", "ranges.chs"}, &G::quiescence_depth, 30, "", saved_settings(12, 5, 30)},
        {{}, {"load", "ranges.chs"}, &G::quiescence_depth, 1, "Corrupt", saved_settings(12, 5, 31)},
    };
    WorkFolder work;
    platform.shell = no_shell;
    platform.ignore_interrupt = no_signal;
    for (size_t i = 0; i < std::size(cases); i++) {
        const RangeCase& c = cases[i];
        const bool pgn = !c.lines.empty() && c.lines.front() == "import";
        std::ofstream(work.path + (pgn ? "ranges.pgn" : "games/ranges.chs"), std::ios::binary)
            << c.file;
        std::vector<std::string> lines = c.lines;
        lines.push_back("quit");
        SessionResult r = run_in_process(c.args, typed(lines), work.path);
        const std::string row = "row " + std::to_string(i + 1) + ": " +
                                (c.args.empty() ? c.lines.front() : c.args.front());
        EXPECT_EQ(r.status, 1) << row;
        EXPECT_EQ(game.*c.field, c.expected) << row << "\n" << r.err;
        if (*c.shown) {
            EXPECT_NE(r.err.find(c.shown), std::string::npos) << row << "\n" << r.err;
        } else {
            for (const char* note : {"(Set at", "(Unlimited)", "Corrupt"})
                EXPECT_EQ(r.err.find(note), std::string::npos) << row << "\n" << r.err;
        }
    }
    platform_reset();
}

}  // namespace
