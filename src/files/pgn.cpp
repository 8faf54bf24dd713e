#include "files/pgn.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "board/castling.h"
#include "board/fen.h"
#include "board/rules.h"
#include "files/setting_ranges.h"
#include "io/atomic_file.h"
#include "io/console.h"
#include "io/dialog.h"
#include "io/input.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

constexpr size_t TOKEN_BUFFER = 1024;  // longest move token kept, terminator included

// ---------------------------------------------------------------------------------------------
// Lines of the file

int peek_char(std::FILE* f) {
    int c = std::fgetc(f);
    if (c != EOF) std::ungetc(c, f);
    return c;
}

void skip_rest_of_line(std::FILE* f) {
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {}
}

// Skips the lines before the first game's tags.
void skip_to_tags(std::FILE* f) {
    int c;
    while ((c = peek_char(f)) != EOF && c != '[') skip_rest_of_line(f);
}

// Skips movetext up to the next line that begins with "[" outside a comment (the next game's
// tags), which is left unread. Comments are followed the way the movetext reader follows
// them, so both agree on where a game ends.
void skip_movetext(std::FILE* f, bool line_start) {
    int depth = 0;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        if (depth > 0) {
            if (c == '{') ++depth;
            if (c == '}') --depth;
        } else if (c == '{') {
            depth = 1;
        } else if (c == ';') {
            skip_rest_of_line(f);
            line_start = true;
            continue;
        } else if (c == '[' && line_start) {
            std::ungetc(c, f);
            return;
        }
        line_start = c == '\n';
    }
}

// Skips one game from its first tag line: the tag lines, then its movetext.
void skip_one_game(std::FILE* f) {
    while (peek_char(f) == '[') skip_rest_of_line(f);
    skip_movetext(f, true);
}

// ---------------------------------------------------------------------------------------------
// Legal moves of a position, to check every move read from a file

struct ReplayState {
    Position pos;
    int room;  // moves the history still holds after the start
};

ReplayState start_replay(const PgnStart& start) {
    return ReplayState{start.pos, HISTORY_SIZE - start.half_move()};
}

PgnStart initial_start() {
    PgnStart start;
    start.pos.bd = reset_board();
    return start;
}

// The tag's value when `line` is the tag pair of `name` ([Name "value"]).
bool tag_value(const std::string& line, const char* name, std::string& value) {
    const std::string head = std::string("[") + name + " \"";
    if (line.compare(0, head.size(), head) != 0) return false;
    const size_t end = line.find('"', head.size());
    if (end == std::string::npos) return false;
    value = line.substr(head.size(), end - head.size());
    return true;
}

// The start a game's tags give; false, with the reason, when their position cannot be played.
bool start_from_tags(const std::vector<std::string>& tags, PgnStart& start, std::string& why) {
    std::string set_up, fen;
    for (const std::string& t : tags) {
        tag_value(t, "SetUp", set_up);
        tag_value(t, "FEN", fen);
    }
    if (set_up != "1" || fen.empty()) return true;
    std::istringstream in(fen);
    std::string placement, side, rights = "-", ep = "-";
    int halfmoves = 0, fullmove = 1;
    in >> placement >> side >> rights >> ep >> halfmoves >> fullmove;
    if (side != "w" && side != "b") {
        why = "Not a Playable Position";
        return false;
    }
    start.set_up = true;
    start.pos.bd = get_board_fen(placement.c_str());
    start.pos.side = side == "w" ? WHITE : BLACK;
    why = unplayable_reason(start.pos.bd.squares, start.pos.side);
    if (!why.empty()) return false;
    castling_rights_from_text(start.pos.castle, rights, start.pos.bd.squares);
    start.move_number = clamp_setting(fullmove, SET_UP_MOVE_NUMBER);
    start.pos.last = en_passant_step(start.pos.bd.squares, start.pos.side, ep);
    return true;
}

int piece_side(int code) {
    return code > 0 ? WHITE : code < 0 ? BLACK : 0;
}

struct MoveSet {
    int count = 0;
    Move moves[MAX_MOVES];
};

void add_if_legal(ReplayState& st, Move mv, MoveSet& out) {
    if (out.count >= MAX_MOVES) return;
    make_move(st.pos.bd, mv, st.pos.side);
    bool legal = in_check(st.pos.bd, st.pos.side) == 0;
    unmake_move(st.pos.bd, mv, st.pos.side);
    if (legal) out.moves[out.count++] = mv;
}

Move plain_move(int fx, int fy, int tx, int ty) {
    Move mv = NO_MOVE;
    mv.fx = fx;
    mv.fy = fy;
    mv.tx = tx;
    mv.ty = ty;
    return mv;
}

void pawn_moves(ReplayState& st, int x, int y, MoveSet& out) {
    int side = st.pos.side;
    int dir = side == WHITE ? -1 : 1;
    int start_row = side == WHITE ? 6 : 1;
    int last_row = side == WHITE ? 0 : 7;
    int sign = side == WHITE ? 1 : -1;
    const int32_t* sq = st.pos.bd.squares;
    auto add = [&](int tx, int ty) {
        if (ty == last_row) {
            for (int piece : {QUEEN, ROOK, BISHOP, KNIGHT}) {
                Move mv = plain_move(x, y, tx, ty);
                mv.promotion = sign * piece;
                add_if_legal(st, mv, out);
            }
        } else {
            add_if_legal(st, plain_move(x, y, tx, ty), out);
        }
    };
    int ny = y + dir;
    if (!on_board(x, ny)) return;
    if (sq[ny * 8 + x] == 0) {
        add(x, ny);
        if (y == start_row && sq[(ny + dir) * 8 + x] == 0) add(x, ny + dir);
    }
    for (int dx : {-1, 1}) {
        int tx = x + dx;
        if (!on_board(tx, ny)) continue;
        if (piece_side(sq[ny * 8 + tx]) == 3 - side) add(tx, ny);
    }
    // En passant: the last move was a double step of an enemy pawn to the square beside us.
    const Move& l = st.pos.last;
    if (l.fx >= 0 && l.castle == 0 && l.fx == l.tx && (l.fy - l.ty == 2 || l.ty - l.fy == 2) &&
        l.ty == y && (l.tx == x - 1 || l.tx == x + 1) && sq[l.ty * 8 + l.tx] == -sign &&
        sq[ny * 8 + l.tx] == 0) {
        Move mv = plain_move(x, y, l.tx, ny);
        mv.ep = x - l.tx;
        add_if_legal(st, mv, out);
    }
}

const int knight_steps[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
// Rook lines first, then bishop lines: a queen and a king use all eight.
const int line_steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

void piece_moves(ReplayState& st, int x, int y, int kind, MoveSet& out) {
    const auto& knight = knight_steps;
    const auto& lines = line_steps;
    const int32_t* sq = st.pos.bd.squares;
    auto target_ok = [&](int tx, int ty) { return piece_side(sq[ty * 8 + tx]) != st.pos.side; };
    if (kind == KNIGHT) {
        for (const auto& d : knight) {
            int tx = x + d[0], ty = y + d[1];
            if (on_board(tx, ty) && target_ok(tx, ty))
                add_if_legal(st, plain_move(x, y, tx, ty), out);
        }
        return;
    }
    int first = kind == BISHOP ? 4 : 0;
    int last = kind == ROOK ? 4 : 8;
    bool slides = kind != KING;
    for (int d = first; d < last; ++d) {
        int tx = x + lines[d][0], ty = y + lines[d][1];
        while (on_board(tx, ty)) {
            if (target_ok(tx, ty)) add_if_legal(st, plain_move(x, y, tx, ty), out);
            if (sq[ty * 8 + tx] != 0 || !slides) break;
            tx += lines[d][0];
            ty += lines[d][1];
        }
    }
}

// Every legal move of the side to move, in board order of the from-squares; castling as the
// king's move with its castle field.
void legal_moves(ReplayState& st, MoveSet& out) {
    out.count = 0;
    int sign = st.pos.side == WHITE ? 1 : -1;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            int code = st.pos.bd.squares[y * 8 + x] * sign;
            if (code <= 0) continue;
            if (code == PAWN)
                pawn_moves(st, x, y, out);
            else
                piece_moves(st, x, y, code, out);
        }
    }
    int row = st.pos.side == WHITE ? 7 : 0;
    int ks = st.pos.side == WHITE ? 0 : 2;
    for (int wing = 1; wing <= 2; ++wing) {
        if (castle_legal(st.pos.side, wing, st.pos.bd, st.pos.castle[ks], st.pos.castle[ks + 1]) !=
            1)
            continue;
        if (out.count >= MAX_MOVES) break;
        Move mv = plain_move(4, row, wing == 1 ? 6 : 2, row);
        mv.castle = wing;
        out.moves[out.count++] = mv;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading one move token

enum class TokenKind { SKIP, MOVE, FAILED };

bool is_file(char c) {
    return c >= 'a' && c <= 'h';
}
bool is_rank(char c) {
    return c >= '1' && c <= '8';
}

// The piece a move text names by its letter: R, N, B, Q or K (a pawn move names none).
int piece_letter(char c) {
    return c == 'P' ? 0 : std::max(0, piece_of_letter(c));
}

bool is_result(const std::string& t) {
    return t.find("1-0") != std::string::npos || t.find("0-1") != std::string::npos ||
           t.find("1/2") != std::string::npos || t == "*";
}

// What a move token asks for: a castling wing, or a piece (PAWN for a pawn move) going to a
// square, with the optional from-file, from-rank and promotion.
struct MoveText {
    int wing = 0;
    int piece = 0;
    int from_x = -1;
    int from_y = -1;
    int to_x = -1;
    int to_y = -1;
    int promotion = 0;     // unsigned piece code
    bool squares = false;  // coordinate form ("c8-b7", "e1g1"): any piece on the from-square
};

// Parses the part of a token after any move number; false when it is no move of any kind.
bool parse_move_text(std::string t, MoveText& m) {
    // Check, mate and annotation signs after the move carry nothing for the move itself.
    while (!t.empty() && std::strchr("+#!?", t.back()) != nullptr) t.pop_back();
    if (t.empty()) return false;
    if (t[0] == 'O' || t[0] == 'o' || t[0] == '0') {
        int rings = 0;
        for (char c : t) {
            if (c == 'O' || c == 'o' || c == '0')
                ++rings;
            else if (c != '-')
                return false;
        }
        if (rings != 2 && rings != 3) return false;
        m.wing = rings == 2 ? 1 : 2;
        return true;
    }
    size_t i = 0;
    m.piece = piece_letter(t[0]);
    if (m.piece != 0)
        i = 1;
    else
        m.piece = PAWN;
    // The destination is the last square written; what stands before it may name the from-file
    // and from-rank, what follows it a promotion.
    size_t dest = std::string::npos;
    for (size_t k = i; k + 1 < t.size(); ++k)
        if (is_file(t[k]) && is_rank(t[k + 1])) dest = k;
    if (dest == std::string::npos) return false;
    m.to_x = t[dest] - 'a';
    m.to_y = '8' - t[dest + 1];
    size_t k = i;
    if (k < dest && is_file(t[k])) m.from_x = t[k++] - 'a';
    if (k < dest && is_rank(t[k])) m.from_y = '8' - t[k++];
    if (k < dest && (t[k] == 'x' || t[k] == ':' || t[k] == '-')) ++k;
    if (k != dest) return false;
    m.squares = i == 0 && m.from_x >= 0 && m.from_y >= 0;
    std::string rest = t.substr(dest + 2);
    if (m.piece == PAWN) {
        if (!rest.empty() && (rest[0] == '=' || rest[0] == '(' || rest[0] == '/')) {
            if (rest.size() < 2) return false;
            m.promotion =
                piece_letter(static_cast<char>(std::toupper(static_cast<unsigned char>(rest[1]))));
            if (m.promotion == 0 || m.promotion == KING) return false;
        } else if (!rest.empty()) {
            // old files write d1Q
            m.promotion =
                piece_letter(static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0]))));
            if (m.promotion == 0 || m.promotion == KING) return false;
        }
    }
    return true;
}

bool matches(const MoveText& m, const Move& mv, const Board& bd, int side) {
    if (m.wing != 0) return mv.castle == m.wing;
    if (mv.tx != m.to_x || mv.ty != m.to_y) return false;
    int code = std::abs(bd.squares[mv.fy * 8 + mv.fx]);
    if (m.from_x >= 0 && mv.fx != m.from_x) return false;
    if (m.from_y >= 0 && mv.fy != m.from_y) return false;
    if (m.squares && code != PAWN) return m.promotion == 0;
    if (code != m.piece) return false;
    if (m.piece == PAWN) {
        if (m.from_x < 0 && mv.fx != mv.tx) return false;  // a capture names its file
        if (mv.promotion != 0) {
            int want = m.promotion != 0 ? m.promotion : QUEEN;
            if (mv.promotion != (side == WHITE ? want : -want)) return false;
        } else if (m.promotion != 0) {
            return false;
        }
    }
    return true;
}

// Reads one token of the movetext. A readable move is played on the replay board and stored.
TokenKind read_token(const std::string& token, ReplayState& st, std::vector<Move>& moves) {
    std::string t = token;
    // "12.", "12...", and "12.Nf3" glued to its move: the move is what follows the dots.
    size_t digits = 0;
    while (digits < t.size() && std::isdigit(static_cast<unsigned char>(t[digits]))) ++digits;
    if (digits > 0 && digits < t.size() && t[digits] == '.') {
        size_t dots = digits;
        while (dots < t.size() && t[dots] == '.') ++dots;
        t = t.substr(dots);
        if (t.empty()) return TokenKind::SKIP;
    }
    // An en-passant capture may carry its mark: "exd6ep", "exd6e.p.".
    for (const char* mark : {"e.p.", "ep"}) {
        size_t n = std::strlen(mark);
        if (t.size() > n + 1 && t.compare(t.size() - n, n, mark) == 0 &&
            is_rank(t[t.size() - n - 1]))
            t.erase(t.size() - n);
    }
    if (t.size() < 2 || t.find('.') != std::string::npos || t == "ep") return TokenKind::SKIP;
    if (is_result(t) || t[0] == '$') return TokenKind::SKIP;

    MoveText m;
    bool parsed = parse_move_text(t, m);
    MoveSet legal;
    legal_moves(st, legal);
    const Move* found = nullptr;
    if (parsed) {
        for (int i = 0; i < legal.count && !found; ++i)
            if (matches(m, legal.moves[i], st.pos.bd, st.pos.side)) found = &legal.moves[i];
    }
    if (!found) {
        bool piece = parsed ? m.wing == 0 && m.piece != PAWN : piece_letter(t[0]) != 0;
        bool castle = parsed ? m.wing != 0 : t[0] == 'O' || t[0] == 'o' || t[0] == '0';
        if (piece)
            con_printf("Problem in PGN - Move %s unresolved\n", token.c_str());
        else if (!castle && !parsed)
            con_printf("Strange Pawn Move in PGN : %s\n", token.c_str());
        con_printf("Error in parsing move %s!\n", token.c_str());
        return TokenKind::FAILED;
    }
    if (static_cast<int>(moves.size()) >= st.room) {
        con_printf("Error in parsing move %s!\n", token.c_str());  // more than a game can hold
        return TokenKind::FAILED;
    }
    Move mv = *found;
    make_move(st.pos.bd, mv, st.pos.side);
    update_castling_rights(st.pos.castle, mv, st.pos.side);
    moves.push_back(mv);
    st.pos.last = mv;
    st.pos.side = 3 - st.pos.side;
    return TokenKind::MOVE;
}

// ---------------------------------------------------------------------------------------------
// Finding the movetext

// Skips what comes before a game's moves: the lines before its tags, the tag lines and blank
// lines. The movetext is the first other line after the tags, or a line beginning "1." when
// the game has no tags. False when the file ends first or the next game's tags begin.
bool find_movetext(std::FILE* f, std::vector<std::string>* tags) {
    bool seen_tags = false;
    bool after_tags = false;  // a line that is not a tag has followed the tags
    for (;;) {
        int c = peek_char(f);
        if (c == EOF) return false;
        if (c == '[') {
            if (after_tags) return false;  // a game without moves; the next one begins here
            seen_tags = true;
            std::string line;
            while ((c = std::fgetc(f)) != EOF && c != '\n') line += static_cast<char>(c);
            if (tags != nullptr) tags->push_back(line);
            continue;
        }
        while (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
            std::fgetc(f);
            c = peek_char(f);
        }
        if (c == '\n' || c == EOF) {
            if (seen_tags) after_tags = true;
            skip_rest_of_line(f);
            continue;
        }
        if (c == '%') {  // an escape line
            skip_rest_of_line(f);
            continue;
        }
        if (seen_tags) return true;
        std::fgetc(f);
        if (c == '1' && peek_char(f) == '.') {
            std::fgetc(f);  // the "1." goes with it; the first move follows
            return true;
        }
        skip_rest_of_line(f);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::optional<std::vector<Move>> read_pgn_game(std::FILE* file, PgnStart* start) {
    std::vector<std::string> tags;
    if (!find_movetext(file, start != nullptr ? &tags : nullptr)) return std::nullopt;

    PgnStart from = initial_start();
    std::string why;
    if (start != nullptr && !start_from_tags(tags, from, why)) {
        con_printf("\n    Position Refused - %s!\n", why.c_str());
        skip_movetext(file, true);
        from.refused = true;
    }
    if (start != nullptr) *start = from;
    if (from.refused) return std::nullopt;
    ReplayState st = start_replay(from);
    std::vector<Move> moves;
    std::string token;
    bool overflow = false;
    int braces = 0;      // depth of comments in braces
    int variations = 0;  // depth of variations in parentheses
    bool mate_seen = false;

    // Ends the token at a separator; false when reading must stop.
    auto finish_token = [&]() -> int {
        if (token.empty()) return 1;
        std::string t;
        t.swap(token);
        bool mate = mate_seen;
        mate_seen = false;
        if (overflow) {
            overflow = false;
            con_printf("Error in parsing move %s!\n", t.c_str());
            return -1;
        }
        TokenKind kind = read_token(t, st, moves);
        if (kind == TokenKind::FAILED) return -1;
        if (kind == TokenKind::MOVE && mate) return 0;
        return 1;
    };

    int c;
    int outcome = 1;          // 1 go on, 0 the game ended after a mate, -1 an unreadable move
    bool line_start = false;  // the character read comes first on its line
    int previous = 0;
    while (outcome == 1 && (c = std::fgetc(file)) != EOF) {
        line_start = previous == '\n';
        previous = c;
        if (braces > 0) {
            if (c == '{') ++braces;
            if (c == '}') --braces;
            continue;
        }
        if (c == '{' || c == '}' || c == '(' || c == ')' || c == ';' || c == '[' || c <= 33) {
            if (variations == 0) outcome = finish_token();
            token.clear();
            mate_seen = false;
            if (c == '[') {
                // The game ends here. A line beginning with "[" holds the next game's tags; after
                // a "[" elsewhere the rest of this game's movetext is skipped, so that the next
                // game read is the one the count of games finds.
                if (line_start)
                    std::ungetc(c, file);
                else if (outcome >= 0)
                    skip_movetext(file, false);
                break;
            }
            if (outcome != 1) {
                if (outcome == 0 && c != '\n') skip_rest_of_line(file);  // after the mate
                break;
            }
            if (c == '{') {
                braces = 1;
            } else if (c == '}') {
                con_printf("Bad Bracket Formation in PGN!\n");
            } else if (c == '(') {
                ++variations;
            } else if (c == ')') {
                if (variations > 0)
                    --variations;
                else
                    con_printf("Bad Bracket Formation in PGN!\n");
            } else if (c == ';') {
                skip_rest_of_line(file);
                previous = '\n';
            }
            continue;
        }
        if (variations > 0) continue;  // moves of a variation are never played
        if (c == '#') mate_seen = true;
        if (token.size() + 1 < TOKEN_BUFFER)
            token += static_cast<char>(c);
        else
            overflow = true;
    }
    if (outcome == 1 && variations == 0) outcome = finish_token();
    if (outcome < 0) return std::nullopt;
    return moves;
}

int count_pgn_games(std::FILE* file) {
    skip_to_tags(file);
    int games = 0;
    while (peek_char(file) == '[') {
        skip_one_game(file);
        ++games;
    }
    return games;
}

void skip_pgn_games(std::FILE* file, int games) {
    skip_to_tags(file);
    for (int i = 0; i < games && peek_char(file) == '['; ++i) skip_one_game(file);
}

int ask_game_number(int games, bool allow_all) {
    if (games <= 1) return 1;
    int lowest = allow_all ? 0 : 1;
    for (;;) {
        if (allow_all)
            con_printf("Load Which Game Number? [1-%d, 0=all] : ", games);
        else
            con_printf("Load Which Game Number? [1-%d] : ", games);
        int32_t n = 0;
        if (read_int(n) && n >= lowest && n <= games) return n;
    }
}

// ---------------------------------------------------------------------------------------------

void export_pgn(int move_number, int side, const std::string& start_fen, int start_half) {
    DialogResult name = file_dialog(DIALOG_EXPORT);
    // Written beside the old file and renamed over it, so a failed export keeps the old one.
    AtomicFile file;
    if (!atomic_open(file, name.path)) {
        con_printf("\n!! CANNOT OPEN FILE !!");
        return;
    }
    std::FILE* f = atomic_stream(file);
    int played = 2 * move_number - 1 - (side == WHITE ? 1 : 0);
    if (played > HISTORY_SIZE) played = HISTORY_SIZE;
    auto write_move = [&](int index) {
        const Move& m = history[index];
        int mover = index % 2 == 0 ? WHITE : BLACK;
        int fx = m.fx, fy = m.fy, tx = m.tx, ty = m.ty;
        if (m.castle != 0) {  // the king's move, whatever the entry's squares hold
            fx = 4;
            tx = m.castle == 1 ? 6 : 2;
            fy = ty = mover == WHITE ? 7 : 0;
        }
        if (fx < 0 || !on_board(fx, fy) || !on_board(tx, ty)) {
            std::fprintf(f, "... ");  // no move: a position set up with Black to move
            return;
        }
        // The promotion piece, so that an under-promotion reads back as itself.
        static const char promoted[] = "  RNBQ";
        const int p = std::abs(m.promotion);
        const char* piece = m.castle == 0 && p >= ROOK && p <= QUEEN ? &promoted[p] : "";
        std::fprintf(f, "%c%d-%c%d%.1s ", 'a' + fx, 8 - fy, 'a' + tx, 8 - ty, piece);
    };
    // A set-up game names its first position, so that readers replay it from there.
    int first_move = 0;
    if (!start_fen.empty()) {
        std::fprintf(f, "[SetUp \"1\"]\n[FEN \"%s\"]\n\n", start_fen.c_str());
        first_move = start_half / 2;
    }
    // Every move number up to the current one starts its line break, the current one too when
    // White is still to play it.
    for (int i = first_move; i < move_number && 2 * i <= played; ++i) {
        if (i % 5 == 4) std::fputc('\n', f);
        if (2 * i >= played) break;
        std::fprintf(f, "%d. ", i + 1);
        write_move(2 * i);
        if (2 * i + 1 < played) write_move(2 * i + 1);
    }
    std::fprintf(f, "\n*");
    if (!atomic_commit(file)) {
        con_printf("\n!! CANNOT OPEN FILE !!");
        return;
    }
    out_puts("\nFile Exported O.K.!");
    out_flush();
}

std::optional<GameRecord> import_pgn(Move history_out[HISTORY_SIZE], PgnStart* start_out) {
    DialogResult name = file_dialog(DIALOG_IMPORT);
    FilePtr file(std::fopen(name.path.c_str(), "r"));
    if (!file) {
        out_printf("\n!!! Cannot Open File !!!");
        out_flush();
        return std::nullopt;
    }
    int games = count_pgn_games(file.get());
    std::rewind(file.get());
    int chosen = ask_game_number(games, false);
    if (chosen > 1) skip_pgn_games(file.get(), chosen - 1);
    PgnStart start;
    std::optional<std::vector<Move>> moves = read_pgn_game(file.get(), &start);
    file.reset();
    if (start.refused) return std::nullopt;
    if (!moves) start = initial_start();  // an unreadable game leaves the initial position
    if (start_out != nullptr) *start_out = start;

    // Replay from the start; nothing before it belongs to the game but the double step an
    // en-passant field names.
    Board bd = start.pos.bd;
    int side = start.pos.side;
    int move_number = start.move_number;
    int32_t castle[4] = {start.pos.castle[0], start.pos.castle[1], start.pos.castle[2],
                         start.pos.castle[3]};
    if (moves) {
        const int first = start.half_move();
        for (int k = 0; k < first; k++) history_out[k] = NO_MOVE;
        if (first > 0 && start.pos.last.fx >= 0) history_out[first - 1] = start.pos.last;
        for (Move mv : *moves) {
            make_move(bd, mv, side);
            update_castling_rights(castle, mv, side);
            Move& h = history_out[2 * (move_number - 1) + (side - 1)];
            h = NO_MOVE;
            h.fx = mv.fx;
            h.fy = mv.fy;
            h.tx = mv.tx;
            h.ty = mv.ty;
            h.castle = mv.castle;
            h.ep = mv.ep;
            h.promotion = mv.promotion;
            h.captured = mv.captured;
            h.score = 0;
            if (side == BLACK) ++move_number;
            side = 3 - side;
        }
    }
    GameRecord g{};
    g.move_number = move_number;
    g.side_to_move = side;
    for (int i = 0; i < 64; ++i) g.squares[i] = bd.squares[i];
    for (int i = 0; i < 4; ++i) g.castle[i] = castle[i];
    return g;
}
