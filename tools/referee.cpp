// varnokin-referee: plays a match between two engines, as a GUI or a tournament manager would,
// and checks every move with the program's own rules.
//
// The first side ("engine") is Varnokin by default, the second ("opponent") Fairy-Max. Either
// side may be another build of Varnokin, the same build with another data folder or weights
// file, or any engine that speaks the second version of the xboard protocol or UCI. Colours
// alternate, and each pair of games starts from one balanced opening (40 built in, or the
// lines of a file). Several games run at once, each with fresh engine processes in a scratch
// folder of its own (a Varnokin side plays in a fresh copy of its data folder, so its book
// learning touches nothing shipped and no game learns from another). The referee ends a game on
// mate, stalemate, threefold repetition, the 50-move rule, dead material or the ply cap; a
// resignation loses, and so does every fault: an illegal move, a crash, a hang, a loss on time,
// a false result claim, a legal move refused or a move out of turn. At the end it prints the
// score of the first side, the Elo difference with its 95% interval, the fault counts of each
// side and how closely each side spent its time. The exit status is 0 when the first side made
// no fault.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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

namespace fs = std::filesystem;

namespace {

// Turns the command line into one Settings, then forks a worker process per game. A worker calls
// run_game, which prepares folders, starts both engines and hands them to play_game for the moves;
// its GameResult returns through one shared pipe as a text line written by encode and read by
// decode. The parent keeps the totals and prints. Players are numbered in two ways: by side (0
// first, 1 second) in the settings, faults and time use, and by colour (0 white, 1 black) inside
// play_game, with `white` converting between them.
const char* const help_text =
    "usage: varnokin-referee [options]\n"
    "\n"
    "Plays a checked match between two engines and prints the score of the first one, the Elo\n"
    "difference with its 95% interval and the faults of each side.\n"
    "\n"
    "  --engine CMD            the first side (default: the varnokin beside this tool)\n"
    "  --opponent CMD          the second side (default: /usr/games/fairymax)\n"
    "                          CMD is a program and its arguments, e.g. \"/usr/games/gnuchess "
    "--uci\"\n"
    "  --engine-proto P, --opponent-proto P\n"
    "                          xboard (the protocol's second version; the default) or uci\n"
    "  --engine-data DIR, --opponent-data DIR  (--data: the first)\n"
    "                          the side is a Varnokin playing in a fresh copy of DIR each game\n"
    "                          (default for a program named varnokin*: the data folder beside\n"
    "                          its build folder, else the shipped data)\n"
    "  --engine-weights FILE, --opponent-weights FILE\n"
    "                          a weights file put in place of that copy's chessdat.dat\n"
    "  --engine-option N=V, --opponent-option N=V\n"
    "                          an option for the side (UCI: setoption name N value V; xboard:\n"
    "                          option N=V); may be repeated, e.g. \"Skill Level=3\"\n"
    "  --tc BASE+INC           a clock: BASE seconds for the game, INC seconds added per move\n"
    "  --level MPS BASE INC    the xboard form: MPS moves per session (0: the whole game),\n"
    "                          BASE minutes or minutes:seconds, INC seconds\n"
    "  --st SECONDS            a fixed time per move (the default: --st 3)\n"
    "  --games N               games to play (default 10)\n"
    "  --concurrency N         games played at once (default 1)\n"
    "  --openings FILE         openings, one line of coordinate moves each (e2e4 e7e5 g1f3);\n"
    "                          '#' starts a comment\n"
    "  --max-plies N           a game still going after N half-moves is drawn (default 400)\n"
    "  --grace SECONDS         a move this late after its time ran out is a hang (default 10)\n"
    "  --log DIR               transcripts of every game and engine, and games.txt\n"
    "  --quiet                 no line per game\n"
    "\n"
    "Examples:\n"
    "  varnokin-referee --games 200 --concurrency 6 --tc 40+0.4\n"
    "  varnokin-referee --opponent /path/to/old/varnokin --games 1000 --concurrency 8 --tc 10+0.1\n"
    "  varnokin-referee --opponent-weights new.dat --opponent-data data --games 400 --tc 10+0.1\n"
    "  varnokin-referee --opponent /usr/games/stockfish --opponent-proto uci \\\n"
    "                   --opponent-option \"Skill Level=3\" --games 100 --st 1\n";

int64_t now_us() {
    return platform.wall_microseconds();
}

// A run of spaces and tabs is one separator, and leading or trailing ones add no empty word, so a
// blank line gives an empty vector. Quotes get no special treatment: no word can contain a space.
std::vector<std::string> split_words(const std::string& s) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') j++;
        if (j > i) w.push_back(s.substr(i, j - i));
        i = j;
    }
    return w;
}

// compare stops at the end of `s`, so a string shorter than the prefix is simply unequal.
bool starts(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// --- The match's settings ------------------------------------------------------------------

enum class Proto { xboard, uci };

// One side as the command line gives it.
struct Side {
    // The first word is the file to execute. complete_side makes it absolute before a game starts,
    // because the engine's process changes folder before it runs the program.
    std::vector<std::string> command;  // the program and its arguments
    Proto proto = Proto::xboard;
    std::string data;     // a data folder copied for each game, "" for none
    // Has an effect only together with a data folder: prepare_folder returns before it looks at
    // the weights when `data` is empty. complete_side therefore looks for a data folder when
    // weights are named without one.
    std::string weights;  // a weights file put into that copy
    std::vector<std::pair<std::string, std::string>> options;
};

struct Control {
    // Above 0 this selects a fixed time per move and the other three fields play no part in
    // timing. The clock forms of the command line set it to 0.
    int64_t st_ms = 3000;  // time per move, or 0 with a clock
    int level_moves = 0;   // moves per session, 0: the whole game
    int64_t base_ms = 0;
    int64_t increment_ms = 0;
};

struct Settings {
    Side sides[2];
    Control tc;
    int games = 10;
    int concurrency = 1;
    int max_plies = 400;
    int64_t grace_ms = 10000;
    // Must not be empty once games start, since run_game takes the game number modulo its size.
    std::vector<std::vector<std::string>> openings;
    std::string log_dir;
    bool quiet = false;
};

// Forty short lines of the opening table in the shared data that a strong engine judges
// balanced (within 0.35 pawns at depth 16), each a different opening.
const char* const builtin_openings[] = {
    "d2d4 e7e6 c2c4 b7b6 e2e4 c8b7 f2f3 f7f5 e4f5 g8h6",
    "e2e4 e7e5 f2f4 e5f4 g1f3 g7g5 h2h4 g5g4 f3e5 b8c6",
    "e2e4 c7c5 g1f3 e7e6 d2d4 c5d4 f3d4 b8c6 b1c3 d8c7",
    "e2e4 e7e5 f2f4 f8c5 g1f3 d7d6 c2c3 f7f5",
    "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 d7d6 c2c4",
    "e2e4 e7e5 g1f3 d7d6 d2d4 b8d7 f1c4 c7c6 c2c3",
    "e2e4 c7c5 g1f3 d7d6 f1b5 c8d7 b5d7 d8d7 c2c4",
    "d2d4 g7g6 g1f3 f8g7 e2e3 c7c5 f1d3 c5d4 f3d4 d8a5",
    "e2e4 c7c5 b1c3 b8c6 g2g3 g7g6 f1g2 f8g7",
    "e2e4 c7c6 d2d4 d7d5 e4d5 c6d5 c2c4 g8f6 b1c3",
    "d2d4 d7d5 c2c4 c7c6 c4d5 c6d5 b1c3 g8f6 f2f3",
    "d2d4 g8f6 c2c4 e7e6 g1f3 b7b6 a2a3 c8b7 b1c3",
    "d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 b8d7 e2e3 c7c6",
    "e2e4 e7e5 b1c3 g8f6 f2f4 d7d5 f4e5 f6e4 g1f3 f8e7",
    "e2e4 e7e6 d2d4 d7d5 b1c3 g8f6 c1g5 f8e7 g5f6",
    "c2c4 e7e5 b1c3 g8f6 g1f3 b8c6 d2d4 e5e4",
    "d2d4 g8f6 c2c4 g7g6 b1c3 d7d5 g1f3 f8g7 d1a4",
    "c2c4 c7c5 e2e4 b8c6 b1c3 g7g6 g2g3 f8g7 f1g2",
    "c2c4 c7c5 b1c3 b8c6 g2g3 g7g6 f1g2 f8g7 g1f3 e7e5",
    "e2e4 c7c5 c2c3 d7d5 e4d5 d8d5 d2d4 g8f6 g1f3 c8g4",
    "g1f3 g8f6 c2c4 c7c6 b2b3 d7d5 c1b2 c8f5",
    "c2c4 c7c5 g1f3 g8f6 b1c3 b8c6 g2g3 d7d5 d2d4 c5d4",
    "d2d4 d7d5 g1f3 g8f6 c1f4 c7c5 e2e3 b8c6 b1d2",
    "e2e4 e7e5 g1f3 g8f6 d2d4 e5d4 e4e5 f6e4 f1b5",
    "c2c4 e7e6 g1f3 g8f6 g2g3 d7d5 f1g2 d5c4",
    "e2e4 c7c5 c2c3 g8f6 e4e5 f6d5 g1f3 b8c6 b1a3",
    "d2d4 d7d5 g1f3 c7c5 e2e3 g8f6 b1d2 e7e6 b2b3",
    "d2d4 d7d5 c2c4 d5c4 g1f3 a7a6 e2e3 b7b5",
    "d2d4 b8c6 c2c4 e7e5 d4e5 c6e5 b1c3 e5c4",
    "e2e4 e7e5 d2d4 e5d4 d1d4 b8c6 d4e3 f8b4 c2c3 b4e7",
    "c2c4 g8f6 g2g3 c7c6 g1f3 d7d5 b2b3 c8f5 c1b2",
    "g1f3 d7d5 g2g3 c7c5 f1g2 b8c6 d2d4 g8f6",
    "e2e4 c7c5 c2c4 d7d6 b1c3 b8c6 g2g3 h7h5",
    "c2c4 e7e5 b1c3 b8c6 g2g3 g7g6 f1g2 f8g7 a1b1",
    "e2e4 c7c5 b1c3 d7d6 d2d4 c5d4 d1d4 b8c6 d4d2",
    "d2d4 g8f6 g1f3 g7g6 c1g5 f8g7 b1d2 d7d5 e2e3 e8g8",
    "e2e4 e7e5 f1c4 f8c5 c2c3 d7d5 c4d5 g8f6 d2d4",
    "g1f3 d7d5 g2g3 c7c6 f1g2 c8g4 e1g1 b8d7",
    "e2e4 e7e6 d2d3 d7d5 b1d2 g8f6 g1f3 b8c6 f1e2",
    "e2e4 c7c5 g1f3 b8c6 d2d4 c5d4 f3d4 g7g6 d4c6",
};

// --- The game, by the program's own rules --------------------------------------------------

// The position of a game, and the half-moves since the last capture or pawn move.
struct GamePosition {
    Position pos;
    // Counted in half-moves, so the 50-move rule applies when it reaches 100.
    int halfmove_clock;
};

GamePosition start_position() {
    return GamePosition{{reset_board(), WHITE, {1, 1, 1, 1}, NO_MOVE}, 0};
}

// Every legal move, with the promotions to a rook that the search never plays but another
// engine may.
std::vector<Move> legal_moves(Position& pos) {
    // `castle` holds white's two rights at 0 and 1 and black's at 2 and 3; the generator gets the
    // mover's pair.
    int ck = pos.castle[pos.side == WHITE ? 0 : 2];
    int cq = pos.castle[pos.side == WHITE ? 1 : 3];
    int n = gen_moves(pos.bd, pos.side, ck, cq, last_move_of(pos), 1, 0);
    // root_moves is given just the count that gen_moves returned, so the two calls belong
    // together: no other move generation should come between them.
    return root_moves(n, true);
}

// Placement, side, rights, and the en-passant square only when a capture there is legal.
std::string repetition_key(Position& pos, const std::vector<Move>& legal) {
    // The null argument leaves the en-passant square out of the FEN. Adding it from the legal
    // moves makes two positions equal when they differ by a double pawn step that nobody can
    // capture, as the repetition rule requires. A possible capture landing on column 3 adds "
    // ep3".
    std::string fen = board_to_fen(pos.bd, pos.side, pos.castle[0], pos.castle[1], pos.castle[2],
                                   pos.castle[3], nullptr);
    for (const Move& m : legal)
        if (m.ep != 0) return fen + " ep" + std::to_string(m.tx);
    return fen;
}

// Counts the minor pieces of both sides together. King and knight against king has one and is
// dead; a knight on each side makes two minors but no bishops, so the last test fails and the game
// goes on; one bishop each on squares of the same colour is dead.
bool dead_material(const Board& bd) {
    int minors = 0, bishops_light = 0, bishops_dark = 0;
    for (int i = 0; i < 64; i++) {
        // Black's pieces are stored as negative numbers, so the sign is dropped before comparing.
        int p = bd.squares[i] < 0 ? -bd.squares[i] : bd.squares[i];
        if (p == PAWN || p == ROOK || p == QUEEN) return false;
        if (p == KNIGHT) minors++;
        if (p == BISHOP) {
            minors++;
            ((i / 8 + i % 8) % 2 ? bishops_dark : bishops_light)++;
        }
    }
    if (minors <= 1) return true;
    // Bishops only, all on squares of one colour.
    return minors == bishops_light + bishops_dark && (bishops_light == 0 || bishops_dark == 0);
}

// Expects a move taken from the legal list of this very position; nothing is checked here. Board,
// rights, last move, clock and side to move change together, and the next call to legal_moves
// relies on all of them.
void play(GamePosition& game, const Move& mv) {
    Position& pos = game.pos;
    int side = pos.side;
    int from = mv.fy * 8 + mv.fx, to = mv.ty * 8 + mv.tx;
    int piece = pos.bd.squares[from];
    // Must be worked out before do_move changes the board. An en-passant capture lands on an empty
    // square, so it is recognised by the move's own mark, and a castling move is excluded whatever
    // its target square holds.
    bool capture = mv.ep != 0 || (mv.castle == 0 && pos.bd.squares[to] != 0);
    bool pawn = piece == PAWN || piece == -PAWN;
    update_castling_rights(pos.castle, mv, side);
    pos.bd = do_move(pos.bd, mv, side);
    pos.last = mv;
    game.halfmove_clock = capture || pawn ? 0 : game.halfmove_clock + 1;
    // The sides are numbered 1 and 2, so 3 minus one gives the other. play_game relies on the same
    // numbering when it uses side - 1 as an index.
    pos.side = 3 - side;
}

// The result points into `legal`, so it is valid only while that vector lives unchanged. Null
// means that no legal move has this text.
const Move* find_move(const std::vector<Move>& legal, const std::string& text) {
    for (const Move& m : legal)
        if (move_coord_text(m) == text) return &m;
    return nullptr;
}

// --- Engines -------------------------------------------------------------------------------

struct Engine {
    std::string name;  // from myname or "id name", else the program's file name
    Proto proto = Proto::xboard;
    pid_t pid = -1;
    int fd = -1;  // both directions: a socket pair, so a dead engine cannot kill the referee
    // Bytes read but not yet handed out by next_line; they may end in an unfinished line.
    std::string pending;
    // Set by the feature usermove=1: moves then go out as "usermove e2e4" instead of plain "e2e4".
    bool usermove = false;
    // Goes false, and stays so, when a write fails or the stream ends. When an answer is missing,
    // this flag decides between a crash and a hang.
    bool alive = true;
    int status = 0;
    // True once waitpid has collected the process and `status` holds its end. The process number
    // may be reused by the system from then on, so it must not be waited for again.
    bool reaped = false;
    bool killed = false;  // by the referee, after it did not quit
    std::ofstream log;
    int64_t started_us = 0;
};

// Does nothing when no log is open. The stamp is in seconds since the engine started, and the
// flush keeps the transcript complete up to its last line if the worker dies.
void log_line(Engine& e, const char* dir, const std::string& line) {
    if (!e.log.is_open()) return;
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%10.3f ", (now_us() - e.started_us) / 1e6);
    e.log << stamp << dir << ' ' << line << '\n' << std::flush;
}

// Returns false only when the socket pair or the fork fails. A program that cannot be executed
// still gives true: its process leaves with status 127, the stream closes, and the handshake then
// reports it as a crash.
bool start_engine(Engine& e, const Side& side, const std::string& folder,
                  const std::string& err_file) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
    // execv wants pointers to writable characters, so the words are copied. The pointers in `argv`
    // refer to this copy, which has to stay unchanged until the exec.
    std::vector<std::string> words = side.command;
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // Standard input and output both become the child's end of the socket pair, so one
        // descriptor in the referee carries the whole conversation.
        dup2(sv[1], 0);
        dup2(sv[1], 1);
        // Errors go to a file of their own or are discarded, never into the protocol stream.
        // Opening for append keeps whatever the file already holds.
        int err = open(err_file.empty() ? "/dev/null" : err_file.c_str(),
                       O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0) dup2(err, 2);
        close(sv[0]);
        close(sv[1]);
        if (chdir(folder.c_str()) != 0) _exit(127);
        // A side with its own data copy is pointed to it. For the others the variable is removed,
        // so that a value in the referee's own environment does not reach the engine.
        if (!side.data.empty())
            setenv("VARNOKIN_PATH", folder.c_str(), 1);
        else
            unsetenv("VARNOKIN_PATH");
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stream buffers that the child inherited from the
        // worker.
        _exit(127);
    }
    // The parent has to give up its copy of the child's end. While that stayed open, the death of
    // the engine would not show up as end of file on the other end.
    close(sv[1]);
    e.pid = pid;
    e.fd = sv[0];
    e.proto = side.proto;
    e.name = fs::path(side.command[0]).filename().string();
    e.started_us = now_us();
    return true;
}

// Reports no failure to the caller: it marks the engine as not alive, and the next wait for an
// answer then returns at once when no full line is buffered.
void send(Engine& e, const std::string& line) {
    log_line(e, ">", line);
    std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        // The system call may take just part of the text, hence the loop. MSG_NOSIGNAL turns a
        // closed peer into an error return instead of a SIGPIPE that would end the worker.
        ssize_t n = ::send(e.fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            e.alive = false;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// The next line from the engine, waiting until `deadline` (wall microseconds; 0: no wait).
std::optional<std::string> next_line(Engine& e, int64_t deadline) {
    // Buffered lines are handed out first, even after the engine has died. An empty result means
    // that the deadline passed or the stream closed, and callers look at `alive` to tell which. A
    // last piece of text without a newline is never returned.
    for (;;) {
        size_t nl = e.pending.find('\n');
        if (nl != std::string::npos) {
            std::string line = e.pending.substr(0, nl);
            e.pending.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            log_line(e, "<", line);
            return line;
        }
        if (!e.alive) return std::nullopt;
        // A deadline in the past, such as 0, becomes a wait of zero: the call then takes what has
        // already arrived and returns.
        int64_t left = deadline - now_us();
        if (left < 0) left = 0;
        pollfd p{e.fd, POLLIN, 0};
        // poll counts milliseconds, so the rest is rounded up: 1500 microseconds wait 2 ms.
        // Rounding down would turn the last fraction into a wait of 0 and end the wait before the
        // deadline.
        int r = poll(&p, 1, static_cast<int>((left + 999) / 1000));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return std::nullopt;
        char buf[4096];
        ssize_t n = read(e.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            e.alive = false;
            continue;  // what it wrote before it went is still read
        }
        e.pending.append(buf, static_cast<size_t>(n));
    }
}

// The features of one "feature" line: key=value pairs, values possibly quoted.
std::vector<std::pair<std::string, std::string>> features_of(const std::string& line) {
    std::vector<std::pair<std::string, std::string>> out;
    // Starts just past the seven letters of "feature"; the caller has checked that the line begins
    // with that word and a space.
    size_t i = 7;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') i++;
        // A word without "=" after it ends the parsing, and the pairs found so far are kept.
        size_t eq = line.find('=', i);
        if (eq == std::string::npos) break;
        std::string key = line.substr(i, eq - i);
        std::string value;
        i = eq + 1;
        // A quoted value may contain spaces: for myname="My Engine 1" done=1 the value runs to the
        // closing quote and parsing goes on behind it. Without a closing quote the rest of the
        // line is the value.
        if (i < line.size() && line[i] == '"') {
            size_t close = line.find('"', i + 1);
            if (close == std::string::npos) close = line.size();
            value = line.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            size_t end = line.find(' ', i);
            if (end == std::string::npos) end = line.size();
            value = line.substr(i, end - i);
            i = end;
        }
        out.emplace_back(key, value);
    }
    return out;
}

// One deadline of 10 seconds covers the whole exchange; features arriving meanwhile do not extend
// it. The handshake ends with done=1, which may come on any of several feature lines. False means
// time ran out or the stream closed.
bool xboard_handshake(Engine& e, const Side& side) {
    send(e, "xboard");
    send(e, "protover 2");
    // An engine of the first version sends no features: it is given two seconds.
    int64_t deadline = now_us() + 10000000;
    static const char* const known[] = {"ping",   "setboard", "usermove",  "time",     "draw",
                                        "sigint", "sigterm",  "reuse",     "analyze",  "colors",
                                        "san",    "myname",   "done",      "variants", "name",
                                        "option", "memory",   "smp",       "debug",    "pause",
                                        "nps",    "ics",      "playother", "exclude",  "setscore"};
    for (;;) {
        std::optional<std::string> line = next_line(e, deadline);
        if (!line) return false;
        if (!starts(*line, "feature ")) continue;
        bool done = false;
        for (auto& [key, value] : features_of(*line)) {
            bool ok = false;
            for (const char* k : known) ok = ok || key == k;
            // Each feature gets an answer by its name alone, whatever its value; names outside the
            // list are rejected.
            send(e, std::string(ok ? "accepted " : "rejected ") + key);
            if (key == "usermove") e.usermove = value == "1";
            if (key == "myname") e.name = value;
            // done=0 is just a request for more time and leaves the loop running; the rest of the
            // line is still processed after done=1.
            if (key == "done" && value == "1") done = true;
        }
        if (done) break;
    }
    // Options go out only after the features are complete, as the engine is then known to have
    // finished introducing itself.
    for (auto& [name, value] : side.options) send(e, "option " + name + "=" + value);
    return true;
}

// Skips every other line until readyok, for up to 30 seconds. Since the engine answers in order,
// receiving readyok also shows that it has dealt with the commands sent before, such as setoption
// or ucinewgame.
bool uci_ready(Engine& e) {
    send(e, "isready");
    int64_t deadline = now_us() + 30000000;
    for (;;) {
        std::optional<std::string> line = next_line(e, deadline);
        if (!line) return false;
        if (*line == "readyok") return true;
    }
}

// Options may be set only after uciok, and loading them can take time, so the handshake closes
// with a uci_ready that waits for the engine to finish.
bool uci_handshake(Engine& e, const Side& side) {
    send(e, "uci");
    int64_t deadline = now_us() + 10000000;
    for (;;) {
        std::optional<std::string> line = next_line(e, deadline);
        if (!line) return false;
        if (starts(*line, "id name ")) e.name = line->substr(8);
        if (*line == "uciok") break;
    }
    for (auto& [name, value] : side.options) send(e, "setoption name " + name + " value " + value);
    return uci_ready(e);
}

// Sends ping and reads up to its pong; lines with a move on the way are moves out of turn.
bool xboard_synchronise(Engine& e, int number, std::vector<std::string>& stray_moves) {
    // The pong comes after everything the engine wrote earlier, so once it is read no older move
    // can still be on its way. The number must match, which keeps an answer to another ping from
    // counting.
    send(e, "ping " + std::to_string(number));
    int64_t deadline = now_us() + 30000000;
    for (;;) {
        std::optional<std::string> line = next_line(e, deadline);
        if (!line) return false;
        if (*line == "pong " + std::to_string(number)) return true;
        if (starts(*line, "move ")) stray_moves.push_back(*line);
    }
}

// Asks every 10 ms, for at most about `wait_us`, whether the process has ended. Once it has been
// collected, later calls return true without another waitpid, and `status` stays readable.
bool reap(Engine& e, int64_t wait_us) {
    if (e.pid < 0 || e.reaped) return e.reaped;
    int64_t deadline = now_us() + wait_us;
    for (;;) {
        pid_t r = waitpid(e.pid, &e.status, WNOHANG);
        if (r == e.pid) {
            e.reaped = true;
            return true;
        }
        if (r < 0 || now_us() > deadline) return false;
        usleep(10000);
    }
}

// An engine whose stream closed: a crash when a signal ended it, else an early exit.
std::string death_of(Engine& e) {
    // The stream can close slightly before the process can be collected, hence the wait of up to
    // two seconds. A process that closed its output but still runs has no status to report.
    if (!reap(e, 2000000)) return "closed its output";
    if (WIFSIGNALED(e.status)) return "crashed (signal " + std::to_string(WTERMSIG(e.status)) + ")";
    return "exited (status " + std::to_string(WEXITSTATUS(e.status)) + ")";
}

// Goes from polite to forced: quit, three seconds to leave, then SIGKILL. It may be called for an
// engine that was never started, and `status`, `reaped` and `killed` keep their values afterwards
// because run_game reads them.
void stop_engine(Engine& e) {
    if (e.pid < 0) return;
    if (e.alive) send(e, "quit");
    if (!reap(e, 3000000)) {
        kill(e.pid, SIGKILL);
        // Marks the signal as the referee's own, so that run_game does not report this end as a
        // crash.
        e.killed = true;
        reap(e, 3000000);
    }
    close(e.fd);
    e.pid = -1;
}

// --- One game ------------------------------------------------------------------------------

enum Fault { no_fault, illegal, crash, hang, time_loss, false_claim, protocol, fault_kinds };
// The order must follow the enum, as its values are the index. The same numbers travel through the
// pipe in encode and decode.
const char* const fault_names[fault_kinds] = {"none",         "illegal move", "crash",   "hang",
                                              "loss on time", "false claim",  "protocol"};

// How one side spent its time over the games.
struct TimeUse {
    int64_t moves = 0;
    int64_t used_ms = 0;  // in all
    int64_t had_ms = 0;   // in all: the time left on its clock (or st) at each move
    int64_t longest_ms = 0;
    // Starts at the largest value so that the first move replaces it through min. It becomes
    // negative when a move overran its time.
    int64_t least_left_ms = INT64_MAX;  // the least time it left itself at a move
    int64_t near_limit = 0;             // moves that took more than 90% of the time they had
};

struct GameResult {
    // "*" stays for a game without a result, which add counts as unfinished.
    std::string score = "*";  // "1-0", "0-1", "1/2-1/2"
    std::string reason;
    int fault_side = -1;  // the side (0 engine, 1 opponent) whose fault ended the game
    Fault fault = no_fault;
    int plies = 0;
    std::string moves;
    TimeUse time[2];
};

// Writes the arguments of the xboard level command: moves per session, base as minutes or
// minutes:seconds, increment in seconds. A clock of 40+0.4 has base_ms 40000, so 0 minutes and 40
// seconds, and gives "0 0:40 0.4"; 90000 ms gives "1:30".
std::string level_text(const Control& tc) {
    int64_t minutes = tc.base_ms / 60000, seconds = (tc.base_ms % 60000) / 1000;
    char inc[32];
    snprintf(inc, sizeof inc, "%g", tc.increment_ms / 1000.0);
    std::string base = std::to_string(minutes);
    if (seconds) base += ":" + std::string(seconds < 10 ? "0" : "") + std::to_string(seconds);
    return std::to_string(tc.level_moves) + " " + base + " " + inc;
}

std::string seconds_text(int64_t ms) {
    char text[32];
    snprintf(text, sizeof text, "%g", ms / 1000.0);
    return text;
}

// The game between the two sides; `white` is the side that plays white.
GameResult play_game(const Settings& s, Engine* sides[2], int white,
                     const std::vector<std::string>& opening) {
    // From here on the index is the colour. With `white` equal to 1 the opponent stands at index
    // 0, and the way back to a side is `white` for colour 0 and 1 - white for colour 1.
    Engine* engines[2] = {sides[white], sides[1 - white]};  // by colour
    const Control& tc = s.tc;
    GamePosition game = start_position();
    std::map<std::string, int> seen;
    std::vector<std::string> moves;
    // Whether an xboard engine has had its "go". Until then it is in force mode and only records
    // moves.
    bool started[2] = {false, false};
    // How many of the game's moves each xboard engine knows, its own included.
    size_t told[2] = {0, 0};
    int64_t clock_ms[2] = {tc.base_ms, tc.base_ms};
    int moves_made[2] = {0, 0};
    GameResult result;

    for (Engine* e : engines) {
        if (e->proto == Proto::xboard) {
            send(*e, "new");
            // In force mode the engine plays neither side, so it can take the opening moves
            // without answering them.
            send(*e, "force");
            send(*e, tc.st_ms > 0 ? "st " + seconds_text(tc.st_ms) : "level " + level_text(tc));
            send(*e, e->log.is_open() ? "post" : "nopost");
        } else {
            send(*e, "ucinewgame");
        }
    }
    // Checked after both engines were told of the new game, so they prepare at the same time. An
    // engine that does not get ready loses before a move is played.
    for (Engine* e : engines)
        if (e->proto == Proto::uci && !uci_ready(*e)) {
            int colour = e == engines[0] ? 0 : 1;
            result.score = colour == 0 ? "0-1" : "1-0";
            result.reason = e->name + " not ready for a new game";
            result.fault_side = colour == 0 ? white : 1 - white;
            result.fault = e->alive ? hang : crash;
            return result;
        }

    // Fills the result in one place for every ending inside the move loop. `colour` matters only
    // together with a fault, where it is turned into a side; the calls without a fault pass any
    // value.
    auto finish = [&](const std::string& score, const std::string& reason, int colour,
                      Fault fault) {
        result.score = score;
        result.reason = reason;
        if (fault != no_fault) {
            result.fault = fault;
            result.fault_side = colour == 0 ? white : 1 - white;
        }
        result.plies = static_cast<int>(moves.size());
        for (const std::string& m : moves) result.moves += (result.moves.empty() ? "" : " ") + m;
        return result;
    };
    auto loss_of = [&](int colour) { return colour == 0 ? std::string("0-1") : "1-0"; };
    auto is_claim = [](const std::vector<std::string>& w) {
        return !w.empty() && (w[0] == "1-0" || w[0] == "0-1" || w[0] == "1/2-1/2");
    };

    for (;;) {
        // The end of the game is tested before any engine output is read. An engine that mates and
        // then claims the win is therefore not charged with a false claim, because the game has
        // finished by then.
        std::vector<Move> legal = legal_moves(game.pos);
        std::string key = repetition_key(game.pos, legal);
        // The initial position is counted too, as this runs before the first move.
        int count = ++seen[key];
        // Mate and stalemate come before the drawing rules, so a mate delivered on the hundredth
        // quiet half-move still wins.
        if (legal.empty()) {
            if (in_check(game.pos.bd, game.pos.side))
                return finish(loss_of(game.pos.side - 1), "checkmate", 0, no_fault);
            return finish("1/2-1/2", "stalemate", 0, no_fault);
        }
        if (count >= 3) return finish("1/2-1/2", "threefold repetition", 0, no_fault);
        if (game.halfmove_clock >= 100) return finish("1/2-1/2", "50-move rule", 0, no_fault);
        if (dead_material(game.pos.bd))
            return finish("1/2-1/2", "insufficient material", 0, no_fault);
        if (static_cast<int>(moves.size()) >= s.max_plies)
            return finish("1/2-1/2", "ply cap", 0, no_fault);

        int mover = game.pos.side - 1;
        Engine& e = *engines[mover];
        std::string text;
        // Opening moves are played by the referee: the engines are not asked and no clock runs.
        if (moves.size() < opening.size()) {
            text = opening[moves.size()];
        } else {
            // Neither engine may have moved, claimed or resigned since its last turn.
            for (int k = 0; k < 2; k++) {
                // A deadline of 0 reads what is waiting without giving the engines time. Both are
                // checked, the one about to move as well, since anything it wrote before being
                // asked is out of turn.
                Engine& other = *engines[k];
                while (std::optional<std::string> stray = next_line(other, 0)) {
                    std::vector<std::string> w = split_words(*stray);
                    if (w.empty()) continue;
                    if (other.proto == Proto::xboard) {
                        if (w[0] == "move")
                            return finish(loss_of(k), other.name + " moved out of turn: " + *stray,
                                          k, protocol);
                        if (starts(*stray, "Illegal move"))
                            return finish(loss_of(k),
                                          other.name + " refused a legal move: " + *stray, k,
                                          protocol);
                        if (w[0] == "resign")
                            return finish(loss_of(k), other.name + " resigns", k, no_fault);
                        // The tests above have shown that the game is not over here, so a result
                        // claimed now is wrong.
                        if (is_claim(w))
                            return finish(loss_of(k), other.name + " false claim: " + *stray, k,
                                          false_claim);
                    } else if (w[0] == "bestmove") {
                        return finish(loss_of(k), other.name + " moved out of turn: " + *stray, k,
                                      protocol);
                    }
                }
                // Tested after the waiting lines, so a resignation sent just before the engine
                // left counts as a resignation and not as a crash.
                if (!other.alive)
                    return finish(loss_of(k), other.name + " " + death_of(other), k, crash);
            }
            // The time this move may take: the fixed time, or all that is left on the mover's
            // clock.
            int64_t limit_ms = tc.st_ms > 0 ? tc.st_ms : clock_ms[mover];
            size_t last = moves.size();
            if (e.proto == Proto::xboard) {
                if (tc.st_ms == 0) {
                    // xboard clocks are in hundredths of a second, so 40000 ms is sent as 4000.
                    send(e, "time " + std::to_string(clock_ms[mover] / 10));
                    send(e, "otim " + std::to_string(clock_ms[1 - mover] / 10));
                }
                // The engine learns the moves it has not seen; the last one starts its
                // thinking once it plays its side, else "go" does.
                auto send_move = [&](const std::string& m) {
                    send(e, (e.usermove ? "usermove " : "") + m);
                };
                // With an opening of 8 half-moves, white first receives moves 0 to 7 and then
                // "go". Black later receives moves 0 to 8, the last being white's reply, and then
                // its own "go". After that each gets just the opponent's newest move.
                for (size_t k = told[mover]; k < last; k++) send_move(moves[k]);
                told[mover] = last;
                // "go" is sent once per game. It takes the engine out of force mode, and from then
                // on each opponent's move makes it think by itself.
                if (!started[mover]) {
                    send(e, "go");
                    started[mover] = true;
                }
            } else {
                // A UCI engine is told the whole game every time, so `told` and `started` are not
                // used for it.
                std::string line = "position startpos";
                if (!moves.empty()) line += " moves";
                for (const std::string& m : moves) line += " " + m;
                send(e, line);
                if (tc.st_ms > 0) {
                    send(e, "go movetime " + std::to_string(tc.st_ms));
                } else {
                    std::string go = "go wtime " + std::to_string(clock_ms[0]) + " btime " +
                                     std::to_string(clock_ms[1]) + " winc " +
                                     std::to_string(tc.increment_ms) + " binc " +
                                     std::to_string(tc.increment_ms);
                    // The moves left in the session: with 40 a session it says 40 at first, 1 when
                    // 39 have been made, and 40 again after the fortieth. Opening moves are not
                    // counted.
                    if (tc.level_moves > 0)
                        go += " movestogo " +
                              std::to_string(tc.level_moves - moves_made[mover] % tc.level_moves);
                    send(e, go);
                }
            }
            // The time starts after the commands have been sent, so writing them is not charged to
            // the engine.
            int64_t start = now_us();
            // The wait goes on past the time limit by the grace period. A late move is then a loss
            // on time, and no move at all is a hang: with 3 s a move and 10 s of grace the wait
            // ends after 13 s.
            int64_t deadline = start + (limit_ms > 0 ? limit_ms : 0) * 1000 + s.grace_ms * 1000;
            std::optional<std::string> reply;
            for (;;) {
                std::optional<std::string> line = next_line(e, deadline);
                if (!line) break;
                std::vector<std::string> w = split_words(*line);
                if (w.empty()) continue;
                if (e.proto == Proto::uci) {
                    if (w[0] == "bestmove") {
                        // A bestmove without a move becomes a text that no legal move has, so it
                        // ends as an illegal move further down.
                        reply = w.size() >= 2 ? w[1] : "(none)";
                        break;
                    }
                    continue;
                }
                if (w[0] == "move" && w.size() >= 2) {
                    reply = w[1];
                    break;
                }
                // A resignation or a claim leaves here, before the time use is recorded, so the
                // averages cover only waits that ended in a move or in silence.
                if (w[0] == "resign")
                    return finish(loss_of(mover), e.name + " resigns", 0, no_fault);
                if (starts(*line, "Illegal move"))
                    return finish(loss_of(mover), e.name + " refused a legal move: " + *line, mover,
                                  protocol);
                if (is_claim(w))
                    return finish(loss_of(mover), e.name + " false claim: " + *line, mover,
                                  false_claim);
            }
            int64_t used_ms = (now_us() - start) / 1000;
            TimeUse& use = result.time[mover == 0 ? white : 1 - white];
            // Recorded before the checks below, so hangs, crashes and losses on time are part of
            // the statistics too.
            use.moves++;
            use.used_ms += used_ms;
            use.had_ms += limit_ms;
            use.longest_ms = std::max(use.longest_ms, used_ms);
            use.least_left_ms = std::min(use.least_left_ms, limit_ms - used_ms);
            // More than 90% in whole numbers: of 3000 ms, 2700 does not count and 2701 does.
            if (used_ms * 10 > limit_ms * 9) use.near_limit++;
            if (!reply) {
                if (!e.alive)
                    return finish(loss_of(mover), e.name + " " + death_of(e), mover, crash);
                return finish(
                    loss_of(mover),
                    e.name + " hangs (no move " + seconds_text(s.grace_ms) + " s after its time)",
                    mover, hang);
            }
            // There is no tolerance: one millisecond over is a loss. Exactly the limit is still in
            // time.
            if (used_ms > limit_ms)
                return finish(loss_of(mover),
                              e.name + " loses on time (" + std::to_string(used_ms) + " ms of " +
                                  std::to_string(limit_ms) + ")",
                              mover, time_loss);
            if (tc.st_ms == 0) {
                // Runs only after the time check, so the clock cannot fall below zero. The
                // increment is added after the move and does not help the move that was just made.
                clock_ms[mover] -= used_ms;
                clock_ms[mover] += tc.increment_ms;
                // At the end of a session the base time is added to what is left, not put in its
                // place. moves_made advances only when sessions are in use.
                if (tc.level_moves > 0 && ++moves_made[mover] % tc.level_moves == 0)
                    clock_ms[mover] += tc.base_ms;
            }
            // Some engines mark check or mate behind the move, and these signs are not part of the
            // text that find_move compares.
            text = *reply;
            while (!text.empty() && (text.back() == '+' || text.back() == '#')) text.pop_back();
        }
        const Move* chosen = find_move(legal, text);
        if (!chosen) {
            // A bad opening move is no engine's doing, so the game stays unfinished without a
            // fault.
            if (moves.size() < opening.size())
                return finish("*", "the opening's move " + text + " is not legal", 0, no_fault);
            return finish(loss_of(mover), e.name + " illegal move " + text, mover, illegal);
        }
        moves.push_back(text);
        // The mover knows its own move and must not receive it again. Opening moves are left out
        // here, because neither engine has seen them yet.
        if (moves.size() > opening.size()) told[mover] = moves.size();  // its own move
        play(game, *chosen);
    }
}

// A fresh working folder for one side of one game: a copy of its data folder (with its weights
// file), else an empty folder.
bool prepare_folder(const Side& side, const std::string& folder) {
    // `folder` has to end in a slash, since the file name is appended to it directly below.
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return false;
    if (side.data.empty()) return true;
    fs::copy(side.data, folder, fs::copy_options::recursive, ec);
    if (ec) return false;
    if (!side.weights.empty()) {
        // The copy already holds a chessdat.dat from the data folder, so without
        // overwrite_existing this would fail.
        fs::copy_file(side.weights, folder + "chessdat.dat", fs::copy_options::overwrite_existing,
                      ec);
        if (ec) return false;
    }
    return fs::exists(folder + "chessdat.dat");
}

// Plays game `g` with fresh engines: side 0 is white in even games.
GameResult run_game(const Settings& s, int g) {
    GameResult r;
    int white = g % 2;
    // Games 0 and 1 share opening 0 with colours exchanged, games 2 and 3 share opening 1, and so
    // on; after the last opening the list starts again.
    const std::vector<std::string>& opening = s.openings[(g / 2) % s.openings.size()];
    std::string pattern = (fs::temp_directory_path() / "varnokin-referee-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer with a
    // closing zero. It creates a folder that no other running game shares.
    if (!mkdtemp(buf.data())) {
        r.reason = "no scratch folder";
        return r;
    }
    std::string work = std::string(buf.data()) + "/";
    Engine engines[2];
    Engine* sides[2] = {&engines[0], &engines[1]};
    bool ready = true;
    for (int k = 0; k < 2 && ready; k++) {
        std::string folder = work + (k == 0 ? "engine/" : "opponent/");
        std::string stem = s.log_dir.empty() ? ""
                                             : s.log_dir + "/game-" + std::to_string(g + 1) +
                                                   (k == 0 ? "-engine" : "-opponent");
        // Failures of preparation or start leave the score at "*" without a fault, unlike the
        // handshake below, which the engine itself can fail.
        if (!prepare_folder(s.sides[k], folder)) {
            r.reason = "cannot prepare the folder of side " + std::to_string(k + 1);
            ready = false;
            break;
        }
        if (!stem.empty()) engines[k].log.open(stem + ".log");
        if (!start_engine(engines[k], s.sides[k], folder, stem.empty() ? "" : stem + ".stderr")) {
            r.reason = "cannot start " + s.sides[k].command[0];
            ready = false;
            break;
        }
        bool shook = s.sides[k].proto == Proto::xboard ? xboard_handshake(engines[k], s.sides[k])
                                                       : uci_handshake(engines[k], s.sides[k]);
        if (!shook) {
            // An engine that does not start counts against it.
            r.score = (k == white) ? "0-1" : "1-0";
            r.reason = engines[k].name + (engines[k].alive ? " did not finish its handshake"
                                                           : " " + death_of(engines[k]));
            r.fault_side = k;
            r.fault = engines[k].alive ? hang : crash;
            ready = false;
        }
    }
    // If one side did not get this far, the result set above stands and no game is played.
    if (ready) r = play_game(s, sides, white, opening);
    // After the game: a move or a claim still to come from an xboard engine is out of turn, and
    // an engine that died on the way crashed.
    for (int k = 0; k < 2; k++) {
        Engine& e = engines[k];
        // After a failed start the engines are only stopped, not tested.
        if (e.pid < 0 || !ready) continue;
        if (e.proto == Proto::xboard) {
            // force comes first so that the engine stops playing; the ping then collects whatever
            // it had already sent.
            send(e, "force");
            send(e, "result " + r.score + " {" + r.reason + "}");
            std::vector<std::string> stray;
            bool synced = xboard_synchronise(e, 1, stray);
            // Only the first fault is kept. One found after the game leaves the score as it was
            // and adds to the reason and the fault count.
            if (r.fault == no_fault && !stray.empty()) {
                r.reason += "; " + e.name + " moved after the end: " + stray[0];
                r.fault = protocol;
                r.fault_side = k;
            } else if (r.fault == no_fault && !synced) {
                r.reason += "; " + e.name + (e.alive ? " does not answer ping" : " " + death_of(e));
                r.fault = e.alive ? hang : crash;
                r.fault_side = k;
            }
        } else if (r.fault == no_fault && !uci_ready(e)) {
            r.reason += "; " + e.name + (e.alive ? " does not answer isready" : " " + death_of(e));
            r.fault = e.alive ? hang : crash;
            r.fault_side = k;
        }
    }
    for (Engine& e : engines) {
        stop_engine(e);
        // `status` can be read only when the process was collected, and a SIGKILL from stop_engine
        // is not the engine's fault.
        if (r.fault == no_fault && e.reaped && !e.killed && WIFSIGNALED(e.status)) {
            r.reason += "; " + e.name + " crashed at quit (signal " +
                        std::to_string(WTERMSIG(e.status)) + ")";
            r.fault = crash;
            r.fault_side = &e == &engines[0] ? 0 : 1;
        }
    }
    // Added last, so white's name comes first in the line whatever was appended before. The names
    // are those the engines gave in their handshake, where they gave one.
    r.reason = engines[white].name + " - " + engines[1 - white].name + ": " + r.reason;
    std::error_code ec;
    // Comes after both engines have been stopped, since they work inside this folder. An error
    // here does not change the result.
    fs::remove_all(work, ec);
    return r;
}

// --- Reporting -----------------------------------------------------------------------------

std::string one_field(std::string s) {
    // The record uses "|" between fields and a newline at its end, and engine text inside a reason
    // could contain the former.
    for (char& c : s)
        if (c == '\n' || c == '|') c = ' ';
    return s;
}

std::string encode(int g, const GameResult& r) {
    std::ostringstream o;
    // Field order: game, score, fault side, fault and plies at 0 to 4, six time fields per side at
    // 5 to 16, the reason at 17 and the moves at 18. decode reads by these positions, so a change
    // here needs the same change there.
    o << g << '|' << r.score << '|' << r.fault_side << '|' << r.fault << '|' << r.plies;
    for (const TimeUse& t : r.time)
        o << '|' << t.moves << '|' << t.used_ms << '|' << t.had_ms << '|' << t.longest_ms << '|'
          << t.least_left_ms << '|' << t.near_limit;
    o << '|' << one_field(r.reason).substr(0, 600) << '|';
    // One write of at most PIPE_BUF bytes reaches the pipe whole, whatever else runs.
    std::string moves = one_field(r.moves);
    // Only the move list is shortened to fit, as it comes last and the totals do not need it. The
    // reason has been cut to 600 characters already, so the fields in front stay well below 4000
    // bytes.
    size_t room = 4000 - std::min<size_t>(o.str().size(), 4000);
    if (moves.size() > room) moves = moves.substr(0, room);
    o << moves << '\n';
    return o.str();
}

bool decode(const std::string& line, int& g, GameResult& r) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, '|');) f.push_back(x);
    // The moves may be missing: getline yields no field after the final "|" when nothing follows
    // it, so a game without moves has 18 fields instead of 19.
    if (f.size() < 18) return false;
    g = std::atoi(f[0].c_str());
    r.score = f[1];
    r.fault_side = std::atoi(f[2].c_str());
    int fault = std::atoi(f[3].c_str());
    // A number outside the enum would later index past fault_names and the fault table, so it is
    // replaced by a valid one.
    r.fault = fault >= 0 && fault < fault_kinds ? static_cast<Fault>(fault) : protocol;
    r.plies = std::atoi(f[4].c_str());
    for (int k = 0; k < 2; k++) {
        TimeUse& t = r.time[k];
        // Side 0 starts at field 5 and side 1 at field 11.
        const std::string* v = &f[5 + 6 * k];
        t.moves = std::atoll(v[0].c_str());
        t.used_ms = std::atoll(v[1].c_str());
        t.had_ms = std::atoll(v[2].c_str());
        t.longest_ms = std::atoll(v[3].c_str());
        t.least_left_ms = std::atoll(v[4].c_str());
        t.near_limit = std::atoll(v[5].c_str());
    }
    r.reason = f[17];
    r.moves = f.size() > 18 ? f[18] : "";
    return true;
}

// The Elo difference of a score fraction.
double elo_of(double score) {
    // Scores of 0 and 1 have no finite Elo difference, so the fraction is kept a millionth away
    // from both ends. A score of 0.5 gives 0 and 0.6 gives about 70.
    score = std::min(std::max(score, 1e-6), 1 - 1e-6);
    return -400.0 * std::log10(1.0 / score - 1.0);
}

struct Totals {
    int wins = 0, draws = 0, losses = 0, unfinished = 0;  // of the first side
    int faults[2][fault_kinds] = {};
    TimeUse time[2];
};

// The game number supplies the colours, which the record does not carry; it must be the number
// that run_game was given.
void add(Totals& t, int g, const GameResult& r) {
    int white = g % 2;
    if (r.score == "1/2-1/2") {
        t.draws++;
    } else if (r.score == "1-0" || r.score == "0-1") {
        // Game 3 has the first side playing black, so `white` is 1. A score of "0-1" makes both
        // comparisons false, hence equal, and counts as a win of the first side.
        bool first_won = (r.score == "1-0") == (white == 0);
        (first_won ? t.wins : t.losses)++;
    } else {
        t.unfinished++;
    }
    // Tests the side as well because it indexes the table, and -1 stands for none.
    if (r.fault != no_fault && (r.fault_side == 0 || r.fault_side == 1))
        t.faults[r.fault_side][r.fault]++;
    for (int k = 0; k < 2; k++) {
        const TimeUse& u = r.time[k];
        TimeUse& a = t.time[k];
        a.moves += u.moves;
        a.used_ms += u.used_ms;
        a.had_ms += u.had_ms;
        a.longest_ms = std::max(a.longest_ms, u.longest_ms);
        a.least_left_ms = std::min(a.least_left_ms, u.least_left_ms);
        a.near_limit += u.near_limit;
    }
}

void print_totals(const Totals& t, const std::string names[2], const Control& tc) {
    int n = t.wins + t.draws + t.losses;
    out_printf("\n%s against %s: %d games, +%d =%d -%d", names[0].c_str(), names[1].c_str(), n,
               t.wins, t.draws, t.losses);
    if (t.unfinished) out_printf(" (%d not played)", t.unfinished);
    out_printf("\n");
    if (n > 0) {
        // Unfinished games are left out of `n`, so they affect neither the score nor the interval.
        double s = (t.wins + 0.5 * t.draws) / n;
        // The interval from the spread of the game scores (trinomial), two standard errors.
        double var =
            (t.wins * (1 - s) * (1 - s) + t.draws * (0.5 - s) * (0.5 - s) + t.losses * s * s) / n;
        // With 40 wins, 40 draws and 20 losses the score is 0.6, the variance 0.14 and the
        // standard error about 0.037. The 95% range of the score is then about 0.527 to 0.673.
        double se = std::sqrt(var / n);
        // The ends are converted one by one because Elo is not linear in the score. The interval
        // is therefore not quite symmetric, and the figure after +/- is half its width.
        double lo = elo_of(s - 1.96 * se), hi = elo_of(s + 1.96 * se), e = elo_of(s);
        if (t.wins == n || t.losses == n)
            out_printf("score %.1f%%, Elo difference unbounded (every game %s)\n", 100 * s,
                       t.wins == n ? "won" : "lost");
        else
            out_printf("score %.1f%%, Elo difference %+.1f +/- %.1f (95%%: %+.1f .. %+.1f)\n",
                       100 * s, e, (hi - lo) / 2, lo, hi);
    }
    for (int k = 0; k < 2; k++) {
        out_printf("faults of %s:", names[k].c_str());
        int all = 0;
        for (int f = 1; f < fault_kinds; f++) {
            out_printf(" %s %d%s", fault_names[f], t.faults[k][f], f + 1 < fault_kinds ? "," : "");
            all += t.faults[k][f];
        }
        out_printf(" (%d in all)\n", all);
    }
    for (int k = 0; k < 2; k++) {
        const TimeUse& u = t.time[k];
        if (u.moves == 0) continue;
        out_printf("time of %s: %lld moves, %.3f s a move on average", names[k].c_str(),
                   static_cast<long long>(u.moves), u.used_ms / 1e3 / u.moves);
        if (tc.st_ms > 0)
            out_printf(" of %.3f", tc.st_ms / 1e3);
        else
            out_printf(", %.1f%% of the time left at each move", 100.0 * u.used_ms / u.had_ms);
        out_printf("; longest %.3f s; least left %.3f s; %lld over 90%%\n", u.longest_ms / 1e3,
                   u.least_left_ms / 1e3, static_cast<long long>(u.near_limit));
    }
    out_flush();
}

// --- The command line ----------------------------------------------------------------------

int usage() {
    out_puts(help_text);
    out_flush();
    return 2;
}

// A program of this project gets a data folder even when none is named: the one beside its
// build folder, else the shipped data.
bool complete_side(Side& side, bool data_named) {
    // Prints the reason when a file is missing and returns false. Paths become absolute here, and
    // the files are checked once before the match instead of in each game.
    if (side.command.empty()) return false;
    side.command[0] = absolute_path(side.command[0]);
    if (access(side.command[0].c_str(), X_OK) != 0) {
        out_printf("cannot run %s\n", side.command[0].c_str());
        return false;
    }
    bool ours = starts(fs::path(side.command[0]).filename().string(), "varnokin");
    // A folder named on the command line is kept as it is. Weights call for a data folder whatever
    // the program is called, as they replace a file in its copy.
    if (!data_named && (ours || !side.weights.empty())) {
        side.data = data_beside(side.command[0]);
    }
    if (!side.data.empty()) {
        side.data = absolute_path(side.data);
        if (access((side.data + "/chessdat.dat").c_str(), R_OK) != 0) {
            out_printf("no chessdat.dat in %s\n", side.data.c_str());
            return false;
        }
    }
    if (!side.weights.empty()) {
        side.weights = absolute_path(side.weights);
        if (access(side.weights.c_str(), R_OK) != 0) {
            out_printf("cannot read %s\n", side.weights.c_str());
            return false;
        }
    }
    return true;
}

// Text behind "#" is cut off and lines left without a word are skipped. A file that yields no
// opening at all counts as a failure, like one that cannot be opened.
bool read_openings(const std::string& file, std::vector<std::vector<std::string>>& out) {
    std::ifstream in(file);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::vector<std::string> w = split_words(line);
        if (!w.empty()) out.push_back(w);
    }
    return !out.empty();
}

// Openings whose moves are all legal from the initial position.
bool openings_legal(const std::vector<std::vector<std::string>>& openings) {
    for (size_t i = 0; i < openings.size(); i++) {
        GamePosition game = start_position();
        for (const std::string& m : openings[i]) {
            // The list is made anew for each move, since `play` has changed the position; `mv`
            // points into it and is used before it goes away.
            std::vector<Move> legal = legal_moves(game.pos);
            const Move* mv = find_move(legal, m);
            if (!mv) {
                out_printf("opening %zu: %s is not legal there\n", i + 1, m.c_str());
                return false;
            }
            play(game, *mv);
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    fs::path self = fs::absolute(argv[0]).parent_path();
    s.sides[0].command = {(self / "varnokin").string()};
    s.sides[1].command = {"/usr/games/fairymax"};
    bool data_named[2] = {false, false};
    bool opponent_named = false;
    std::string openings_file;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        bool has_value = i + 1 < argc;
        // Each call moves on to the next argument, so it must be called just once per option.
        auto value = [&]() -> std::string { return has_value ? argv[++i] : ""; };
        // The prefix picks the side and `what` keeps the rest: "--opponent-data" gives side 1 and
        // "-data". "--data" has neither prefix, so it stays whole and means side 0.
        int k = starts(a, "--opponent") ? 1 : 0;
        std::string what = a.substr(starts(a, "--opponent") ? 10 : starts(a, "--engine") ? 8 : 0);
        if (a == "--help" || a == "-h") {
            out_puts(help_text);
            out_flush();
            return 0;
        } else if ((a == "--engine" || a == "--opponent") && has_value) {
            s.sides[k].command = split_words(value());
            if (s.sides[k].command.empty()) return usage();
            if (k == 1) opponent_named = true;
        } else if ((starts(a, "--engine-") || starts(a, "--opponent-") || a == "--data") &&
                   has_value) {
            std::string v = value();
            if (what == "-proto" && (v == "xboard" || v == "uci")) {
                s.sides[k].proto = v == "uci" ? Proto::uci : Proto::xboard;
            } else if (what == "-data" || a == "--data") {
                s.sides[k].data = v;
                data_named[k] = true;
            } else if (what == "-weights") {
                s.sides[k].weights = v;
            } else if (what == "-option" && v.find('=') != std::string::npos) {
                size_t eq = v.find('=');
                s.sides[k].options.emplace_back(v.substr(0, eq), v.substr(eq + 1));
            } else {
                return usage();
            }
        } else if (a == "--games" && has_value) {
            s.games = std::atoi(value().c_str());
        } else if (a == "--concurrency" && has_value) {
            s.concurrency = std::atoi(value().c_str());
        } else if (a == "--st" && has_value) {
            // Each time option starts from a fresh Control, so the last one on the command line
            // wins and nothing of an earlier one remains.
            s.tc = Control{};
            // The half rounds to the nearest millisecond. 1.005 times 1000 comes out just below
            // 1005 in binary, and cutting it off would give 1004.
            s.tc.st_ms = static_cast<int64_t>(std::atof(value().c_str()) * 1000 + 0.5);
        } else if (a == "--tc" && has_value) {
            std::string v = value();
            size_t plus = v.find('+');
            s.tc = Control{};
            s.tc.st_ms = 0;
            // atof stops at the plus sign: "40+0.4" gives a base of 40000 ms, and the part after
            // the plus gives an increment of 400 ms. Without a plus the increment stays 0.
            s.tc.base_ms = static_cast<int64_t>(std::atof(v.c_str()) * 1000 + 0.5);
            if (plus != std::string::npos)
                s.tc.increment_ms =
                    static_cast<int64_t>(std::atof(v.c_str() + plus + 1) * 1000 + 0.5);
        } else if (a == "--level" && i + 3 < argc) {
            std::string mps = argv[++i], base = argv[++i], inc = argv[++i];
            s.tc = Control{};
            s.tc.st_ms = 0;
            s.tc.level_moves = std::atoi(mps.c_str());
            size_t colon = base.find(':');
            // The number before the colon is minutes: "1:30" gives 60000 and then 30000 ms more.
            s.tc.base_ms = std::atoll(base.c_str()) * 60000;
            if (colon != std::string::npos)
                s.tc.base_ms += std::atoll(base.c_str() + colon + 1) * 1000;
            s.tc.increment_ms = static_cast<int64_t>(std::atof(inc.c_str()) * 1000 + 0.5);
        } else if (a == "--openings" && has_value) {
            openings_file = value();
        } else if (a == "--max-plies" && has_value) {
            s.max_plies = std::atoi(value().c_str());
        } else if (a == "--grace" && has_value) {
            s.grace_ms = static_cast<int64_t>(std::atof(value().c_str()) * 1000);
        } else if (a == "--log" && has_value) {
            s.log_dir = value();
        } else if (a == "--quiet") {
            s.quiet = true;
        } else {
            return usage();
        }
    }
    // Text that is not a number reads as 0, so a mistyped count of games, processes or plies is
    // caught here too.
    if (s.games < 1 || s.concurrency < 1 || s.max_plies < 1 || s.grace_ms < 0 ||
        (s.tc.st_ms <= 0 && s.tc.base_ms <= 0) || s.tc.level_moves < 0)
        return usage();
    // Another data folder or weights file alone: the same engine plays against itself with them.
    if (!opponent_named && (data_named[1] || !s.sides[1].weights.empty()))
        s.sides[1].command = s.sides[0].command;
    for (int k = 0; k < 2; k++)
        if (!complete_side(s.sides[k], data_named[k])) return 2;
    if (!openings_file.empty()) {
        if (!read_openings(openings_file, s.openings)) {
            out_printf("no openings in %s\n", openings_file.c_str());
            return 2;
        }
    } else {
        for (const char* line : builtin_openings) s.openings.push_back(split_words(line));
    }
    std::string silenced;
    console_capture(&silenced, nullptr);  // the rule functions print nothing we need
    bool legal = openings_legal(s.openings);
    console_capture(nullptr, nullptr);
    if (!legal) return 2;
    std::error_code ec;
    if (!s.log_dir.empty()) {
        s.log_dir = absolute_path(s.log_dir);
        fs::create_directories(s.log_dir, ec);
    }
    std::ofstream games_log;
    if (!s.log_dir.empty()) games_log.open(s.log_dir + "/games.txt");

    std::string names[2];
    for (int k = 0; k < 2; k++) {
        names[k] = fs::path(s.sides[k].command[0]).filename().string();
        if (!s.sides[k].weights.empty())
            names[k] += "(" + fs::path(s.sides[k].weights).filename().string() + ")";
        else if (!s.sides[k].data.empty() && data_named[k])
            names[k] += "(" + s.sides[k].data + ")";
    }
    // For /x/old/build/varnokin the name becomes "varnokin(old/build)". If even the folders look
    // alike, the numbers below tell the sides apart.
    if (names[0] == names[1]) {
        // Two builds: named by their folders.
        for (int k = 0; k < 2; k++) {
            fs::path folder = fs::path(s.sides[k].command[0]).parent_path();
            names[k] += "(" + (folder.parent_path().filename() / folder.filename()).string() + ")";
        }
    }
    if (names[0] == names[1]) {
        names[0] += "#1";
        names[1] += "#2";
    }
    out_printf("%s against %s, %s, %d games, %d at once, %zu openings\n", names[0].c_str(),
               names[1].c_str(),
               s.tc.st_ms > 0 ? ("st " + seconds_text(s.tc.st_ms) + " s a move").c_str()
                              : ("level " + level_text(s.tc)).c_str(),
               s.games, s.concurrency, s.openings.size());
    out_flush();

    // A write to a closed pipe then returns an error instead of ending the process.
    signal(SIGPIPE, SIG_IGN);
    int results[2];
    // One pipe serves all workers. The parent leaves its own write end open, so the pipe never
    // looks ended between games and poll simply times out.
    if (pipe(results) != 0) return 2;
    int next = 0, done = 0;
    std::map<pid_t, int> workers;  // running games by process
    // Makes each game count once, whether its line arrives or its process fails, so `done` can
    // reach the number of games but not pass it.
    std::vector<bool> reported(static_cast<size_t>(s.games), false);
    std::vector<int> ended;  // games whose process has ended, checked once the pipe is empty
    Totals totals;
    // A read may end in the middle of a record, and the rest of it is joined on here at the next
    // read.
    std::string pending;
    auto report = [&](int g, const GameResult& r) {
        // Counted before printing, so the running score in each line includes the game it reports.
        done++;
        add(totals, g, r);
        std::string fault;
        if (r.fault != no_fault)
            fault = std::string(" [") + fault_names[r.fault] + " by " +
                    names[r.fault_side == 0 ? 0 : 1] + "]";
        if (!s.quiet)
            out_printf("game %4d  opening %2d  %-7s  %s, %d plies%s   (%d-%d-%d)\n", g + 1,
                       static_cast<int>((g / 2) % s.openings.size()) + 1, r.score.c_str(),
                       r.reason.c_str(), r.plies, fault.c_str(), totals.wins, totals.draws,
                       totals.losses);
        else if (done % 50 == 0)
            out_printf("%d games: %d-%d-%d\n", done, totals.wins, totals.draws, totals.losses);
        out_flush();
        if (games_log.is_open())
            games_log << g + 1 << '\t' << r.score << '\t' << r.reason << '\t' << r.moves << '\n'
                      << std::flush;
    };
    auto reap_workers = [&]() {
        int status = 0;
        pid_t pid;
        // Collects whatever workers have ended, without waiting. The engines are children of the
        // workers, so they do not turn up here.
        while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
            auto it = workers.find(pid);
            if (it == workers.end()) continue;
            ended.push_back(it->second);
            workers.erase(it);
        }
    };
    while (done < s.games) {
        while (static_cast<int>(workers.size()) < s.concurrency && next < s.games) {
            pid_t pid = fork();
            if (pid == 0) {
                close(results[0]);
                console_capture(&silenced, nullptr);
                // The child has its own copy of `next`, taken before the parent raises it below,
                // so both mean the same game.
                std::string line = encode(next, run_game(s, next));
                ssize_t n = write(results[1], line.data(), line.size());
                // _exit leaves the buffers and open files inherited from the parent alone, so
                // nothing is written twice.
                _exit(n == static_cast<ssize_t>(line.size()) ? 0 : 3);
            }
            // A failed fork is not fatal: the game stays unstarted and is tried again after the
            // poll below, which waits a second at most.
            if (pid < 0) break;
            workers[pid] = next++;
        }
        pollfd p{results[0], POLLIN, 0};
        int ready = poll(&p, 1, 1000);
        if (ready < 0 && errno != EINTR) break;
        // A quiet second on the pipe is the only moment at which missing records are looked for.
        if (ready == 0) {
            // Every line of a game whose process had ended is in by now: one missing is a
            // game the referee itself could not finish.
            for (int g : ended)
                if (!reported[static_cast<size_t>(g)]) {
                    reported[static_cast<size_t>(g)] = true;
                    GameResult r;
                    r.reason = "the referee's process for this game failed";
                    report(g, r);
                }
            ended.clear();
            // Comes after the check above on purpose. A worker collected now may have written its
            // line since the poll, so its game is judged at the next quiet second, when that line
            // has been read.
            reap_workers();
            continue;
        }
        if (ready < 0) continue;
        char buffer[8192];
        ssize_t n = read(results[0], buffer, sizeof buffer);
        if (n <= 0) continue;
        pending.append(buffer, static_cast<size_t>(n));
        size_t eol;
        while ((eol = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, eol);
            pending.erase(0, eol + 1);
            int g = 0;
            GameResult r;
            // Drops a damaged record and one for a game already reported. The range test has to
            // precede the look into `reported`.
            if (!decode(line, g, r) || g < 0 || g >= s.games || reported[static_cast<size_t>(g)])
                continue;
            reported[static_cast<size_t>(g)] = true;
            report(g, r);
        }
        reap_workers();
    }
    // Collects the workers whose results are in but whose processes were still ending.
    while (wait(nullptr) > 0) {}
    print_totals(totals, names, s.tc);
    int first_faults = 0;
    for (int f = 1; f < fault_kinds; f++) first_faults += totals.faults[0][f];
    // Success also needs a report for every game; a game that ended as "*" counts as reported.
    // Faults of the second side do not change the status.
    return first_faults == 0 && done == s.games ? 0 : 1;
}
