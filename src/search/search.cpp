#include "search/search.h"

SearchTables search;

void init_search() {
    for (int p = 0; p < MAX_PLY; p++) {
        search.ctx[p].lists = &search.lists[p];
        clear_poslists(search.lists[p]);
    }
}

Move comp(Board&, int, int, int, int) {
    return NO_MOVE;
}

void compiter(Board&, int, int) {}

int quiesce(Board&, int, int) {
    return 0;
}

void print_pv(int) {}

int should_resign(int, const Board&, SearchContext&) {
    return 0;
}
