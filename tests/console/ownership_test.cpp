// The game's position, history, turn, move number, castling rights and the computer's role have
// one writer, console/game.cpp: a change elsewhere that sets one of them directly would let that
// path drift from the others (a move that forgets the rights, a set-up that keeps old moves).
// The scan reads the program's and the tools' sources and looks for such writes outside it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const OWNED[] = {"game.squares",       "game.side_to_move",      "game.move_number",
                             "game.castle",        "game.start_castle",      "game.start_half_move",
                             "game.computer_side", "game.computer_may_move", "history"};

// Functions that write into their first argument.
const char* const FILLERS[] = {"memcpy",
                               "memmove",
                               "memset",
                               "std::fill",
                               "std::fill_n",
                               "update_castling_rights",
                               "castling_rights_from_text",
                               "castling_rights_from_fen",
                               "drop_impossible_rights"};

bool word_char(char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '_';
}

size_t skip_blanks(const std::string& s, size_t i) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
    return i;
}

// The text before `end`, blanks at its end left out.
std::string before(const std::string& s, size_t end) {
    while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == '\t')) end--;
    return s.substr(0, end);
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether the owned name at [at, at + len) of `code` is written there: assigned, stepped,
// filled by a function, the destination of std::copy, or bound to a non-const pointer or
// reference.
bool written_at(const std::string& code, size_t at, size_t len) {
    size_t i = at + len;
    // Subscripts and a member after it: history[k].fx, game.castle[i].
    for (;;) {
        i = skip_blanks(code, i);
        if (i < code.size() && code[i] == '[') {
            int depth = 0;
            for (; i < code.size(); i++) {
                if (code[i] == '[') depth++;
                if (code[i] == ']' && --depth == 0) break;
            }
            i++;
        } else if (i + 1 < code.size() && code[i] == '.' && word_char(code[i + 1])) {
            for (i++; i < code.size() && word_char(code[i]); i++) {}
        } else {
            break;
        }
    }
    const std::string after = code.substr(i, 3);
    if (after.compare(0, 2, "++") == 0 || after.compare(0, 2, "--") == 0) return true;
    if (!after.empty() && after[0] == '=' && (after.size() < 2 || after[1] != '=')) return true;
    if (after.size() >= 2 && after[1] == '=' &&
        std::string("+-*/%&|^").find(after[0]) != std::string::npos)
        return true;
    const std::string head = before(code, at);
    if (ends_with(head, "++") || ends_with(head, "--")) return true;
    for (const char* f : FILLERS)
        if (ends_with(head, std::string(f) + "(")) return true;
    if (code.find("std::copy(") != std::string::npos && i < code.size() && code[i] == ')' &&
        ends_with(head, ","))
        return true;
    // int32_t* p = game.squares; Move& m = history[0]; (not const, and not a comparison)
    if (!after.empty() && std::string("=!<>?&|").find(after[0]) != std::string::npos) return false;
    std::string bound = head;
    if (ends_with(bound, "&")) bound = before(bound, bound.size() - 1);
    if (!ends_with(bound, "=")) return false;
    bound = before(bound, bound.size() - 1);
    size_t name_end = bound.size();
    while (name_end > 0 && word_char(bound[name_end - 1])) name_end--;
    const std::string declared = before(bound, name_end);
    if (!ends_with(declared, "*") && !ends_with(declared, "&")) return false;
    return declared.find("const") == std::string::npos;
}

// The lines of a source that write an owned field, as "name:line: text" (comments left out).
std::vector<std::string> writes_in(std::istream& in, const std::string& shown) {
    std::vector<std::string> found;
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        const std::string code = line.substr(0, line.find("//"));
        bool written = false;
        for (const char* owned : OWNED) {
            const std::string name = owned;
            for (size_t at = code.find(name); at != std::string::npos && !written;
                 at = code.find(name, at + 1)) {
                const bool starts = at == 0 || !word_char(code[at - 1]);
                const size_t end = at + name.size();
                const bool whole = end >= code.size() || !word_char(code[end]);
                written = starts && whole && written_at(code, at, name.size());
            }
        }
        if (written) found.push_back(shown + ":" + std::to_string(number) + ": " + line);
    }
    return found;
}

const fs::path ROOT = VARNOKIN_SOURCE_DIR;

}  // namespace

TEST(GameOwnership, OnlyTheGameModuleWritesTheGame) {
    std::vector<std::string> found;
    int files = 0;
    for (const char* folder : {"src", "tools"}) {
        for (const auto& entry : fs::recursive_directory_iterator(ROOT / folder)) {
            const fs::path& path = entry.path();
            if (path.extension() != ".cpp" && path.extension() != ".h") continue;
            const std::string shown = fs::relative(path, ROOT).generic_string();
            files++;
            if (shown == "src/console/game.cpp") continue;
            std::ifstream in(path);
            for (const std::string& w : writes_in(in, shown)) found.push_back(w);
        }
    }
    EXPECT_GT(files, 50);
    std::string list;
    for (const std::string& w : found) list += w + "\n";
    EXPECT_TRUE(found.empty()) << "written outside src/console/game.cpp:\n" << list;
}

// The scan finds the writes the game module makes, and tells them from reads.
TEST(GameOwnership, TheScanTellsWritesFromReads) {
    std::ifstream game_cpp(ROOT / "src/console/game.cpp");
    const std::vector<std::string> own = writes_in(game_cpp, "game.cpp");
    for (const char* field :
         {"game.squares", "game.side_to_move", "game.move_number", "game.castle",
          "game.start_castle", "game.computer_side", "history["}) {
        bool seen = false;
        for (const std::string& w : own) seen = seen || w.find(field) != std::string::npos;
        EXPECT_TRUE(seen) << field;
    }
    std::istringstream sample(
        "if (game.side_to_move == WHITE) x = history[k].fx;\n"  // reads
        "const int32_t* sq = game.squares;  // game.move_number = 1\n"
        "bool b = game.castle[0] != 1 && history[0].fx <= 2;\n"
        "const Move& m = history[i]; y = game.move_numbers;\n"
        "int32_t& skill = game.side_to_move == WHITE ? w : b;\n"
        "game.move_number++;\n"  // writes from here
        "history[k].fx = -1;\n"
        "memcpy(game.squares, bd.squares, sizeof bd.squares);\n"
        "std::copy(kept.begin(), kept.end(), history);\n"
        "int32_t* sq = game.squares + 8;\n"
        "update_castling_rights(game.castle, mv, side);\n"
        "--game.move_number;\n"
        "game.castle[CASTLE_WK] += 1;\n");
    const std::vector<std::string> lines = writes_in(sample, "x");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.front().substr(0, 4), "x:6:");
}
