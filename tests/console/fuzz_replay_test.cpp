// Replays the fuzzing inputs through the same harness the libFuzzer programs use: every input
// that once found a fault (tests/fuzz/corpus/<input>/) and the seeds the campaign starts from
// (tests/fuzz/seeds/<input>/). Each must run without a finding; the sanitizer build also
// checks them for memory and undefined-behaviour faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../fuzz/harness.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_in(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const FuzzTarget& target_named(const std::string& name) {
    const FuzzTarget* t = fuzz_targets;
    while (t->name && name != t->name) t++;
    return *t;
}

// Runs every input of the folder; with `twice`, runs each again and expects the same console
// text, since a finding must replay exactly as it was found.
void replay(const std::string& target, const char* kind, bool twice) {
    const FuzzTarget& t = target_named(target);
    fs::path folder = fs::path(VARNOKIN_SOURCE_DIR) / "tests" / "fuzz" / kind / target;
    for (const fs::path& file : inputs_in(folder)) {
        std::string data = contents(file);
        std::string first;
        for (int run = 0; run < (twice ? 2 : 1); run++) {
            try {
                t.run(reinterpret_cast<const uint8_t*>(data.data()), data.size());
            } catch (const FuzzFailure& f) {
                const std::string& text = fuzz_console_text();
                ADD_FAILURE() << file.string() << ": " << f.what << "\nlast console text:\n"
                              << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
                break;
            }
            if (run == 0) {
                first = fuzz_console_text();
            } else {
                EXPECT_EQ(first, fuzz_console_text()) << file.string();
            }
        }
    }
    fuzz_teardown();
}

class FuzzReplay : public testing::TestWithParam<const char*> {};

TEST_P(FuzzReplay, RegressionCorpusRunsClean) {
    replay(GetParam(), "corpus", false);
}

TEST_P(FuzzReplay, SeedsRunCleanAndTheSameEachTime) {
    replay(GetParam(), "seeds", true);
}

std::vector<const char*> target_names() {
    std::vector<const char*> names;
    for (const FuzzTarget* t = fuzz_targets; t->name; t++) names.push_back(t->name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzReplay, testing::ValuesIn(target_names()),
                         [](const testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });

}  // namespace
