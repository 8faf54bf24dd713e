#include "files/epd.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "board/castling.h"
#include "board/display.h"
#include "board/fen.h"
#include "board/poslist.h"
#include "board/rules.h"
#include "files/setting_ranges.h"
#include "io/console.h"
#include "io/dialog.h"
#include "io/input.h"
#include "search/search.h"

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

// Piece letters by type (index 1..6); pawns have none in move text.
static const char piece_letter[] = {' ', 'P', 'R', 'N', 'B', 'Q', 'K'};

static char file_char(int x) {
    return static_cast<char>('a' + x);
}

static char rank_char(int y) {
    return static_cast<char>('8' - y);
}

static char promotion_letter(int code) {
    int type = std::abs(code);
    return type >= ROOK && type <= QUEEN ? piece_letter[type] : '?';
}

// ---------------------------------------------------------------------------------------------
// Move text

// The castling word at the start of a text, in lower case ("o-o", "o-o-o"), accepting the
// letter O in either case and the digit 0; empty when the text is no castling word. Check,
// mate and comment signs may follow it.
static std::string castling_word(const char* text) {
    std::string word;
    size_t i = 0;
    for (; text[i] != '\0'; i++) {
        char c = text[i];
        if (c == 'o' || c == 'O' || c == '0')
            word += 'o';
        else if (c == '-')
            word += '-';
        else
            break;
    }
    if (text[i] != '\0' && std::strchr("+#!?", text[i]) == nullptr) return std::string();
    return word == "o-o" || word == "o-o-o" ? word : std::string();
}

int same_move(const Move& mv, const char* text, const Board& bd) {
    if (text == nullptr || !move_on_board(mv)) return 0;
    int p = std::abs(bd.squares[mv.fy * 8 + mv.fx]);
    int c = std::abs(bd.squares[mv.ty * 8 + mv.tx]);
    if (p > KING) p = 0;
    if (p == 0) con_write("ERROR 1 IN SAME_MOVE!\n");

    // Castling words are compared in full, so that the king side never agrees with "o-o-o".
    if (mv.castle != 0) {
        const char* expected = mv.castle == 1 ? "o-o" : mv.castle == 2 ? "o-o-o" : nullptr;
        if (expected == nullptr) {
            con_write("ERROR 2 IN SAME_MOVE!");
            return 0;
        }
        return castling_word(text) == expected ? 1 : 0;
    }

    // The move proper ends where check, mate or comment signs begin.
    const std::string given(text);
    const size_t core = std::min(given.size(), given.find_first_of("+#!?"));

    std::string expected;
    if (p >= ROOK) {
        expected += piece_letter[p];
        // A given text longer than the plain form names the piece's file or rank (or both).
        size_t plain = 3 + (given.find('x') < core ? 1 : 0);
        if (core > plain && given[0] == piece_letter[p]) {
            if (core - plain >= 2) {
                expected += file_char(mv.fx);
                expected += rank_char(mv.fy);
            } else if (given[1] >= 60) {
                expected += file_char(mv.fx);
            } else {
                expected += rank_char(mv.fy);
            }
        }
    }
    // A pawn that changes file captures, en passant included (written exd6 as usual).
    if (p == PAWN && mv.fx != mv.tx) {
        expected += file_char(mv.fx);
        expected += 'x';
    } else if (p != PAWN && c > 0) {
        expected += 'x';
    }
    expected += file_char(mv.tx);
    expected += rank_char(mv.ty);
    if (mv.promotion != 0) {
        // The usual "=Q" and the older "Q" after the square both name the new piece.
        if (given.find('=') < core) expected += '=';
        expected += promotion_letter(mv.promotion);
    }
    return given.compare(0, expected.size(), expected) == 0 ? 1 : 0;
}

std::string san_text(const Move& mv, int piece_type) {
    if (!move_on_board(mv)) return "-";
    std::string text;
    if (mv.castle == 1) {
        text = "o-o";
    } else if (mv.castle == 2) {
        text = "o-o-o";
    } else if (piece_type == -1) {
        text += file_char(mv.fx);
        text += rank_char(mv.fy);
        if (mv.captured != 0) text += 'x';
        text += file_char(mv.tx);
        text += rank_char(mv.ty);
    } else {
        if (piece_type >= ROOK && piece_type <= KING) text += piece_letter[piece_type];
        if (piece_type == PAWN && mv.fx != mv.tx) {
            text += file_char(mv.fx);
            text += 'x';
        } else if (mv.captured != 0) {
            text += 'x';
        }
        text += file_char(mv.tx);
        text += rank_char(mv.ty);
    }
    if (mv.promotion != 0) {
        text += '=';
        text += promotion_letter(mv.promotion);
    }
    if (mv.check != 0) text += '+';
    return text;
}

void write_san(std::FILE* file, const Move& mv, int piece_type) {
    std::fputs(san_text(mv, piece_type).c_str(), file);
}

// ---------------------------------------------------------------------------------------------
// Reading EPD lines

static bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

static size_t skip_blanks(const std::string& line, size_t i) {
    while (i < line.size() && is_blank(line[i])) i++;
    return i;
}

static size_t next_blank(const std::string& line, size_t i) {
    while (i < line.size() && !is_blank(line[i])) i++;
    return i;
}

// Where the bm (or pm) operation starts: an opcode at the start of an operation, outside quoted
// operands, so that an id or a comment holding the letters is not taken for it.
static size_t find_best_move_opcode(const std::string& line, size_t i) {
    bool quoted = false;
    for (size_t k = i; k < line.size(); k++) {
        char c = line[k];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        bool starts = k == i || is_blank(line[k - 1]) || line[k - 1] == ';';
        bool opcode = (c == 'b' || c == 'p') && k + 1 < line.size() && line[k + 1] == 'm';
        if (!starts || !opcode) continue;
        if (k + 2 == line.size() || is_blank(line[k + 2]) || line[k + 2] == ';') return k;
    }
    return std::string::npos;
}

int parse_epd(const std::string& line, EpdFields& fields, EpdMode mode) {
    fields.placement.clear();
    fields.side_char = 0;
    fields.castling.clear();
    fields.en_passant.clear();
    for (std::string& best : fields.best) best = "-";
    if (line.size() > static_cast<size_t>(EPD_LINE_ROOM)) return EPD_TOO_LONG;

    const size_t n = line.size();
    size_t end = next_blank(line, 0);
    if (end >= n) {
        con_write("Bad EPD before side to move.");
        return EPD_MALFORMED;
    }
    fields.placement = line.substr(0, end);
    if (fields.placement.size() > static_cast<size_t>(EPD_PLACEMENT_ROOM)) return EPD_TOO_LONG;

    size_t i = skip_blanks(line, end);
    if (i >= n) {
        con_write("Bad EPD before E-P square.");
        return EPD_MALFORMED;
    }
    fields.side_char = static_cast<unsigned char>(line[i]);
    i = skip_blanks(line, i + 2 <= n ? i + 2 : n);
    end = next_blank(line, i);
    if (end >= n) {
        con_write("Bad EPD before E-P square.");
        return EPD_MALFORMED;
    }
    fields.castling = line.substr(i, end - i);
    if (fields.castling.size() > static_cast<size_t>(EPD_CASTLING_ROOM)) return EPD_TOO_LONG;

    i = skip_blanks(line, end);
    end = next_blank(line, i);
    fields.en_passant = line.substr(i, end - i);
    if (fields.en_passant.size() > static_cast<size_t>(EPD_EP_ROOM)) return EPD_TOO_LONG;
    if (mode == EPDANALY_MODE) return 0;

    i = skip_blanks(line, end);
    if (i >= n) {
        con_write("Bad EPD before best move.");
        return EPD_MALFORMED;
    }
    size_t op = find_best_move_opcode(line, i);
    if (op == std::string::npos) {
        con_write("No best move in EPD!");
        return EPD_MALFORMED;
    }
    // Moves follow the character after the opcode, separated by spaces, up to the ";".
    int count = 0;
    std::string move;
    for (size_t k = op + 3;; k++) {
        if (k >= n) {
            con_write("Bad Best Move Data in EPD!\n");
            return EPD_MALFORMED;
        }
        char c = line[k];
        if (!is_blank(c) && c != ';') {
            move += c;
            continue;
        }
        if (move.size() > static_cast<size_t>(EPD_MOVE_ROOM)) return EPD_TOO_LONG;
        if (count == EPD_MAX_BEST) return EPD_TOO_MANY;
        fields.best[count++] = move;
        move.clear();
        if (c == ';') return count;
    }
}

// One line without its line end; false at the end of the file with nothing read. Only the
// room of a line plus one character is kept, which is enough to refuse a longer line.
static bool read_epd_line(std::FILE* file, std::string& line) {
    line.clear();
    int c = std::fgetc(file);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        if (line.size() <= static_cast<size_t>(EPD_LINE_ROOM)) line += static_cast<char>(c);
        c = std::fgetc(file);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Position checks

// A position the rules can play (as everywhere), and, since a suite is a list of game
// positions, no more pieces than a game can produce.
static bool position_playable(const Board& bd, int side) {
    if (!unplayable_reason(bd.squares, side).empty()) return false;
    int count[2][7] = {};
    for (int sq = 0; sq < 64; sq++) {
        int code = bd.squares[sq];
        if (code != 0) count[code > 0 ? 0 : 1][std::abs(code)]++;
    }
    for (auto& c : count) {
        if (c[PAWN] > 8) return false;
        int promoted = std::max(0, c[QUEEN] - 1) + std::max(0, c[ROOK] - 2) +
                       std::max(0, c[KNIGHT] - 2) + std::max(0, c[BISHOP] - 2);
        if (promoted > 8 - c[PAWN]) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The run

// The log is written in the current directory: only the part of the typed name after its last
// "/" is used, so that a name reaching into another folder of the tests cannot place it
// elsewhere (or in a folder that does not exist).
static std::string log_file_name(const std::string& typed) {
    std::string stem = typed.size() > 4 ? typed.substr(0, typed.size() - 4) : std::string();
    size_t slash = stem.find_last_of('/');
    if (slash != std::string::npos) stem = stem.substr(slash + 1);
    if (stem.empty()) stem = "epd";
    return stem + ".out";
}

// Fills the fields the move texts read (the captured piece, check) from the board before the
// move, whatever the search left in them.
static Move describe_move(const Board& bd, const Move& mv, int side) {
    Move out = mv;
    if (!move_on_board(mv)) return out;
    int mover = bd.squares[mv.fy * 8 + mv.fx];
    int target = bd.squares[mv.ty * 8 + mv.tx];
    out.captured = target;
    if (std::abs(mover) == PAWN && mv.fx != mv.tx && target == 0) out.captured = -mover;
    if (mover == 0 || (mover > 0) != (side == WHITE) || std::abs(target) == KING) return out;
    Board after = do_move(bd, mv, side);
    int other = 3 - side;
    int kx = after.king[other - 1].x;
    int ky = after.king[other - 1].y;
    bool king_there = on_board(kx, ky) && std::abs(after.squares[ky * 8 + kx]) == KING;
    out.check = king_there && in_check(after, other) != 0 ? 1 : 0;
    return out;
}

static const char* log_time_format(int tenths) {
    if (tenths < 10) return "%.2f; bm ";
    if (tenths >= 100) return "%.0f; bm ";
    return "%.1f; bm ";
}

static long log_score(const Move& result) {
    long score = result.score;
    if (result.mate_mark == 1) return score - MATE_IN_ONE;
    if (result.mate_mark == -1) return score + MATE_IN_ONE;
    if (score >= 9501) return 32000;
    if (score <= -9501) return -32000;
    return score + search.root_eval;
}

struct EpdVerdict {
    bool agreed;      // a given best move agreed
    bool other_mate;  // the engine found a mate of its own
};

static void write_log_line(std::FILE* log, const EpdFields& fields, int count, const Board& bd,
                           int side, const Move& result, const EpdVerdict& verdict, EpdMode mode) {
    // The log is read as EPD again: the side is written as it was searched, and a field the
    // line left empty as "-", so that every field stays in its place.
    auto field = [](const std::string& f) { return f.empty() ? "-" : f.c_str(); };
    std::fprintf(log, "%s %c %s %s", fields.placement.c_str(), side == WHITE ? 'w' : 'b',
                 field(fields.castling), field(fields.en_passant));
    std::fprintf(log, " acd %d; acn %ld; acs ", search.depth_reached,
                 static_cast<long>(search.nodes));
    int tenths = search.last_elapsed;
    std::fprintf(log, log_time_format(tenths), tenths * 0.1);

    Move best = describe_move(bd, result, side);
    int piece = move_on_board(best) ? std::abs(bd.squares[best.fy * 8 + best.fx]) : 0;
    write_san(log, best, piece);
    std::fprintf(log, "; ce %ld; pv", log_score(result));

    // The variation is replayed on a copy so that each move's capture and check are known.
    int length = std::max(0, std::min<int>(search.pv_length[0], MAX_PLY));
    Board line = bd;
    int mover = side;
    bool replay = true;
    for (int i = 0; i < length; i++) {
        Move mv = search.pv[0][i];
        if (!move_on_board(mv)) break;
        int code = line.squares[mv.fy * 8 + mv.fx];
        replay = replay && code != 0 && (code > 0) == (mover == WHITE);
        if (replay) {
            mv = describe_move(line, mv, mover);
            line = do_move(line, mv, mover);
            mover = 3 - mover;
        }
        std::fputc(' ', log);
        write_san(log, mv, -1);
    }
    if (length == 0 || search.pv[0][0].fx == -1) {
        std::fputc(' ', log);
        write_san(log, best, piece);
    }

    if (mode == TEST_MODE) {
        std::fputs("; c0 \"", log);
        if (verdict.agreed) {
            std::fputs("**-Correct-**", log);
        } else if (result.score > 9000) {
            // The log judges by the score alone: a won score without a mate found reads so too.
            std::fputs("**Longer CM Found**", log);
        } else {
            std::fputs("?\?-Incorrect-?\? (", log);
            for (int i = 0; i < count; i++) std::fputs(fields.best[i].c_str(), log);
            std::fputc(')', log);
        }
        std::fputc('"', log);
    }
    std::fputs(";\n", log);
    std::fflush(log);
}

// The position of an EPD line for the search: the castling rights and the double step its
// fields name, so that en passant is searched.
static Position epd_position(const Board& bd, int side, const EpdFields& fields) {
    Position pos = {bd, side, {}, en_passant_step(bd.squares, side, fields.en_passant)};
    castling_rights_from_text(pos.castle, fields.castling, bd.squares);
    return pos;
}

static bool refuse(int result, int test) {
    const char* why = nullptr;
    if (result == EPD_TOO_LONG) why = "a field is longer than its room";
    if (result == EPD_TOO_MANY) why = "more than 10 best moves";
    if (why == nullptr) return false;
    con_printf("Test #%d : line refused (%s)\n", test, why);
    return true;
}

void run_epd(int white_skill, int black_skill, int quiescence_depth, int hash_size, EpdMode mode) {
    DialogResult chosen = file_dialog(DIALOG_EPD);
    FilePtr epd(std::fopen(chosen.path.c_str(), "r"));
    if (!epd) {
        out_printf("\n!!! Cannot Open File !!!");
        out_flush();
        return;
    }
    con_printf("%s loaded OK!\n", chosen.name.c_str());

    int32_t seconds = 5;
    con_printf("Set Time Limit");
    con_printf(" [%d] :- ", 5);
    read_int(seconds);
    seconds = clamp_with_note(seconds, TIME_LIMIT);

    std::string log_name = log_file_name(chosen.name);
    con_printf("Log to File %s [YES/NO]? ", log_name.c_str());
    std::string answer = read_word();
    FilePtr log;
    if (answer == "YES" || answer == "yes") {
        // Said only once the log is open, so a folder that takes no file is not reported as
        // logging.
        log.reset(std::fopen(log_name.c_str(), "w"));
        if (!log) {
            con_write("\n!!! Cannot Open File !!!");
            return;
        }
        con_write("Appending to output file!\n");
    }
    // A log that stops taking lines (a full disk) is said so once and written no further.
    const auto check_log = [&](bool closing) {
        if (!log) return;
        bool failed = std::ferror(log.get()) != 0;
        if (closing) failed = std::fclose(log.release()) != 0 || failed;
        if (failed) {
            con_printf("\n!!! Cannot Write Log File %s !!!\n", log_name.c_str());
            log.reset();
        }
    };

    hash_size = clamp_setting(hash_size, HASH);
    int correct = 0;
    int mates = 0;
    int tests_run = 0;
    std::string line;
    EpdFields fields;
    for (int test = 1;; test++) {
        if (!read_epd_line(epd.get(), line) || line.size() < 16) break;
        int count = parse_epd(line, fields, mode);
        if (count == EPD_MALFORMED) return;
        if (refuse(count, test)) continue;
        if (!placement_well_formed(fields.placement)) {
            con_printf("Test #%d : line refused (the placement is not a board)\n", test);
            continue;
        }
        int side = fields.side_char == 'w' ? WHITE : BLACK;
        Board bd = get_board_fen(fields.placement.c_str());
        recount_pieces(bd);
        if (!position_playable(bd, side)) {
            con_printf("Test #%d : line refused (not a playable position)\n", test);
            continue;
        }

        con_printf("Test #%d : ", test);
        con_write(side == WHITE ? "White to play\n" : "Black to play\n");
        const Position pos = epd_position(bd, side, fields);
        set_up_root(pos,
                    {side == WHITE ? white_skill : black_skill, quiescence_depth, seconds * 10});
        print_board(bd);
        con_write("Thinking  ");
        const Board before = bd;
        Move result = comp(bd, hash_size, 1, 1, 1);
        tests_run++;

        EpdVerdict verdict = {false, false};
        if (mode == TEST_MODE) {
            for (int i = 0; i < count && !verdict.agreed; i++)
                verdict.agreed = same_move(result, fields.best[i].c_str(), before) == 1;
            verdict.other_mate = !verdict.agreed && result.mate_mark == 1;
            if (verdict.agreed || verdict.other_mate) {
                correct++;
                if (result.mate_mark > 0) mates++;
            }
            con_write("---Answer");
            if (count > 1) con_putc('s');
            con_write(": ");
            for (int i = 0; i < count; i++) con_printf("%s ", fields.best[i].c_str());
            if (verdict.agreed)
                con_write("    **-Correct-**\n");
            else if (verdict.other_mate)
                con_write("**Different CM Found**\n");
            else
                con_write("   ?\?-Incorrect-?\?\n");
            con_printf("Correct So Far: %d[%d]/%d\n\n", correct, mates, tests_run);
        }
        if (log) write_log_line(log.get(), fields, count, before, side, result, verdict, mode);
        check_log(false);
    }
    check_log(true);
    if (mode == TEST_MODE && tests_run > 0) {
        con_printf("Result: %d[%d]/%d  (%d%%)[%d%%]\n\n", correct, mates, tests_run,
                   correct * 100 / tests_run, mates * 100 / tests_run);
    }
}
