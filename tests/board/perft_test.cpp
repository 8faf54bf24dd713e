// Move-generation cross-check: node counts of a generator made only of the attack maps and the
// rule functions, against the published perft figures. At every inner node the answer of
// no_legal_move, ep_status and the king-move generators must agree with the generated moves,
// and every unmake must give back the board exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "support.h"

namespace {

struct Faults {
    int count = 0;
    std::string first;
    void note(const std::string& what, const Position& p) {
        if (count++ == 0)
            first = what + " at " +
                    board_to_fen(p.bd, p.side, p.castle[0], p.castle[1], p.castle[2], p.castle[3],
                                 &p.last);
    }
};

void check_node(Position& p, const std::vector<Move>& moves, Faults& f) {
    const bool has_ep = p.last.fx >= 0;
    const int epx = has_ep ? p.last.tx : -1;
    const int epy = has_ep ? (p.last.fy + p.last.ty) / 2 : -1;
    if (no_legal_move(p.side, p.bd, -1, epx, epy) != (moves.empty() ? 1 : 0))
        f.note("no_legal_move disagrees", p);

    bool left = false, right = false;
    int king_moves = 0, king_captures = 0;
    const int kx = p.bd.king[p.side - 1].x, ky = p.bd.king[p.side - 1].y;
    for (const Move& m : moves) {
        if (m.ep == -1) left = true;
        if (m.ep == 1) right = true;
        if (m.castle == 0 && m.fx == kx && m.fy == ky) {
            king_moves++;
            if (p.bd.squares[m.ty * 8 + m.tx] != 0) king_captures++;
        }
    }
    const int expected_ep = left && right ? 2 : left ? 0 : right ? 1 : -1;
    if (ep_status(p.bd, has_ep ? &p.last : nullptr, p.side) != expected_ep)
        f.note("ep_status disagrees", p);

    move_list[0].count = 0;
    if (gen_king_moves(p.bd, p.side, 0) != king_moves || move_list[0].count != king_moves)
        f.note("gen_king_moves disagrees", p);
    move_list[1].count = 0;
    if (gen_king_captures(p.bd, p.side, 1) != king_captures) f.note("gen_king_captures", p);
}

int64_t perft(Position& p, int depth, Faults& f) {
    std::vector<Move> moves = board_test::legal_moves(p);
    check_node(p, moves, f);
    if (depth == 1) return static_cast<int64_t>(moves.size());
    int64_t nodes = 0;
    const Position saved = p;
    for (Move m : moves) {
        make_move(p.bd, m, p.side);
        board_test::after_move(p, m);
        nodes += perft(p, depth - 1, f);
        unmake_move(p.bd, m, saved.side);
        if (!board_test::same_board(p.bd, saved.bd)) {
            f.note("unmake_move did not restore the board", saved);
            p.bd = saved.bd;
        }
        p.side = saved.side;
        p.last = saved.last;
        for (int i = 0; i < 4; i++) p.castle[i] = saved.castle[i];
    }
    return nodes;
}

struct PerftRow {
    std::string fen;
    int depth;
    int64_t nodes;
};

// Every published row up to this many nodes: the deepest of each position that stays quick
// even under the sanitizers.
constexpr int64_t node_limit = 500000;

std::vector<PerftRow> load_rows() {
    std::ifstream in(std::string(VARNOKIN_SOURCE_DIR) + "/tests/fixtures/board/perft.tsv");
    std::vector<PerftRow> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        PerftRow row;
        std::string depth, nodes;
        if (!std::getline(fields, row.fen, '\t') || !std::getline(fields, depth, '\t') ||
            !std::getline(fields, nodes, '\t'))
            continue;
        row.depth = std::stoi(depth);
        row.nodes = std::stoll(nodes);
        if (row.nodes <= node_limit) rows.push_back(row);
    }
    return rows;
}

TEST(Perft, PublishedCountsOfTheStandardPositions) {
    const std::vector<PerftRow> rows = load_rows();
    ASSERT_GE(rows.size(), 20u) << "perft fixture missing or truncated";
    // Only the deepest qualifying row of each position is counted; the shallower ones are
    // inner nodes of it.
    for (size_t i = 0; i < rows.size(); i++) {
        if (i + 1 < rows.size() && rows[i + 1].fen == rows[i].fen) continue;
        SCOPED_TRACE(rows[i].fen + " depth " + std::to_string(rows[i].depth));
        Position p = board_test::parse_fen(rows[i].fen);
        Faults f;
        EXPECT_EQ(perft(p, rows[i].depth, f), rows[i].nodes);
        EXPECT_EQ(f.count, 0) << f.first;
    }
}

}  // namespace
