#include "files/annotate.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/castling.h"
#include "board/display.h"
#include "board/fen.h"
#include "board/poslist.h"
#include "board/rules.h"
#include "book/book.h"
#include "files/pgn.h"
#include "files/setting_ranges.h"
#include "io/atomic_file.h"
#include "io/console.h"
#include "io/dialog.h"
#include "io/input.h"
#include "search/ordering.h"
#include "search/search.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The replay of one game: the position before the next move played.
struct Replay {
    Position pos;
    int move_number;
};

// What the command was asked to do.
struct AnnotateRun {
    AnnotateMode mode;
    bool accept;     // STUDY: learn the move played rather than the engine's choice
    int seconds;     // thinking time per move
    bool book_on;    // the book setting
    std::FILE* out;  // the annotation file, or null
    bool write_failed;
};

int read_choice(const char* prompt, const char* choices) {
    con_printf("%s", prompt);
    for (;;) {
        int c = std::toupper(read_char());
        for (const char* p = choices; *p; ++p)
            if (c == *p) return c;
    }
}

void ann_printf(AnnotateRun& run, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void ann_printf(AnnotateRun& run, const char* fmt, ...) {
    if (!run.out) return;
    va_list args;
    va_start(args, fmt);
    if (std::vfprintf(run.out, fmt, args) < 0) run.write_failed = true;
    va_end(args);
}

// The squares of a move as the annotation writes them; castling as the king's move.
void ann_move(AnnotateRun& run, const Move& mv, int side) {
    int fx = mv.fx, fy = mv.fy, tx = mv.tx, ty = mv.ty;
    if (mv.castle != 0) {
        fx = 4;
        tx = mv.castle == 1 ? 6 : 2;
        fy = ty = side == WHITE ? 7 : 0;
    }
    if (fx < 0)
        ann_printf(run, "....");
    else
        ann_printf(run, "%c%d%c%d", 'a' + fx, 8 - fy, 'a' + tx, 8 - ty);
}

// The book keeps castling as the king's move.
Move book_copy(const Move& mv, int side) {
    Move m = mv;
    if (m.castle != 0) {
        m.fx = 4;
        m.tx = m.castle == 1 ? 6 : 2;
        m.fy = m.ty = side == WHITE ? 7 : 0;
    }
    m.score = 1;
    m.check = 0;
    m.hash_mark = 0;
    m.mate_mark = 0;
    return m;
}

void prepare_search(Replay& r, int seconds) {
    recount_pieces(r.pos.bd);
    set_up_root(r.pos, {12, 1, seconds * 10});
}

void play_move(Replay& r, Move mv) {
    make_move(r.pos.bd, mv, r.pos.side);
    update_castling_rights(r.pos.castle, mv, r.pos.side);
    if (r.pos.side == BLACK) ++r.move_number;
    r.pos.side = 3 - r.pos.side;
    r.pos.last = mv;
}

void learn_position(AnnotateRun& run, Replay& r, const Move& mv, Book& book) {
    con_printf("Learning New Position\n");
    std::string fen = board_to_fen(r.pos.bd, r.pos.side, r.pos.castle[0], r.pos.castle[1],
                                   r.pos.castle[2], r.pos.castle[3], last_move_of(r.pos));
    ann_printf(run, "%s\n", fen.c_str());
    ann_printf(run, " - Adding to Opening Book!\n");
    const Move option = book_copy(mv, r.pos.side);
    const bool saved = update_book(book, [&](Book& current) {
        // With the book off (or after another program learned it) the position may be in the
        // book already: the move joins that entry instead of a second one that is never read.
        BookEntry* known = nullptr;
        for (BookEntry& e : current.entries)
            if (e.fen == fen) {
                known = &e;
                break;
            }
        if (known == nullptr) {
            BookEntry entry;
            entry.fen = fen;
            entry.has_comments = false;
            entry.moves.push_back(option);
            current.entries.push_back(entry);
        } else {
            bool listed = false;
            for (const Move& m : known->moves) listed = listed || moves_equal(&m, &option);
            if (!listed) known->moves.push_back(option);
        }
        con_printf("Saving Opening Book!\n");
        return true;
    });
    if (saved) con_printf("Opening Book Saved OK!\n");
}

void annotate_moves(AnnotateRun& run, const std::vector<Move>& moves, Book& book) {
    Replay r = {{reset_board(), WHITE, {1, 1, 1, 1}, NO_MOVE}, 1};

    for (const Move& played : moves) {
        prepare_search(r, run.seconds);
        con_printf("\nNow Analysing ");
        con_printf(r.pos.side == WHITE ? "White's Move Number %d; " : "Black's Move Number %d; ",
                   r.move_number);
        printmove(&played);
        con_printf("\n");
        print_board(r.pos.bd);
        if (r.pos.side == WHITE)
            ann_printf(run, "%d. ", r.move_number);
        else
            ann_printf(run, "   %s%s", r.move_number > 9 ? " " : "", r.move_number > 99 ? " " : "");
        ann_move(run, played, r.pos.side);
        ann_printf(run, "  ");

        const Move* last = last_move_of(r.pos);
        std::optional<Move> candidate;
        bool from_book = false;
        bool book_verdict = false;
        // STUDY may have learned into an empty book by now: then a book is loaded.
        if (run.book_on && !book.entries.empty()) {
            int status = book_move_status(r.pos.bd, r.pos.side, r.pos.castle, last, &played, book);
            if (status == 1) {
                con_printf("Varnokin found this move in its opening book!\n");
                ann_printf(run, "(Book Move)\n");
                book_verdict = true;
            } else if (status == -1) {
                con_printf("Varnokin found this move in its opening book with a zero score!\n");
                ann_printf(run, "(Zero Score Book Move)\n");
                book_verdict = true;
            } else {
                candidate = check_opening(r.pos.bd, r.pos.side, r.pos.castle, last, book);
                from_book = candidate.has_value();
            }
        }
        if (!book_verdict) {
            bool study = run.mode == STUDY_MODE;
            if (study && run.accept && !candidate) {
                con_printf("Varnokin Does not Know this Position!\n");
                ann_printf(run, "(%.2f)\n", 0.0);
                learn_position(run, r, played, book);
                return;
            }
            if (!candidate) candidate = comp(r.pos.bd, 14, 1, 1, 1);
            const Move& best = *candidate;
            if (best.fx >= 0 && moves_equal(&best, &played)) {
                con_printf("Varnokin Agrees with the move played!\n");
                ann_printf(run, "(%.2f)\n", best.score * 0.01);
            } else {
                con_printf("Varnokin Disagrees with the move played!\n");
                con_printf("Suggested Best Move = ");
                printmove(&best);
                ann_printf(run, "{ ");
                ann_move(run, best, r.pos.side);
                ann_printf(run, " ");
                if (from_book) {
                    con_printf("  (Book Move)\n");
                    ann_printf(run, " (Book Move) }\n");
                } else {
                    con_printf("  (%.2f)\n", best.score * 0.01);
                    ann_printf(run, " (%.2f) }\n", best.score * 0.01);
                }
            }
            if (study && !from_book) {
                learn_position(run, r, run.accept || best.fx < 0 ? played : best, book);
                return;
            }
        }
        play_move(r, played);
    }
}

// Opens the annotation file and writes its header; false when it cannot be created. The whole
// annotation goes to a temporary file that replaces the old one only when the command has
// written it completely.
bool open_annotation(AnnotateRun& run, AtomicFile& out, bool all_games) {
    DialogResult name = file_dialog(DIALOG_ANNOTATE_OUTPUT);
    if (!atomic_open(out, name.path)) {
        con_printf("\n!!! Cannot Create File !!!");
        return false;
    }
    run.out = atomic_stream(out);
    ann_printf(run, "Varnokin Game Annotation\n");
    ann_printf(run, "Varnokin Version 7.0 Zem, %d Seconds per Move\n\n", run.seconds);
    if (all_games) ann_printf(run, "Game 1\n\n");
    return true;
}

}  // namespace

void annotate_game(Book& book, int book_on, AnnotateMode mode) {
    DialogResult name = file_dialog(DIALOG_ANNOTATE_INPUT);
    FilePtr in(std::fopen(name.path.c_str(), "r"));
    if (!in) {
        out_printf("\n!!! Cannot Open File !!!");
        out_flush();
        return;
    }
    con_printf("Importing ... ");
    int games = count_pgn_games(in.get());
    con_printf("OK\n");
    std::rewind(in.get());
    if (games < 1) games = 1;  // a file of moves without tags holds one game
    int chosen = ask_game_number(games, true);
    bool all = chosen == 0;
    if (chosen > 1) skip_pgn_games(in.get(), chosen - 1);

    std::optional<std::vector<Move>> moves = read_pgn_game(in.get());
    if (!moves) {
        con_printf("Error loading game!");
        return;
    }
    con_printf(all ? "Game 1 Loaded OK!\n" : "Game Loaded OK!\n");

    AnnotateRun run{mode, false, 0, book_on != 0, nullptr, false};
    if (mode == STUDY_MODE)
        run.accept = read_choice("(A)ccept Given Move or (R)e-evaluate? : ", "AR") == 'A';
    if (!run.accept) {
        for (;;) {
            con_printf("Maximum Thinking Time per Move (s) : ");
            int32_t t = 0;
            if (read_int(t) && in_setting_range(t, ANNOTATION_SECONDS)) {
                run.seconds = t;
                break;
            }
        }
    }
    AtomicFile out;
    if (read_choice("Annotate to a file? [Y/N] : ", "YN") == 'Y' && !open_annotation(run, out, all))
        return;

    int last_game = all ? games : 1;
    for (int number = 1; number <= last_game; ++number) {
        if (number > 1) {
            ann_printf(run, "\nGame %d\n\n", number);
            moves = read_pgn_game(in.get());
            if (!moves) {
                con_printf("Error loading game %d!", number);
                break;
            }
            con_printf("\n\nGame %d Loaded OK!\n=================%s%s\n\n", number,
                       number > 9 ? "=" : "", number > 99 ? "=" : "");
        }
        // A game without moves is passed over.
        if (!moves->empty()) annotate_moves(run, *moves, book);
        if (run.out && std::fflush(run.out) != 0) run.write_failed = true;
    }
    if (run.out) {
        run.out = nullptr;
        if (run.write_failed) atomic_abandon(out);
        if (run.write_failed || !atomic_commit(out)) con_printf("\n!!! Cannot Create File !!!");
    }
}
