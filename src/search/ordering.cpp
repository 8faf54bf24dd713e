#include "search/ordering.h"

void score_move(Board&, Move&, const SearchContext&) {}
int score_moves(int, int, int, const SearchContext&, Board&, int) {
    return -1;
}
void pick_best(int, int, int) {}
int moves_equal(const Move*, const Move*) {
    return 0;
}
void record_killer(int, int, int, int) {}
void record_history(int, int, int) {}
