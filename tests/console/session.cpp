/*
 * Runs the whole program as a function call: the arguments become an argv, a string stands in for
 * typing, and both streams land in the result. The environment hook is a plain function pointer,
 * so the work path reaches it through a file-level string. Sessions must therefore run one at a
 * time.
 */
#include "session.h"

#include <cstring>

#include "console/startup.h"
#include "io/console.h"
#include "io/input.h"
#include "io/platform.h"

namespace {
std::string session_path;

const char* session_env(const char* name) {
    return strcmp(name, "VARNOKIN_PATH") == 0 ? session_path.c_str() : nullptr;
}
}  // namespace

SessionResult run_in_process(const std::vector<std::string>& args, const std::string& input,
                             const std::string& work_path) {
    session_path = work_path;
    auto saved_env = platform.get_env;
    platform.get_env = session_env;
    std::vector<std::string> argv_text{"varnokin"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers lead into argv_text, which must not change until varnokin_main returns.
    for (std::string& a : argv_text) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    SessionResult r{"", "", 0};
    // A test's platform hook may end the session by throwing: the streams and the environment
    // are given back all the same.
    struct Restore {
        const char* (*env)(const char*);
        ~Restore() {
            console_capture(nullptr, nullptr);
            console_reset();
            platform.get_env = env;
        }
    } restore{saved_env};
    console_capture(&r.err, &r.out);
    input_from_string(input);
    r.status = varnokin_main(static_cast<int>(argv_text.size()), argv.data());
    return r;
}
