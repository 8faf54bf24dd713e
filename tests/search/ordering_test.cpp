// Move ordering, the transposition table and the clock arithmetic.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>

#include "board/movelist.h"
#include "board/state.h"
#include "search/movegen.h"
#include "search/ordering.h"
#include "search/timing.h"
#include "search/ttable.h"
#include "support.h"

namespace {
using namespace search_test;

Move mv(int fx, int fy, int tx, int ty, int score = 0) {
    return Move{fx, fy, tx, ty, score, 0, 0, 0, 0, 0, 0, 0};
}

// Scores the full move list of the root position; returns the first index and the list.
int score_all(Root& r, int quiescence, int root_flag = 0) {
    SearchContext& c = search.ctx[0];
    int side = c.side;
    int n = gen_moves(r.bd, side, 0, 0, nullptr, 1, 0);
    return n == 0 ? -1 : score_moves(root_flag, 0, n, c, r.bd, quiescence);
}

const Move* find(const std::string& text) {
    const MoveList& l = move_list[0];
    for (int i = 0; i < l.count; i++)
        if (coord(l.moves[i]) == text) return &l.moves[i];
    return nullptr;
}

void reset_ordering() {
    std::memset(search.history_score, 0, sizeof search.history_score);
    std::memset(search.killer1, 0, sizeof search.killer1);
    std::memset(search.killer2, 0, sizeof search.killer2);
    for (int p = 0; p < MAX_PLY; p++) {
        search.refutation_square[p] = -1;
        search.killer1_score[p] = search.killer2_score[p] = KILLER_RESET;
        search.saved_pv[p].fx = -1;
    }
    search.ctx[0].follow_pv = 0;
    search.ctx[0].hash_move_code = search.ctx[0].hash_move_extra = -1;
}

TEST(Ordering, PickBestTakesTheFirstOfEqualScores) {
    MoveList& l = move_list[3];
    l.count = 4;
    l.moves[0] = mv(0, 0, 0, 1, 100);
    l.moves[1] = mv(1, 0, 1, 1, 5);
    l.moves[2] = mv(2, 0, 2, 1, 9);
    l.moves[3] = mv(3, 0, 3, 1, 9);
    pick_best(4, 1, 3);
    EXPECT_EQ(l.moves[1].fx, 2);
    EXPECT_EQ(l.moves[2].fx, 1);
    EXPECT_EQ(l.moves[0].fx, 0) << "moves before i stay";
    pick_best(4, 2, 3);
    EXPECT_EQ(l.moves[2].fx, 3);
    EXPECT_EQ(l.moves[3].fx, 1);
    // Every length and start, odd and even counts left, with many equal scores: the move
    // brought to i is the first of the highest, and it changes place with the move at i.
    uint32_t seed = 7;
    for (int n = 1; n <= 9; n++) {
        for (int i = 0; i < n; i++) {
            for (int j = 0; j < n; j++) {
                seed = seed * 1103515245u + 12345u;
                l.moves[j] = mv(j % 8, j / 8, 0, 0, static_cast<int>((seed >> 16) % 4));
            }
            int expected = i;
            for (int j = i + 1; j < n; j++)
                if (l.moves[j].score > l.moves[expected].score) expected = j;
            pick_best(n, i, 3);
            EXPECT_EQ(l.moves[i].fx + 8 * l.moves[i].fy, expected) << n << " " << i;
            if (expected != i) {
                EXPECT_EQ(l.moves[expected].fx + 8 * l.moves[expected].fy, i);
            }
        }
    }
}

TEST(Ordering, KillerUpdates) {
    reset_ordering();
    const int p = 4;
    record_killer(p, 10, 20, 100);
    EXPECT_EQ(search.killer1[p][0], 10);
    EXPECT_EQ(search.killer1_score[p], 100);
    EXPECT_EQ(search.killer2_score[p], KILLER_RESET);
    record_killer(p, 11, 21, 50);  // below killer 1: becomes killer 2
    EXPECT_EQ(search.killer2[p][0], 11);
    EXPECT_EQ(search.killer2_score[p], 50);
    record_killer(p, 12, 22, 200);  // the old first killer moves down
    EXPECT_EQ(search.killer1[p][0], 12);
    EXPECT_EQ(search.killer2[p][0], 10);
    EXPECT_EQ(search.killer2_score[p], 100);
    record_killer(p, 12, 22, 300);  // the same move only raises its score
    EXPECT_EQ(search.killer2[p][0], 10);
    EXPECT_EQ(search.killer1_score[p], 300);
    record_killer(p, 12, 22, 150);  // killer 1 never becomes killer 2 as well
    EXPECT_EQ(search.killer2[p][0], 10);
    EXPECT_EQ(search.killer2_score[p], 100);
    // Next iteration: the scores are reset, the squares stay; the first move that raises
    // alpha takes the first slot and pushes the old first killer down.
    search.killer1_score[p] = search.killer2_score[p] = KILLER_RESET;
    record_killer(p, 30, 40, -5);
    EXPECT_EQ(search.killer1[p][0], 30);
    EXPECT_EQ(search.killer2[p][0], 12);
}

TEST(Ordering, MovesEqual) {
    Move a = mv(7, 7, 5, 7);
    a.castle = 1;
    Move b = mv(4, 7, 6, 7);
    b.castle = 1;
    EXPECT_EQ(moves_equal(&a, &b), 1);
    b.castle = 2;
    EXPECT_EQ(moves_equal(&a, &b), 0);
    Move q = mv(1, 1, 1, 0);
    q.promotion = QUEEN;
    Move n = q;
    EXPECT_EQ(moves_equal(&q, &n), 1);
    n.promotion = KNIGHT;
    EXPECT_EQ(moves_equal(&q, &n), 0);
    EXPECT_EQ(moves_equal(&q, nullptr), 0);
    EXPECT_EQ(moves_equal(nullptr, nullptr), 0);
}

TEST(Ordering, CaptureCheckAndPromotionScores) {
    // The rook on d5 can be taken by the pawn or the queen; the queen can also give check.
    Root r = root("4k3/8/8/3r4/4P3/8/8/3QK3 w - - 0 1");
    reset_ordering();
    score_all(r, 1);
    const Move* pawn = find("e4d5");
    const Move* queen = find("d1d5");
    ASSERT_TRUE(pawn && queen);
    EXPECT_EQ(pawn->score, 500 - 10 + 10000);
    EXPECT_EQ(queen->score, 500 - 90 + 10000);
    EXPECT_EQ(pawn->captured, -ROOK);
    const Move* check = find("d1a4");  // a quiet check along a4-e8
    ASSERT_TRUE(check);
    EXPECT_EQ(check->check, 1);
    EXPECT_EQ(check->score, 1000);

    // A capture that checks: the exchange value plus 11000.
    Root c = root("3k4/8/8/8/8/8/3r4/3QK3 w - - 0 1");
    reset_ordering();
    score_all(c, 1);
    const Move* take = find("d1d2");
    ASSERT_TRUE(take);
    EXPECT_EQ(take->check, 1);
    EXPECT_EQ(take->score, 500 - 90 + 11000);

    // Promotions add the new piece's attacker value.
    Root p = root("8/1P5k/8/8/8/8/8/4K3 w - - 0 1");
    reset_ordering();
    score_all(p, 1);
    EXPECT_EQ(find("b7b8q")->score, 90);
    EXPECT_EQ(find("b7b8n")->score, 30);
}

TEST(Ordering, CentralisationAndPawnGuards) {
    Root r = root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    reset_ordering();
    score_all(r, 0);
    EXPECT_EQ(find("b1c3")->score, 8);
    EXPECT_EQ(find("b1a3")->score, -8);
    EXPECT_EQ(find("e2e4")->score, 0);
    Root g = root("rnbqkbnr/p1p1pppp/8/8/1p1p4/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    reset_ordering();
    score_all(g, 0);
    EXPECT_EQ(find("b1c3")->score, 8 - 4 - 4);
    // The quiescence flag leaves both terms out, and the history.
    search.history_score[square("b1")][square("c3")] = 7;
    score_all(g, 1);
    EXPECT_EQ(find("b1c3")->score, 0);
    score_all(g, 0);
    EXPECT_EQ(find("b1c3")->score, 7);
}

TEST(Ordering, PreviousLineTableMoveKillersAndMates) {
    Root r = root("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    reset_ordering();
    SearchContext& c = search.ctx[0];
    // The previous line's move comes first, captures or not.
    search.saved_pv[0] = mv(7, 6, 7, 5);  // h2h3
    c.follow_pv = 1;
    int first = score_all(r, 0, 1);
    EXPECT_EQ(coord(move_list[0].moves[first]), "h2h3");
    EXPECT_EQ(move_list[0].moves[first].score, 10000000);
    // The table's suggestion gets its bonus, but never at the root.
    reset_ordering();
    Move g1f3 = mv(6, 7, 5, 5);
    c.hash_move_code = move_code(g1f3);
    c.hash_move_extra = move_extra(g1f3);
    score_all(r, 0, 1);
    EXPECT_LT(find("g1f3")->score, 5000000);
    first = score_all(r, 0, 0);
    EXPECT_EQ(coord(move_list[0].moves[first]), "g1f3");
    EXPECT_EQ(move_list[0].moves[first].score, 5000000 + 8);
    // Killers.
    reset_ordering();
    search.killer1[0][0] = square("a2");
    search.killer1[0][1] = square("a3");
    search.killer2[0][0] = square("h2");
    search.killer2[0][1] = square("h4");
    score_all(r, 0);
    EXPECT_EQ(find("a2a3")->score, 1000);
    EXPECT_EQ(find("h2h4")->score, 500);

    // A mate is returned at once with its mark; the moves after it are not scored.
    Root m = root("6k1/5ppp/8/8/8/8/8/3R2KN w - - 0 1");
    reset_ordering();
    int n = gen_moves(m.bd, WHITE, 0, 0, nullptr, 1, 0);
    for (int i = 0; i < n; i++) move_list[0].moves[i].score = -77;
    int64_t nodes = search.nodes;
    first = score_moves(0, 0, n, search.ctx[0], m.bd, 0);
    const Move& mate = move_list[0].moves[first];
    EXPECT_EQ(coord(mate), "d1d8");
    EXPECT_EQ(mate.mate_mark, 1);
    EXPECT_EQ(mate.score, MATE_IN_ONE);
    EXPECT_EQ(search.nodes - nodes, first + 1);
    ASSERT_LT(first + 1, n);
    EXPECT_EQ(move_list[0].moves[first + 1].score, -77);
}

// Positions rich in promotions that uncover their own from-square, en-passant captures,
// castling, pins and mating nets, for the tests that compare the scores with the rules.
const char* const rich_fens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "7r/6P1/8/4k3/8/8/8/K7 w - - 0 1",          // g7xh8 checks past g7
    "8/6P1/8/8/6k1/8/8/K7 w - - 0 1",           // and so does g8
    "8/8/8/2k5/3pP3/8/8/4K2R b K e3 0 1",       // en passant beside the king
    "1r2k3/P1P5/8/8/8/8/5p1p/4K1R1 w - - 0 1",  // promotions for both sides
    "6rk/6pp/8/6N1/8/8/5PPP/2Q3K1 w - - 0 1",   // smothered and back-row nets
    "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4",
    "k7/8/1K6/8/8/8/3Q4/7R w - - 0 1",  // the lone king against two pieces
    "2kr3r/ppp2ppp/2n5/2b1q3/4P1n1/2NB4/PPPB1PPP/R2QR1K1 b - - 0 1",
    "4k3/4P3/3PKP2/8/8/8/8/7q b - - 0 1",   // the king takes its checker or not
    "7k/7p/5n1P/8/3B4/8/8/R5K1 w - - 0 1",  // Ra8 mates: the knight between is pinned
    "7k/7p/5n1P/8/8/4B3/8/R5K1 w - - 0 1",  // and here it is free
    "7r/8/1k6/8/K7/P7/4P3/3b4 b - - 0 1",   // Rh4 is answered only by e2-e4
};

// Calls visit(board, side, moves, n) at every position of three random lines from each of
// the positions, once with the board kept (the scores then read the kept sets) and once not.
template <typename Visit>
void along_random_lines(Visit visit) {
    for (int kept_board = 0; kept_board <= 1; kept_board++) {
        uint32_t seed = 12345;
        auto next = [&seed](uint32_t n) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % n;
        };
        for (const char* fen : rich_fens) {
            for (int line_number = 0; line_number < 3; line_number++) {
                Root r = root(fen);
                std::unique_ptr<KeptBoard> kept;
                if (kept_board) kept = std::make_unique<KeptBoard>(r.bd);
                Move line[24];
                int side = search.ctx[0].side;
                const Move* last = nullptr;
                for (int step = 0; step < 24; step++) {
                    int n = gen_moves(r.bd, side, 0, 0, last, 1, 0);
                    if (n == 0) break;
                    Move generated[MAX_MOVES];
                    std::copy(move_list[0].moves, move_list[0].moves + n, generated);
                    visit(r.bd, side, generated, n, next);
                    line[step] = generated[next(static_cast<uint32_t>(n))];
                    make_move(r.bd, line[step], side);
                    last = &line[step];
                    side = 3 - side;
                }
            }
        }
    }
}

// What making the move shows: its capture, whether the piece on the target checks, and then
// whether the enemy has no legal move.
struct Made {
    int32_t captured;
    int check;
    int mate;
};

Made make_and_look(Board& bd, Move made, int side) {
    const int32_t piece = bd.squares[made.fy * 8 + made.fx];
    make_move(bd, made, side);
    Made m = {made.captured, made.castle == 0 && attacks_king(bd, made.tx, made.ty), 0};
    if (m.check) {
        const bool two = std::abs(piece) == PAWN && std::abs(made.fy - made.ty) == 2;
        m.mate =
            no_legal_move(3 - side, bd, -1, two ? made.fx : -1, two ? (made.fy + made.ty) / 2 : -1);
    }
    unmake_move(bd, made, side);
    return m;
}

// score_move finds captures, direct checks and mates without making the move when it can.
TEST(Ordering, ChecksCapturesAndMatesAgreeWithTheMadeMove) {
    int compared = 0;
    int checks = 0;
    int mates = 0;
    along_random_lines([&](Board& bd, int side, const Move* moves, int n, auto&) {
        search.ctx[0].side = side;
        for (int i = 0; i < n; i++) {
            Move scored = moves[i];
            score_move(bd, scored, search.ctx[0]);
            const Made made = make_and_look(bd, moves[i], side);
            EXPECT_EQ(scored.captured, made.captured) << coord(scored);
            EXPECT_EQ(scored.check, made.check) << coord(scored);
            EXPECT_EQ(scored.mate_mark, made.mate) << coord(scored);
            compared++;
            checks += made.check;
            mates += made.mate;
        }
    });
    EXPECT_GT(compared, 5000);
    EXPECT_GT(checks, 300);
    EXPECT_GT(mates, 10);
}

// Distance of a file from the centre: 3 for a and h, 0 for d and e.
int file_distance(int f) {
    return f <= 3 ? 3 - f : f - 4;
}

// The ordering score of a move by the plain rules, square by square, with the move made.
int plain_score(Board& bd, const Move& m, int side, int quiescence, int hash_code) {
    const EvalTables& et = eval_tables;
    const int s = m.fy * 8 + m.fx;
    const int d = m.ty * 8 + m.tx;
    const int32_t piece = bd.squares[s];
    const Made made = make_and_look(bd, m, side);
    int score = hash_code == move_code(m) ? 5000000 : 0;
    if (made.captured != 0)
        score +=
            et.capture_value[std::abs(made.captured)] - et.attacker_value[std::abs(piece)] + 10000;
    if (made.check) score += 1000;
    if (m.promotion != 0) score += et.attacker_value[std::abs(m.promotion)];
    if (!quiescence) score += search.history_score[s][d];
    if (s == search.killer1[0][0] && d == search.killer1[0][1]) score += 1000;
    if (s == search.killer2[0][0] && d == search.killer2[0][1]) score += 500;
    if (d == search.refutation_square[0] && bd.squares[d] != 0) score += 1000;
    if (!quiescence && m.ep == 0 && m.castle == 0) {
        if (std::abs(piece) != BISHOP) score += 8 * (file_distance(m.fx) - file_distance(m.tx));
        const int guard_row = piece > 0 ? m.ty - 1 : m.ty + 1;
        const int32_t guard = piece > 0 ? -PAWN : PAWN;
        // A pawn on its own first row guards nothing.
        if (guard_row != (piece > 0 ? 0 : 7) && guard_row >= 0 && guard_row < 8) {
            for (int x = m.tx - 1; x <= m.tx + 1; x += 2)
                if (x >= 0 && x < 8 && bd.squares[guard_row * 8 + x] == guard) score -= 4;
        }
    }
    return score;
}

// score_moves gives every move the score of the plain rules, with random history, killers,
// refutation square and table move, full-width and in quiescence; the first index is the
// first of the best, or the mate, after which nothing is scored.
TEST(Ordering, ScoresAgreeWithThePlainRules) {
    int compared = 0;
    along_random_lines([&](Board& bd, int side, const Move* moves, int n, auto& next) {
        reset_ordering();
        SearchContext& c = search.ctx[0];
        c.side = side;
        for (auto& row : search.history_score)
            for (int32_t& h : row) h = static_cast<int32_t>(next(40));
        const Move& k1 = moves[next(static_cast<uint32_t>(n))];
        const Move& k2 = moves[next(static_cast<uint32_t>(n))];
        search.killer1[0][0] = k1.fy * 8 + k1.fx;
        search.killer1[0][1] = k1.ty * 8 + k1.tx;
        search.killer2[0][0] = k2.fy * 8 + k2.fx;
        search.killer2[0][1] = k2.ty * 8 + k2.tx;
        const Move& target = moves[next(static_cast<uint32_t>(n))];
        search.refutation_square[0] = target.ty * 8 + target.tx;
        const Move& suggested = moves[next(static_cast<uint32_t>(n))];
        c.hash_move_code = move_code(suggested);
        c.hash_move_extra = move_extra(suggested);
        const int quiescence = static_cast<int>(next(2));
        std::copy(moves, moves + n, move_list[0].moves);
        const int first = score_moves(0, 0, n, c, bd, quiescence);
        const Move* scored = move_list[0].moves;
        for (int i = 0; i < n; i++) {
            const int hash_code = move_extra(moves[i]) == c.hash_move_extra ? c.hash_move_code : -1;
            const int expected = plain_score(bd, moves[i], side, quiescence, hash_code);
            if (scored[i].mate_mark) {
                EXPECT_EQ(first, i);
                EXPECT_EQ(scored[i].score, MATE_IN_ONE);
                break;
            }
            ASSERT_EQ(scored[i].score, expected) << coord(moves[i]) << " " << quiescence;
            EXPECT_LE(scored[i].score, scored[first].score);
            if (i < first) {
                EXPECT_LT(scored[i].score, scored[first].score);
            }
            compared++;
        }
    });
    EXPECT_GT(compared, 5000);
}

TEST(Table, CountsFollowTheBudget) {
    int32_t b = 0, e = 0;
    table_counts(10, b, e);
    EXPECT_EQ(b, 1048576 / 24);
    EXPECT_EQ(e, (1048576 - 8 * (1048576 / 24)) / 36);
    EXPECT_EQ(b, 43690);
    EXPECT_EQ(e, 19418);
    table_counts(16, b, e);
    EXPECT_EQ(b, 2796202);
    EXPECT_EQ(e, 1242756);
}

TEST(Table, ProbeSettleAndStore) {
    load_tables();
    table_allocate(4);
    SearchContext child = {};
    child.hash_move_code = child.hash_move_extra = -1;
    EXPECT_EQ(table_probe(123, 45, 7, child), -1);
    Move reply = mv(6, 7, 5, 5);
    table_store(-1, 123, 45, 7, 30, 0, BOUND_LOWER, 2, reply);
    EXPECT_EQ(trans_table.entries_used, 1);

    int32_t e = table_probe(123, 45, 7, child);
    ASSERT_GE(e, 0);
    EXPECT_EQ(trans_table.table_hits, 1);
    EXPECT_EQ(child.hash_move_code, move_code(reply));
    EXPECT_EQ(child.hash_move_extra, move_extra(reply));
    EXPECT_EQ(table_probe(123, 45, 6, child), -1) << "other rights or side: other entry";
    EXPECT_EQ(table_probe(123, 46, 7, child), -1);

    // A lower bound settles only at or above beta, and only from enough depth.
    Move m = mv(0, 0, 0, 1);
    EXPECT_EQ(table_settle(e, 2, 0, 40, m), 0);
    EXPECT_EQ(table_settle(e, 2, 0, 30, m), 1);
    EXPECT_EQ(m.score, 30);
    EXPECT_EQ(table_settle(e, 3, 0, 30, m), 0);

    // Replacement: a deeper result, or an exact one at the same depth.
    table_store(e, 123, 45, 7, 10, 0, BOUND_UPPER, 1, reply);
    EXPECT_EQ(trans_table.pool[e].bound, BOUND_LOWER);
    table_store(e, 123, 45, 7, 12, 0, BOUND_EXACT, 2, NO_MOVE);
    EXPECT_EQ(trans_table.pool[e].bound, BOUND_EXACT);
    EXPECT_EQ(trans_table.pool[e].score, 12);
    EXPECT_EQ(trans_table.pool[e].move_code, 0);
    EXPECT_EQ(trans_table.entries_used, 1);

    // An exact mate entry settles whatever the depth.
    table_store(-1, 99, 1, 0, MATE_IN_ONE - 2, 1, BOUND_EXACT, 1, reply);
    int32_t mate = table_probe(99, 1, 0, child);
    m = mv(0, 0, 0, 1);
    EXPECT_EQ(table_settle(mate, 9, -100, 100, m), 1);
    EXPECT_EQ(m.mate_mark, 1);
    EXPECT_EQ(m.score, MATE_IN_ONE - 2);

    // A full pool stores nothing more; probing goes on.
    for (int i = 0; i < 2 * trans_table.entry_count; i++) {
        table_store(-1, 1000 + i, i, 0, 0, 0, BOUND_EXACT, 1, reply);
    }
    EXPECT_EQ(trans_table.entries_used, trans_table.entry_count);
    EXPECT_GE(table_probe(99, 1, 0, child), 0);
    table_release();
}

// Keys of either sign and at the ends of the range, in buckets shared and not, each find their
// own entry (the newest of two with the same keys); a new table knows none of the old ones.
TEST(Table, EveryKeyFindsItsOwnEntry) {
    load_tables();
    table_allocate(4);
    const int32_t n = trans_table.bucket_count;
    const int32_t keys[] = {
        INT32_MIN, INT32_MIN + 1, -n - 1,        -n,       -n + 1, -1, 0, 1, n - 1, n,
        n + 1,     2 * n,         INT32_MAX - 1, INT32_MAX};
    SearchContext child = {};
    Move reply = mv(1, 2, 3, 4);
    for (int32_t k : keys) table_store(-1, k, 5, 3, k % 1000, 0, BOUND_EXACT, 1, reply);
    table_store(-1, 0, 5, 3, 77, 0, BOUND_EXACT, 1, NO_MOVE);
    EXPECT_EQ(trans_table.entries_used, static_cast<int64_t>(std::size(keys)) + 1);
    for (int32_t k : keys) {
        int32_t e = table_probe(k, 5, 3, child);
        ASSERT_GE(e, 0) << k;
        EXPECT_EQ(trans_table.pool[e].key1, k);
        EXPECT_EQ(trans_table.pool[e].score, k == 0 ? 77 : k % 1000) << k;
        EXPECT_EQ(table_probe(k, 6, 3, child), -1) << k;
    }
    EXPECT_EQ(table_probe(3 * n, 5, 3, child), -1);
    EXPECT_EQ(table_probe(-2 * n, 5, 3, child), -1);
    table_release();

    table_allocate(4);
    for (int32_t k : keys) EXPECT_EQ(table_probe(k, 5, 3, child), -1) << k;
    table_release();
}

TEST(Clock, RootTargetGrowsWhenTheLineFalls) {
    EXPECT_DOUBLE_EQ(root_time_target(100, 30, -250), 100 * std::pow(1.33, 6.0));
    EXPECT_DOUBLE_EQ(root_time_target(100, 90, 10), 100 * 1.33);
    EXPECT_DOUBLE_EQ(root_time_target(100, 100, -30), 100);
    EXPECT_DOUBLE_EQ(root_time_target(100, 100, 100), 100);
    EXPECT_DOUBLE_EQ(root_time_target(100, -300, -200), 100);
}

int64_t fake_now = 0;
int64_t fake_clock() {
    return fake_now;
}

TEST(Clock, LongSearchesMeasureRight) {
    platform.cpu_microseconds = fake_clock;
    fake_now = 5;
    start_clock();
    fake_now = 5 + int64_t{45} * 60 * 1000000;  // 45 minutes of processor time
    EXPECT_EQ(elapsed_tenths(search_clock.start), 27000);
    fake_now = 5 + 99999;
    EXPECT_EQ(elapsed_tenths(search_clock.start), 0);
    platform_reset();
}

}  // namespace
