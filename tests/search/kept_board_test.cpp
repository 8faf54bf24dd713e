// The generators read the kept board state when the board is kept (as in a search or a perft
// count) and work from the squares otherwise: along random lines, moves into check and taken
// kings included, both must give the same moves in the same order.
#include <cstring>
#include <random>
#include <vector>

#include "board/movelist.h"
#include "board/state.h"
#include "board/support.h"
#include "search/movegen.h"
#include "support.h"

namespace {

// The moves of move_list[ply], first n.
std::vector<Move> listed(int ply, int n) {
    return std::vector<Move>(move_list[ply].moves, move_list[ply].moves + n);
}

void expect_same(const std::vector<Move>& a, const std::vector<Move>& b, const char* what,
                 const char* fen, int ply) {
    ASSERT_EQ(a.size(), b.size()) << what << " after " << ply << " plies from " << fen;
    for (size_t i = 0; i < a.size(); i++)
        EXPECT_EQ(std::memcmp(&a[i], &b[i], sizeof(Move)), 0)
            << what << " move " << i << " after " << ply << " plies from " << fen;
}

// Every generator on the kept board and on a copy that is not kept.
void compare_generators(Position& p, const char* fen, int ply) {
    Board& kept = p.bd;
    Board copy = kept;
    ASSERT_NE(state_of(kept), nullptr);
    ASSERT_EQ(state_of(copy), nullptr);
    const int side = p.side;
    const int ck = side == WHITE ? p.castle[0] : p.castle[2];
    const int cq = side == WHITE ? p.castle[1] : p.castle[3];
    const Move* last = p.last.fx >= 0 ? &p.last : nullptr;
    for (int full : {0, 1}) {
        const int n = gen_moves(kept, side, ck, cq, last, full, 0);
        const int m = gen_moves(copy, side, ck, cq, last, full, 1);
        expect_same(listed(0, n), listed(1, m), full ? "gen_moves exact" : "gen_moves", fen, ply);
    }
    int n = gen_legal_moves(kept, side, ck, cq, last, 0);
    int m = gen_legal_moves(copy, side, ck, cq, last, 1);
    expect_same(listed(0, n), listed(1, m), "gen_legal_moves", fen, ply);
    for (bool full_rules : {false, true})
        EXPECT_EQ(count_moves(kept, side, ck, cq, last, 0, full_rules),
                  count_moves(copy, side, ck, cq, last, 1, full_rules))
            << "count_moves after " << ply << " plies from " << fen;
    n = gen_captures(kept, side, last, 0);
    m = gen_captures(copy, side, last, 1);
    expect_same(listed(0, n), listed(1, m), "gen_captures", fen, ply);
    // The tactical generator is for a side not in check, and reports a king among its targets.
    if (in_check(copy, side) == 0 && in_check(copy, 3 - side) == 0) {
        n = gen_tactical(kept, side, last, 0);
        m = gen_tactical(copy, side, last, 1);
        expect_same(listed(0, n), listed(1, m), "gen_tactical", fen, ply);
    }
    EXPECT_EQ(std::memcmp(&kept, &copy, sizeof(Board)), 0) << fen;
    EXPECT_TRUE(board_is_ok(kept, kept_state.state)) << fen;
}

TEST(KeptBoard, GeneratorsGiveTheMovesOfTheSquaresAlongRandomLines) {
    search_test::load_tables();
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    };
    std::mt19937 random(1221);
    int positions = 0, kings_taken = 0, in_check_positions = 0;
    for (const char* fen : fens) {
        for (int line = 0; line < 30; line++) {
            Position p = board_test::parse_fen(fen);
            const KeptBoard kept(p.bd);
            for (int ply = 0; ply < 40; ply++) {
                compare_generators(p, fen, ply);
                if (::testing::Test::HasFailure()) return;
                positions++;
                in_check_positions += in_check(p.bd, p.side) != 0;
                // Mostly legal moves; now and then any move, so that kings get taken.
                std::vector<Move> moves =
                    random() % 2 == 0 ? board_test::pseudo_moves(p) : board_test::legal_moves(p);
                if (moves.empty()) break;
                Move m = moves[random() % moves.size()];
                const int32_t victim = m.castle == 0 ? p.bd.squares[m.ty * 8 + m.tx] : 0;
                kings_taken += victim == KING || victim == -KING;
                make_move(p.bd, m, p.side);
                board_test::after_move(p, m);
            }
        }
    }
    EXPECT_GT(positions, 4000);
    EXPECT_GT(kings_taken, 10);
    EXPECT_GT(in_check_positions, 300);
}

}  // namespace
