// Helpers of the search tests: the evaluation tables loaded once, a root context filled from a
// FEN text, and a search run with its console text captured.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/poslist.h"
#include "board/rules.h"
#include "eval/eval.h"
#include "io/console.h"
#include "io/paths.h"
#include "io/platform.h"
#include "search/perft.h"
#include "search/search.h"

namespace search_test {

inline void load_tables() {
    static bool loaded = false;  // the tables are the same for every test
    if (!loaded) {
        set_work_path(std::string(VARNOKIN_SOURCE_DIR) + "/data/");
        platform.seed_random(1);
        init_eval();
        loaded = true;
    }
    init_search();
}

struct Root {
    Position pos;
    Board bd;
};

// Parses the FEN and fills ctx[0] as the command loop does (empty position lists).
inline Root root(const std::string& fen, int time_allowance = 0, int quiesce_base = 1) {
    load_tables();
    Root r;
    EXPECT_TRUE(perft_position(fen, r.pos)) << fen;
    r.bd = r.pos.bd;
    // The searches start without a last move, whatever the en-passant field says.
    Position start = r.pos;
    start.last = NO_MOVE;
    set_up_root(start, {12, quiesce_base, time_allowance});
    return r;
}

struct Result {
    Move best;
    std::string text;  // the console text of the search
};

inline Result run(Root& r, int hash_size, int min_depth, int analysis = 1, int post = 0) {
    Result res;
    std::string out;
    console_capture(&res.text, &out);
    res.best = comp(r.bd, hash_size, post, analysis, min_depth);
    console_capture(nullptr, nullptr);
    return res;
}

// Coordinate text of a move: e2e4, e7e8q, e1g1.
inline std::string coord(const Move& m) {
    if (m.castle == 1) return m.fy == 7 ? "e1g1" : "e8g8";
    if (m.castle == 2) return m.fy == 7 ? "e1c1" : "e8c8";
    std::string s = {static_cast<char>('a' + m.fx), static_cast<char>('0' + 8 - m.fy),
                     static_cast<char>('a' + m.tx), static_cast<char>('0' + 8 - m.ty)};
    int promo = m.promotion < 0 ? -m.promotion : m.promotion;
    if (promo != 0) s += "  rnbq"[promo];
    return s;
}

inline int square(const char* name) {
    return ('8' - name[1]) * 8 + (name[0] - 'a');
}

}  // namespace search_test
