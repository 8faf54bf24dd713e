// In-process sessions: the whole program (start-up and command loop) run inside the test
// process with typed input from a string and both streams captured, so that tests can replace
// the platform's clocks and inspect the game state afterwards.
#pragma once

#include <string>
#include <vector>

struct SessionResult {
    std::string err;  // the console
    std::string out;  // standard output
    int status;
};

// Runs varnokin_main with the arguments and typed input, VARNOKIN_PATH reading `work_path`.
// The platform's other hooks are left as the test set them; an exception thrown by one of them
// ends the session and passes on, with the console and environment restored.
SessionResult run_in_process(const std::vector<std::string>& args, const std::string& input,
                             const std::string& work_path);
