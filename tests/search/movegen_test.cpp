// The search's move generators: perft counts against the published figures (without rook
// under-promotions, which the search never generates), generation order, pins, the capture and
// tactical generators, the check tests and the per-ply state derived after a move.
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "board/fen.h"
#include "board/movelist.h"
#include "search/movegen.h"
#include "support.h"

namespace {
using namespace search_test;

std::vector<std::string> moves_text(int ply, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.push_back(coord(move_list[ply].moves[i]));
    return out;
}

std::vector<std::string> generate(const std::string& fen, int full_test = 1) {
    Root r = root(fen);
    const Move* last = last_move_of(r.pos);
    int side = r.pos.side;
    int ck = side == WHITE ? r.pos.castle[0] : r.pos.castle[2];
    int cq = side == WHITE ? r.pos.castle[1] : r.pos.castle[3];
    Board before = r.bd;
    int n = gen_moves(r.bd, side, ck, cq, last, full_test, 0);
    EXPECT_EQ(std::memcmp(&before, &r.bd, sizeof before), 0) << "board changed: " << fen;
    return moves_text(0, n);
}

TEST(Perft, CountsMatchThePublishedFiguresWithoutRookPromotions) {
    load_tables();
    std::ifstream in(std::string(VARNOKIN_SOURCE_DIR) + "/tests/fixtures/search/perft.tsv");
    ASSERT_TRUE(in.good());
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::string name, fen, depth, nodes;
        std::getline(f, name, '\t');
        std::getline(f, fen, '\t');
        std::getline(f, depth, '\t');
        std::getline(f, nodes, '\t');
        Position pos;
        ASSERT_TRUE(perft_position(fen, pos)) << fen;
        const Move* last = last_move_of(pos);
        EXPECT_EQ(perft(pos.bd, pos.side, pos.castle, last, std::stoi(depth), 0), std::stoll(nodes))
            << name << " depth " << depth;
        rows++;
    }
    EXPECT_GT(rows, 40);
}

// Published counts where rook promotions occur below the root, with the counts the search's
// generator must give without them.
TEST(Perft, FullRulesGiveThePublishedCountsAndTheSearchRulesLoseOnlyRookPromotions) {
    load_tables();
    struct Case {
        const char* fen;
        int depth;
        int64_t full;
        int64_t search;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 4, 197281, 197281},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3, 9467, 9011},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3, 62379, 59816},
        {"k7/8/8/3p4/4p3/8/8/7K w - - 0 1", 6, 22886, 22807},
        {"8/Pk6/8/8/8/8/6Kp/8 w - - 0 1", 5, 90606, 52413},
        {"n1n5/1Pk5/8/8/8/8/5Kp1/5N1N b - - 0 1", 4, 124608, 83447},
        {"8/PPPk4/8/8/8/8/4Kppp/8 w - - 0 1", 4, 79355, 35303},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 4, 182838, 116756},
    };
    for (const Case& c : cases) {
        Position pos;
        ASSERT_TRUE(perft_position(c.fen, pos)) << c.fen;
        const Move* last = last_move_of(pos);
        EXPECT_EQ(perft(pos.bd, pos.side, pos.castle, last, c.depth, 0, true), c.full) << c.fen;
        EXPECT_EQ(perft(pos.bd, pos.side, pos.castle, last, c.depth, 0), c.search) << c.fen;
    }
}

TEST(Perft, FullRulesAddTheRookAfterTheSearchsThreePromotions) {
    Root r = root("8/P6k/8/8/8/8/8/K7 w - - 0 1");
    int n = gen_legal_moves(r.bd, WHITE, 0, 0, nullptr, 0);
    EXPECT_EQ(moves_text(0, n), (std::vector<std::string>{"a1a2", "a1b2", "a1b1", "a7a8q", "a7a8n",
                                                          "a7a8b", "a7a8r"}));
}

TEST(Perft, SplitSumsToTheTotal) {
    load_tables();
    Position pos;
    ASSERT_TRUE(perft_position(
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", pos));
    int64_t total = 0;
    std::vector<PerftSplit> split = perft_split(pos.bd, pos.side, pos.castle, nullptr, 2);
    for (const PerftSplit& s : split) total += s.count;
    EXPECT_EQ(split.size(), 48u);
    EXPECT_EQ(total, 2039);
}

TEST(Generation, HandCheckedPositions) {
    struct Case {
        const char* fen;
        std::vector<std::string> moves;  // the exact list, in generation order
    } cases[] = {
        // The en-passant capture would clear the fifth rank between king and rook.
        {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", {"a5a6", "a5b6", "a5a4", "b5b6"}},
        // Black's d4 pawn may not take e.p.: the queen on h4 would see the king on a4.
        {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", {"a4a5", "a4b5", "a4b4", "a4a3", "a4b3", "e4e3"}},
        // f1 is attacked: no king-side castling; the queen side goes.
        {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1",
         {"e1f2", "e1d1", "e1c1", "a1b1", "a1c1", "a1d1", "a1a2", "a1a3", "a1a4", "a1a5", "a1a6",
          "a1a7", "a1a8", "h1g1", "h1f1", "h1h2", "h1h3", "h1h4", "h1h5", "h1h6", "h1h7", "h1h8"}},
        // b1 attacked does not stop the queen-side castling; castling follows the king moves,
        // king side first.
        {"4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1",
         {"e1d1", "e1f1", "e1g1", "e1c1", "a1b1", "a1c1", "a1d1", "a1a2",
          "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8", "h1g1", "h1f1",
          "h1h2", "h1h3", "h1h4", "h1h5", "h1h6", "h1h7", "h1h8"}},
        // A pinned knight has no move; a pinned bishop keeps its line.
        {"4k3/4r3/8/8/8/8/4N3/4K3 w - - 0 1", {"e1d2", "e1f2", "e1d1", "e1f1"}},
        {"4k3/8/8/q7/8/8/3B4/4K3 w - - 0 1",
         {"e1e2", "e1f2", "e1d1", "e1f1", "d2c3", "d2b4", "d2a5"}},
        {"4k3/8/8/8/8/2q5/3B4/4K3 w - - 0 1", {"e1e2", "e1f2", "e1d1", "e1f1", "d2c3"}},
        // Promotions: queen, knight, bishop, never a rook.
        {"4k3/1P6/8/8/8/8/8/4K3 w - - 0 1",
         {"e1d2", "e1e2", "e1f2", "e1d1", "e1f1", "b7b8q", "b7b8n", "b7b8b"}},
        // In check: only the evasions (the exact test is required).
        {"4k3/8/8/8/8/8/4r3/R3K3 w Q - 0 1", {"e1e2", "e1d1", "e1f1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got = generate(c.fen, 1);
        EXPECT_EQ(got, c.moves) << c.fen;
        Board bd = get_board_fen(c.fen);
        int side = std::string(c.fen).find(" b ") != std::string::npos ? BLACK : WHITE;
        // Out of check the pin test gives the same list.
        if (!in_check(bd, side)) {
            EXPECT_EQ(generate(c.fen, 0), c.moves) << c.fen;
        }
        // The counting that ends a perft gives the list's length.
        Root r = root(c.fen);
        const Move* last = last_move_of(r.pos);
        int ck = side == WHITE ? r.pos.castle[0] : r.pos.castle[2];
        int cq = side == WHITE ? r.pos.castle[1] : r.pos.castle[3];
        EXPECT_EQ(count_moves(r.bd, side, ck, cq, last, 0, false), static_cast<int>(c.moves.size()))
            << c.fen;
    }
}

TEST(Generation, InitialPositionOrder) {
    std::vector<std::string> got =
        generate("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0);
    std::vector<std::string> want = {"a2a4", "a2a3", "b2b4", "b2b3", "c2c4", "c2c3", "d2d4",
                                     "d2d3", "e2e4", "e2e3", "f2f4", "f2f3", "g2g4", "g2g3",
                                     "h2h4", "h2h3", "b1c3", "b1a3", "g1h3", "g1f3"};
    EXPECT_EQ(got, want);
}

TEST(Generation, EnPassantAndCastlingRecords) {
    // After 1. e4 d5 2. e5 f5 the capture e5xf6 is offered after the double step.
    Root r = root("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq - 0 3");
    Move last = {5, 1, 5, 3, 0, 0, 0, 0, 0, 0, 0, 0};
    int n = gen_moves(r.bd, WHITE, 1, 1, &last, 0, 0);
    bool found = false;
    for (int i = 0; i < n; i++) {
        const Move& m = move_list[0].moves[i];
        if (m.ep != 0) {
            EXPECT_EQ(m.fx, 4);
            EXPECT_EQ(m.fy, 3);
            EXPECT_EQ(m.tx, 5);
            EXPECT_EQ(m.ty, 2);
            EXPECT_EQ(m.ep, -1);
            found = true;
        }
    }
    EXPECT_TRUE(found);

    Root c = root("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    n = gen_moves(c.bd, BLACK, 1, 1, nullptr, 0, 0);
    int castles = 0;
    for (int i = 0; i < n; i++) {
        const Move& m = move_list[0].moves[i];
        if (m.castle == 1) {
            EXPECT_TRUE(m.fx == 7 && m.tx == 5 && m.fy == 0 && m.ty == 0);
        }
        if (m.castle == 2) {
            EXPECT_TRUE(m.fx == 0 && m.tx == 3 && m.fy == 0 && m.ty == 0);
        }
        castles += m.castle != 0;
    }
    EXPECT_EQ(castles, 2);
}

TEST(Generation, CapturesAndTacticalMoves) {
    Root quiet = root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(gen_captures(quiet.bd, WHITE, nullptr, 0), 0);

    // Captures: the first piece on each line only, own pieces never; the queen walks the rook
    // lines before the bishop lines.
    Root cap = root("4k3/8/8/3p4/8/1n6/8/R2QK3 w - - 0 1");
    std::vector<std::string> caps = moves_text(0, gen_captures(cap.bd, WHITE, nullptr, 0));
    EXPECT_EQ(caps, (std::vector<std::string>{"d1d5", "d1b3"}));

    // Tactical: a rook to the king's open rank, knight moves to checking squares and pawn
    // pushes to the last two rows, but no quiet move that does not check.
    Root tac = root("4k3/1P6/8/8/4N3/8/8/R3K3 w - - 0 1");
    std::vector<std::string> t = moves_text(0, gen_tactical(tac.bd, WHITE, nullptr, 0));
    EXPECT_EQ(t, (std::vector<std::string>{"b7b8q", "b7b8n", "b7b8b", "e4f6", "e4d6", "a1a8"}));

    // Pawn pushes that check, single and double.
    Root push = root("8/8/8/4k3/8/8/3P1P2/4K3 w - - 0 1");
    std::vector<std::string> p = moves_text(0, gen_tactical(push.bd, WHITE, nullptr, 0));
    EXPECT_EQ(p, (std::vector<std::string>{"d2d4", "f2f4"}));
}

TEST(Generation, CheckTests) {
    Root r = root("4k3/8/8/8/4R3/8/8/4K3 w - - 0 1");
    EXPECT_EQ(attacks_king(r.bd, 4, 4), 1);
    EXPECT_EQ(attacks_king(r.bd, 4, 7), 0);
    EXPECT_EQ(attacks_king(r.bd, 3, 3), 0);  // empty square
    // The bishop on e5 steps aside from the rook on e3 aimed at the black king.
    Root d = root("4k3/8/3B4/8/8/4R3/8/4K3 w - - 0 1");
    EXPECT_EQ(discovered_check(d.bd, BLACK, 4, 3, 3, 2), ROOK);
    // A move that stays on the line keeps it shut; a square off every line opens nothing.
    EXPECT_EQ(discovered_check(d.bd, BLACK, 4, 3, 4, 2), 0);
    EXPECT_EQ(discovered_check(d.bd, BLACK, 5, 3, 3, 2), 0);
    // Without an enemy rook or queen the file is not looked at.
    d.bd.piece_count[0][ROOK - 2] = 0;
    EXPECT_EQ(discovered_check(d.bd, BLACK, 4, 3, 3, 2), 0);
}

TEST(PlyState, AfterMoveUpdatesPointsRightsAndLists) {
    Root r = root("r3k2r/8/8/8/8/8/1P6/R3K1NR w KQkq - 0 1");
    SearchContext& c = search.ctx[0];
    c.follow_pv = 0;
    update_poslist(c, BLACK, 11, 22);
    update_poslist(c, WHITE, 33, 44);
    enter_ply(0);
    SearchContext& n = search.ctx[1];
    EXPECT_EQ(n.side, BLACK);
    EXPECT_EQ(n.lists, &search.lists[1]);
    EXPECT_EQ(n.lists->seen_once[0].count, 0);

    // A quiet knight move: the lists are copied, nothing else changes but the side.
    Move knight = {6, 7, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0};
    make_move(r.bd, knight, WHITE);
    after_move(knight, KNIGHT, 0);
    unmake_move(r.bd, knight, WHITE);
    EXPECT_EQ(n.lists->seen_once[1].count, 1);
    EXPECT_EQ(n.lists->seen_once[0].count, 1);
    EXPECT_EQ(n.castle_wk, 1);
    EXPECT_EQ(n.total_points, c.total_points);

    // A rook leaves h1: only that right goes, and the positions before it are other positions
    // (their rights differ), so the lists are emptied; so does a pawn move.
    Move rook = {7, 7, 7, 6, 0, 0, 0, 0, 0, 0, 0, 0};
    make_move(r.bd, rook, WHITE);
    after_move(rook, ROOK, 0);
    unmake_move(r.bd, rook, WHITE);
    EXPECT_EQ(n.castle_wk, 0);
    EXPECT_EQ(n.castle_wq, 1);
    EXPECT_EQ(n.lists->seen_once[1].count, 0);
    make_move(r.bd, knight, WHITE);
    after_move(knight, KNIGHT, 0);
    unmake_move(r.bd, knight, WHITE);
    EXPECT_EQ(n.lists->seen_once[1].count, 1);
    Move pawn = {1, 6, 1, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    make_move(r.bd, pawn, WHITE);
    after_move(pawn, PAWN, 0);
    unmake_move(r.bd, pawn, WHITE);
    EXPECT_EQ(n.lists->seen_once[1].count, 0);
    EXPECT_EQ(n.castle_wk, 1);

    // Capturing the rook on a8 costs Black 5 points; White's stay.
    Move take = {0, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    make_move(r.bd, take, WHITE);
    after_move(take, ROOK, 0);
    unmake_move(r.bd, take, WHITE);
    EXPECT_EQ(n.total_points, c.total_points - 5);
    EXPECT_EQ(n.black_points, c.black_points - 5);
    EXPECT_EQ(n.white_points, c.white_points);
    EXPECT_EQ(n.castle_bq, 1) << "a rook taken on its corner leaves the rights alone";
    EXPECT_EQ(n.castle_wq, 0);

    // Castling clears both of the mover's rights.
    Move castle = {7, 7, 5, 7, 0, 1, 0, 0, 0, 0, 0, 0};
    after_move(castle, 0, 0);
    EXPECT_EQ(n.castle_wk + n.castle_wq, 0);
    EXPECT_EQ(n.castle_bk + n.castle_bq, 2);
}

TEST(PlyState, PromotionRaisesThePoints) {
    Root r = root("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
    search.evals = 0;
    enter_ply(0);
    Move promo = {1, 1, 1, 0, 0, 0, 0, 0, QUEEN, 0, 0, 0};
    make_move(r.bd, promo, WHITE);
    after_move(promo, PAWN, 0);
    unmake_move(r.bd, promo, WHITE);
    EXPECT_EQ(search.ctx[1].total_points, search.ctx[0].total_points + 8);
    EXPECT_EQ(search.ctx[1].white_points, search.ctx[0].white_points + 8);
    EXPECT_EQ(search.evals, 1);
}

}  // namespace
