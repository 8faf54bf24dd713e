/*
 * Runs the chess program as a child process on typed input and hands back its two output streams
 * and its exit status. A session passes from run_session, which supplies a work folder, to
 * run_varnokin, which uses that folder both as current folder and as working path, and on to
 * run_program, which does the actual start. Input and output go through files and not pipes, so
 * neither side can block on a full pipe. The parent polls the child until it ends or the time runs
 * out, and only then reads the files.
 */
#include "transcript.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

std::string default_data_folder() {
    return std::string(VARNOKIN_SOURCE_DIR) + "/data";
}

// An empty source leaves the folder without any data, which is how a missing weights file is
// tested.
WorkFolder::WorkFolder(const std::string& source) {
    if (!source.empty())
        fs::copy(source, path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string typed(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// An empty work path means no variable at all, which is different from a variable set to empty
// text.
TranscriptResult run_varnokin(const std::vector<std::string>& args, const std::string& input,
                              const std::string& work_path, int timeout_seconds) {
    return run_program(args, input, work_path, work_path.empty() ? nullptr : work_path.c_str(),
                       timeout_seconds);
}

TranscriptResult run_program(const std::vector<std::string>& args, const std::string& input,
                             const std::string& folder, const char* env_path, int timeout_seconds) {
    std::string env_value = env_path ? env_path : "";
    WorkFolder scratch("");  // holds the three stream files
    std::string in_file = scratch.path + "stdin", out_file = scratch.path + "stdout",
                err_file = scratch.path + "stderr";
    {
        // The inner block closes the stream, so all the input is on disk before the child opens
        // the file.
        std::ofstream in(in_file, std::ios::binary);
        in << input;
    }
    std::vector<std::string> argv_text;
    argv_text.push_back(VARNOKIN_BINARY);
    for (const std::string& a : args) argv_text.push_back(a);
    std::vector<char*> argv;
    // The pointers are taken only after the last string has been added, since a growing vector may
    // move its strings and leave earlier pointers dangling.
    for (std::string& a : argv_text) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = open(in_file.c_str(), O_RDONLY);
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child leaves with _exit so that it does not run the exit handlers or flush the
        // buffers copied from the test process. Status 127 stands for a failed set-up or start.
        if (in < 0 || out < 0 || err < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (env_path)
            setenv("VARNOKIN_PATH", env_value.c_str(), 1);
        else
            unsetenv("VARNOKIN_PATH");
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // The status stays -1 if the child was killed by a signal or ran out of time.
    TranscriptResult result{"", "", -1};
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int wstatus = 0;
    for (;;) {
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The second wait blocks until the killed child is collected, so no zombie process is
            // left behind. The -1 set after it keeps this case apart from a normal exit.
            waitpid(pid, &wstatus, 0);
            wstatus = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (wstatus != -1 && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
    result.out = read_file(out_file);
    result.err = read_file(err_file);
    return result;
}

// Each call makes its own work folder, so files written in one session cannot affect the next.
TranscriptResult run_session(const std::string& input, const std::vector<std::string>& args) {
    WorkFolder work;
    return run_varnokin(args, input, work.path);
}
