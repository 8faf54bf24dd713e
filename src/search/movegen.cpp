#include "search/movegen.h"

int gen_moves(Board&, int, int, int, const Move*, int, int) {
    return 0;
}
int gen_captures(Board&, int, const Move*, int) {
    return 0;
}
int gen_tactical(Board&, int, const Move*, int) {
    return 0;
}
int attacks_king(const Board&, int, int) {
    return 0;
}
int discovered_check(const Board&, int, int, int, int, int) {
    return 0;
}
void enter_ply(int) {}
void after_move(const Move&, int, int) {}
void free_ply_lists(int) {}
