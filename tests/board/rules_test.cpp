#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "board/movelist.h"
#include "support.h"

namespace {

using board_test::parse_fen;
using board_test::same_board;
using board_test::step;

Board fen_board(const char* fen) {
    return get_board_fen(fen);
}

TEST(InCheck, AttackersAndTheirOrder) {
    struct Case {
        const char* fen;
        int side;
        int expected;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", WHITE, 0},
        {"4k3/8/8/8/8/3n4/8/4K3", WHITE, 3},   // knight d3
        {"4k3/8/8/8/8/8/8/r3K3", WHITE, 2},    // rook along the rank
        {"4k3/8/8/8/8/8/8/r2NK3", WHITE, 0},   // ... blocked
        {"4k3/8/8/q7/8/8/8/4K3", WHITE, 5},    // queen on the diagonal
        {"4k3/8/8/b7/8/8/8/4K3", WHITE, 4},    // bishop a5-e1
        {"4k3/8/8/b7/8/2P5/8/4K3", WHITE, 0},  // ... blocked on c3
        {"4k3/8/8/8/8/8/3p4/4K3", WHITE, 1},   // black pawn d2 attacks e1
        {"4k3/8/8/8/8/8/4p3/4K3", WHITE, 0},   // a pawn straight ahead does not
        {"4k3/3P4/8/8/8/8/8/4K3", BLACK, 1},   // white pawn d7 attacks e8
        {"8/8/8/3pk3/4K3/8/8/8", WHITE, 1},    // pawn d5 and king e5: the pawn comes first
        {"8/8/8/4k3/4K3/8/8/8", WHITE, 6},     // kings side by side
        {"4k3/8/8/8/8/8/8/4K2q", WHITE, 5},    // queen along the rank
        {"4k3/4r3/8/8/8/8/8/4K3", WHITE, 2},   // rook along the file
        {"4k3/8/8/8/8/8/4Q3/4K3", WHITE, 0},   // own pieces never attack
        {"4K3/8/8/8/8/8/8/4k2R", BLACK, 2},
        {"7k/8/8/8/8/8/8/B3K3", BLACK, 4},
    };
    for (const Case& c : cases) {
        Board bd = fen_board(c.fen);
        EXPECT_EQ(in_check(bd, c.side), c.expected) << c.fen;
    }
}

TEST(InCheck, ReadsTheCountsToSkipAttackers) {
    // The counts decide which groups are looked at: with a stale knight count of 0 the check
    // by the knight goes unseen; with the right count it is seen.
    Board bd = fen_board("4k3/8/8/8/8/5n2/8/4K3");
    EXPECT_EQ(in_check(bd, WHITE), 3);
    bd.piece_count[1][KNIGHT - 2] = 0;
    EXPECT_EQ(in_check(bd, WHITE), 0);
    recount_pieces(bd);
    EXPECT_EQ(in_check(bd, WHITE), 3);
    // A rook check is found through a queen count alone, as rook lines are walked for both.
    Board rook = fen_board("4k3/8/8/8/8/8/8/r3K3");
    rook.piece_count[1][ROOK - 2] = 0;
    EXPECT_EQ(in_check(rook, WHITE), 0);
    rook.piece_count[1][QUEEN - 2] = 1;
    EXPECT_EQ(in_check(rook, WHITE), 2);
}

TEST(InCheck, BoardsWithoutAKingAreSafe) {
    Board bd = fen_board("8/8/8/8/8/8/8/r7");
    EXPECT_EQ(in_check(bd, WHITE), 0);
    EXPECT_EQ(in_check(bd, BLACK), 0);
    EXPECT_EQ(no_legal_move(WHITE, bd, -1, -1, -1), 1);
    move_list[0].count = 0;
    EXPECT_EQ(gen_king_moves(bd, WHITE, 0), 0);
}

TEST(EpStatus, CapturesAndPinsAlongTheRankAndDiagonal) {
    struct Case {
        const char* fen;  // the en-passant field names the double step just played
        int expected;
    } cases[] = {
        {"4k3/8/8/3PpP2/8/8/8/4K3 w - e6", 2},   // both pawns may take
        {"4k3/8/8/3Pp3/8/8/8/4K3 w - e6", 0},    // only the a-side pawn stands there
        {"4k3/8/8/4pP2/8/8/8/4K3 w - e6", 1},    // only the h-side pawn
        {"4k3/8/8/K2Pp2r/8/8/8/8 w - e6", -1},   // taking opens the rank to the rook
        {"4k3/8/8/K2PpP1r/8/8/8/8 w - e6", 2},   // the other pawn still shields the king
        {"4k3/7K/8/3PpP2/8/3b4/8/8 w - e6", 0},  // f5 is pinned on the diagonal
        {"K3k3/8/8/3PpP2/8/5b2/8/8 w - e6", 1},  // d5 is pinned on the diagonal
        {"4k3/8/8/3PpP2/8/8/8/4K3 w - -", -1},   // no last move
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e3", 0},    // Black takes from the d-file
        {"4k3/8/8/8/4Pp2/8/8/4K3 b - e3", 1},    // Black takes from the f-file
        {"8/8/8/8/k2pP2R/8/8/4K3 b - e3", -1},   // Black's rank pin
    };
    for (const Case& c : cases) {
        Position p = parse_fen(c.fen);
        const Board before = p.bd;
        const Move* last = last_move_of(p);
        EXPECT_EQ(ep_status(p.bd, last, p.side), c.expected) << c.fen;
        EXPECT_TRUE(same_board(p.bd, before)) << c.fen;
    }
}

TEST(EpStatus, OnlyAPawnDoubleStepCounts) {
    Board bd = fen_board("4k3/8/8/3PpP2/8/8/8/4K3");
    Move single = step(4, 2, 4, 3);  // e6-e5
    EXPECT_EQ(ep_status(bd, &single, WHITE), -1);
    Move castle = step(4, 1, 4, 3);
    castle.castle = 1;
    EXPECT_EQ(ep_status(bd, &castle, WHITE), -1);
    Move capture_ep = step(4, 1, 4, 3);
    capture_ep.ep = 1;
    EXPECT_EQ(ep_status(bd, &capture_ep, WHITE), -1);
    Move off_board = step(-1, 1, 4, 3);
    EXPECT_EQ(ep_status(bd, &off_board, WHITE), -1);
    Move knight = step(4, 1, 4, 3);
    Board with_knight = fen_board("4k3/8/8/3PnP2/8/8/8/4K3");
    EXPECT_EQ(ep_status(with_knight, &knight, WHITE), -1);
    // A "double step" that left its pawn somewhere other than beside the capturers (odd
    // history data) is refused rather than tried, so the board cannot be corrupted.
    Board odd = fen_board("4k3/8/8/3PnP2/4p3/8/8/4K3");
    Move far = step(4, 2, 4, 4);
    const Board before = odd;
    EXPECT_EQ(ep_status(odd, &far, WHITE), -1);
    EXPECT_TRUE(same_board(odd, before));
}

TEST(CastleLegal, RightsPiecesAndAttackedSquares) {
    struct Case {
        const char* fen;
        int side, wing, ks, qs;
        int expected;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R", WHITE, 1, 1, 1, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R", WHITE, 2, 1, 1, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R", BLACK, 1, 1, 1, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R", BLACK, 2, 1, 1, 1},
        {"r3k2r/8/8/8/8/8/8/R3K2R", WHITE, 1, 0, 1, 0},  // no right
        {"r3k2r/8/8/8/8/8/8/R3K2R", WHITE, 2, 1, 0, 0},
        {"r3kr2/8/8/8/8/8/8/R3K2R", WHITE, 1, 1, 1, 0},  // f1 attacked, e1 and g1 not
        {"r3kr2/8/8/8/8/8/8/R3K2R", WHITE, 2, 1, 1, 1},
        {"r3k1r1/8/8/8/8/8/8/R3K2R", WHITE, 1, 1, 1, 0},  // g1 attacked
        {"r3k3/8/8/8/8/8/8/R3K1r1", WHITE, 1, 1, 1, 0},   // g1 occupied by an enemy
        {"4k3/8/8/8/8/8/8/R3Kn1R", WHITE, 1, 1, 1, 0},    // f1 occupied
        {"1r2k3/8/8/8/8/8/8/R3K2R", WHITE, 2, 1, 1, 1},   // b1 attacked but empty
        {"4k3/8/8/8/8/8/8/RN2K2R", WHITE, 2, 1, 1, 0},    // b1 occupied
        {"2r1k3/8/8/8/8/8/8/R3K2R", WHITE, 2, 1, 1, 0},   // c1 attacked
        {"3rk3/8/8/8/8/8/8/R3K2R", WHITE, 2, 1, 1, 0},    // d1 attacked
        {"4r1k1/8/8/8/8/8/8/R3K2R", WHITE, 1, 1, 1, 0},   // in check
        {"4r1k1/8/8/8/8/8/8/R3K2R", WHITE, 2, 1, 1, 0},
        {"r3k2r/8/8/8/8/8/8/R3K3", WHITE, 1, 1, 1, 0},   // no rook on h1
        {"r3k2r/8/8/8/8/8/8/R4K1R", WHITE, 1, 1, 1, 0},  // king not on e1
        {"r3k2r/8/8/8/8/8/8/R3K2R", WHITE, 1, 1, 1, 1},
        {"r3k2r/8/8/8/8/8/8/5R2", BLACK, 1, 1, 1, 0},  // f8 attacked
        {"r3k2r/8/8/8/8/8/8/1R6", BLACK, 2, 1, 1, 1},  // b8 attacked but empty
        {"rn2k2r/8/8/8/8/8/8/8", BLACK, 2, 1, 1, 0},   // b8 occupied
        {"r3k2r/8/8/8/8/8/8/2R5", BLACK, 2, 1, 1, 0},  // c8 attacked
        {"r3k2r/8/8/8/8/8/8/R3K2R", 3, 1, 1, 1, -1},
        {"r3k2r/8/8/8/8/8/8/R3K2R", WHITE, 0, 1, 1, -1},
        {"r3k2r/8/8/8/8/8/8/R3K2R", WHITE, 3, 1, 1, -1},
    };
    for (const Case& c : cases) {
        Board bd = fen_board(c.fen);
        const Board before = bd;
        EXPECT_EQ(castle_legal(c.side, c.wing, bd, c.ks, c.qs), c.expected)
            << c.fen << " side " << c.side << " wing " << c.wing;
        EXPECT_TRUE(same_board(bd, before)) << c.fen;
    }
}

TEST(NoLegalMove, MateStalemateAndTheOnlyMoves) {
    struct Case {
        const char* fen;
        int expected_none;
        int expected_check;
    } cases[] = {
        {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq -", 1, 5},  // fool's mate
        {"7k/5Q2/6K1/8/8/8/8/8 b - -", 1, 0},                                 // stalemate
        {"6rk/5Npp/8/8/8/8/8/4K3 b - -", 1, 3},                               // smothered
        {"kR6/8/1K6/8/8/8/8/8 b - -", 0, 2},          // the king takes the rook
        {"k7/R7/1K6/8/8/8/8/8 b - -", 0, 2},          // the king steps out of check
        {"k7/8/1K6/8/8/8/8/1R6 b - -", 0, 0},         // b8 is free: the king blocks the rook
        {"r6k/8/3p4/1Ppp4/1K6/7r/8/8 w - c6", 0, 1},  // only the en-passant capture saves
        {"r6k/8/3p4/1Ppp4/1K6/7r/8/8 w - -", 1, 1},   // ... so without it this is mate
        {"4k3/4P3/4K3/8/8/8/8/8 b - -", 1, 0},        // stalemate behind a pawn
        {"8/8/8/8/8/5k2/5p2/5K2 w - -", 1, 0},        // white stalemated by a pawn
        {"7k/5K2/6P1/8/8/8/p7/8 b - -", 0, 0},        // only a promotion move
        {"7k/5K2/6P1/8/8/8/8/8 b - -", 1, 0},         // ... and without the pawn
    };
    for (const Case& c : cases) {
        Position p = parse_fen(c.fen);
        const Board before = p.bd;
        const int epx = p.last.fx >= 0 ? p.last.tx : -1;
        const int epy = p.last.fx >= 0 ? (p.last.fy + p.last.ty) / 2 : -1;
        EXPECT_EQ(no_legal_move(p.side, p.bd, -1, epx, epy), c.expected_none) << c.fen;
        EXPECT_EQ(in_check(p.bd, p.side), c.expected_check) << c.fen;
        EXPECT_TRUE(same_board(p.bd, before)) << c.fen;
    }
}

// A small fixed generator, so that every run plays the same games.
struct Lcg {
    uint64_t state;
    uint32_t next(uint32_t bound) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33) % bound;
    }
};

TEST(MakeUnmake, RandomGamesRestoreEveryFieldAndKeepTheCounts) {
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    };
    Lcg rng{20000221};
    int games = 0, plies = 0, captures = 0, promotions = 0, passants = 0, castles = 0;
    for (const char* start : starts) {
        for (int game = 0; game < 40; game++, games++) {
            Position p = parse_fen(start);
            std::vector<Board> boards;
            std::vector<Move> played;
            std::vector<int> sides;
            for (int ply = 0; ply < 120; ply++) {
                std::vector<Move> moves = board_test::legal_moves(p);
                if (moves.empty()) break;
                Move m = moves[rng.next(static_cast<uint32_t>(moves.size()))];
                // En passant is rare in random play: take it whenever it turns up.
                for (const Move& c : moves)
                    if (c.ep != 0) m = c;
                const int32_t target = m.castle ? 0 : p.bd.squares[m.ty * 8 + m.tx];
                boards.push_back(p.bd);
                sides.push_back(p.side);
                const Board copy = do_move(p.bd, m, p.side);
                m.captured = 12345;  // make_move must overwrite it
                make_move(p.bd, m, p.side);
                ASSERT_EQ(m.captured, m.ep ? (p.side == WHITE ? -PAWN : PAWN) : target);
                // do_move leaves the same board as the in-place make.
                ASSERT_TRUE(same_board(copy, p.bd)) << start << " ply " << ply;
                // Every count and both king fields agree with the squares.
                const Board fresh = board_from_squares(p.bd.squares);
                ASSERT_TRUE(same_board(fresh, p.bd)) << start << " ply " << ply;
                captures += m.captured != 0;
                promotions += m.promotion != 0;
                passants += m.ep != 0;
                castles += m.castle != 0;
                played.push_back(m);
                board_test::after_move(p, m);
                plies++;
            }
            for (size_t i = played.size(); i-- > 0;) {
                unmake_move(p.bd, played[i], sides[i]);
                ASSERT_TRUE(same_board(p.bd, boards[i])) << start << " back to ply " << i;
            }
        }
    }
    // The games must have met every kind of move for the test to mean anything.
    EXPECT_GT(captures, 100);
    EXPECT_GT(promotions, 5);
    EXPECT_GT(passants, 10);
    EXPECT_GT(castles, 5);
    EXPECT_GT(plies, games * 20);
}

TEST(DoMove, CountsAfterEachKindOfMove) {
    struct Case {
        const char* fen;
        int side;
        Move mv;
        const char* after;  // the expected placement; its counts come from the squares
    };
    auto mv = [](int fx, int fy, int tx, int ty, int castle, int ep, int promotion) {
        Move m = step(fx, fy, tx, ty);
        m.castle = castle;
        m.ep = ep;
        m.promotion = promotion;
        return m;
    };
    const Case cases[] = {
        // Bxf6: a knight fewer for Black, the pawn files untouched.
        {"4k3/8/5n2/8/8/8/1B6/4K3", WHITE, mv(1, 6, 5, 2, 0, 0, 0), "4k3/8/5B2/8/8/8/8/4K3"},
        // Nxd5: Black loses the pawn of the d-file.
        {"4k3/8/8/3p4/8/4N3/8/4K3", WHITE, mv(4, 5, 3, 3, 0, 0, 0), "4k3/8/8/3N4/8/8/8/4K3"},
        // exd5: the white pawn moves from the e-file to the d-file.
        {"4k3/8/8/3p4/4P3/8/8/4K3", WHITE, mv(4, 4, 3, 3, 0, 0, 0), "4k3/8/8/3P4/8/8/8/4K3"},
        // e8=N: no pawn on the e-file, one knight more.
        {"k7/4P3/8/8/8/8/8/4K3", WHITE, mv(4, 1, 4, 0, 0, 0, KNIGHT), "k3N3/8/8/8/8/8/8/4K3"},
        // dxe8=Q with a rook taken.
        {"k3r3/3P4/8/8/8/8/8/4K3", WHITE, mv(3, 1, 4, 0, 0, 0, QUEEN), "k3Q3/8/8/8/8/8/8/4K3"},
        // b1=R by Black.
        {"4k3/8/8/8/8/8/1p6/4K3", BLACK, mv(1, 6, 1, 7, 0, 0, -ROOK), "4k3/8/8/8/8/8/8/1r2K3"},
        // dxe6 en passant: the pawn lands on row 2, the e5 pawn is gone.
        {"4k3/8/8/3Pp3/8/8/8/4K3", WHITE, mv(3, 3, 4, 2, 0, -1, 0), "4k3/8/4P3/8/8/8/8/4K3"},
        // fxe3 en passant by Black.
        {"4k3/8/8/8/4Pp2/8/8/4K3", BLACK, mv(5, 4, 4, 5, 0, 1, 0), "4k3/8/8/8/8/4p3/8/4K3"},
        // The four castlings.
        {"r3k2r/8/8/8/8/8/8/R3K2R", WHITE, mv(4, 7, 6, 7, 1, 0, 0), "r3k2r/8/8/8/8/8/8/R4RK1"},
        {"r3k2r/8/8/8/8/8/8/R3K2R", WHITE, mv(4, 7, 2, 7, 2, 0, 0), "r3k2r/8/8/8/8/8/8/2KR3R"},
        {"r3k2r/8/8/8/8/8/8/R3K2R", BLACK, mv(7, 0, 5, 0, 1, 0, 0), "r4rk1/8/8/8/8/8/8/R3K2R"},
        {"r3k2r/8/8/8/8/8/8/R3K2R", BLACK, mv(0, 0, 3, 0, 2, 0, 0), "2kr3r/8/8/8/8/8/8/R3K2R"},
        // A king move updates its fields.
        {"4k3/8/8/8/8/8/8/4K3", BLACK, mv(4, 0, 3, 1, 0, 0, 0), "8/3k4/8/8/8/8/8/4K3"},
    };
    for (const Case& c : cases) {
        const Board before = get_board_fen(c.fen);
        const Board after = do_move(before, c.mv, c.side);
        EXPECT_TRUE(same_board(after, get_board_fen(c.after))) << c.fen << " -> " << c.after;
        EXPECT_TRUE(same_board(before, get_board_fen(c.fen)));  // the source is untouched
        // The in-place make gives the same board and make/unmake is the identity.
        Board in_place = before;
        Move m = c.mv;
        make_move(in_place, m, c.side);
        EXPECT_TRUE(same_board(in_place, after)) << c.fen;
        unmake_move(in_place, m, c.side);
        EXPECT_TRUE(same_board(in_place, before)) << c.fen;
    }
}

TEST(DoMove, MovesOffTheBoardChangeNothing) {
    const Board start = reset_board();
    EXPECT_TRUE(same_board(do_move(start, NO_MOVE, WHITE), start));
    EXPECT_TRUE(same_board(do_move(start, step(4, 6, 4, 9), WHITE), start));
    Board bd = start;
    Move odd = step(8, 6, 4, 4);
    make_move(bd, odd, WHITE);
    unmake_move(bd, odd, WHITE);
    EXPECT_TRUE(same_board(bd, start));
}

TEST(DoMove, CastlingSetsOnlyTheKingFile) {
    Board bd = get_board_fen("r3k2r/8/8/8/8/8/8/R3K2R");
    Move castle = step(7, 7, 5, 7);  // the search's form: the rook's move
    castle.castle = 1;
    Board after = do_move(bd, castle, WHITE);
    EXPECT_EQ(after.king[0].x, 6);
    EXPECT_EQ(after.king[0].y, 7);
    castle.castle = 2;
    after = do_move(bd, castle, BLACK);
    EXPECT_EQ(after.king[1].x, 2);
    EXPECT_EQ(after.king[1].y, 0);
}

TEST(UnmakeMove, PromotionSignDecidesThePawnPutBack) {
    Board bd = get_board_fen("4k3/8/8/8/8/8/1p6/4K3");
    const Board before = bd;
    Move promote = step(1, 6, 1, 7);
    promote.promotion = -QUEEN;
    make_move(bd, promote, BLACK);
    EXPECT_EQ(bd.squares[57], -QUEEN);
    EXPECT_EQ(bd.piece_count[1][QUEEN - 2], 1);
    unmake_move(bd, promote, BLACK);
    EXPECT_EQ(bd.squares[49], -PAWN);
    EXPECT_TRUE(same_board(bd, before));
}

TEST(BoardRecords, InitialPositionAndRecounts) {
    const Board start = reset_board();
    EXPECT_TRUE(same_board(start, get_board_fen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR")));
    EXPECT_EQ(start.king[0].x, 4);
    EXPECT_EQ(start.king[0].y, 7);
    EXPECT_EQ(start.king[1].x, 4);
    EXPECT_EQ(start.king[1].y, 0);
    Board bd = start;
    for (auto& side : bd.piece_count)
        for (auto& n : side) n = 7;
    recount_pieces(bd);
    for (int s = 0; s < 2; s++) {
        EXPECT_EQ(bd.piece_count[s][0], 2);
        EXPECT_EQ(bd.piece_count[s][1], 2);
        EXPECT_EQ(bd.piece_count[s][2], 2);
        EXPECT_EQ(bd.piece_count[s][3], 1);
    }
    EXPECT_EQ(side_points(start, WHITE), 39);
    EXPECT_EQ(side_points(start, BLACK), 39);
    EXPECT_EQ(side_points(get_board_fen("4k3/8/8/8/8/8/8/3QK2R"), WHITE), 14);
    // A placement without kings gives king fields that lie off the board.
    const Board empty = get_board_fen("8/8/8/8/8/8/8/8");
    EXPECT_EQ(empty.king[0].x, -1);
    EXPECT_EQ(empty.king[1].x, -1);
}

TEST(KingGenerators, AppendFromTheListCountAndKeepOnlySafeSquares) {
    // White king e1 beside an undefended black rook on d1; a black knight on g3.
    Board bd = get_board_fen("4k3/8/8/8/8/6n1/8/3rK3");
    const Board before = bd;
    move_list[3].count = 2;
    const int all = gen_king_moves(bd, WHITE, 3);
    // d2 stays on the rook's file, f1 on its rank and is covered by the knight like e2:
    // only Kf2 and Kxd1 are safe.
    EXPECT_EQ(all, 2);
    EXPECT_EQ(move_list[3].count, 4);
    EXPECT_TRUE(same_board(bd, before));
    const Move& first = move_list[3].moves[2];
    EXPECT_EQ(first.fx, 4);
    EXPECT_EQ(first.fy, 7);
    move_list[4].count = 0;
    EXPECT_EQ(gen_king_captures(bd, WHITE, 4), 1);
    EXPECT_EQ(move_list[4].moves[0].tx, 3);
    EXPECT_EQ(move_list[4].moves[0].ty, 7);
    // A full list is never overrun.
    move_list[5].count = MAX_MOVES;
    EXPECT_EQ(gen_king_moves(bd, WHITE, 5), 0);
    EXPECT_EQ(move_list[5].count, MAX_MOVES);
    move_list[5].count = 0;
}

TEST(Material, InsufficientAndMatingMaterial) {
    EXPECT_EQ(insufficient_material(get_board_fen("4k3/8/8/8/8/8/8/4K3"), 0), 1);
    EXPECT_EQ(insufficient_material(get_board_fen("4k3/8/8/8/8/8/8/3NK3"), 3), 1);
    EXPECT_EQ(insufficient_material(get_board_fen("4k3/8/8/8/8/8/8/3bK3"), 3), 1);
    EXPECT_EQ(insufficient_material(get_board_fen("4k3/8/8/8/8/8/3P4/4K3"), 1), 0);
    EXPECT_EQ(insufficient_material(get_board_fen("4k3/8/8/8/8/8/PPP5/4K3"), 3), 0);
    EXPECT_EQ(insufficient_material(get_board_fen("4k3/8/8/8/8/8/8/2NNK3"), 6), 0);

    const Board rook = get_board_fen("4k3/8/8/8/8/8/8/3RK3");
    const Board bishops = get_board_fen("4k3/8/8/8/8/8/8/2BBK3");
    const Board bishop = get_board_fen("4kb2/8/8/8/8/8/8/3BK3");
    EXPECT_EQ(mating_material(rook, WHITE, 1, 1), 0);
    EXPECT_EQ(mating_material(rook, WHITE, 1, 0), 1);
    EXPECT_EQ(mating_material(bishops, WHITE, 1, 0), 1);
    EXPECT_EQ(mating_material(bishop, WHITE, 1, 0), 0);
    EXPECT_EQ(mating_material(rook, BLACK, 0, 0), -1);
    EXPECT_EQ(mating_material(rook, WHITE, 0, 0), 0);
    EXPECT_EQ(mating_material(bishop, BLACK, 0, 1), 0);
}

TEST(PawnPath, PawnsAheadOnTheFile) {
    const Board bd = get_board_fen("4k3/8/2p5/8/8/8/2P5/4K3");  // c6 black, c2 white
    struct Case {
        int x, y, step, expected;
    } cases[] = {
        {2, 5, -1, 0},  // from c3 towards rank 8: the c6 pawn
        {2, 3, -1, 0},  // from c5: c6 is next
        {2, 1, -1, 1},  // from c7 upward: row 1 is the last one looked at
        {2, 3, 1, 0},   // from c5 downward: c2 stands on row 6, the last one looked at
        {3, 6, 1, 1},   // d2 downward: nothing between it and row 6
        {2, 2, 1, 0},   // c6 itself holds a pawn
        {3, 3, 1, 1},   // an empty file
        {2, 0, 1, 1},   // row 0 is outside 1..6
        {2, 7, -1, 1},  // so is row 7
    };
    for (const Case& c : cases)
        EXPECT_EQ(pawn_path_clear(bd, c.x, c.y, c.step), c.expected)
            << c.x << "," << c.y << " step " << c.step;
}

}  // namespace
