/*
 * Passes the skills, depths, hash size and book held in `game` to the EPD, annotation and book
 * tools, so these commands take only a mode.
 */
#include "console/file_tools.h"

#include "book/book.h"
#include "console/game.h"
#include "files/annotate.h"
#include "files/epd.h"

void test_command(EpdMode mode) {
    run_epd(game.white_skill, game.black_skill, game.quiescence_depth, game.hash_size, mode);
}

void annotate_command(AnnotateMode mode) {
    annotate_game(game.book, game.book_on, mode);
}

void scanbook_command() {
    scan_book(game.book);
}

void selftest_command() {
    book_selftest(game.book);
}
