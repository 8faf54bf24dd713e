// `make install` into a scratch prefix, the installed program started from another folder by a
// user with an empty home, and `make uninstall`: the program finds its data and book without
// being told where they are, and keeps the user's files in the user's own folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

struct Finished {
    int status;  // exit status, -1 when killed or timed out
    std::string output;
};

// Runs a command (found on PATH) in `folder` with `input` on standard input, both output
// streams collected together. The variables in `unset` are removed from its environment and
// those in `set` given; so a make run from inside `make test` does not join the outer make.
Finished run_command(const std::vector<std::string>& command, const std::string& folder,
                     const std::string& input,
                     const std::vector<std::pair<std::string, std::string>>& set,
                     int timeout_seconds) {
    ScratchFolder streams("varnokin-run");
    const std::string in_file = streams.dir + "in", out_file = streams.dir + "out";
    {
        std::ofstream in(in_file, std::ios::binary);
        in << input;
    }
    std::vector<std::string> words = command;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return {-1, "fork failed"};
    if (pid == 0) {
        int in = open(in_file.c_str(), O_RDONLY);
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        for (const char* name : {"MAKEFLAGS", "MFLAGS", "MAKELEVEL", "MAKEOVERRIDES",
                                 "VARNOKIN_PATH", "XDG_DATA_HOME", "DESTDIR"})
            unsetenv(name);
        for (const auto& [name, value] : set) setenv(name.c_str(), value.c_str(), 1);
        if (chdir(folder.c_str()) != 0) _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int wstatus = 0;
    int status = -1;
    for (;;) {
        if (waitpid(pid, &wstatus, WNOHANG) == pid) {
            if (WIFEXITED(wstatus)) status = WEXITSTATUS(wstatus);
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return {status, read_file(out_file)};
}

// The tools the install copies: one per tools/*.cpp.
std::vector<std::string> tool_names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(std::string(VARNOKIN_SOURCE_DIR) + "/tools"))
        if (e.path().extension() == ".cpp") names.push_back(e.path().stem().string());
    return names;
}

TEST(Install, InstalledProgramFindsItsDataFromAnyFolderAndUninstallRemovesIt) {
    const std::string source = VARNOKIN_SOURCE_DIR;
    const std::string build = VARNOKIN_TOOLS_DIR;
    ScratchFolder scratch("varnokin-install");
    const std::string prefix = scratch.dir + "prefix";
    const std::string home = scratch.dir + "home";
    const std::string elsewhere = scratch.dir + "elsewhere";
    fs::create_directories(home);
    fs::create_directories(elsewhere);

    // The install copies the program and every tool of this build folder; the tools are brought
    // up to date here rather than the whole build, which is the folder these tests run from.
    std::vector<std::string> build_tools = {"cmake", "--build", build, "--target"};
    for (const std::string& t : tool_names()) build_tools.push_back("varnokin-" + t);
    Finished built = run_command(build_tools, source, "", {}, 600);
    ASSERT_EQ(built.status, 0) << built.output;

    // "-o build": install from this build folder as it stands instead of building the default.
    const std::vector<std::string> make = {
        "make", "-C", source, "-o", "build", "BUILD=" + build, "PREFIX=" + prefix};
    std::vector<std::string> install = make;
    install.push_back("install");
    Finished installed = run_command(install, source, "", {}, 120);
    ASSERT_EQ(installed.status, 0) << installed.output;
    for (const std::string& t : tool_names())
        EXPECT_TRUE(fs::exists(prefix + "/bin/varnokin-" + t)) << t;
    EXPECT_TRUE(fs::exists(prefix + "/share/man/man6/varnokin.6"));
    const std::string shipped_book = prefix + "/share/varnokin/book.dat";
    ASSERT_TRUE(fs::exists(shipped_book));
    const std::string book_before = read_file(shipped_book);

    // A user with an empty home runs it from an unrelated folder: it plays a move from its
    // book and saves the game into the user's folder.
    const std::string user_folder = home + "/.local/share/varnokin/";
    Finished played = run_command({prefix + "/bin/varnokin", "L1"}, elsewhere,
                                  "white\nsave\ninstalled\nquit\n", {{"HOME", home}}, 120);
    EXPECT_EQ(played.status, 1) << played.output;
    EXPECT_NE(played.output.find("Using Path " + user_folder + "\n"), std::string::npos)
        << played.output;
    EXPECT_EQ(played.output.find("ERROR LOADING DATA FILE"), std::string::npos) << played.output;
    EXPECT_NE(played.output.find("Loading opening book ... "), std::string::npos) << played.output;
    EXPECT_NE(played.output.find(" Positions Loaded OK\n"), std::string::npos);
    EXPECT_NE(played.output.find("\nBest = "), std::string::npos) << played.output;
    EXPECT_NE(played.output.find(" <Book "), std::string::npos) << played.output;
    EXPECT_NE(played.output.find("\nFile Saved O.K."), std::string::npos) << played.output;
    EXPECT_TRUE(fs::exists(user_folder + "chessdat.dat"));
    EXPECT_TRUE(fs::exists(user_folder + "book.dat"));
    EXPECT_TRUE(fs::exists(user_folder + "games/installed.chs"));
    EXPECT_TRUE(fs::is_empty(elsewhere));             // nothing written where it was started
    EXPECT_EQ(read_file(shipped_book), book_before);  // the installed data stays as shipped

    // The installed tools find the shipped data too.
    Finished bench =
        run_command({prefix + "/bin/varnokin-bench", "1"}, elsewhere, "", {{"HOME", home}}, 120);
    EXPECT_EQ(bench.status, 0) << bench.output;
    EXPECT_NE(bench.output.find("Positions: 31  depth 1\n"), std::string::npos) << bench.output;
    Finished evalbench =
        run_command({prefix + "/bin/varnokin-evalbench"}, elsewhere, "", {{"HOME", home}}, 120);
    EXPECT_EQ(evalbench.status, 0) << evalbench.output;
    EXPECT_NE(evalbench.output.find(" evaluations per second\n"), std::string::npos)
        << evalbench.output;

    std::vector<std::string> uninstall = make;
    uninstall.push_back("uninstall");
    Finished removed = run_command(uninstall, source, "", {}, 120);
    ASSERT_EQ(removed.status, 0) << removed.output;
    EXPECT_FALSE(fs::exists(prefix + "/bin/varnokin"));
    for (const std::string& t : tool_names())
        EXPECT_FALSE(fs::exists(prefix + "/bin/varnokin-" + t));
    EXPECT_FALSE(fs::exists(prefix + "/libexec/varnokin"));
    EXPECT_FALSE(fs::exists(prefix + "/share/varnokin"));
    EXPECT_FALSE(fs::exists(prefix + "/share/man/man6/varnokin.6"));
    EXPECT_TRUE(fs::exists(user_folder + "games/installed.chs"));  // the user's files stay
}

}  // namespace
