#include "files/savegame.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files/setting_ranges.h"
#include "io/atomic_file.h"
#include "io/console.h"
#include "io/dialog.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

const char SAVE_HEADER[] = "#VARNOKIN SAVEGAME#";

// A saved game is small (the header, 21 lines of numbers and at most 1024 move lines); anything
// much larger is not one of ours.
constexpr long MAX_SAVE_BYTES = 1L << 20;

// Reads the numbers of a saved game the way "%d" and the literal parts of the format do, but
// reports every mismatch instead of leaving fields unread.
struct SaveReader {
    const std::string& text;
    size_t pos;
    bool ok;

    void skip_space() {
        while (pos < text.size() &&
               (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\r' || text[pos] == '\t'))
            ++pos;
    }

    int32_t number() {
        skip_space();
        bool negative = false;
        if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
            negative = text[pos] == '-';
            ++pos;
        }
        size_t start = pos;
        int64_t value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            value = value * 10 + (text[pos] - '0');
            if (value > 100000000) ok = false;  // far beyond any field; also stops overflow
            if (!ok) return 0;
            ++pos;
        }
        if (pos == start) ok = false;
        return ok ? static_cast<int32_t>(negative ? -value : value) : 0;
    }

    void expect(char c) {
        if (!ok) return;
        if (pos < text.size() && text[pos] == c)
            ++pos;
        else
            ok = false;
    }
};

bool in_range(int32_t v, int32_t lo, int32_t hi) {
    return v >= lo && v <= hi;
}

bool valid_promotion(int32_t p) {
    return p == 0 || in_range(p, 2, 5) || in_range(p, -5, -2);
}

// A move line as the program writes it: squares of the board (or the no-move marker in the
// from-file, which a set-up position with Black to move leaves in its first entry).
bool valid_move(const Move& mv) {
    bool squares = mv.fx == -1
                       ? in_range(mv.fy, -1, 7) && in_range(mv.tx, -1, 7) && in_range(mv.ty, -1, 7)
                       : in_range(mv.fx, 0, 7) && in_range(mv.fy, 0, 7) && in_range(mv.tx, 0, 7) &&
                             in_range(mv.ty, 0, 7);
    return squares && in_range(mv.castle, 0, 2) && in_range(mv.ep, -1, 1) &&
           valid_promotion(mv.promotion) && in_range(mv.captured, -6, 6);
}

// The numbers that the rest of the program relies on: a board with one king of each side,
// the side and move number, the settings and castling rights.
bool valid_record(const GameRecord& g) {
    if (!in_range(g.learnable, 0, 1) || g.move_number < 1 || !in_range(g.side_to_move, 1, 2))
        return false;
    if (!in_range(g.auto_move, 0, 1) || !in_range(g.fight_to_death, 0, 1)) return false;
    // The settings within the ranges the program's own commands give them: a search asked for
    // a depth beyond these would not end in any reasonable time.
    if (!in_setting_range(g.white_skill, SKILL_SAVED) ||
        !in_setting_range(g.black_skill, SKILL_SAVED) ||
        !in_setting_range(g.search_depth, DEPTH_SAVED) ||
        !in_setting_range(g.quiescence_depth, QUIESCENCE))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!in_range(g.castle[i], 0, 1)) return false;
    int kings[2] = {0, 0};
    for (int i = 0; i < 64; ++i) {
        if (!in_range(g.squares[i], -6, 6)) return false;
        if (g.squares[i] == KING) ++kings[0];
        if (g.squares[i] == -KING) ++kings[1];
    }
    return kings[0] == 1 && kings[1] == 1;
}

int saved_move_count(int move_number, int side) {
    return 2 * move_number - (side == WHITE ? 2 : 1);
}

}  // namespace

void savegame(const int32_t squares[64], const GameRecord* game, const int32_t castle[4]) {
    if (game == nullptr) {
        con_printf("Game Data not Initialised Properly in savegame()!\n");
        return;
    }
    int moves = saved_move_count(game->move_number, game->side_to_move);
    if (moves < 0 || moves > HISTORY_SIZE) {
        con_printf("Game Data not Initialised Properly in savegame()!\n");
        return;
    }
    DialogResult name = file_dialog(DIALOG_SAVE_LOAD);
    // Written beside the old file and renamed over it, so a failed save keeps the old game.
    AtomicFile file;
    if (!atomic_open(file, name.path)) {
        out_printf("\n!!! Cannot Open File !!!");
        out_flush();
        return;
    }
    std::FILE* f = atomic_stream(file);
    std::fprintf(f, "%s\n%d", SAVE_HEADER, game->learnable);
    const int32_t settings[] = {game->move_number,
                                game->side_to_move,
                                game->white_skill,
                                game->black_skill,
                                game->search_depth,
                                game->auto_move,
                                game->fight_to_death,
                                castle[0],
                                castle[1],
                                castle[2],
                                castle[3],
                                game->quiescence_depth};
    for (int32_t v : settings) std::fprintf(f, "\n%d", v);
    for (int y = 0; y < 8; ++y) {
        std::fputc('\n', f);
        for (int x = 0; x < 8; ++x) std::fprintf(f, x ? " %d" : "%d", squares[y * 8 + x]);
    }
    for (int i = 0; i < moves; ++i) {
        const Move& m = history[i];
        std::fprintf(f, "\n%d,%d %d,%d [%d][%d][%d][%d]", m.fx, m.fy, m.tx, m.ty, m.castle, m.ep,
                     m.promotion, m.captured);
    }
    // A full disk or a failing device shows up at the flush or the close: say so rather than
    // report a save that did not happen.
    if (!atomic_commit(file)) {
        out_printf("\n!!! Cannot Open File !!!");
    } else {
        out_puts("\nFile Saved O.K.");
    }
    out_flush();
}

std::optional<GameRecord> loadgame(Move moves_out[HISTORY_SIZE]) {
    DialogResult name = file_dialog(DIALOG_SAVE_LOAD);
    FilePtr file(std::fopen(name.path.c_str(), "r"));
    if (!file) {
        out_printf("\n!!! Cannot Open File !!!");
        out_flush();
        return std::nullopt;
    }
    std::string text;
    int c;
    while ((c = std::fgetc(file.get())) != EOF && static_cast<long>(text.size()) <= MAX_SAVE_BYTES)
        text += static_cast<char>(c);
    bool read_error = std::ferror(file.get()) != 0;
    file.reset();

    if (text.empty() || text[0] != '#') {
        con_printf("SAVEGAME not in Varnokin v5.2 or greater format!\n");
        return std::nullopt;
    }
    SaveReader in{text, 0, !read_error && static_cast<long>(text.size()) <= MAX_SAVE_BYTES};
    if (text.compare(0, sizeof(SAVE_HEADER) - 1, SAVE_HEADER) != 0) in.ok = false;
    in.pos = sizeof(SAVE_HEADER) - 1;

    GameRecord g{};
    g.learnable = in.number();
    g.move_number = in.number();
    g.side_to_move = in.number();
    g.white_skill = in.number();
    g.black_skill = in.number();
    g.search_depth = in.number();
    g.auto_move = in.number();
    g.fight_to_death = in.number();
    for (int i = 0; i < 4; ++i) g.castle[i] = in.number();
    g.quiescence_depth = in.number();
    for (int i = 0; i < 64; ++i) g.squares[i] = in.number();

    int moves = in.ok && valid_record(g) ? saved_move_count(g.move_number, g.side_to_move) : -1;
    if (moves > HISTORY_SIZE) moves = -1;
    std::vector<Move> read_moves;
    for (int i = 0; i < moves && in.ok; ++i) {
        Move m = moves_out[i];  // the fields a move line does not hold stay as they were
        m.fx = in.number();
        in.expect(',');
        m.fy = in.number();
        m.tx = in.number();
        in.expect(',');
        m.ty = in.number();
        in.skip_space();
        int32_t* fields[] = {&m.castle, &m.ep, &m.promotion, &m.captured};
        for (int32_t* field : fields) {
            in.expect('[');
            *field = in.number();
            in.expect(']');
        }
        if (!valid_move(m)) in.ok = false;
        read_moves.push_back(m);
    }
    if (moves < 0 || !in.ok) {
        con_printf("Corrupt SAVEGAME file!\n");
        return std::nullopt;
    }
    for (int i = 0; i < moves; ++i) moves_out[i] = read_moves[i];
    return g;
}
