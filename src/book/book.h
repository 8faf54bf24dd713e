// The opening book: positions keyed by their FEN text, each with weighted candidate moves.
// Loaded once at start-up, consulted before each computer move, extended by learning from won
// games and by SCANBOOK, and written back whole after each change.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"

// One position. A move's `score` field is its weight.
struct BookEntry {
    std::string fen;
    std::string comments;
    bool has_comments;
    std::vector<Move> moves;
};

// An empty book means "no book".
struct Book {
    std::vector<BookEntry> entries;
};

// An option as the book keeps it: the seven move fields and the weight, nothing else.
Move book_option(const Move& m, int32_t weight);

// The book file: paths.work_path, "/" and "book.dat".
std::string book_file_name();

// Reads the book file; an empty book when it is missing (with its message) or holds nothing.
Book load_openings();

// Writes the whole book to the book file in the form load_openings reads; false (after its
// message) when it could not be written.
bool save_openings(const Book& book);

// Makes a change to the book file as it is on disk now: under the lock of its folder the file
// is read again, `change` is made to it, and when `change` returns true it is saved. `book`
// becomes the changed book, so memory and file agree; other programs sharing the folder keep
// their own changes. False when the save failed (after its message).
bool update_book(Book& book, const std::function<bool(Book&)>& change);

void free_openings(Book& book);

// castle[4]: white king side, white queen side, black king side, black queen side.
// A book move for the position, chosen at random by weight; its score field is its percentage.
std::optional<Move> check_opening(const Board& bd, int side, const int32_t castle[4],
                                  const Move* last, const Book& book);

// The texts a position is looked up by, in order: its FEN text, and after a double step that no
// pawn can take en passant also the text without the square, which the same position has when
// reached by another move order. The shipped book keeps each position under the last.
std::vector<std::string> book_position_keys(const Board& bd, int side, const int32_t castle[4],
                                            const Move* last);

// 1: `mv` is an option of the position with a weight above 0; -1: an option with weight 0 or
// less; 0: no book, position not in it, no options, no move given, or not an option.
int book_move_status(const Board& bd, int side, const int32_t castle[4], const Move* last,
                     const Move* mv, const Book& book);

// Short algebraic text of a move on the board before it is made, as the book's comments
// write it: "e4", "Nxf3", "exd5", "0-0".
std::string short_move_text(const Board& bd, const Move& m);

// How a game is learned: after a finished game (the winner's moves, with messages, then saved)
// or in SCANBOOK's bulk learning (both sides, silent, no save).
enum LearnMode { LEARN_GAME_MODE = 0, SCANBOOK_MODE = 1 };

// Replays the game in `history` from the initial position into the book.
void learn_opening(int loser, int moves, Book& book, LearnMode mode);

// The SCANBOOK command: learns every line of a file of games in coordinate moves.
void scan_book(Book& book);

// The SELFTEST command: searches book positions and reports agreement with the book.
void book_selftest(const Book& book);
