// The state kept beside the search's board: after random sequences of moves and take-backs it
// must equal a recomputation from the squares, the rule tests that read it must answer as from
// the squares, and every take-back must give back the board and its state exactly, odd
// positions included (a king taken, moves into check).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "board/movelist.h"
#include "board/state.h"
#include "io/platform.h"
#include "support.h"

namespace {

using board_test::parse_fen;
using board_test::same_board;
using board_test::step;

class BoardStateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform.seed_random(4711);
        for (int s = 0; s < 64; s++) draw_square_keys(s);
    }
};

bool same_state(const BoardState& a, const BoardState& b) {
    return std::memcmp(&a, &b, sizeof(BoardState)) == 0;
}

// The rule tests that read the kept sets answer as they do for a copy that is not kept,
// whose sets come from its squares.
void expect_same_answers(Board& kept, const char* fen) {
    Board copy = kept;
    ASSERT_EQ(state_of(copy), nullptr);
    for (int side : {WHITE, BLACK}) {
        EXPECT_EQ(in_check(kept, side), in_check(copy, side)) << fen;
        EXPECT_EQ(in_check_on(kept, side, board_occupied(kept)),
                  in_check_on(copy, side, occupied_set(copy.squares)))
            << fen;
        EXPECT_EQ(no_legal_move(side, kept, -1, -1, -1), no_legal_move(side, copy, -1, -1, -1))
            << fen;
        for (bool quiet : {true, false}) {
            move_list[0].count = move_list[1].count = 0;
            if (quiet) {
                gen_king_moves(kept, side, 0);
                gen_king_moves(copy, side, 1);
            } else {
                gen_king_captures(kept, side, 0);
                gen_king_captures(copy, side, 1);
            }
            ASSERT_EQ(move_list[0].count, move_list[1].count) << fen;
            for (int i = 0; i < move_list[0].count; i++)
                EXPECT_EQ(std::memcmp(&move_list[0].moves[i], &move_list[1].moves[i], sizeof(Move)),
                          0)
                    << fen;
        }
        for (int wing = 1; wing <= 2; wing++)
            EXPECT_EQ(castle_legal(side, wing, kept, 1, 1), castle_legal(side, wing, copy, 1, 1))
                << fen;
    }
    EXPECT_TRUE(same_board(kept, copy)) << fen;
}

// What one take-back must restore.
struct Played {
    Move move;
    int side;
    Board board;
    BoardState state;
    int32_t castle[4];
    Move last;
};

TEST_F(BoardStateTest, RandomMovesAndTakeBacksKeepTheStateExact) {
    // Castling both ways, en passant, promotions and under-promotions on both sides, and the
    // perft positions whose pieces meet soonest.
    const char* fens[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    };
    std::mt19937 random(20261221);
    int made = 0, kings_taken = 0, promotions = 0, castlings = 0, en_passant = 0;
    for (const char* fen : fens) {
        for (int game = 0; game < 50; game++) {
            Position p = parse_fen(fen);
            const KeptBoard kept(p.bd);
            ASSERT_EQ(state_of(p.bd), &kept_state.state) << fen;
            ASSERT_TRUE(board_is_ok(p.bd, kept_state.state)) << fen;
            std::vector<Played> line;
            for (int ply = 0; ply < 120; ply++) {
                // Mostly forward; now and then a few moves are taken back.
                if (!line.empty() && random() % 6 == 0) {
                    for (int n = 1 + random() % 3; n > 0 && !line.empty(); n--) {
                        const Played& back = line.back();
                        unmake_move(p.bd, back.move, back.side);
                        ASSERT_TRUE(same_board(p.bd, back.board)) << fen;
                        ASSERT_TRUE(same_state(kept_state.state, back.state)) << fen;
                        p.side = back.side;
                        std::memcpy(p.castle, back.castle, sizeof p.castle);
                        p.last = back.last;
                        line.pop_back();
                    }
                    continue;
                }
                // Moves that leave the king attacked are played too, so that kings get taken
                // as in the search's lines.
                std::vector<Move> moves = board_test::pseudo_moves(p);
                if (moves.empty()) break;
                Move m = moves[random() % moves.size()];
                Played entry = {m, p.side, p.bd, kept_state.state, {}, p.last};
                std::memcpy(entry.castle, p.castle, sizeof p.castle);
                const int32_t victim = m.castle == 0 ? p.bd.squares[m.ty * 8 + m.tx] : 0;
                kings_taken += victim == KING || victim == -KING;
                promotions += m.promotion != 0;
                castlings += m.castle != 0;
                en_passant += m.ep != 0;
                make_move(p.bd, m, p.side);
                made++;
                ASSERT_EQ(state_of(p.bd), &kept_state.state) << fen;
                ASSERT_TRUE(board_is_ok(p.bd, kept_state.state)) << fen << " ply " << ply;
                expect_same_answers(p.bd, fen);
                entry.move = m;
                line.push_back(entry);
                board_test::after_move(p, m);
            }
            while (!line.empty()) {
                const Played& back = line.back();
                unmake_move(p.bd, back.move, back.side);
                ASSERT_TRUE(same_board(p.bd, back.board)) << fen;
                ASSERT_TRUE(same_state(kept_state.state, back.state)) << fen;
                line.pop_back();
            }
            EXPECT_TRUE(same_board(p.bd, parse_fen(fen).bd)) << fen;
        }
    }
    // The sequences reached what they are meant to cover.
    EXPECT_GT(made, 20000);
    EXPECT_GT(kings_taken, 100);
    EXPECT_GT(promotions, 300);
    EXPECT_GT(castlings, 30);
    EXPECT_GT(en_passant, 5);
}

TEST_F(BoardStateTest, TheKeptStateIsTheRecomputedOne) {
    Position p = parse_fen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -");
    const KeptBoard kept(p.bd);
    const BoardState& st = kept_state.state;
    EXPECT_EQ(st.key.key1, position_keys(p.bd.squares).key1);
    EXPECT_EQ(st.key.key2, position_keys(p.bd.squares).key2);
    EXPECT_EQ(board_keys(p.bd).key1, position_keys(p.bd.squares).key1);
    const SideSets sets = side_sets(p.bd.squares);
    EXPECT_EQ(board_side_sets(p.bd).white, sets.white);
    EXPECT_EQ(board_side_sets(p.bd).black, sets.black);
    EXPECT_EQ(board_occupied(p.bd), sets.white | sets.black);
    EXPECT_EQ(st.pieces[KING + 6], uint64_t{1} << 60);  // e1
    EXPECT_EQ(st.pieces[-KING + 6], uint64_t{1} << 4);  // e8
    EXPECT_EQ(st.pieces[6], ~(sets.white | sets.black));

    // A changed square shows; so does a changed key.
    BoardState wrong = st;
    wrong.pieces[PAWN + 6] ^= uint64_t{1} << 40;
    EXPECT_FALSE(board_is_ok(p.bd, wrong));
    wrong = st;
    wrong.key.key2 += 1;
    EXPECT_FALSE(board_is_ok(p.bd, wrong));
}

TEST_F(BoardStateTest, OnlyTheKeptBoardIsKept) {
    Position a = parse_fen("4k3/8/8/8/8/8/4P3/4K3 w - -");
    Position b = a;
    {
        const KeptBoard kept_a(a.bd);
        EXPECT_NE(state_of(a.bd), nullptr);
        EXPECT_EQ(state_of(b.bd), nullptr);
        {
            // A second board is kept for a while; the first is kept again after, recomputed
            // from the squares it has then.
            const KeptBoard kept_b(b.bd);
            EXPECT_EQ(state_of(a.bd), nullptr);
            EXPECT_NE(state_of(b.bd), nullptr);
            Move m = step(4, 6, 4, 4);
            make_move(a.bd, m, WHITE);  // not kept now: its squares alone change
            make_move(b.bd, m, WHITE);
            EXPECT_TRUE(board_is_ok(b.bd, kept_state.state));
        }
        ASSERT_NE(state_of(a.bd), nullptr);
        EXPECT_TRUE(board_is_ok(a.bd, kept_state.state));
        EXPECT_EQ(state_of(b.bd), nullptr);
    }
    EXPECT_EQ(state_of(a.bd), nullptr);
    EXPECT_EQ(kept_state.board, nullptr);
}

TEST_F(BoardStateTest, TrialMovesLeaveTheStateAsItWas) {
    Position p = parse_fen("4k3/8/8/8/8/8/4P3/4K3 w - -");
    const KeptBoard kept(p.bd);
    const BoardState before = kept_state.state;
    {
        const TrialMoves trial(p.bd);
        EXPECT_EQ(state_of(p.bd), nullptr);  // readers work from the squares meanwhile
        Move m = step(4, 6, 4, 4);
        make_move(p.bd, m, WHITE);
        EXPECT_EQ(board_occupied(p.bd), occupied_set(p.bd.squares));
        unmake_move(p.bd, m, WHITE);
    }
    EXPECT_EQ(state_of(p.bd), &kept_state.state);
    EXPECT_TRUE(same_state(kept_state.state, before));
}

TEST_F(BoardStateTest, CodesTheSetsCannotFollowEndTheKeeping) {
    // A code outside -6..6 on the board: the board is not kept at all.
    Position odd = parse_fen("4k3/8/8/8/8/8/8/4K3 w - -");
    odd.bd.squares[20] = 9;
    {
        const KeptBoard kept(odd.bd);
        EXPECT_EQ(state_of(odd.bd), nullptr);
    }
    // One written by a move (a promotion to no piece) ends it, and the readers fall back on
    // the squares.
    Position p = parse_fen("4k3/P7/8/8/8/8/8/4K3 w - -");
    const KeptBoard kept(p.bd);
    Move m = step(0, 1, 0, 0);
    m.promotion = 8;
    make_move(p.bd, m, WHITE);
    EXPECT_EQ(state_of(p.bd), nullptr);
    EXPECT_EQ(p.bd.squares[0], 8);
    EXPECT_EQ(board_occupied(p.bd), occupied_set(p.bd.squares));
}

#ifndef NDEBUG
TEST_F(BoardStateTest, DebugBuildsStopWhenTheStateDiffersAfterAMove) {
    EXPECT_DEATH(
        {
            Position p = parse_fen("4k3/8/8/8/8/8/4P3/4K3 w - -");
            const KeptBoard kept(p.bd);
            p.bd.squares[0] = ROOK;  // written past make_move
            Move m = step(4, 6, 4, 5);
            make_move(p.bd, m, WHITE);
        },
        "");
}
#endif

}  // namespace
