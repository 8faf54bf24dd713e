#include "book/book.h"

#include "io/paths.h"

std::string book_file_name() {
    return paths.work_path + "/" + "book.dat";
}

Book load_openings() {
    return Book{};
}

void save_openings(const Book&) {}

void free_openings(Book& book) {
    book.entries.clear();
}

std::optional<Move> check_opening(const Board&, int, const int32_t[4], const Move*, const Book&) {
    return std::nullopt;
}

int book_move_status(const Board&, int, const int32_t[4], const Move*, const Move*, const Book&) {
    return 0;
}

void learn_opening(int, int, Book&, int) {}

void scan_book(Book&) {}

void book_selftest(const Book&) {}
