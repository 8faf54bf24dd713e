#include "harness.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "board/board.h"
#include "board/fen.h"
#include "board/keys.h"
#include "board/movelist.h"
#include "board/rules.h"
#include "book/book.h"
#include "console/computer.h"
#include "console/game.h"
#include "console/loop.h"
#include "console/startup.h"
#include "console/xboard.h"
#include "eval/eval.h"
#include "files/epd.h"
#include "files/pgn.h"
#include "files/savegame.h"
#include "io/console.h"
#include "io/input.h"
#include "io/paths.h"
#include "io/platform.h"
#include "search/movegen.h"
#include "search/search.h"
#include "search/timing.h"
#include "search/ttable.h"

#ifndef VARNOKIN_SOURCE_DIR
#error "the harness reads the shipped weights from the source tree"
#endif

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// The scratch working folder every input starts from: the shipped weights and small versions
// of every other data file, under short names the fuzzer can find (g.chs, p.pgn, t.epd, s.txt).

const char BOOK_TEXT[] =
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -$\n"
    "e2e4{10} d2d4{6} g1f3{2} c2c4{0}\n"
    "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3$   // 1. e4\n"
    "e7e5{8} c7c5{5}\n"
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6$   // 1. e4 e5\n"
    "g1f3{9}\n"
    "rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq -$\n"
    "b8c6{4}\n"
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -$\n"
    "f1c4{3} f1b5{3}\n"
    "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -$\n"
    "e1g1[1,0,0]{2} c2c3{1}\n"
    "#END#\n";

const char SAVED_GAME[] =
    "#VARNOKIN SAVEGAME#\n1\n2\n1\n12\n12\n5\n0\n0\n1\n1\n1\n1\n1\n"
    "-2 -3 -4 -5 -6 -4 -3 -2\n-1 -1 -1 -1 0 -1 -1 -1\n0 0 0 0 0 0 0 0\n0 0 0 0 -1 0 0 0\n"
    "0 0 0 0 1 0 0 0\n0 0 0 0 0 0 0 0\n1 1 1 1 0 1 1 1\n2 3 4 5 6 4 3 2\n"
    "4,6 4,4 [0][0][0][0]\n4,1 4,3 [0][0][0][0]";

const char PGN_TEXT[] =
    "[Event \"One\"]\n[White \"W\"]\n[Black \"B\"]\n[Result \"1-0\"]\n\n"
    "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 5. d4 exd4 6. e5 d5 7. exf6 dxc4 1-0\n\n"
    "[Event \"Two\"]\n[Result \"0-1\"]\n\n1. f3 e5 2. g4 Qh4# 0-1\n";

const char EPD_TEXT[] =
    "6k1/5ppp/8/8/8/8/8/R5K1 w - - bm Ra8#; id \"mate in one\";\n"
    "4k3/8/8/3q4/8/8/3R4/4K3 w - - bm Rxd5; id \"free queen\";\n";

const char SCAN_TEXT[] = "e2e4 e7e5 g1f3 b8c6 f1b5\nd2d4 d7d5 c2c4 e7e6\n";

// A fixed wall clock in seconds, and search clocks (processor and steady wall microseconds)
// that jump at every reading, so that nothing depends on the speed of the machine.
constexpr int64_t FIXED_WALL_SECONDS = 1700000000;
// Each reading of a search clock is this much later than the one before: a search goes a little
// past its minimum depth, whatever time it is given.
constexpr int64_t SECONDS_PER_READING = 30;
// Readings of the search clocks one input may take; a session that asks for more (a long AUTO
// run, the computer playing itself) is cut off there, which is no finding.
constexpr int64_t CLOCK_READINGS = 20000;
// The same for a command-line session, where the computer may play both sides from the start.
constexpr int64_t CMDLINE_CLOCK_READINGS = 12;
// Search nodes one input may take, counted at the clock readings. The search polls the clock
// only now and then (at the first plies, and every 1024 quiescence nodes), so under a long time
// limit each reading can stand for a large tree; this bounds the work itself.
constexpr int64_t SESSION_NODES = 300000;
// Computer moves one loop session may make.
constexpr int COMPUTER_MOVES = 4;
// Lines one loop session may dispatch.
constexpr int LOOP_LINES = 200;

struct SessionBudget {};

struct Harness {
    bool ready = false;
    std::string work;  // the scratch working folder, ending in "/"
    std::string err;   // console text of the current input
    std::string out;   // standard-output text of the current input
    int64_t clock_readings = 0;
    int64_t clock_limit = 0;
    int64_t nodes_spent = 0;  // search nodes of the iterations already over
    int64_t nodes_seen = 0;   // the node count of the running iteration at the last reading
    int32_t depth_cap = 0;    // the computer's search depth and quiescence depth at most
    int32_t quiescence_cap = 0;
    int env_mode = 0;  // 0 the folder, 1 unset, 2 a path too long to take
    std::string long_path;
    EvalTables tables;  // as start-up left them
    KeyTables keys;
    Book book;                                               // the small book, as loaded
    std::vector<std::pair<std::string, std::string>> files;  // name in the folder, contents
};

Harness harness;

[[noreturn]] void fail(const std::string& what) {
    throw FuzzFailure{what};
}

int64_t fixed_wall() {
    return FIXED_WALL_SECONDS;
}

int64_t fast_cpu() {
    int64_t n = ++harness.clock_readings;
    if (n > harness.clock_limit) throw SessionBudget{};
    // Each iteration counts its nodes from 0.
    if (search.nodes < harness.nodes_seen) harness.nodes_spent += harness.nodes_seen;
    harness.nodes_seen = search.nodes;
    if (harness.nodes_spent + harness.nodes_seen > SESSION_NODES) throw SessionBudget{};
    return n * SECONDS_PER_READING * 1000000;
}

int no_shell(const char*) {
    return 0;
}

const char* harness_env(const char* name) {
    if (std::strcmp(name, "VARNOKIN_PATH") != 0) return nullptr;
    if (harness.env_mode == 1) return nullptr;
    if (harness.env_mode == 2) return harness.long_path.c_str();
    return harness.work.c_str();
}

void keep_interrupt() {}

void install_platform() {
    platform.wall_seconds = fixed_wall;
    platform.cpu_microseconds = fast_cpu;
    platform.seed_random = default_seed_random;
    platform.random = default_random;
    platform.shell = no_shell;
    platform.get_env = harness_env;
    platform.ignore_interrupt = keep_interrupt;
    platform.wall_microseconds = fast_cpu;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) fail("cannot write the scratch file " + path);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// Removes whatever an input left in the folder and writes the data files afresh.
void restore_work_folder() {
    std::error_code ec;
    std::vector<fs::path> extra;
    for (auto it = fs::recursive_directory_iterator(harness.work, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string rel = it->path().string().substr(harness.work.size());
        if (rel == "games" || rel == "tests") continue;
        bool known = false;
        for (const auto& f : harness.files) known = known || f.first == rel;
        if (!known) extra.push_back(it->path());
    }
    for (const fs::path& p : extra) fs::remove_all(p, ec);
    fs::create_directories(harness.work + "games", ec);
    fs::create_directories(harness.work + "tests", ec);
    for (const auto& f : harness.files) write_file(harness.work + f.first, f.second);
}

void remove_work_folder() {
    if (harness.work.empty()) return;
    std::error_code ec;
    fs::remove_all(harness.work, ec);
}

// A run that ends on a finding leaves its folder behind: folders named after a process that
// is gone are removed.
void remove_stale_folders(const std::string& base) {
    std::error_code ec;
    const std::string prefix = "varnokin-fuzz-";
    for (const auto& entry : fs::directory_iterator(base, ec)) {
        std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string digits = name.substr(prefix.size());
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        if (!fs::exists("/proc/" + digits)) fs::remove_all(entry.path(), ec);
    }
}

void setup() {
    if (harness.ready) return;
    std::string base = fs::is_directory("/dev/shm") ? "/dev/shm" : fs::temp_directory_path();
    remove_stale_folders(base);
    harness.work = base + "/varnokin-fuzz-" + std::to_string(getpid()) + "/";
    std::error_code ec;
    fs::remove_all(harness.work, ec);
    if (!fs::create_directory(harness.work, ec)) fail("cannot make the scratch folder");
    std::atexit(remove_work_folder);
    harness.long_path = std::string(5000, 'x') + "/";

    harness.files = {
        {"chessdat.dat", read_file(VARNOKIN_SOURCE_DIR "/data/chessdat.dat")},
        {"book.dat", BOOK_TEXT},
        {"games/g.chs", SAVED_GAME},
        {"p.pgn", PGN_TEXT},
        {"tests/t.epd", EPD_TEXT},
        {"s.txt", SCAN_TEXT},
    };
    if (harness.files[0].second.empty()) fail("the shipped weights file is missing");
    restore_work_folder();

    install_platform();
    std::string discard;
    console_capture(&discard, &discard);
    set_work_path(harness.work);
    platform.seed_random(1);
    init_eval();
    init_search();
    harness.tables = eval_tables;
    harness.keys = key_tables;
    harness.book = load_openings();
    console_capture(nullptr, nullptr);
    if (harness.book.entries.size() != 6) fail("the harness book did not load");
    harness.ready = true;
}

// The state every input starts from.
void begin_input(bool restore_files) {
    setup();
    harness.clock_readings = 0;
    harness.clock_limit = CLOCK_READINGS;
    harness.nodes_spent = 0;
    harness.nodes_seen = 0;
    // Sessions play a few moves to see that the game goes on: the shallowest search does (the
    // search itself is exercised by the soak games).
    harness.depth_cap = 2;
    harness.quiescence_cap = 0;
    harness.env_mode = 0;
    harness.err.clear();
    harness.out.clear();
    console_reset();
    console_capture(&harness.err, &harness.out);
    install_platform();
    set_work_path(harness.work);
    platform.seed_random(1);
    eval_tables = harness.tables;
    key_tables = harness.keys;
    table_release();
    search_clock = SearchClock{};
    eval_scratch = EvalScratch{};
    reset_game_state();
    reset_xboard_state();
    init_search();
    if (restore_files) restore_work_folder();
    input_from_string("");
}

std::string text_of(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::vector<std::string> split_lines(const std::string& text, size_t most) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size() && lines.size() < most) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Rules every state of the game must keep

bool board_sane(const int32_t squares[64], int side, std::string& why) {
    int kings[2] = {0, 0};
    for (int i = 0; i < 64; i++) {
        int p = squares[i];
        if (p < -KING || p > KING) {
            why = "piece code " + std::to_string(p) + " on square " + std::to_string(i);
            return false;
        }
        if (p == KING) kings[0]++;
        if (p == -KING) kings[1]++;
        if ((p == PAWN || p == -PAWN) && (i < 8 || i >= 56)) {
            why = "pawn on square " + std::to_string(i);
            return false;
        }
    }
    if (kings[0] != 1 || kings[1] != 1) {
        why = "kings " + std::to_string(kings[0]) + "/" + std::to_string(kings[1]);
        return false;
    }
    if (side != WHITE && side != BLACK) {
        why = "side " + std::to_string(side);
        return false;
    }
    Board bd = board_from_squares(squares);
    if (in_check(bd, 3 - side)) {
        why = "the side not to move is in check";
        return false;
    }
    return true;
}

bool same_squares(const int32_t* a, const int32_t* b) {
    return std::equal(a, a + 64, b);
}

// The settings hold values some command or option can give them.
void check_settings(const char* where) {
    auto range = [&](const char* name, int64_t v, int64_t lo, int64_t hi) {
        if (v < lo || v > hi)
            fail(std::string(where) + ": " + name + " is " + std::to_string(v) + ", outside " +
                 std::to_string(lo) + ".." + std::to_string(hi));
    };
    range("search_depth", game.search_depth, 2, 49);
    range("quiescence_depth", game.quiescence_depth, 0, 30);
    range("hash_size", game.hash_size, 0, 16);
    range("time_limit", game.time_limit, 0, 43200);
    range("white_skill", game.white_skill, 0, 12);
    range("black_skill", game.black_skill, 0, 12);
    range("computer_side", game.computer_side, 0, 3);
    range("fight_to_death", game.fight_to_death, 0, 1);
    range("learning_on", game.learning_on, 0, 1);
    range("book_on", game.book_on, 0, 1);
    range("auto_move", game.auto_move, 0, 1);
    range("learnable", game.learnable, 0, 1);
    range("automoves", game.automoves, 0, INT32_MAX);
}

// Keeps the computer's work small (checked first, so a value no command gives is a finding).
void limit_settings() {
    game.search_depth = std::min(game.search_depth, harness.depth_cap);
    game.quiescence_depth = std::min(game.quiescence_depth, harness.quiescence_cap);
    game.hash_size = std::min(game.hash_size, 4);
    game.automoves = std::min(game.automoves, 3);
}

// Replays the history from the initial position; the position it reaches.
bool replay_history(int half_moves, int32_t out[64]) {
    Board bd = reset_board();
    for (int i = 0; i < half_moves; i++) {
        Move m = history[i];
        if (m.fx < 0 || m.fx > 7 || m.fy < 0 || m.fy > 7 || m.tx < 0 || m.tx > 7 || m.ty < 0 ||
            m.ty > 7)
            return false;
        make_move(bd, m, i % 2 == 0 ? WHITE : BLACK);
    }
    std::copy(bd.squares, bd.squares + 64, out);
    return true;
}

void check_game(const std::string& where) {
    std::string why;
    if (!board_sane(game.squares, game.side_to_move, why)) fail(where + ": the game's " + why);
    if (game.move_number < 1) fail(where + ": move number " + std::to_string(game.move_number));
    int half = current_half_move();
    if (half > HISTORY_SIZE) fail(where + ": half-move " + std::to_string(half));
    for (int c : game.castle)
        if (c != 0 && c != 1) fail(where + ": castling right " + std::to_string(c));
    check_settings(where.c_str());
    // A learnable game is one the book can replay: its history leads to the position.
    if (game.learnable == 1) {
        int32_t replayed[64];
        if (!replay_history(half, replayed) || !same_squares(replayed, game.squares))
            fail(where + ": learnable game whose history does not lead to the position");
    }
}

struct Snapshot {
    int32_t squares[64];
    int32_t side;
    int32_t half;
};

Snapshot snapshot() {
    Snapshot s;
    std::copy(game.squares, game.squares + 64, s.squares);
    s.side = game.side_to_move;
    s.half = current_half_move();
    return s;
}

// Lines that set up a position or walk back, rather than play a move.
bool sets_position(const std::string& line) {
    std::string word = line.substr(0, line.find(' '));
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const char* const words[] = {"fen",  "load", "import", "new",  "reset",  "setboard",
                                        "goto", "r",    "retake", "undo", "remove", "edit"};
    for (const char* w : words)
        if (word == w) return true;
    return false;
}

// A step that played one half-move: its history entry replays it and takes it back.
void check_move_step(const Snapshot& before, const std::string& where) {
    if (current_half_move() != before.half + 1 || before.half < 0 || before.half >= HISTORY_SIZE)
        return;
    Move m = history[before.half];
    if (m.fx < 0 || m.fx > 7 || m.fy < 0 || m.fy > 7 || m.tx < 0 || m.tx > 7 || m.ty < 0 ||
        m.ty > 7)
        fail(where + ": the move played has no squares in the history");
    int32_t mover = before.squares[m.fy * 8 + m.fx];
    if (mover == 0 || (mover > 0) != (before.side == WHITE))
        fail(where + ": the move played does not start on a piece of the mover");
    Board bd = board_from_squares(before.squares);
    make_move(bd, m, before.side);
    if (!same_squares(bd.squares, game.squares))
        fail(where + ": the history entry does not replay the move played");
    unmake_move(bd, m, before.side);
    if (!same_squares(bd.squares, before.squares))
        fail(where + ": the history entry does not take the move back");
}

// Makes a folder the current directory for its lifetime (nothing for an empty name).
struct InFolder {
    std::string previous;
    explicit InFolder(const std::string& folder) {
        if (folder.empty()) return;
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) == nullptr || chdir(folder.c_str()) != 0)
            fail("cannot enter " + folder);
        previous = cwd;
    }
    ~InFolder() {
        if (!previous.empty() && chdir(previous.c_str()) != 0) std::abort();
    }
};

void compare_books(const Book& a, const Book& b, const char* what);
void rights_of(const std::string& fen, int32_t castle[4]);
bool placement_complete(const std::string& placement);

// Whenever the book file changes, it holds the book the program has in memory.
void check_book_file(std::string& last_text, const std::string& where) {
    std::string text = read_file(book_file_name());
    if (text == last_text) return;
    last_text = text;
    std::string discard = harness.err;
    Book on_disk = load_openings();
    harness.err.swap(discard);
    compare_books(game.book, on_disk, (where + ": the book file").c_str());
}

// DFEN shows the game: placement, side to move and castling rights.
void check_dfen(const std::string& where) {
    size_t at = harness.err.rfind("FEN is: ");
    if (at == std::string::npos) fail(where + ": no FEN shown");
    std::istringstream fields(harness.err.substr(at + 8, harness.err.find('\n', at) - at - 8));
    std::string placement, side, rights;
    fields >> placement >> side >> rights;
    Board bd = get_board_fen(placement.c_str());
    if (!placement_complete(placement) || !same_squares(bd.squares, game.squares))
        fail(where + ": DFEN shows another position: " + placement);
    if (side != (game.side_to_move == WHITE ? "w" : "b")) fail(where + ": DFEN shows another side");
    int32_t castle[4];
    rights_of("- - " + rights, castle);
    for (int i = 0; i < 4; i++)
        if (castle[i] != game.castle[i]) fail(where + ": DFEN shows other castling rights");
}

// The command loop as command_loop runs it, with the game checked after every step and the
// computer's work kept small.
void run_loop(const std::string& input) {
    // A file name may climb out of its folder ("../"), as a user may ask; a fuzzer must not
    // write files across the machine, so such sessions are not run.
    if (input.find("../") != std::string::npos) return;
    // The EPD logs of TEST are written to the current directory: the scratch folder's.
    InFolder in_folder(harness.work);
    input_from_string(input);
    int computer_moves = 0;
    std::string book_text = read_file(book_file_name());
    try {
        for (int lines = 0; lines < LOOP_LINES;) {
            check_game("before a turn");
            limit_settings();
            Snapshot before = snapshot();
            if (begin_turn()) {
                if (computer_moves >= COMPUTER_MOVES) {
                    game.computer_side = COMPUTER_NONE;
                    game.automoves = 0;
                    continue;
                }
                computer_moves++;
                computer_move(false);
                check_game("after a computer move");
                check_move_step(before, "after a computer move");
                check_book_file(book_text, "after a computer move");
                continue;
            }
            std::string line;
            if (!read_line(line)) {
                end_program(false);
                return;
            }
            lines++;
            if (line.empty()) continue;
            bool end = run_line(line) == LineResult::end_program;
            std::string where = "after the line \"" + line.substr(0, 60) + "\"";
            if (end) return;  // the book is released by then
            check_game(where);
            if (!sets_position(line)) check_move_step(before, where);
            check_book_file(book_text, where);
            if (is_command(line, "DFEN") && console.protocol_version < 2) check_dfen(where);
        }
        end_program(false);
    } catch (const InputEnded&) {
        end_program(false);
    }
}

// Runs one target body; a session that ran out of clock readings simply ends.
template <typename F>
void guarded(F body) {
    try {
        body();
    } catch (const SessionBudget&) {
    } catch (const InputEnded&) {}
}

// ---------------------------------------------------------------------------------------------
// Positions the evaluation is scored on: the opening, a middle game and each kind of ending.

const char* const EVAL_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w",
    "8/5k2/8/3P4/8/8/4K3/8 w",
    "8/8/4k3/8/2p5/8/3K1P2/8 b",
    "8/5k2/8/3RP3/8/r7/4K3/8 w",
    "8/8/3nk3/8/8/3NK3/8/8 w",
    "6k1/5p2/8/8/8/8/1B3PK1/8 w",
    "4k3/8/8/8/8/8/2Q5/4K3 b",
    "r3k2r/pPppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PpPBBPPP/R3K2R w",
};

Board eval_board(const char* text, int& side) {
    const char* space = std::strchr(text, ' ');
    side = space && space[1] == 'b' ? BLACK : WHITE;
    Board bd = get_board_fen(text);
    recount_pieces(bd);
    recount_pawns(bd);
    return bd;
}

// The board as a search root without castling rights or a last move.
void set_up_fuzz_root(const Board& bd, int side) {
    set_up_root({bd, side, {0, 0, 0, 0}, NO_MOVE}, {12, 1, 0});
}

// ---------------------------------------------------------------------------------------------
// Book helpers

void compare_books(const Book& a, const Book& b, const char* what) {
    if (a.entries.size() != b.entries.size())
        fail(std::string(what) + ": " + std::to_string(a.entries.size()) + " entries became " +
             std::to_string(b.entries.size()));
    for (size_t i = 0; i < a.entries.size(); i++) {
        const BookEntry& x = a.entries[i];
        const BookEntry& y = b.entries[i];
        std::string at = std::string(what) + ", entry " + std::to_string(i);
        if (x.fen != y.fen) fail(at + ": the position text changed");
        if (x.comments != y.comments) fail(at + ": the comment changed");
        if (x.moves.size() != y.moves.size()) fail(at + ": the number of moves changed");
        for (size_t j = 0; j < x.moves.size(); j++) {
            const Move& m = x.moves[j];
            const Move& n = y.moves[j];
            if (m.fx != n.fx || m.fy != n.fy || m.tx != n.tx || m.ty != n.ty ||
                m.castle != n.castle || m.ep != n.ep || m.promotion != n.promotion ||
                m.score != n.score)
                fail(at + ", move " + std::to_string(j) + " changed");
        }
    }
}

// The castling field of a book position text (the third field), as rights.
void rights_of(const std::string& fen, int32_t castle[4]) {
    std::istringstream fields(fen);
    std::string placement, side, rights;
    fields >> placement >> side >> rights;
    castle[0] = rights.find('K') != std::string::npos;
    castle[1] = rights.find('Q') != std::string::npos;
    castle[2] = rights.find('k') != std::string::npos;
    castle[3] = rights.find('q') != std::string::npos;
}

// A placement of eight ranks of eight squares.
bool placement_complete(const std::string& placement) {
    int row = 0, column = 0;
    for (char c : placement) {
        if (c == '/') {
            if (column != 8) return false;
            row++;
            column = 0;
        } else if (c >= '1' && c <= '8') {
            column += c - '0';
        } else if (std::strchr("PRNBQKprnbqk", c) != nullptr) {
            column++;
        } else {
            return false;
        }
        if (column > 8) return false;
    }
    return row == 7 && column == 8;
}

// A won game of sixteen moves for learning (learning leaves games of fourteen moves or fewer
// alone): 1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. O-O Nf6 5. d3 d6 6. c3 a6 7. a4 h6 8. h3 O-O
// 9. Re1 Re8 10. Nbd2 Be6 11. Bxe6 Rxe6 12. Nf1 d5 13. exd5 Nxd5 14. Ng3 Qd6 15. Ne4 Qe7
// 16. Nxc5 Qxc5.
const char* const LEARN_GAME[] = {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "f8c5", "e1g1", "g8f6",
                                  "d2d3", "d7d6", "c2c3", "a7a6", "a2a4", "h7h6", "h2h3", "e8g8",
                                  "f1e1", "f8e8", "b1d2", "c8e6", "c4e6", "e8e6", "d2f1", "d6d5",
                                  "e4d5", "f6d5", "f1g3", "d8d6", "g3e4", "d6e7", "e4c5", "e7c5"};
constexpr int LEARN_HALF_MOVES = sizeof LEARN_GAME / sizeof LEARN_GAME[0];

void play_learn_game() {
    Board bd = reset_board();
    int32_t castle[4] = {1, 1, 1, 1};
    const Move* last = nullptr;
    for (int i = 0; i < LEARN_HALF_MOVES; i++) {
        const char* t = LEARN_GAME[i];
        int side = i % 2 == 0 ? WHITE : BLACK;
        int base = side == WHITE ? 0 : 2;
        int n = gen_moves(bd, side, castle[base], castle[base + 1], last, 1, 0);
        const Move* found = nullptr;
        for (int j = 0; j < n && !found; j++) {
            const Move& g = move_list[0].moves[j];
            bool castling = g.castle != 0 && t[0] == 'e' && t[2] == (g.castle == 1 ? 'g' : 'c');
            if (castling || (g.castle == 0 && g.fx == t[0] - 'a' && g.fy == '8' - t[1] &&
                             g.tx == t[2] - 'a' && g.ty == '8' - t[3]))
                found = &g;
        }
        if (!found) fail(std::string("the learning game's move ") + t + " is not legal");
        Move m = *found;
        m.score = 0;
        if (m.castle != 0) {  // the history holds castling as the king's move
            m.fx = 4;
            m.tx = m.castle == 1 ? 6 : 2;
        }
        if (m.castle != 0 || std::abs(bd.squares[m.fy * 8 + m.fx]) == KING)
            castle[base] = castle[base + 1] = 0;
        make_move(bd, m, side);
        history[i] = m;
        last = &history[i];
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The targets

// The weights file: any text is read, and the evaluation and a small search stay in bounds.
void fuzz_weights(const uint8_t* data, size_t size) {
    begin_input(false);
    guarded([&] {
        load_weights_text(text_of(data, size));
        for (const char* text : EVAL_POSITIONS) {
            int side;
            Board bd = eval_board(text, side);
            const SearchContext& ctx = search.ctx[0];
            for (int s = WHITE; s <= BLACK; s++) {
                set_up_fuzz_root(bd, s);
                std::memset(eval_scratch.white_attacks, 0, sizeof eval_scratch.white_attacks);
                std::memset(eval_scratch.black_attacks, 0, sizeof eval_scratch.black_attacks);
                int score = defsc(s, bd, ctx);
                if (score <= -MATE_SCORE + 1000 || score >= MATE_SCORE - 1000)
                    fail("a static score of " + std::to_string(score) + " looks like a mate");
            }
        }
        // A short search of an ending reads the tables over many more positions.
        int side;
        Board bd = eval_board(EVAL_POSITIONS[4], side);
        set_up_fuzz_root(bd, side);
        Move best = comp(bd, 0, 0, 0, 1);
        if (best.fx < 0) fail("no move found with weights from the file");
    });
    eval_tables = harness.tables;
}

// The book file: loaded, written back and read again unchanged, looked up in its own
// positions, learned into and studied.
void fuzz_book(const uint8_t* data, size_t size) {
    begin_input(true);
    guarded([&] {
        write_file(book_file_name(), text_of(data, size));
        Book book = load_openings();
        save_openings(book);
        Book again = load_openings();
        compare_books(book, again, "the book written back");

        // Lookups from the entries' own positions, where they are positions a game can reach.
        int looked = 0;
        for (const BookEntry& e : book.entries) {
            if (looked >= 16) break;
            std::string placement = e.fen.substr(0, e.fen.find(' '));
            if (!placement_complete(placement)) continue;
            Board bd = get_board_fen(placement.c_str());
            size_t space = e.fen.find(' ');
            int side =
                space != std::string::npos && e.fen.compare(space, 3, " b ") == 0 ? BLACK : WHITE;
            std::string why;
            if (!board_sane(bd.squares, side, why)) continue;
            int32_t castle[4];
            rights_of(e.fen, castle);
            // The game only holds a right while its king and rook stand at home.
            castle[0] = castle[0] && bd.squares[60] == KING && bd.squares[63] == ROOK;
            castle[1] = castle[1] && bd.squares[60] == KING && bd.squares[56] == ROOK;
            castle[2] = castle[2] && bd.squares[4] == -KING && bd.squares[7] == -ROOK;
            castle[3] = castle[3] && bd.squares[4] == -KING && bd.squares[0] == -ROOK;
            looked++;
            std::optional<Move> mv = check_opening(bd, side, castle, nullptr, book);
            if (!mv) continue;
            Board work = bd;
            int base = side == WHITE ? 0 : 2;
            int n = gen_moves(work, side, castle[base], castle[base + 1], nullptr, 1, 0);
            // The generator makes no rook promotions: one is legal where the queen's is.
            int promotion = mv->promotion;
            if (promotion == ROOK || promotion == -ROOK) promotion = promotion / ROOK * QUEEN;
            bool legal = false;
            for (int i = 0; i < n && !legal; i++) {
                const Move& g = move_list[0].moves[i];
                legal = (mv->castle != 0 && mv->castle == g.castle) ||
                        (g.fx == mv->fx && g.fy == mv->fy && g.tx == mv->tx && g.ty == mv->ty &&
                         g.castle == mv->castle && g.ep == mv->ep && g.promotion == promotion);
            }
            if (!legal) fail("the book offered an illegal move in " + e.fen);
            if (mv->score < 0 || mv->score > 100) fail("a book percentage outside 0..100");
            int status = book_move_status(bd, side, castle, nullptr, &*mv, book);
            if (status != 1)
                fail("the book gives the move it offered in " + e.fen + " the status " +
                     std::to_string(status));
        }

        // Learning a won game into the book, which is saved and must read back the same.
        play_learn_game();
        learn_opening(BLACK, LEARN_HALF_MOVES / 2 + 1, book, LEARN_GAME_MODE);
        Book learned = load_openings();
        compare_books(book, learned, "the book after learning");
    });
}

// FEN placements: the reader keeps its board consistent and reads back what it writes; the
// FEN command through the loop takes only positions the rules can play.
void fuzz_fen(const uint8_t* data, size_t size) {
    begin_input(true);
    std::string text = text_of(data, size);
    std::string placement(text.c_str());  // the reader takes a C string
    Board bd = get_board_fen(placement.c_str());
    int kings[2] = {0, 0};
    for (int i = 0; i < 64; i++) {
        int p = bd.squares[i];
        if (p < -KING || p > KING) fail("get_board_fen placed the code " + std::to_string(p));
        if (p == KING) kings[0]++;
        if (p == -KING) kings[1]++;
    }
    for (int s = 0; s < 2; s++) {
        KingSquare k = bd.king[s];
        if (k.x == -1 && k.y == -1) {
            if (kings[s] != 0) fail("a king on the board without its king field");
        } else if (k.x < 0 || k.x > 7 || k.y < 0 || k.y > 7 ||
                   bd.squares[k.y * 8 + k.x] != (s == 0 ? KING : -KING)) {
            fail("a king field that points at no king");
        }
    }
    Board counted = bd;
    recount_pieces(counted);
    recount_pawns(counted);
    if (std::memcmp(counted.piece_count, bd.piece_count, sizeof bd.piece_count) != 0 ||
        std::memcmp(counted.pawn_count, bd.pawn_count, sizeof bd.pawn_count) != 0)
        fail("get_board_fen left piece counts that differ from its squares");
    std::string written = board_to_fen(bd, WHITE, 0, 0, 0, 0, nullptr);
    if (!placement_complete(written.substr(0, written.find(' '))))
        fail("board_to_fen wrote an incomplete placement: " + written);
    Board back = get_board_fen(written.c_str());
    if (!same_squares(back.squares, bd.squares)) fail("a written FEN reads back differently");

    guarded(
        [&] { run_loop("fen\n" + text + "\ndfen\nboard\nd\na\nmoves\n1\n3\ncmove\ncomp\nr\n"); });
}

// EPD lines: every line is parsed within its fields' room; the first line is run as a whole
// one-line TEST (or EPDANALY) suite with a one-second limit and a log.
void fuzz_epd(const uint8_t* data, size_t size) {
    begin_input(true);
    std::string text = text_of(data, size);
    guarded([&] {
        for (const std::string& line : split_lines(text, 32)) {
            for (EpdMode mode : {EPDANALY_MODE, TEST_MODE}) {
                EpdFields fields;
                for (std::string& b : fields.best) b = "-";
                int r = parse_epd(line, fields, mode);
                if (r < EPD_TOO_MANY || r > EPD_MAX_BEST)
                    fail("parse_epd returned " + std::to_string(r));
                if (r < 0) continue;
                if (mode == EPDANALY_MODE && r != 0) fail("EPDANALY parse counted best moves");
                if (fields.placement.size() > EPD_PLACEMENT_ROOM ||
                    fields.castling.size() > EPD_CASTLING_ROOM ||
                    fields.en_passant.size() > EPD_EP_ROOM)
                    fail("an EPD field longer than its room was accepted");
                for (const std::string& b : fields.best)
                    if (b.size() > EPD_MOVE_ROOM) fail("an EPD best move longer than its room");
            }
        }
        std::string first = text.substr(0, text.find('\n'));
        write_file(harness.work + "tests/f.epd", first + "\n");
        EpdMode mode =
            first.find("bm") != std::string::npos || first.find("pm") != std::string::npos
                ? TEST_MODE
                : EPDANALY_MODE;
        InFolder in_folder(harness.work);  // where the log is written
        input_from_string("f.epd\n1\nyes\n");
        run_epd(12, 12, 1, 8, mode);
        // The matching's complaint ends its line, which an echo of the given best moves (each
        // followed by a blank) never does.
        if (harness.err.find("ERROR 1 IN SAME_MOVE!\n") != std::string::npos)
            fail("the searched move was not a move of the position");
        // The log is an EPD file again: its line reads back as the position searched (fields
        // of printable characters come back as they were given, empty ones as "-").
        std::string log = read_file("f.out");
        std::remove("f.out");
        EpdFields given, logged;
        auto printable = [](const std::string& f) {
            for (char c : f)
                if (c < 33 || c > 126) return false;
            return true;
        };
        auto dash = [](const std::string& f) { return f.empty() ? std::string("-") : f; };
        if (!log.empty() && parse_epd(first, given, EPDANALY_MODE) >= 0 &&
            printable(given.castling) && printable(given.en_passant)) {
            std::string logged_line = log.substr(0, log.find('\n'));
            if (log.back() != '\n' || parse_epd(logged_line, logged, EPDANALY_MODE) < 0 ||
                logged.placement != given.placement ||
                logged.side_char != (given.side_char == 'w' ? 'w' : 'b') ||
                logged.castling != dash(given.castling) ||
                logged.en_passant != dash(given.en_passant))
                fail("the log line does not read back as the position: " + logged_line);
        }
    });
}

// PGN files: every game the reader returns is a sequence of legal moves; IMPORT and STUDY
// take the file through the loop.
void fuzz_pgn(const uint8_t* data, size_t size) {
    begin_input(true);
    std::string text = text_of(data, size);
    guarded([&] {
        if (!text.empty()) {
            std::vector<char> buffer(text.begin(), text.end());
            std::FILE* f = fmemopen(buffer.data(), buffer.size(), "r");
            if (f == nullptr) fail("fmemopen");
            int games = count_pgn_games(f);
            if (games < 0) fail("a negative number of games");
            std::rewind(f);
            for (int g = 0; g < 64 && !std::feof(f); g++) {
                std::optional<std::vector<Move>> moves = read_pgn_game(f);
                if (!moves) {
                    if (std::feof(f)) break;
                    continue;
                }
                if (moves->size() > HISTORY_SIZE) fail("a game longer than the history");
                Board bd = reset_board();
                int side = WHITE;
                for (size_t i = 0; i < moves->size(); i++) {
                    Move m = (*moves)[i];
                    std::string at = "game " + std::to_string(g) + ", move " + std::to_string(i);
                    if (m.fx < 0 || m.fx > 7 || m.fy < 0 || m.fy > 7 || m.tx < 0 || m.tx > 7 ||
                        m.ty < 0 || m.ty > 7)
                        fail(at + ": squares off the board");
                    int32_t p = bd.squares[m.fy * 8 + m.fx];
                    if (p == 0 || (p > 0) != (side == WHITE)) fail(at + ": not the mover's piece");
                    make_move(bd, m, side);
                    std::string why;
                    if (!board_sane(bd.squares, 3 - side, why)) fail(at + ": " + why);
                    side = 3 - side;
                }
            }
            std::fclose(f);
        }
        write_file(harness.work + "f.pgn", text);
        game.book = harness.book;
        run_loop("import\nf.pgn\n1\ndfen\nmoves\n1\n600\nr\nstudy\nf.pgn\n0\nA\nN\n");
    });
}

// Saved games: a file that loads saves and loads back the same; LOAD through the loop takes
// only games the rules can play.
void fuzz_savegame(const uint8_t* data, size_t size) {
    begin_input(true);
    std::string text = text_of(data, size);
    write_file(harness.work + "games/f.chs", text);
    guarded([&] {
        input_from_string("f.chs\n");
        std::optional<GameRecord> rec = loadgame(history);
        if (rec) {
            int moves = 2 * rec->move_number - (rec->side_to_move == WHITE ? 2 : 1);
            if (moves < 0 || moves > HISTORY_SIZE) fail("a loaded game with no room for its moves");
            std::vector<Move> first(history, history + moves);
            input_from_string("h.chs\n");
            savegame(rec->squares, &*rec, rec->castle);
            for (int i = 0; i < HISTORY_SIZE; i++) history[i] = Move{};
            input_from_string("h.chs\n");
            std::optional<GameRecord> again = loadgame(history);
            if (!again) fail("a saved game does not load back");
            if (std::memcmp(&*rec, &*again, sizeof(GameRecord)) != 0)
                fail("a saved game loads back with other fields");
            for (int i = 0; i < moves; i++) {
                const Move& a = first[i];
                const Move& b = history[i];
                if (a.fx != b.fx || a.fy != b.fy || a.tx != b.tx || a.ty != b.ty ||
                    a.castle != b.castle || a.ep != b.ep || a.promotion != b.promotion ||
                    a.captured != b.captured)
                    fail("move line " + std::to_string(i) + " loads back differently");
            }
        }
        reset_game_state();
        run_loop("load\nf.chs\nmoves\n1\n600\ndfen\ncmove\ncomp\nr\nsave\nh2.chs\n");
    });
}

// The command line: options in any order and form, and the three ways the working path can
// come from the environment.
void fuzz_cmdline(const uint8_t* data, size_t size) {
    begin_input(true);
    std::vector<std::string> args = split_lines(text_of(data, size), 32);
    for (std::string& a : args) a = std::string(a.c_str());  // arguments are C strings
    // With the computer on a side the session is one of its games: kept short.
    game.book = Book();
    for (const std::string& a : args) apply_option(a.c_str());
    if (game.computer_side != COMPUTER_NONE) {
        args.push_back("D2");
        args.push_back("H4");
    }
    // Playing both sides it plays until the clock readings run out; a deep quiescence setting
    // would make each of those searches long even at the minimum depth.
    if (game.computer_side == COMPUTER_BOTH) args.push_back("Q0");
    std::vector<std::string> argv_text{"varnokin"};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    begin_input(false);
    harness.clock_limit = CMDLINE_CLOCK_READINGS;
    harness.env_mode = static_cast<int>(args.size() % 3);
    // Without a usable VARNOKIN_PATH the program reads "./": the session runs in the folder.
    InFolder in_folder(harness.env_mode != 0 ? harness.work : std::string());
    guarded([&] {
        int status = varnokin_main(static_cast<int>(argv_text.size()), argv.data());
        if (status != 0 && status != 1) fail("exit status " + std::to_string(status));
        if (status == 1) check_game("at the end of the session");
    });
}

// The command loop fed any sequence of lines: moves, commands, answers to prompts and the
// engine protocol's words.
void fuzz_loop(const uint8_t* data, size_t size) {
    begin_input(true);
    game.book = harness.book;
    guarded([&] { run_loop(text_of(data, size)); });
}

const FuzzTarget fuzz_targets[] = {
    {"weights", fuzz_weights}, {"book", fuzz_book}, {"fen", fuzz_fen},
    {"epd", fuzz_epd},         {"pgn", fuzz_pgn},   {"savegame", fuzz_savegame},
    {"cmdline", fuzz_cmdline}, {"loop", fuzz_loop}, {nullptr, nullptr},
};

int fuzz_main(void (*run)(const uint8_t*, size_t), const uint8_t* data, size_t size) {
    try {
        run(data, size);
    } catch (const FuzzFailure& f) {
        std::fprintf(stderr, "\n==== FUZZ FINDING: %s\n", f.what.c_str());
        const std::string& text = harness.err;
        std::fprintf(stderr, "==== last console text:\n%s\n",
                     text.substr(text.size() > 4000 ? text.size() - 4000 : 0).c_str());
        std::abort();
    }
    return 0;
}

void fuzz_teardown() {
    if (!harness.ready) return;
    console_capture(nullptr, nullptr);
    console_reset();
    platform_reset();
    remove_work_folder();
    harness = Harness();
    reset_game_state();
    set_work_path("./");
}

const std::string& fuzz_console_text() {
    return harness.err;
}
