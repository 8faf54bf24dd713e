// Shared helpers of the saved-game, PGN and annotation tests: a private working folder for the
// file dialogs, captured console streams, a shell that runs nothing, and small file helpers.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "io/console.h"
#include "io/input.h"
#include "io/paths.h"
#include "io/platform.h"
#include "support/test_files.h"

namespace files_test {

inline std::vector<std::string> shell_commands;

inline int record_shell(const char* command) {
    shell_commands.push_back(command);
    return 0;
}

// A fresh working folder (with its games folder) for one test; the console is captured, the
// shell only records the listing command, and everything is put back afterwards.
struct Workspace {
    ScratchFolder scratch{"varnokin-files"};
    const std::string dir = scratch.dir;  // ends in "/"
    std::string err, out;

    Workspace() {
        std::filesystem::create_directory(dir + "games");
        set_work_path(dir);
        shell_commands.clear();
        platform.shell = record_shell;
        console_capture(&err, &out);
    }
    ~Workspace() {
        console_capture(nullptr, nullptr);
        platform_reset();
        input_from_stdin();
        set_work_path("./");
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;
};

inline std::string fixture(const std::string& name) {
    return std::string(VARNOKIN_SOURCE_DIR) + "/tests/fixtures/files/" + name;
}

// Placement, side and castling field of a position.
inline std::string short_fen(const int32_t squares[64], int side, const int32_t castle[4]) {
    Board bd = board_from_squares(squares);
    std::string fen = board_to_fen(bd, side, castle[0], castle[1], castle[2], castle[3], nullptr);
    return fen.substr(0, fen.rfind(' '));
}

// The values of every [FinalPosition "..."] tag of a fixture, in file order.
inline std::vector<std::string> final_positions(const std::string& text) {
    std::vector<std::string> found;
    const std::string tag = "[FinalPosition \"";
    for (size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at + 1)) {
        size_t start = at + tag.size();
        found.push_back(text.substr(start, text.find('"', start) - start));
    }
    return found;
}

// A move from coordinates ("g1f3").
inline Move coord(const char* text) {
    Move mv = NO_MOVE;
    mv.fx = text[0] - 'a';
    mv.fy = '8' - text[1];
    mv.tx = text[2] - 'a';
    mv.ty = '8' - text[3];
    return mv;
}

}  // namespace files_test
