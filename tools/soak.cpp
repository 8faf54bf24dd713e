// varnokin-soak: plays many games of Varnokin against itself and checks each of them with the
// program's own rules.
//
//   varnokin-soak [--games N] [--jobs J] [--program PATH] [--data DIR] [--mode MODE]
//                 [--seed S] [--only K] [--timeout SECONDS] [--logs DIR] [--nice N]
//                 [--verbose]
//
// MODE is "console" (the program plays both sides at its own prompt: BOTH after a few random
// legal moves typed in, with short limits, the book on or off), "xboard" (two programs in the
// engine protocol's second version, refereed by this tool) or "mixed" (every fourth game over
// the engine protocol; the default). PATH is the program under test (by default the varnokin
// beside this tool), DIR the shipped data (by default PATH's folder/../data, else the data
// this tool was shipped with). Every game runs in a fresh working folder and is checked move
// by move: each move must be legal in the
// referee's position, the position the program shows must be the one the move leads to, and
// the end of the game (mate, stalemate, repetition, insufficient material, resignation, full
// game record) must be announced when, and only when, it happens. A crash (exit by a signal),
// a hang (a console silent for two minutes, an engine without a move for half a minute, or a
// game past --timeout, default an hour) or any sanitizer report is a fault. The transcript of
// every faulty game is kept in the log folder; game K can be played again alone with --only K
// and the same --seed. The games run niced (--nice, default 10), J at a time (default 8).

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/castling.h"
#include "board/display.h"
#include "board/fen.h"
#include "board/movelist.h"
#include "board/rules.h"
#include "io/console.h"
#include "io/platform.h"
#include "search/movegen.h"
#include "tool_moves.h"
#include "tool_paths.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Options {
    int games = 500;
    int jobs = 8;
    std::string program;
    std::string data;
    std::string mode = "mixed";
    uint32_t seed = 1;
    int only = -1;
    int timeout = 3600;  // seconds per game at most (a silent program is a hang sooner)
    std::string logs;
    int niceness = 10;
    bool verbose = false;  // a line per game
};

// ---------------------------------------------------------------------------------------------
// The referee's position, kept with the program's own move generator and rule functions. The
// castling rights are the rules of chess (lost by a king move, or by a rook leaving or being
// taken on its corner), so a program that castles after losing the right is caught.

struct GamePosition {
    Position pos;
    int move_number;
    int half_moves;
    std::vector<std::array<int32_t, 65>> since_irreversible;  // placements and side to move
};

std::array<int32_t, 65> snapshot(const GamePosition& p) {
    std::array<int32_t, 65> s;
    for (int i = 0; i < 64; i++) s[i] = p.pos.bd.squares[i];
    s[64] = p.pos.side;
    return s;
}

GamePosition start_position() {
    GamePosition p;
    p.pos = {reset_board(), WHITE, {1, 1, 1, 1}, NO_MOVE};
    p.move_number = 1;
    p.half_moves = 0;
    p.since_irreversible = {snapshot(p)};
    return p;
}

int piece_at(const GamePosition& p, int x, int y) {
    return p.pos.bd.squares[y * 8 + x];
}

// Every legal move; with `rook_promotions` also the promotions to a rook, which a player may
// type but the search never plays.
std::vector<Move> legal_moves(const GamePosition& p, bool rook_promotions = false) {
    Board work = p.pos.bd;
    const int base = p.pos.side == WHITE ? 0 : 2;
    const int n = gen_moves(work, p.pos.side, p.pos.castle[base], p.pos.castle[base + 1],
                            last_move_of(p.pos), 1, 0);
    return root_moves(n, rook_promotions);
}

bool in_check_now(const GamePosition& p) {
    return in_check(p.pos.bd, p.pos.side) != 0;
}

int repetitions(const GamePosition& p) {
    const std::array<int32_t, 65> now = snapshot(p);
    int n = 0;
    for (const auto& s : p.since_irreversible) n += s == now ? 1 : 0;
    return n;
}

bool insufficient(const GamePosition& p) {
    return insufficient_material(p.pos.bd,
                                 side_points(p.pos.bd, WHITE) + side_points(p.pos.bd, BLACK)) != 0;
}

// The king's squares of a castling move (the generator gives castling as the rook's move).
void king_squares(const Move& m, int side, int& fx, int& fy, int& tx, int& ty) {
    fy = ty = side == WHITE ? 7 : 0;
    fx = 4;
    tx = m.castle == 1 ? 6 : 2;
}

void play(GamePosition& p, const Move& mv) {
    const int piece = piece_at(p, mv.fx, mv.fy);
    const int target = piece_at(p, mv.tx, mv.ty);
    const bool irreversible =
        mv.castle != 0 || mv.ep != 0 || piece == PAWN || piece == -PAWN || target != 0;
    update_castling_rights(p.pos.castle, mv, p.pos.side);
    Move m = mv;
    make_move(p.pos.bd, m, p.pos.side);
    p.pos.last = m;
    if (m.castle != 0)
        king_squares(m, p.pos.side, p.pos.last.fx, p.pos.last.fy, p.pos.last.tx, p.pos.last.ty);
    p.pos.side = 3 - p.pos.side;
    if (p.pos.side == WHITE) p.move_number++;
    p.half_moves++;
    if (irreversible) p.since_irreversible.clear();
    p.since_irreversible.push_back(snapshot(p));
}

bool same_squares(const Board& a, const int32_t squares[64]) {
    for (int i = 0; i < 64; i++)
        if (a.squares[i] != squares[i]) return false;
    return true;
}

char promotion_letter(int promotion, bool upper) {
    const char* letters = upper ? "..RNBQ" : "..rnbq";
    int p = promotion < 0 ? -promotion : promotion;
    return p >= 2 && p <= 5 ? letters[p] : '?';
}

// The move as the console shows it after "Best = ".
std::string console_text(const GamePosition& p, const Move& m) {
    if (m.castle == 1) return "0-0    ";
    if (m.castle == 2) return "0-0-0  ";
    const bool capture = m.ep != 0 || piece_at(p, m.tx, m.ty) != 0;
    char sep = capture ? 'x' : '-';
    char text[48];
    if (m.promotion == 0)
        std::snprintf(text, sizeof text, "%c%d %c %c%d", 'A' + m.fx, 8 - m.fy, sep, 'A' + m.tx,
                      8 - m.ty);
    else
        std::snprintf(text, sizeof text, "P%c%c%d(%c)", sep, 'A' + m.tx, 8 - m.ty,
                      promotion_letter(m.promotion, true));
    return text;
}

// The legal move that a coordinate text names, if any.
bool find_coordinate_move(const GamePosition& p, const std::string& text, Move& found) {
    for (const Move& m : legal_moves(p)) {
        if (move_coord_text(m) == text) {
            found = m;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Random numbers (the program's own generator, seeded per game so a game can be replayed).

int random_below(int n) {
    return n <= 1 ? 0 : static_cast<int>(platform.random() % n);
}

bool chance(int percent) {
    return random_below(100) < percent;
}

// ---------------------------------------------------------------------------------------------
// Child processes talking through pipes.

struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
    std::string out_text, err_text;
    int status = 0;  // raw wait status once ended
    bool ended = false;
};

std::vector<std::string> child_environment(const std::string& work) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("VARNOKIN_PATH=", 0) == 0 || v.rfind("ASAN_OPTIONS=", 0) == 0 ||
            v.rfind("UBSAN_OPTIONS=", 0) == 0)
            continue;
        env.push_back(v);
    }
    env.push_back("VARNOKIN_PATH=" + work);
    env.push_back("ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:exitcode=86");
    env.push_back("UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=87");
    return env;
}

bool spawn(Child& c, const std::string& program, const std::vector<std::string>& args,
           const std::string& work) {
    int in[2], out[2], err[2];
    if (pipe(in) != 0) return false;
    if (pipe(out) != 0) return false;
    if (pipe(err) != 0) return false;
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    std::vector<std::string> env_text = child_environment(work);
    std::vector<char*> envp;
    for (std::string& e : env_text) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    c.pid = fork();
    if (c.pid < 0) return false;
    if (c.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        if (chdir(work.c_str()) != 0) _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    c.in = in[1];
    c.out = out[0];
    c.err = err[0];
    fcntl(c.out, F_SETFL, O_NONBLOCK);
    fcntl(c.err, F_SETFL, O_NONBLOCK);
    return true;
}

void send(Child& c, const std::string& text) {
    size_t done = 0;
    while (c.in >= 0 && done < text.size()) {
        ssize_t n = write(c.in, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the program has gone; its end is judged elsewhere
        done += static_cast<size_t>(n);
    }
}

void close_input(Child& c) {
    if (c.in >= 0) close(c.in);
    c.in = -1;
}

// Reads what the children have written, for at most `wait_ms`; false once every stream of
// every child is closed.
bool pump(std::vector<Child*> children, int wait_ms) {
    std::vector<pollfd> fds;
    std::vector<std::pair<int*, std::string*>> targets;
    for (Child* c : children) {
        if (c->out >= 0) {
            fds.push_back({c->out, POLLIN, 0});
            targets.push_back({&c->out, &c->out_text});
        }
        if (c->err >= 0) {
            fds.push_back({c->err, POLLIN, 0});
            targets.push_back({&c->err, &c->err_text});
        }
    }
    if (fds.empty()) return false;
    if (poll(fds.data(), fds.size(), wait_ms) <= 0) return true;
    char buffer[65536];
    for (size_t i = 0; i < fds.size(); i++) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            targets[i].second->append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            close(fds[i].fd);
            *targets[i].first = -1;
        }
    }
    return true;
}

void reap(Child& c, bool kill_it) {
    if (c.pid <= 0 || c.ended) return;
    if (kill_it) kill(c.pid, SIGKILL);
    if (waitpid(c.pid, &c.status, 0) == c.pid) c.ended = true;
    close_input(c);
    for (int* fd : {&c.out, &c.err}) {
        if (*fd >= 0) close(*fd);
        *fd = -1;
    }
}

// Waits for the child's end and its last output until the deadline (wall seconds), or until
// it has been silent for `silence` seconds although its output is still open; false when it
// had to be killed.
bool finish(Child& c, int64_t deadline, int64_t silence) {
    int64_t heard = platform.wall_seconds();
    size_t seen = 0;
    while (c.out >= 0 || c.err >= 0) {
        const int64_t now = platform.wall_seconds();
        if (c.out_text.size() + c.err_text.size() != seen) {
            seen = c.out_text.size() + c.err_text.size();
            heard = now;
        }
        if (now > deadline || now - heard > silence) {
            reap(c, true);
            return false;
        }
        pump({&c}, 200);
    }
    while (!c.ended) {
        pid_t done = waitpid(c.pid, &c.status, WNOHANG);
        if (done == c.pid) {
            c.ended = true;
            break;
        }
        if (platform.wall_seconds() > deadline) {
            reap(c, true);
            return false;
        }
        usleep(20000);
    }
    close_input(c);
    return true;
}

// ---------------------------------------------------------------------------------------------
// One game's outcome.

struct Outcome {
    std::string ending;  // mate, stalemate, repetition, insufficient, resign, full, ...
    int half_moves = 0;
    std::vector<std::string> faults;
    std::string settings;  // the command line, or the protocol's limits
    std::string log;       // transcript and settings, written out when there is a fault
};

void fault(Outcome& o, const std::string& what) {
    if (o.faults.size() < 20) o.faults.push_back(what);
}

// A crash, an odd exit, or a sanitizer's report.
void judge_process(Outcome& o, const Child& c, bool in_time, const char* who, bool book_shipped) {
    const std::string name = who;
    if (!in_time) fault(o, name + ": hang (silent too long or past the time-out; killed)");
    if (c.ended && WIFSIGNALED(c.status))
        fault(o, name + ": crash (signal " + std::to_string(WTERMSIG(c.status)) + ")");
    if (c.ended && WIFEXITED(c.status) && WEXITSTATUS(c.status) != 1)
        fault(o, name + ": exit status " + std::to_string(WEXITSTATUS(c.status)));
    // Sanitizer reports, failed assertions, and the program's own messages for a data file it
    // could not read or write (every game's folder holds the weights and the book).
    for (const char* mark :
         {"AddressSanitizer", "LeakSanitizer", "runtime error:", "UndefinedBehaviorSanitizer",
          "Assertion", "assertion", "ERROR LOADING DATA FILE", "Failed to save opening book",
          "Failed to load opening book", "Memory Problem", "ERROR IN"}) {
        if (!book_shipped && std::strcmp(mark, "Failed to load opening book") == 0) continue;
        const std::string* streams[] = {&c.err_text, &c.out_text};
        for (const std::string* s : streams)
            if (s->find(mark) != std::string::npos) {
                fault(o, name + ": report \"" + mark + "\"");
                break;
            }
    }
}

// A fresh working folder with the shipped weights and book and an empty games folder.
std::string make_work_folder(const Options& opt) {
    char pattern[] = "/tmp/varnokin-soak-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return "";
    std::string dir = std::string(made) + "/";
    std::error_code ec;
    for (const char* f : {"chessdat.dat", "book.dat"})
        if (fs::exists(opt.data + "/" + f)) fs::copy_file(opt.data + "/" + f, dir + f, ec);
    fs::create_directory(dir + "games", ec);
    return dir;
}

void remove_folder(const std::string& dir) {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
}

// ---------------------------------------------------------------------------------------------
// Console games.

struct Prompt {
    size_t start, end;  // of the prompt text ("\n[12]B+:>")
    int move_number;
    int side;
    char status;  // 0, '+', '#' or '$'
};

std::vector<Prompt> find_prompts(const std::string& t) {
    std::vector<Prompt> found;
    for (size_t at = t.find("\n["); at != std::string::npos; at = t.find("\n[", at + 1)) {
        size_t i = at + 2;
        int n = 0;
        size_t digits = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9' && i - digits < 6)
            n = n * 10 + (t[i++] - '0');
        if (i == digits || i >= t.size() || t[i] != ']') continue;
        i++;
        if (i >= t.size() || (t[i] != 'W' && t[i] != 'B')) continue;
        int side = t[i] == 'W' ? WHITE : BLACK;
        i++;
        char status = 0;
        if (i < t.size() && (t[i] == '+' || t[i] == '#' || t[i] == '$')) status = t[i++];
        if (t.compare(i, 2, ":>") != 0) continue;
        found.push_back({at, i + 2, n, side, status});
    }
    return found;
}

char expected_status(const GamePosition& p) {
    const bool check = in_check_now(p);
    const bool stuck = legal_moves(p).empty();
    if (stuck) return check ? '#' : '$';
    return check ? '+' : 0;
}

std::string status_name(char s) {
    if (s == 0) return "none";
    return std::string(1, s);
}

bool parse_board(const std::string& t, size_t at, int32_t squares[64]) {
    for (int y = 0; y < 8; y++) {
        if (at + 16 > t.size()) return false;
        for (int x = 0; x < 8; x++) {
            const char c = t[at + 2 * x];
            const char* letters = "kqbnrp.PRNBQK";
            const char* hit = std::strchr(letters, c);
            if (c == 0 || hit == nullptr) return false;
            squares[y * 8 + x] = static_cast<int32_t>(hit - letters) - 6;
        }
        at = t.find('\n', at);
        if (at == std::string::npos) return false;
        at++;
    }
    return true;
}

struct ConsoleSettings {
    std::vector<std::string> args;
    int depth;  // the D option
    bool death;
};

ConsoleSettings console_settings() {
    ConsoleSettings s;
    int style = random_below(100);
    if (style < 70) {
        s.depth = 2 + random_below(3);  // a fixed depth of 1 to 3 plies
        s.args = {"L0", "D" + std::to_string(s.depth)};
    } else if (style < 85) {
        s.depth = 2 + random_below(4);
        s.args = {"L1", "D" + std::to_string(s.depth)};
    } else {
        s.depth = 5;  // deep enough for the computer to resign
        s.args = {"L0", "D5"};
    }
    s.args.push_back(chance(50) ? "BOOK" : "NOBOOK");
    s.args.push_back(chance(50) ? "LEARN" : "NOLEARN");
    const char* hashes[] = {"H0", "H8", "H14"};
    s.args.push_back(hashes[random_below(3)]);
    s.args.push_back("Q" + std::to_string(random_below(3)));
    if (chance(20)) s.args.push_back("SW" + std::to_string(1 + random_below(12)));
    if (chance(20)) s.args.push_back("SB" + std::to_string(1 + random_below(12)));
    s.death = chance(20);
    if (s.death) s.args.push_back("DEATH");
    return s;
}

// A move as a player might type it, in one of the forms the prompt takes.
std::string typed_form(const GamePosition& p, const Move& m) {
    if (m.castle != 0) {
        const bool white = p.pos.side == WHITE;
        switch (random_below(3)) {
            case 0:
                return m.castle == 1 ? "o-o" : "o-o-o";
            case 1:
                return m.castle == 1 ? "0-0" : "0-0-0";
            default:
                return m.castle == 1 ? (white ? "e1g1" : "E8G8") : (white ? "E1C1" : "e8c8");
        }
    }
    if (m.ep != 0 && chance(50)) {
        Board work = p.pos.bd;
        int status = ep_status(work, &p.pos.last, p.pos.side);
        if (status == 0 || status == 1) return chance(50) ? "ep" : "EP";
    }
    std::string s = move_coord_text(m);
    if (m.promotion != 0) {
        if (chance(50)) s[4] = static_cast<char>(std::toupper(s[4]));
        return s;
    }
    if (chance(30)) s.insert(2, "-");
    if (chance(30))
        for (char& c : s) c = static_cast<char>(std::toupper(c));
    return s;
}

// The random opening: a few legal moves, none ending the game.
std::vector<std::string> random_opening(GamePosition& p, int plies) {
    std::vector<std::string> lines;
    for (int i = 0; i < plies; i++) {
        std::vector<Move> moves = legal_moves(p, true);
        std::vector<Move> fine;
        for (const Move& m : moves) {
            GamePosition next = p;
            play(next, m);
            if (!legal_moves(next).empty() && !insufficient(next)) fine.push_back(m);
        }
        if (fine.empty()) break;
        const Move& m = fine[random_below(static_cast<int>(fine.size()))];
        lines.push_back(typed_form(p, m));
        play(p, m);
    }
    return lines;
}

bool has(const std::string& text, const char* what) {
    return text.find(what) != std::string::npos;
}

// Checks the transcript of a console game against the referee's replay.
void check_console_game(Outcome& o, const ConsoleSettings& s, const std::vector<std::string>& typed,
                        const std::string& t) {
    std::vector<Prompt> prompts = find_prompts(t);
    GamePosition p = start_position();
    size_t turn = 0;
    auto body = [&](size_t i) {
        size_t end = i + 1 < prompts.size() ? prompts[i + 1].start : t.size();
        return t.substr(prompts[i].end, end - prompts[i].end);
    };
    auto check_prompt = [&](size_t i) {
        const Prompt& pr = prompts[i];
        if (pr.move_number != p.move_number || pr.side != p.pos.side)
            fault(o, "prompt [" + std::to_string(pr.move_number) + (pr.side == WHITE ? "W" : "B") +
                         "] where the game stands at [" + std::to_string(p.move_number) +
                         (p.pos.side == WHITE ? "W" : "B") + "]");
        if (pr.status != expected_status(p))
            fault(o, "prompt [" + std::to_string(pr.move_number) + "] shows status " +
                         status_name(pr.status) + ", the position has " +
                         status_name(expected_status(p)));
    };

    // The typed opening: every move is accepted and the side passes.
    for (const std::string& line : typed) {
        if (turn >= prompts.size()) {
            fault(o, "transcript ends inside the typed opening");
            return;
        }
        check_prompt(turn);
        const std::string b = body(turn);
        for (const char* refusal : {"Illegal Move!", "Unknown Command!", "Leave You In Check",
                                    "No En-Passant", "Choose a Piece"})
            if (has(b, refusal)) fault(o, "typed move " + line + " refused: " + refusal);
        // Replay the typed move in the referee's position.
        bool matched = false;
        for (const Move& m : legal_moves(p, true)) {
            std::string forms[] = {move_coord_text(m)};
            std::string lower = line;
            for (char& c : lower) c = static_cast<char>(std::tolower(c));
            lower.erase(std::remove(lower.begin(), lower.end(), '-'), lower.end());
            bool is_castle_word = m.castle != 0 && (lower == (m.castle == 1 ? "oo" : "ooo") ||
                                                    lower == (m.castle == 1 ? "00" : "000"));
            bool is_ep = m.ep != 0 && lower == "ep";
            if (lower == forms[0] || is_castle_word || is_ep) {
                play(p, m);
                matched = true;
                break;
            }
        }
        if (!matched) {
            fault(o, "the referee cannot replay its own typed move " + line);
            return;
        }
        turn++;
    }
    // The BOTH line.
    if (turn >= prompts.size()) {
        fault(o, "transcript ends before BOTH");
        return;
    }
    check_prompt(turn);
    if (!has(body(turn), "Varnokin Playing Both Sides!")) fault(o, "BOTH not acknowledged");
    turn++;

    bool over = false;
    bool ended_in_turn = false;  // the computer's own turn ended the game, with no move
    while (turn < prompts.size() && !over) {
        check_prompt(turn);
        const std::string b = body(turn);
        const std::string where =
            "move " + std::to_string(p.move_number) + (p.pos.side == WHITE ? "W" : "B") + ": ";
        if (has(b, "Thanks for Playing")) {
            fault(o, where + "the computer stopped playing without a reason");
            o.ending = "stopped";
            return;
        }
        if (has(b, "Game Record Full - No More Moves!")) {
            if (p.half_moves < HISTORY_SIZE) fault(o, where + "game record full too early");
            o.ending = "full";
            over = true;
            ended_in_turn = true;
            break;
        }
        size_t best = b.find("\nBest = ");
        if (!has(b, "Thinking ") || best == std::string::npos) {
            fault(o, where + "no computer move where one was due");
            return;
        }
        const std::string after = b.substr(best + 8);
        const bool expect_draw = insufficient(p);
        if (after.compare(0, 6, "Draw!\n") == 0) {
            if (!expect_draw) fault(o, where + "Draw! announced with mating material on the board");
            o.ending = "insufficient";
            over = true;
            ended_in_turn = true;
            break;
        }
        if (expect_draw) fault(o, where + "insufficient material not announced");
        if (after.compare(0, 8, "Resign!\n") == 0) {
            if (s.depth < 5 || s.death) fault(o, where + "resigned although it may not");
            o.ending = "resign";
            over = true;
            ended_in_turn = true;
            break;
        }
        const std::string shown = after.substr(0, 7);
        const size_t board_at = after.find("\nCurrent Position\n----------------\n");
        int32_t squares[64];
        if (board_at == std::string::npos || !parse_board(after, board_at + 35, squares)) {
            fault(o, where + "no board after the move " + shown);
            return;
        }
        const std::string between = after.substr(7, board_at - 7);
        const bool from_book = between.compare(0, 7, " <Book ") == 0;
        // The move is the one legal move that leads to the board shown.
        std::vector<Move> candidates;
        for (const Move& m : legal_moves(p)) {
            GamePosition next = p;
            play(next, m);
            if (same_squares(next.pos.bd, squares)) candidates.push_back(m);
        }
        if (candidates.size() != 1) {
            fault(o, where + "the move " + shown + " and the board shown match " +
                         std::to_string(candidates.size()) + " legal moves");
            return;
        }
        const Move m = candidates[0];
        std::string text = console_text(p, m);
        if (text != shown) {
            // A book move carries no captured piece, so its capture shows as "-".
            std::string relaxed = text;
            for (char& c : relaxed)
                if (c == 'x') c = '-';
            if (!(from_book && relaxed == shown))
                fault(o, where + "move shown as \"" + shown + "\", expected \"" + text + "\"");
        }
        play(p, m);
        const bool mate = legal_moves(p).empty() && in_check_now(p);
        const bool check = in_check_now(p);
        if (mate != has(between, "\nCHECKMATE!!"))
            fault(o, where + (mate ? "mate not announced" : "mate announced wrongly"));
        if ((check && !mate) != has(between, "\nCheck!"))
            fault(o, where + (check ? "check not announced" : "check announced wrongly"));
        const bool repeated = repetitions(p) >= 3;
        if (repeated != has(between, "DRAW by repetition!"))
            fault(o, where + (repeated ? "third repetition not announced"
                                       : "repetition announced wrongly"));
        if (mate) {
            o.ending = "mate";
            over = true;
        } else if (legal_moves(p).empty()) {
            o.ending = "stalemate";
            over = true;
        } else if (repeated) {
            o.ending = "repetition";
            over = true;
        }
        turn++;
    }
    o.half_moves = p.half_moves;
    if (!over) {
        fault(o, "transcript ends in the middle of the game");
        return;
    }
    // The loop stops for the computer and reads QUIT at the next prompt.
    if (ended_in_turn) turn++;
    if (turn >= prompts.size()) {
        fault(o, "no prompt after the end of the game");
        return;
    }
    check_prompt(turn);
    if (!has(body(turn), "Thanks for Playing Varnokin 2000!"))
        fault(o, "the game went on after its end (" + o.ending + ")");
}

Outcome console_game(const Options& opt, int game) {
    Outcome o;
    ConsoleSettings s = console_settings();
    GamePosition p = start_position();
    std::vector<std::string> typed = random_opening(p, random_below(13));
    std::string input;
    for (const std::string& l : typed) input += l + "\n";
    input += "both\nquit\n";

    std::string args_text;
    for (const std::string& a : s.args) args_text += " " + a;
    o.settings = "console" + args_text;
    o.log = "game " + std::to_string(game) + " (console): varnokin" + args_text + "\ninput:\n" +
            input + "\n";
    std::string work = make_work_folder(opt);
    Child c;
    if (work.empty() || !spawn(c, opt.program, s.args, work)) {
        fault(o, "cannot start the program");
        remove_folder(work);
        return o;
    }
    send(c, input);
    close_input(c);
    // The console talks all the time while it plays: a long silence is a hang.
    bool in_time = finish(c, platform.wall_seconds() + opt.timeout, 120);
    judge_process(o, c, in_time, "program", fs::exists(opt.data + "/book.dat"));
    if (in_time) check_console_game(o, s, typed, c.err_text);
    if (o.ending.empty()) o.ending = "unfinished";
    o.log += "--- standard output\n" + c.out_text + "\n--- standard error\n" + c.err_text + "\n";
    remove_folder(work);
    return o;
}

// ---------------------------------------------------------------------------------------------
// Engine-protocol games: two programs, each told the other's moves, refereed here.

Outcome xboard_game(const Options& opt, int game);

// ---------------------------------------------------------------------------------------------
// Running the batch.

Outcome play_game(const Options& opt, int game) {
    platform.seed_random(opt.seed * 7919u + static_cast<uint32_t>(game));
    bool xboard = opt.mode == "xboard" || (opt.mode == "mixed" && game % 4 == 3);
    return xboard ? xboard_game(opt, game) : console_game(opt, game);
}

std::string one_line(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '|') c = ' ';
    return s;
}

// Plays one game in a child of this process and writes one line about it to `fd`.
void worker(const Options& opt, int game, int fd) {
    const int64_t started = platform.wall_seconds();
    Outcome o = play_game(opt, game);
    const int64_t seconds = platform.wall_seconds() - started;
    std::string line = std::to_string(game) + "|" + o.ending + "|" + std::to_string(o.half_moves) +
                       "|" + std::to_string(seconds) + "|" + one_line(o.settings);
    for (const std::string& f : o.faults) line += "|" + one_line(f);
    line += "\n";
    if (!o.faults.empty() && !opt.logs.empty()) {
        std::ofstream log(opt.logs + "/game-" + std::to_string(game) + ".txt", std::ios::binary);
        log << "faults:\n";
        for (const std::string& f : o.faults) log << "  " << f << "\n";
        log << o.log;
    }
    if (write(fd, line.data(), line.size()) < 0) _exit(3);
}

int usage(int status = 2) {
    out_puts(
        "usage: varnokin-soak [--games N] [--jobs J] [--program PATH] [--data DIR]\n"
        "                     [--mode console|xboard|mixed] [--seed S] [--only K]\n"
        "                     [--timeout SECONDS] [--logs DIR] [--nice N] [--verbose]");
    out_flush();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    for (int i = 1; i < argc; i++) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--games")
            opt.games = std::atoi(value().c_str());
        else if (a == "--jobs")
            opt.jobs = std::atoi(value().c_str());
        else if (a == "--program")
            opt.program = value();
        else if (a == "--data")
            opt.data = value();
        else if (a == "--mode")
            opt.mode = value();
        else if (a == "--seed")
            opt.seed = static_cast<uint32_t>(std::strtoul(value().c_str(), nullptr, 10));
        else if (a == "--only")
            opt.only = std::atoi(value().c_str());
        else if (a == "--timeout")
            opt.timeout = std::atoi(value().c_str());
        else if (a == "--logs")
            opt.logs = value();
        else if (a == "--verbose")
            opt.verbose = true;
        else if (a == "--nice")
            opt.niceness = std::atoi(value().c_str());
        else if (a == "--help" || a == "-h")
            return usage(0);
        else
            return usage();
    }
    if (opt.mode != "console" && opt.mode != "xboard" && opt.mode != "mixed") return usage();
    if (opt.games < 1 || opt.jobs < 1 || opt.timeout < 1) return usage();
    if (opt.program.empty())
        opt.program = fs::path(absolute_path(argv[0])).parent_path().string() + "/varnokin";
    opt.program = absolute_path(opt.program);
    if (opt.data.empty()) {
        // The data beside the program's build folder, else the shipped data of this tool.
        opt.data = data_beside(opt.program);
    }
    opt.data = absolute_path(opt.data);
    if (access(opt.program.c_str(), X_OK) != 0) {
        out_printf("cannot run %s\n", opt.program.c_str());
        return 2;
    }
    if (opt.logs.empty()) opt.logs = "/tmp/varnokin-soak-logs-" + std::to_string(getpid());
    std::error_code ec;
    fs::create_directories(opt.logs, ec);
    if (opt.niceness > 0 && setpriority(PRIO_PROCESS, 0, opt.niceness) != 0) {
        // Not being able to lower our priority is no reason not to run.
    }
    std::string silenced;
    console_capture(&silenced, nullptr);  // the rule functions print nothing we need

    const int first = opt.only >= 0 ? opt.only : 0;
    const int last = opt.only >= 0 ? opt.only + 1 : opt.games;
    int results[2];
    if (pipe(results) != 0) return 2;
    int next = first, running = 0, done = 0;
    std::map<std::string, int> endings;
    std::vector<std::string> faulty;
    std::string pending;
    long long half_moves = 0;
    int slowest = -1;
    std::string slowest_game;
    int64_t started = platform.wall_seconds();
    while (done < last - first) {
        while (running < opt.jobs && next < last) {
            pid_t pid = fork();
            if (pid == 0) {
                close(results[0]);
                worker(opt, next, results[1]);
                _exit(0);
            }
            if (pid < 0) break;
            running++;
            next++;
        }
        char buffer[4096];
        ssize_t n = read(results[0], buffer, sizeof buffer);
        if (n <= 0) {
            if (errno == EINTR) continue;
            break;
        }
        pending.append(buffer, static_cast<size_t>(n));
        size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            std::vector<std::string> fields;
            std::stringstream ss(line);
            for (std::string f; std::getline(ss, f, '|');) fields.push_back(f);
            while (waitpid(-1, nullptr, WNOHANG) > 0) {}
            running--;
            done++;
            if (fields.size() < 5) continue;
            endings[fields[1]]++;
            half_moves += std::atoll(fields[2].c_str());
            const int seconds = std::atoi(fields[3].c_str());
            if (seconds > slowest) {
                slowest = seconds;
                slowest_game = fields[0] + " (" + fields[4] + ")";
            }
            if (opt.verbose)
                out_printf("game %s: %s after %s half-moves, %d s (%s)\n", fields[0].c_str(),
                           fields[1].c_str(), fields[2].c_str(), seconds, fields[4].c_str());
            if (fields.size() > 5) {
                std::string text = "game " + fields[0] + " (" + fields[1] + ", " + fields[2] +
                                   " half-moves, " + fields[4] + "):";
                for (size_t i = 5; i < fields.size(); i++) text += "\n    " + fields[i];
                faulty.push_back(text);
                out_printf("FAULT %s\n", text.c_str());
            }
            if (done % 10 == 0 || done == last - first) {
                out_printf("%d games played, %zu with faults, %lld s\n", done, faulty.size(),
                           static_cast<long long>(platform.wall_seconds() - started));
                out_flush();
            }
        }
    }
    while (wait(nullptr) > 0) {}
    out_printf("\nGames: %d   with faults: %zu   (%lld s)\nEndings:", done, faulty.size(),
               static_cast<long long>(platform.wall_seconds() - started));
    for (const auto& [ending, count] : endings) out_printf(" %s %d", ending.c_str(), count);
    out_printf("\nHalf-moves checked: %lld   slowest game: %s, %d s\n", half_moves,
               slowest_game.c_str(), slowest);
    if (!faulty.empty()) out_printf("Transcripts of the faulty games: %s\n", opt.logs.c_str());
    if (fs::is_empty(opt.logs, ec)) fs::remove(opt.logs, ec);  // nothing to keep
    out_flush();
    return faulty.empty() ? 0 : 1;
}

// The engine-protocol batch is below the console games so that the protocol's details stay
// together.
namespace {

int64_t now_ms() {
    return platform.wall_microseconds() / 1000;
}

// One of the two programs of an engine-protocol game.
struct Engine {
    const char* name;  // "white" or "black"
    Child c;
    std::string work;
    size_t read_to = 0;  // how much of the standard output has been taken as lines
    bool started = false;
    std::vector<std::string> lines;  // every line it wrote, in order
};

// The next whole line the engine writes, reading the other one too so neither can block on a
// full pipe. False at the deadline or when the engine has closed its output.
bool next_line(Engine& e, Engine& other, int64_t deadline, std::string& line) {
    for (;;) {
        size_t eol = e.c.out_text.find('\n', e.read_to);
        if (eol != std::string::npos) {
            line = e.c.out_text.substr(e.read_to, eol - e.read_to);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            e.read_to = eol + 1;
            e.lines.push_back(line);
            return true;
        }
        if (e.c.out < 0 || now_ms() > deadline) return false;
        pump({&e.c, &other.c}, 50);
    }
}

// Sends "ping N" and collects the engine's lines up to "pong N": everything it had to say
// before is then said.
bool sync(Engine& e, Engine& other, int n, std::vector<std::string>& said, int64_t wait_ms) {
    send(e.c, "ping " + std::to_string(n) + "\n");
    const std::string pong = "pong " + std::to_string(n);
    const int64_t deadline = now_ms() + wait_ms;
    std::string line;
    while (next_line(e, other, deadline, line)) {
        if (line == pong) return true;
        said.push_back(line);
    }
    return false;
}

bool starts(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// A line claiming the end of the game.
bool is_claim(const std::string& l) {
    return starts(l, "1-0") || starts(l, "0-1") || starts(l, "1/2-1/2") || l == "resign";
}

// A complaint about what the referee sent.
bool is_refusal(const std::string& l) {
    return starts(l, "Illegal move") || starts(l, "Error") || starts(l, "tellusererror");
}

struct XboardSettings {
    std::string control;  // the time-control lines
    bool clocks;          // the referee keeps clocks and sends time and otim
    int64_t base_ms;
    int64_t move_wait_ms;  // the longest the referee waits for one move
    bool setboard;
    bool post;
    bool plain_moves;  // moves sent without "usermove"
    std::vector<std::string> args;
    std::string text;
};

XboardSettings xboard_settings(const Options& opt) {
    XboardSettings s;
    int style = random_below(100);
    s.clocks = false;
    s.base_ms = 0;
    if (style < 55) {
        s.control = "st 0.5\n";
        s.move_wait_ms = 30000;
    } else if (style < 65) {
        s.control = "st 1.5\n";  // long enough for the engine to consider resigning
        s.move_wait_ms = 40000;
    } else if (style < 85) {
        s.control = "level 0 0:20 0\n";
        s.clocks = true;
        s.base_ms = 20000;
        s.move_wait_ms = 30000;
    } else {
        s.control = "level 40 0:15 0.1\n";
        s.clocks = true;
        s.base_ms = 15000;
        s.move_wait_ms = 30000;
    }
    if (chance(20)) s.control += "sd " + std::to_string(3 + random_below(4)) + "\n";
    s.move_wait_ms = s.move_wait_ms > opt.timeout * 1000 ? opt.timeout * 1000 : s.move_wait_ms;
    s.setboard = chance(30);
    s.post = chance(30);
    s.plain_moves = chance(20);
    if (chance(50)) s.args.push_back(chance(50) ? "LEARN" : "NOLEARN");
    if (chance(30)) s.args.push_back(chance(50) ? "H0" : "H10");
    s.text = "xboard";
    for (const std::string& a : s.args) s.text += " " + a;
    std::string c = s.control;
    for (char& ch : c)
        if (ch == '\n') ch = ';';
    s.text += " " + c + (s.setboard ? " setboard" : "") + (s.post ? " post" : "") +
              (s.plain_moves ? " plain-moves" : "");
    return s;
}

std::string fen_of(const GamePosition& p) {
    const int32_t* c = p.pos.castle;
    std::string fen =
        board_to_fen(p.pos.bd, p.pos.side, c[0], c[1], c[2], c[3], last_move_of(p.pos));
    return fen + " 0 " + std::to_string(p.move_number);
}

std::string result_line(const std::string& ending, int winner) {
    // A resignation is sent as GUIs word it, so the loser's program learns from it.
    if (ending == "resign")
        return winner == WHITE ? "result 1-0 {Black resigns}\n" : "result 0-1 {White resigns}\n";
    if (ending == "mate")
        return winner == WHITE ? "result 1-0 {White mates}\n" : "result 0-1 {Black mates}\n";
    return "result 1/2-1/2 {" + ending + "}\n";
}

const int XBOARD_MAX_PLIES = 400;  // the referee calls the game off after this many

Outcome xboard_game(const Options& opt, int game) {
    Outcome o;
    XboardSettings s = xboard_settings(opt);
    o.settings = s.text;
    o.log = "game " + std::to_string(game) + " (" + s.text + ")\n";
    Engine eng[2];
    eng[0].name = "white";
    eng[1].name = "black";
    auto cleanup = [&]() {
        for (Engine& e : eng) {
            reap(e.c, true);
            remove_folder(e.work);
        }
    };
    for (Engine& e : eng) {
        e.work = make_work_folder(opt);
        if (e.work.empty() || !spawn(e.c, opt.program, s.args, e.work)) {
            fault(o, "cannot start the program");
            cleanup();
            return o;
        }
        send(e.c, "xboard\nprotover 2\n");
    }
    // Both announce their features, ending with done=1.
    for (int i = 0; i < 2; i++) {
        std::string line;
        bool done = false;
        while (!done && next_line(eng[i], eng[1 - i], now_ms() + 60000, line))
            done = starts(line, "feature") && line.find("done=1") != std::string::npos;
        if (!done) fault(o, std::string(eng[i].name) + ": no feature line ending in done=1");
    }
    GamePosition p = start_position();
    std::vector<std::string> opening;
    int plies = random_below(11);
    std::string setup = "new\n" + s.control + (s.post ? "post\n" : "nopost\n") + "force\n";
    auto send_move = [&](Engine& e, const std::string& text) {
        send(e.c, (s.plain_moves ? "" : "usermove ") + text + "\n");
    };
    if (o.faults.empty()) {
        for (Engine& e : eng) send(e.c, setup);
        for (int i = 0; i < plies; i++) {
            std::vector<Move> fine;
            for (const Move& m : legal_moves(p)) {
                GamePosition next = p;
                play(next, m);
                if (!legal_moves(next).empty() && !insufficient(next)) fine.push_back(m);
            }
            if (fine.empty()) break;
            const Move m = fine[random_below(static_cast<int>(fine.size()))];
            opening.push_back(move_coord_text(m));
            if (!s.setboard)
                for (Engine& e : eng) send_move(e, opening.back());
            play(p, m);
        }
        if (s.setboard) {
            const std::string fen = fen_of(p);
            for (Engine& e : eng) send(e.c, "setboard " + fen + "\n");
            // The engines know nothing before the set-up position.
            p.since_irreversible = {snapshot(p)};
            o.log += "setboard " + fen + "\n";
        }
        for (const std::string& m : opening) o.log += m + " ";
        o.log += "\n";
        for (int i = 0; i < 2; i++) {
            std::vector<std::string> said;
            if (!sync(eng[i], eng[1 - i], 1, said, 60000))
                fault(o, std::string(eng[i].name) + ": no answer to ping after the set-up");
            for (const std::string& l : said)
                if (is_refusal(l) || is_claim(l))
                    fault(o, std::string(eng[i].name) + ": \"" + l + "\" during the set-up");
        }
    }

    int64_t clock_ms[2] = {s.base_ms, s.base_ms};
    int ping = 2;
    int winner = 0;
    while (o.faults.empty() && o.ending.empty()) {
        const int mover = p.pos.side == WHITE ? 0 : 1;
        Engine& e = eng[mover];
        Engine& other = eng[1 - mover];
        const std::string where =
            std::string(e.name) + " at move " + std::to_string(p.move_number) + ": ";
        if (s.clocks)
            send(e.c, "time " + std::to_string(clock_ms[mover] / 10) + "\notim " +
                          std::to_string(clock_ms[1 - mover] / 10) + "\n");
        if (!e.started) {
            send(e.c, "go\n");
            e.started = true;
        }
        const int64_t asked = now_ms();
        const bool dead = insufficient(p);
        std::string line, answer;
        while (answer.empty() && next_line(e, other, asked + s.move_wait_ms, line)) {
            if (starts(line, "move ") || is_claim(line)) answer = line;
            if (is_refusal(line)) fault(o, where + "\"" + line + "\"");
        }
        if (answer.empty()) {
            fault(o, where + (e.c.out < 0 ? "the program ended" : "no move within the wait"));
            o.ending = e.c.out < 0 ? "ended" : "hang";
            break;
        }
        const int64_t used = now_ms() - asked;
        if (s.clocks) {
            clock_ms[mover] -= used;
            if (clock_ms[mover] < -500)
                fault(o,
                      where + "overran its clock by " + std::to_string(-clock_ms[mover]) + " ms");
            if (s.control.find("0.1") != std::string::npos) clock_ms[mover] += 100;
            if (s.control.find("level 40") != std::string::npos && p.pos.side == BLACK &&
                p.move_number % 40 == 0) {
                clock_ms[0] += s.base_ms;
                clock_ms[1] += s.base_ms;
            }
        }
        if (answer == "resign") {
            o.ending = "resign";
            winner = 3 - p.pos.side;
            break;
        }
        if (answer == "1/2-1/2 {Insufficient Material}") {
            if (!dead) fault(o, where + "claims insufficient material with mating material left");
            o.ending = "insufficient";
            break;
        }
        if (is_claim(answer)) {
            fault(o, where + "claims \"" + answer + "\" instead of moving");
            o.ending = "claim";
            break;
        }
        if (dead) fault(o, where + "plays on with insufficient material");
        const std::string text = answer.substr(5);
        Move m;
        if (!find_coordinate_move(p, text, m)) {
            fault(o, where + "illegal move " + text + " (" + fen_of(p) + ")");
            o.ending = "illegal";
            break;
        }
        play(p, m);
        o.half_moves = p.half_moves;
        if (s.clocks) {
            const int next = 1 - mover;
            send(other.c, "time " + std::to_string(clock_ms[next] / 10) + "\notim " +
                              std::to_string(clock_ms[mover] / 10) + "\n");
        }
        send_move(other, text);
        if (!other.started) {
            send(other.c, "go\n");
            other.started = true;
        }
        const bool stuck = legal_moves(p).empty();
        const bool mate = stuck && in_check_now(p);
        const bool repeated = repetitions(p) >= 3;
        if (!stuck && !repeated) {
            if (p.half_moves >= XBOARD_MAX_PLIES) o.ending = "cap";
            continue;
        }
        // The game is over: both programs must say so (mate and repetition), or say nothing
        // and stop (stalemate).
        o.ending = mate ? "mate" : stuck ? "stalemate" : "repetition";
        if (mate) winner = 3 - p.pos.side;
        const std::string expected =
            mate                 ? (p.pos.side == BLACK ? "1-0 {White mates}" : "0-1 {Black mates}")
            : repeated && !stuck ? "1/2-1/2 {Draw by repetition}"
                                 : "";
        for (Engine* x : {&e, &other}) {
            std::vector<std::string> said;
            Engine& y = x == &e ? other : e;
            if (!sync(*x, y, ping++, said, s.move_wait_ms)) {
                fault(o, std::string(x->name) + ": no answer to ping after the end (" + o.ending +
                             ")");
                continue;
            }
            bool claimed = false;
            for (const std::string& l : said) {
                if (starts(l, "move ")) fault(o, std::string(x->name) + ": moved after the end");
                if (is_refusal(l)) fault(o, std::string(x->name) + ": \"" + l + "\"");
                if (!is_claim(l)) continue;
                if (l == expected && !claimed)
                    claimed = true;
                else
                    fault(o, std::string(x->name) + ": claims \"" + l + "\" at " + o.ending);
            }
            if (!expected.empty() && !claimed)
                fault(o, std::string(x->name) + ": " + o.ending + " not announced");
        }
    }
    // After a resignation or a draw claim neither program may go on playing.
    if (o.faults.empty() && (o.ending == "resign" || o.ending == "insufficient")) {
        for (int i = 0; i < 2; i++) {
            std::vector<std::string> said;
            if (!sync(eng[i], eng[1 - i], ping++, said, s.move_wait_ms))
                fault(o, std::string(eng[i].name) + ": no answer to ping after " + o.ending);
            for (const std::string& l : said)
                if (starts(l, "move ") || is_claim(l) || is_refusal(l))
                    fault(o, std::string(eng[i].name) + ": \"" + l + "\" after " + o.ending);
        }
    }
    for (Engine& e : eng) {
        send(e.c, result_line(o.ending, winner));
        send(e.c, "quit\n");
        close_input(e.c);
    }
    const int64_t deadline = platform.wall_seconds() + 60;
    for (Engine& e : eng) {
        bool in_time = finish(e.c, deadline, 60);
        judge_process(o, e.c, in_time, e.name, fs::exists(opt.data + "/book.dat"));
        o.log += std::string("--- ") + e.name + ", standard output\n" + e.c.out_text +
                 "\n--- standard error\n" + e.c.err_text + "\n";
    }
    o.half_moves = p.half_moves;
    if (o.ending.empty()) o.ending = "unfinished";
    cleanup();
    return o;
}

}  // namespace
