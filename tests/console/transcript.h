// Transcript tests: run build/varnokin as a separate process with arguments, a working folder
// and typed input, and collect what it wrote on each stream and its exit status.
//
// Only the standard library and POSIX are used, so any test folder can use it: tests of
// another layer compile it by a one-line source holding
//     #include "../console/transcript.cpp"
#pragma once

#include <string>
#include <vector>
#include "support/test_files.h"

struct TranscriptResult {
    std::string out;  // standard output (version line, file-name dialogs)
    std::string err;  // standard error: the console
    int status;       // exit status; -1 when the program was killed or timed out
};

// The repository's shipped data folder (VARNOKIN_SOURCE_DIR "/data").
std::string default_data_folder();

// A temporary working folder filled with a copy of a data folder (every file and folder in
// it); removed with everything in it when the value goes.
struct WorkFolder {
    ScratchFolder scratch{"varnokin-work"};
    const std::string path = scratch.dir;  // ends in "/"
    explicit WorkFolder(const std::string& source = default_data_folder());
};

// The typed lines joined, each ending in a newline.
std::string typed(const std::vector<std::string>& lines);

// Runs the program (VARNOKIN_BINARY) in `work_path` as its current folder with
// VARNOKIN_PATH = `work_path` (unset when `work_path` is empty; the program then runs in the
// test's folder), the arguments and `input` as its standard input. A program still running
// after `timeout_seconds` is killed.
TranscriptResult run_varnokin(const std::vector<std::string>& args, const std::string& input,
                              const std::string& work_path, int timeout_seconds = 120);

// The general form: the program runs in `folder` (the test's own folder when empty) with
// VARNOKIN_PATH set to `env_path`, or unset when it is null.
TranscriptResult run_program(const std::vector<std::string>& args, const std::string& input,
                             const std::string& folder, const char* env_path,
                             int timeout_seconds = 120);

// The same in a fresh copy of the shipped data folder.
TranscriptResult run_session(const std::string& input, const std::vector<std::string>& args = {});
