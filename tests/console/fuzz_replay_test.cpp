// Replays the fuzzing inputs through the same harness the libFuzzer programs use: every input
// that once found a fault (tests/fuzz/corpus/<input>/) and the seeds the campaign starts from
// (tests/fuzz/seeds/<input>/). Each must run without a finding; the sanitizer build also
// checks them for memory and undefined-behaviour faults. A folder that is missing or empty
// fails, so that a lost folder is not a replay of nothing that passes.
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

// The targets whose campaigns have found faults: each keeps those inputs in corpus/<target>/.
// A target joins this list with its first finding.
const std::vector<std::string> targets_with_corpus = {"book", "cmdline", "epd", "loop", "savegame"};

const FuzzTarget* target_named(const std::string& name) {
    for (const FuzzTarget* t = fuzz_targets; t->name; t++)
        if (name == t->name) return t;
    return nullptr;
}

fs::path inputs_folder(const char* kind, const std::string& target) {
    return fs::path(VARNOKIN_SOURCE_DIR) / "tests" / "fuzz" / kind / target;
}

// Runs every input of the folder; with `twice`, runs each again and expects the same console
// text, since a finding must replay exactly as it was found. A missing or empty folder fails:
// a replay of nothing would pass without checking anything.
void replay(const std::string& target, const char* kind, bool twice) {
    const FuzzTarget* t = target_named(target);
    ASSERT_NE(t, nullptr) << "no fuzz target named " << target;
    const fs::path folder = inputs_folder(kind, target);
    const std::vector<fs::path> files = inputs_in(folder);
    ASSERT_FALSE(files.empty()) << folder.string() << " is missing or holds no input";
    for (const fs::path& file : files) {
        std::string data = contents(file);
        std::string first;
        for (int run = 0; run < (twice ? 2 : 1); run++) {
            try {
                t->run(reinterpret_cast<const uint8_t*>(data.data()), data.size());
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

std::vector<std::string> target_names() {
    std::vector<std::string> names;
    for (const FuzzTarget* t = fuzz_targets; t->name; t++) names.push_back(t->name);
    return names;
}

std::string param_name(const testing::TestParamInfo<std::string>& param) {
    return param.param;
}

class FuzzSeeds : public testing::TestWithParam<std::string> {};

TEST_P(FuzzSeeds, RunCleanAndTheSameEachTime) {
    replay(GetParam(), "seeds", true);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzSeeds, testing::ValuesIn(target_names()), param_name);

class FuzzCorpus : public testing::TestWithParam<std::string> {};

TEST_P(FuzzCorpus, RunsClean) {
    replay(GetParam(), "corpus", false);
}

INSTANTIATE_TEST_SUITE_P(Inputs, FuzzCorpus, testing::ValuesIn(targets_with_corpus), param_name);

// A corpus folder that is not in the list would never be replayed.
TEST(FuzzCorpusFolders, EachIsReplayed) {
    std::error_code ec;
    const fs::path corpus = fs::path(VARNOKIN_SOURCE_DIR) / "tests" / "fuzz" / "corpus";
    ASSERT_TRUE(fs::is_directory(corpus, ec)) << corpus.string() << " is missing";
    for (const auto& entry : fs::directory_iterator(corpus, ec)) {
        const std::string name = entry.path().filename().string();
        const bool listed = std::find(targets_with_corpus.begin(), targets_with_corpus.end(),
                                      name) != targets_with_corpus.end();
        EXPECT_TRUE(listed) << entry.path().string()
                            << " is not in targets_with_corpus, so it is never replayed";
    }
}

}  // namespace
