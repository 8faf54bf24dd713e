#include "search/ttable.h"

TransTable trans_table;

void table_counts(int, int32_t& buckets, int32_t& entries) {
    buckets = 0;
    entries = 0;
}
void table_allocate(int) {}
void table_release() {}
int32_t table_key3(const SearchContext&) {
    return 0;
}
int32_t table_probe(int32_t, int32_t, int32_t, SearchContext&) {
    return -1;
}
void table_store(int32_t, int32_t, int32_t, int32_t, int, int, int, int, const Move&) {}
