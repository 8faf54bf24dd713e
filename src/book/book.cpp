#include "book/book.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <unordered_map>

#include "board/castling.h"
#include "board/display.h"
#include "board/fen.h"
#include "board/movelist.h"
#include "board/poslist.h"
#include "board/rules.h"
#include "io/atomic_file.h"
#include "io/console.h"
#include "io/dialog.h"
#include "io/input.h"
#include "io/paths.h"
#include "io/platform.h"
#include "search/movegen.h"
#include "search/ordering.h"
#include "search/search.h"

namespace {

constexpr int64_t WEIGHT_MAX = std::numeric_limits<int32_t>::max();
constexpr int64_t WEIGHT_MIN = std::numeric_limits<int32_t>::min();

// The move list the book's legality test fills: the last ply, which no caller of the book holds.
constexpr int BOOK_PLY = MAX_PLY - 1;

// Position index used while SCANBOOK learns thousands of lines: FEN text to entry number.
using FenIndex = std::unordered_map<std::string, size_t>;

bool white_to_move(const std::string& fen) {
    return fen.find('w') != std::string::npos;
}

// Fields a move may carry into the game: anything else would put an unknown piece code on the
// board or index outside it.
bool playable_fields(const Move& m) {
    const int32_t promo = m.promotion < 0 ? -m.promotion : m.promotion;
    return on_board(m.fx, m.fy) && on_board(m.tx, m.ty) && m.castle >= 0 && m.castle <= 2 &&
           m.ep >= -1 && m.ep <= 1 && (promo == 0 || (promo >= ROOK && promo <= QUEEN));
}

// Castling is written as fixed text, so its squares follow from the side to move.
void set_castle_squares(Move& m, bool white) {
    m.fx = 4;
    m.fy = white ? 7 : 0;
    m.tx = m.castle == 1 ? 6 : 2;
    m.ty = m.fy;
}

// Equal texts have the same side to move, so the side needs no test of its own; texts of
// other lengths are passed over without reading them, which keeps a large book quick.
const BookEntry* find_entry(const Book& book, const std::string& fen) {
    for (const BookEntry& e : book.entries)
        if (e.fen == fen) return &e;
    return nullptr;
}

std::string position_fen(const Board& bd, int side, const int32_t castle[4], const Move* last) {
    return board_to_fen(bd, side, castle[0], castle[1], castle[2], castle[3], last);
}

template <typename BookT>
auto find_position(BookT& book, const std::vector<std::string>& keys, const FenIndex* index)
    -> decltype(&book.entries[0]) {
    for (const std::string& key : keys) {
        if (index != nullptr) {
            auto it = index->find(key);
            if (it != index->end()) return &book.entries[it->second];
        } else if (const BookEntry* e = find_entry(book, key)) {
            return &book.entries[static_cast<size_t>(e - book.entries.data())];
        }
    }
    return nullptr;
}

// ---- Reading the book file ----

struct BookReader {
    std::FILE* file;
};

int next_char(BookReader& in) {
    return std::getc(in.file);
}

void put_back(BookReader& in, int c) {
    if (c != EOF) std::ungetc(c, in.file);
}

bool expect_char(BookReader& in, int wanted) {
    const int c = next_char(in);
    if (c == wanted) return true;
    put_back(in, c);
    return false;
}

// "%ld" without crossing a line: blanks, an optional sign, digits. Values beyond the 32-bit
// range are clamped.
bool read_number(BookReader& in, int32_t& value) {
    int c = next_char(in);
    while (c == ' ' || c == '\t') c = next_char(in);
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = next_char(in);
    }
    if (c < '0' || c > '9') {
        put_back(in, c);
        return false;
    }
    int64_t magnitude = 0;
    while (c >= '0' && c <= '9') {
        if (magnitude <= WEIGHT_MAX + 1) magnitude = magnitude * 10 + (c - '0');
        c = next_char(in);
    }
    put_back(in, c);
    int64_t v = negative ? -magnitude : magnitude;
    if (v > WEIGHT_MAX) v = WEIGHT_MAX;
    if (v < WEIGHT_MIN) v = WEIGHT_MIN;
    value = static_cast<int32_t>(v);
    return true;
}

void skip_line(BookReader& in) {
    int c = next_char(in);
    while (c != '\n' && c != EOF) c = next_char(in);
}

// One move after its from-file letter: rank, to-square, the optional bracket group and the
// weight. False when the text does not follow the format.
bool read_move_rest(BookReader& in, int from_file, Move& m) {
    int32_t from_rank = 0, to_rank = 0;
    if (!read_number(in, from_rank)) return false;
    const int to_file = next_char(in);
    if (to_file == '\n' || to_file == EOF) {
        put_back(in, to_file);
        return false;
    }
    if (!read_number(in, to_rank)) return false;
    // A rank outside 1..8 marks its row as off the board (8 - rank could overflow for the
    // numbers a damaged file may hold).
    m.fx = from_file - 'a';
    m.fy = from_rank >= 1 && from_rank <= 8 ? 8 - from_rank : -1;
    m.tx = to_file - 'a';
    m.ty = to_rank >= 1 && to_rank <= 8 ? 8 - to_rank : -1;
    if (expect_char(in, '[')) {
        if (!read_number(in, m.castle) || !expect_char(in, ',') || !read_number(in, m.ep) ||
            !expect_char(in, ',') || !read_number(in, m.promotion) || !expect_char(in, ']'))
            return false;
    }
    return expect_char(in, '{') && read_number(in, m.score) && expect_char(in, '}');
}

// The move line of one entry, up to and including its newline.
void read_moves(BookReader& in, BookEntry& entry) {
    const bool white = white_to_move(entry.fen);
    for (;;) {
        int c = next_char(in);
        while (c == ' ' || c == '\t' || c == '\r') c = next_char(in);
        if (c == '\n' || c == EOF) return;
        Move m = {};
        if (!read_move_rest(in, c, m)) {
            // Not a book move: the rest of the line is dropped.
            skip_line(in);
            return;
        }
        // Moves off the board or with fields no move can hold are skipped.
        if (playable_fields(m)) {
            if (m.castle != 0) set_castle_squares(m, white);
            entry.moves.push_back(m);
        }
        c = next_char(in);
        if (c == '\n' || c == EOF) return;
    }
}

// ---- Writing ----

bool write_text(std::FILE* f, const std::string& text) {
    return text.empty() || std::fwrite(text.data(), 1, text.size(), f) == text.size();
}

void write_move(std::FILE* f, const Move& m, bool white) {
    if (m.castle == 1 || m.castle == 2) {
        std::fputs(m.castle == 1 ? (white ? "e1g1" : "e8g8") : (white ? "e1c1" : "e8c8"), f);
    } else {
        std::fprintf(f, "%c%d%c%d", 'a' + m.fx, 8 - m.fy, 'a' + m.tx, 8 - m.ty);
    }
    if (m.castle != 0 || m.ep != 0 || m.promotion != 0)
        std::fprintf(f, "[%d,%d,%d]", m.castle, m.ep, m.promotion);
    std::fprintf(f, "{%d}", m.score);
}

// Writes the book and closes the file; false when anything failed.
bool write_book(std::FILE* f, const Book& book) {
    bool ok = true;
    for (const BookEntry& e : book.entries) {
        const bool white = white_to_move(e.fen);
        ok = write_text(f, e.fen) && ok;
        std::fputc('$', f);
        if (e.has_comments) ok = write_text(f, e.comments) && ok;
        std::fputc('\n', f);
        for (size_t i = 0; i < e.moves.size(); i++) {
            if (i > 0) std::fputc(' ', f);
            write_move(f, e.moves[i], white);
        }
        std::fputc('\n', f);
    }
    std::fputs("#END#\n", f);
    return std::ferror(f) == 0 && ok;
}

// ---- Learning ----

void add_weight(Move& opt) {
    if (opt.score < WEIGHT_MAX) opt.score++;
}

// The number of half-moves of the game that are replayed, after the messages about the game's
// length; 0 when the game is not learned.
int64_t learn_limit(int loser, int moves, LearnMode mode) {
    if (mode == LEARN_GAME_MODE && moves <= 14) {
        con_printf("Game is Dangerously Short (%d moves) - Book Learning Abandoned!\n", moves);
        return 0;
    }
    if (moves > 100)
        con_printf("Warning : Game is Very Long (%d moves) - Possibly not Worth Learning!\n",
                   moves);
    const int64_t h = static_cast<int64_t>(loser) + 2 * static_cast<int64_t>(moves);
    return h < 44 ? h - 3 : 40;
}

// Replays the game in `moves` (indexed as the history) into the book; true when an option or
// entry was added.
bool replay_game(const Move moves[HISTORY_SIZE], int loser, int64_t limit, Book& book,
                 LearnMode mode, FenIndex* index) {
    const bool verbose = mode == LEARN_GAME_MODE;
    Board bd = reset_board();
    int32_t castle[4] = {1, 1, 1, 1};
    Move previous = NO_MOVE;
    const Move* last = nullptr;
    std::string comment;
    bool changed = false;

    for (int i = 0; i < limit && i < HISTORY_SIZE; i++) {
        Move m = moves[i];
        const int side = i % 2 == 0 ? WHITE : BLACK;
        // A slot without a playable move ends the replay (a game set up from a position).
        if (!playable_fields(m)) break;
        if (mode == SCANBOOK_MODE || side != loser) {
            const std::vector<std::string> keys = book_position_keys(bd, side, castle, last);
            BookEntry* entry = find_position(book, keys, index);
            if (entry != nullptr) {
                int count = 0;
                bool heavy = false;
                Move* found = nullptr;
                for (Move& opt : entry->moves) {
                    count++;
                    if (opt.score > 20) heavy = true;
                    if (moves_equal(&opt, &m)) {
                        found = &opt;
                        break;
                    }
                }
                if (found != nullptr) {
                    if (mode == LEARN_GAME_MODE) {
                        if (found->score < 1) {
                            con_printf("Existing Move Ignored (Zero Score)!\n");
                        } else {
                            con_printf("Existing Score Updated!\n");
                            add_weight(*found);
                        }
                    } else if (found->score >= 1 && found->score <= 99) {
                        found->score++;
                    }
                } else {
                    if (verbose) con_printf("New Move Option Added!\n");
                    const int32_t weight = mode == SCANBOOK_MODE && (count > 4 || heavy) ? 0 : 1;
                    Move opt = book_option(m, weight);
                    if (opt.castle != 0) set_castle_squares(opt, side == WHITE);
                    entry->moves.push_back(opt);
                    changed = true;
                }
            } else {
                if (verbose) con_printf("New Book Entry Added!\n");
                BookEntry e;
                e.fen = keys[0];
                e.comments = "   // " + comment;
                e.has_comments = true;
                Move opt = book_option(m, 1);
                if (opt.castle != 0) set_castle_squares(opt, side == WHITE);
                e.moves.push_back(opt);
                book.entries.push_back(std::move(e));
                if (index != nullptr) index->emplace(keys[0], book.entries.size() - 1);
                changed = true;
            }
            if (changed) break;
        }
        if (side == WHITE) {
            if (i > 0) comment += ' ';
            comment += std::to_string(i / 2 + 1) + ".";
        }
        comment += ' ';
        comment += short_move_text(bd, m);
        make_move(bd, m, side);
        update_castling_rights(castle, m, side);
        previous = m;
        last = &previous;
    }
    return changed;
}

// ---- SCANBOOK ----

// "%d" within the line: blanks, an optional sign and digits.
bool line_number(const std::string& line, size_t& pos, int64_t& value) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) pos++;
    size_t p = pos;
    bool negative = false;
    if (p < line.size() && (line[p] == '-' || line[p] == '+')) negative = line[p++] == '-';
    if (p >= line.size() || line[p] < '0' || line[p] > '9') return false;
    int64_t v = 0;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9') {
        if (v < 1000000) v = v * 10 + (line[p] - '0');
        p++;
    }
    pos = p;
    value = negative ? -v : v;
    return true;
}

enum class LineResult { GAME, END_OF_SCAN };

// The legal move of `side` between the squares of `typed` (castling typed as the king's two
// squares, a promotion made to a queen), with the fields the move generator gives it; false
// when there is none.
bool legal_move(Board& bd, int side, const int32_t castle[4], const Move* last, const Move& typed,
                Move& found) {
    const int base = side == WHITE ? 0 : 2;
    const int back = side == WHITE ? 7 : 0;
    const int n = gen_moves(bd, side, castle[base], castle[base + 1], last, 1, BOOK_PLY);
    for (int i = 0; i < n; i++) {
        const Move& m = move_list[BOOK_PLY].moves[i];
        bool same = m.fx == typed.fx && m.fy == typed.fy && m.tx == typed.tx && m.ty == typed.ty;
        if (m.castle != 0)
            same = typed.fx == 4 && typed.fy == back && typed.ty == back &&
                   typed.tx == (m.castle == 1 ? 6 : 2);
        if (same && (m.promotion == 0 || m.promotion == QUEEN || m.promotion == -QUEEN)) {
            found = book_option(m, 0);
            return true;
        }
    }
    return false;
}

// Reads one line of coordinate moves into `moves` from slot 0 and returns how many were
// stored. A move that is not a move between two squares, or not legal in its position, ends
// the game there; only a line whose first character is not a file letter ends the scan.
LineResult read_game_line(const std::string& line, int line_no, Move moves[HISTORY_SIZE],
                          int& count) {
    count = 0;
    if (line.empty() || line[0] < 'a' || line[0] > 'h') return LineResult::END_OF_SCAN;
    Board bd = reset_board();
    int32_t castle[4] = {1, 1, 1, 1};
    Move previous = NO_MOVE;
    size_t pos = 0;
    int side = WHITE;
    while (count < HISTORY_SIZE && pos < line.size()) {
        const char from_file = line[pos++];
        int64_t from_rank = 0, to_rank = 0;
        if (!line_number(line, pos, from_rank) || pos >= line.size()) break;
        const char to_file = line[pos++];
        if (!line_number(line, pos, to_rank)) break;
        Move typed = {};
        typed.fx = from_file - 'a';
        typed.tx = to_file - 'a';
        typed.fy = static_cast<int32_t>(8 - from_rank);
        typed.ty = static_cast<int32_t>(8 - to_rank);
        if (from_rank < 1 || from_rank > 8 || to_rank < 1 || to_rank > 8 ||
            !on_board(typed.fx, typed.fy) || !on_board(typed.tx, typed.ty))
            break;
        Move m;
        if (!legal_move(bd, side, castle, count > 0 ? &previous : nullptr, typed, m)) {
            con_printf("\nIllegal Move %s in Line %d - Rest of Line Ignored!\n",
                       move_coord_text(typed).c_str(), line_no);
            break;
        }
        moves[count++] = m;
        make_move(bd, m, side);
        update_castling_rights(castle, m, side);
        previous = m;
        side = 3 - side;
        if (pos >= line.size() || line[pos] != ' ') break;
        pos++;
        if (pos >= line.size()) break;
    }
    return LineResult::GAME;
}

// ---- SELFTEST ----

bool studiable(const Board& bd, int side) {
    return unplayable_reason(bd.squares, side).empty();
}

int64_t total_weight(const BookEntry& e) {
    int64_t total = 0;
    for (const Move& m : e.moves) total += m.score;
    return total;
}

void study_entry(const BookEntry& e, int number, int32_t seconds) {
    con_printf("\nStudying position #%d = %s\n", number, e.fen.c_str());
    Board bd = get_board_fen(e.fen.c_str());
    for (const Move& opt : e.moves) {
        Move shown = opt;
        if (on_board(opt.tx, opt.ty)) shown.captured = bd.squares[opt.ty * 8 + opt.tx];
        printmove(&shown);
        con_printf("{%d} ", opt.score);
    }
    con_printf("\n");

    const size_t space = e.fen.find(' ');
    const std::string rest = space == std::string::npos ? "" : e.fen.substr(space);
    const int side = rest.find('w') != std::string::npos ? WHITE : BLACK;
    recount_pieces(bd);
    if (!studiable(bd, side)) {
        con_printf("Not a Legal Position - Not Studied!\n");
        return;
    }
    Position pos = {bd, side, {}, NO_MOVE};
    castling_rights_from_fen(pos.castle, e.fen, bd.squares);
    set_up_root(pos, {12, 1, seconds * 10});

    const Move best = comp(bd, 14, 1, 1, 1);
    con_printf("Suggested Best Move = ");
    printmove(&best);
    con_printf("  Move Score = %d\n", best.score);

    const int64_t total = total_weight(e);
    for (const Move& opt : e.moves) {
        if (moves_equal(&opt, &best)) {
            const int64_t percent = total == 0 ? 0 : opt.score * int64_t{100} / total;
            con_printf("Book Move! (%lld%%)\n", static_cast<long long>(percent));
            return;
        }
    }
    con_printf("Does Not Agree With Book!\n");
}

}  // namespace

// Short algebraic text of a move on the board before it is made, as the comments use it.
std::string short_move_text(const Board& bd, const Move& m) {
    if (m.castle == 1) return "0-0";
    if (m.castle == 2) return "0-0-0";
    std::string text;
    const int32_t piece = bd.squares[m.fy * 8 + m.fx];
    const int32_t target = bd.squares[m.ty * 8 + m.tx];
    const int32_t kind = piece < 0 ? -piece : piece;
    if (kind == PAWN) {
        if (target != 0 || m.ep != 0) {
            text += static_cast<char>('a' + m.fx);
            text += 'x';
        }
    } else {
        static const char letters[] = "  RNBQK";
        if (kind >= ROOK && kind <= KING) text += letters[kind];
        if (target != 0) text += 'x';
    }
    text += static_cast<char>('a' + m.tx);
    text += static_cast<char>('8' - m.ty);
    return text;
}

// The keys a position is looked up by: its FEN text, and after a double step that no pawn can
// take en passant also the text without the square, the one the same position has when it is
// reached by another move order (1. d4 e6 2. c4 d5 and 1. d4 d5 2. c4 e6). The exact text
// comes first, so books that keep the square after every double step still match.
std::vector<std::string> book_position_keys(const Board& bd, int side, const int32_t castle[4],
                                            const Move* last) {
    std::vector<std::string> keys{position_fen(bd, side, castle, last)};
    const std::string& fen = keys[0];
    if (last == nullptr || fen.size() < 2 || fen.compare(fen.size() - 2, 2, " -") == 0) return keys;
    Board work = bd;
    const int base = side == WHITE ? 0 : 2;
    const int n = gen_moves(work, side, castle[base], castle[base + 1], last, 1, BOOK_PLY);
    for (int i = 0; i < n; i++)
        if (move_list[BOOK_PLY].moves[i].ep != 0) return keys;
    keys.push_back(position_fen(bd, side, castle, nullptr));
    return keys;
}

// An option as the book keeps it: the seven move fields and the weight, nothing else.
Move book_option(const Move& m, int32_t weight) {
    Move opt = {};
    opt.fx = m.fx;
    opt.fy = m.fy;
    opt.tx = m.tx;
    opt.ty = m.ty;
    opt.castle = m.castle;
    opt.ep = m.ep;
    opt.promotion = m.promotion;
    opt.score = weight;
    return opt;
}

std::string book_file_name() {
    return paths.work_path + "/" + "book.dat";
}

// Reads the book file into `book`; false when it is missing, unreadable or not a regular file
// (a FIFO would block the reader, a device has no book).
static bool read_book_file(const std::string& name, Book& book) {
    book.entries.clear();
    if (!regular_file(name)) return false;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) return false;
    BookReader in{f};
    for (;;) {
        int c = next_char(in);
        if (c == EOF || c == '#') break;
        BookEntry entry;
        entry.has_comments = true;
        while (c != '$' && c != EOF) {
            entry.fen += static_cast<char>(c);
            c = next_char(in);
        }
        // A file cut off inside a FEN text ends with the entries before it.
        if (c == EOF) break;
        c = next_char(in);
        while (c != '\n' && c != EOF) {
            entry.comments += static_cast<char>(c);
            c = next_char(in);
        }
        if (c != EOF) read_moves(in, entry);
        book.entries.push_back(std::move(entry));
    }
    std::fclose(f);
    return true;
}

Book load_openings() {
    Book book;
    const std::string name = book_file_name();
    if (!read_book_file(name, book)) {
        con_printf("Failed to load opening book %s\n", name.c_str());
        return book;
    }
    con_printf("Loading opening book ... ");
    con_printf("%ld Positions Loaded OK\n", static_cast<long>(book.entries.size()));
    return book;
}

// Writes the book through `file` (opened here on the book file) and commits it; says so when
// it failed.
static bool write_book_file(AtomicFile& file, const Book& book) {
    const std::string name = book_file_name();
    // Written beside the book and renamed over it, so that a failed write (a full disk, a
    // folder that takes no new file) leaves the old book whole.
    if (atomic_open(file, name) && write_book(atomic_stream(file), book) && atomic_commit(file))
        return true;
    atomic_abandon(file);
    con_printf("Failed to save opening book %s\n", name.c_str());
    return false;
}

bool save_openings(const Book& book) {
    AtomicFile file;
    return write_book_file(file, book);
}

bool update_book(Book& book, const std::function<bool(Book&)>& change) {
    AtomicFile file;
    atomic_lock(file, book_file_name());
    // Another program sharing the folder may have changed the file since it was read: the
    // change is made to the file as it is now. A book file gone or emptied meanwhile leaves
    // the book in memory to change.
    Book current;
    if (read_book_file(book_file_name(), current) && !current.entries.empty())
        book = std::move(current);
    if (!change(book)) return true;
    return write_book_file(file, book);
}

void free_openings(Book& book) {
    book.entries.clear();
    book.entries.shrink_to_fit();
}

std::optional<Move> check_opening(const Board& bd, int side, const int32_t castle[4],
                                  const Move* last, const Book& book) {
    if (book.entries.empty()) return std::nullopt;
    const BookEntry* e = find_position(book, book_position_keys(bd, side, castle, last), nullptr);
    if (e == nullptr || e->moves.empty()) return std::nullopt;
    int64_t sum = 0;
    for (const Move& m : e->moves) sum += m.score;
    if (sum <= 0) return std::nullopt;

    // Only moves that are legal here are played: a hand-edited book may hold anything.
    // Negative weights mark moves never to play and take no share of the choice.
    Board work = bd;
    const int base = side == WHITE ? 0 : 2;
    const int n = gen_moves(work, side, castle[base], castle[base + 1], last, 1, BOOK_PLY);
    std::vector<const Move*> playable;
    int64_t total = 0;
    for (size_t k = 0; k < e->moves.size(); k++) {
        const Move& m = e->moves[k];
        if (m.score <= 0) continue;
        // A move listed twice (a book edited by hand) is its first option, as learning and
        // book_move_status take it.
        bool listed_before = false;
        for (size_t j = 0; j < k && !listed_before; j++)
            listed_before = moves_equal(&e->moves[j], &m);
        if (listed_before) continue;
        // The generator makes no rook promotions; one is legal wherever the queen's is.
        Move wanted = m;
        if (wanted.promotion == ROOK) wanted.promotion = QUEEN;
        if (wanted.promotion == -ROOK) wanted.promotion = -QUEEN;
        for (int i = 0; i < n; i++) {
            if (moves_equal(&wanted, &move_list[BOOK_PLY].moves[i])) {
                playable.push_back(&m);
                total += m.score;
                break;
            }
        }
    }
    if (total <= 0) return std::nullopt;
    int64_t r = platform.random();
    if (total > std::numeric_limits<int32_t>::max())
        r = (r << 31) | static_cast<int64_t>(platform.random());
    r %= total;
    const Move* chosen = playable.back();
    for (const Move* m : playable) {
        r -= m->score;
        if (r < 0) {
            chosen = m;
            break;
        }
    }
    Move best = book_option(*chosen, 0);
    best.captured = bd.squares[best.ty * 8 + best.tx];
    best.score = static_cast<int32_t>(chosen->score * int64_t{100} / total);
    return best;
}

int book_move_status(const Board& bd, int side, const int32_t castle[4], const Move* last,
                     const Move* mv, const Book& book) {
    if (book.entries.empty() || mv == nullptr) return 0;
    const BookEntry* e = find_position(book, book_position_keys(bd, side, castle, last), nullptr);
    if (e == nullptr) return 0;
    for (const Move& opt : e->moves)
        if (moves_equal(&opt, &*mv)) return opt.score > 0 ? 1 : -1;
    return 0;
}

void learn_opening(int loser, int moves, Book& book, LearnMode mode) {
    const int64_t limit = learn_limit(loser, moves, mode);
    if (limit == 0 || book.entries.empty()) return;
    if (mode != LEARN_GAME_MODE) {
        replay_game(history, loser, limit, book, mode, nullptr);
        return;
    }
    const bool saved = update_book(book, [&](Book& current) {
        con_printf("\nUpdating Opening Book:\n");
        if (!replay_game(history, loser, limit, current, LEARN_GAME_MODE, nullptr))
            con_printf("No Changes Made!\n");
        con_printf("Saving Opening Book - ");
        return true;
    });
    if (saved) con_printf("OK!\n");
}

// Learns the lines of a scan file into the book; each line's moves are read into a record of
// their own (the game's history is not touched).
static void scan_lines(const std::vector<std::string>& lines, Book& book) {
    std::vector<Move> moves(HISTORY_SIZE, NO_MOVE);
    FenIndex index;
    for (size_t i = 0; i < book.entries.size(); i++) index.emplace(book.entries[i].fen, i);
    for (size_t i = 0; i < lines.size(); i++) {
        int count = 0;
        read_game_line(lines[i], static_cast<int>(i) + 1, moves.data(), count);
        if (count == 0) continue;
        // Side to move after the last move, and the move number it is played at.
        const int side = count % 2 == 0 ? WHITE : BLACK;
        const int move_number = count / 2 + 1;
        con_printf(".");
        const int64_t limit = learn_limit(side, move_number, SCANBOOK_MODE);
        if (limit != 0 && !book.entries.empty())
            replay_game(moves.data(), side, limit, book, SCANBOOK_MODE, &index);
    }
}

void scan_book(Book& book) {
    const DialogResult chosen = file_dialog(DIALOG_SCANBOOK);
    std::FILE* f = std::fopen(chosen.path.c_str(), "rb");
    if (f == nullptr) {
        out_printf("\n!!! Cannot Open File !!!");
        out_flush();
        return;
    }
    con_printf("\nScanning File ");
    // The whole file is read first, so that the book's lock is held only while it is changed.
    std::vector<std::string> lines;
    std::string line;
    for (;;) {
        line.clear();
        int c = std::getc(f);
        if (c == EOF) break;
        while (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            c = std::getc(f);
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] < 'a' || line[0] > 'h') break;
        lines.push_back(line);
    }
    std::fclose(f);
    const auto finish = [] {
        out_puts("\nBook Scanned O.K.");
        out_flush();
    };
    // Without a book nothing is learned; saving would only replace whatever file is there
    // (one that could not be read at start-up) with an empty book.
    if (book.entries.empty()) {
        scan_lines(lines, book);
        finish();
        return;
    }
    update_book(book, [&](Book& current) {
        scan_lines(lines, current);
        finish();
        return !current.entries.empty();
    });
}

void book_selftest(const Book& book) {
    int32_t seconds = 0, max_weight = 0, skip = 0, study = 0;
    con_printf("Thinking time (s) : ");
    read_int(seconds);
    con_printf("Ignore Entries with > # Total Weighting : ");
    read_int(max_weight);
    con_printf("Ignore first # entries : ");
    read_int(skip);
    con_printf("Number of Entries to Study : ");
    read_int(study);
    if (skip > 0) con_printf("Ignoring ");
    // Tenths of a second must fit the allowance field.
    if (seconds < 0) seconds = 0;
    if (seconds > 100000000) seconds = 100000000;

    if (!book.entries.empty() && study > 0) {
        int studied = 0;
        bool skipping = false;
        int number = 0;
        for (const BookEntry& e : book.entries) {
            if (studied >= study) break;
            number++;
            if (number <= skip) {
                con_printf(".");
                continue;
            }
            if (total_weight(e) > max_weight) {
                if (!skipping) con_printf("Ignoring ");
                skipping = true;
                con_printf(".");
                continue;
            }
            skipping = false;
            studied++;
            study_entry(e, number, seconds);
        }
    }
    con_printf("Study Finished!\n");
}
