// ANNOTATE and STUDY: replay the games of a PGN file and say for each move whether the book or
// the engine agrees; optionally write the verdicts to an ".ann" file. STUDY stops at the first
// position of each game the book does not cover and adds it to the book.
#pragma once

struct Book;

enum AnnotateMode { ANNOTATE_MODE = 0, STUDY_MODE = 1 };

// `book` may be empty (no book loaded); STUDY then fills it with
// the positions it learns, so the caller keeps using the new book. `book_on` is the book
// setting.
void annotate_game(Book& book, int book_on, AnnotateMode mode);
