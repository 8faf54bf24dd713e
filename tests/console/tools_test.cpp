// The tools' command lines: help ends with status 0, and what cannot be read is refused with
// a message and a status that says so.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/test_files.h"

namespace {

// The status is -1 when the tool did not exit by itself, for example when a signal ended it. The
// output holds both streams in one text.
struct ToolRun {
    int status;
    std::string output;
};

// The command goes through a shell, which splits the arguments at spaces, so a caller must put
// quotes round a path. The output file lives in the scratch folder and is read while the return
// value is built, before that folder object is destroyed.
ToolRun run_tool(const std::string& tool, const std::string& args) {
    ScratchFolder scratch{"varnokin-tools"};
    const std::string out = scratch.dir + "output";
    const std::string command =
        std::string(VARNOKIN_TOOLS_DIR) + "/" + tool + " " + args + " > '" + out + "' 2>&1";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out)};
}

TEST(Tools, HelpAndUnreadableArguments) {
    ScratchFolder scratch{"varnokin-tools-data"};
    write_file(scratch.dir + "positions.txt", "4k3/8/8/8/8/8/8/4K3 w - -\n8/8/8/8/8/8/8/8 w - -\n");
    // With bare kings on e1 and e8 each side has 5 moves, so depth 2 gives 5 * 5 = 25 nodes. The
    // refused positions each break one field: no kings, an unknown side, an unknown castling
    // letter, and a rank of nine squares.
    struct Case {
        const char* tool;
        std::string args;
        int status;
        const char* says;  // a piece of the output
    } cases[] = {
        {"varnokin-perft", "--help", 0, "usage: varnokin-perft"},
        {"varnokin-perft", "-h", 0, "usage: varnokin-perft"},
        {"varnokin-perft", "4k3/8/8/8/8/8/8/4K3 w - - 2", 0, "Nodes: 25\n"},
        {"varnokin-perft", "8/8/8/8/8/8/8/8 w - - 2", 2, "not a position the rules can play from"},
        {"varnokin-perft", "4k3/8/8/8/8/8/8/4K3 x - - 2", 2, "not a position"},
        {"varnokin-perft", "4k3/8/8/8/8/8/8/4K3 w Z - 2", 2, "not a position"},
        {"varnokin-perft", "4k3/8/8/8/9/8/8/4K3 w - - 2", 2, "not a position"},
        {"varnokin-perft", "4k3/8/8/8/8/8/8/4K3 w - - two", 2, "DEPTH must be a number"},
        {"varnokin-bench", "--help", 0, "usage: varnokin-bench"},
        {"varnokin-bench", "deep", 2, "usage: varnokin-bench"},
        {"varnokin-bench", "1 '" + scratch.dir + "positions.txt'", 2,
         "line 2 is not a position the rules can play from"},
        {"varnokin-evalbench", "--help", 0, "usage: varnokin-evalbench"},
        {"varnokin-makebook", "--help", 0, "usage: varnokin-makebook"},
        {"varnokin-soak", "--help", 0, "usage: varnokin-soak"},
        {"varnokin-referee", "--help", 0, "usage: varnokin-referee"},
    };
    for (const Case& c : cases) {
        const ToolRun r = run_tool(c.tool, c.args);
        EXPECT_EQ(r.status, c.status) << c.tool << " " << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.tool << " " << c.args << "\n"
                                                            << r.output;
        // A refusal must not look like a result, so a count of zero fails in every row.
        EXPECT_EQ(r.output.find("Nodes: 0\n"), std::string::npos) << c.tool << " " << c.args;
    }
}

}  // namespace
