#include "eval/eval.h"

EvalScratch eval_scratch;

int defsc(int, const Board&, const SearchContext&) {
    return 0;
}

void count_attacks(const Board&) {}
