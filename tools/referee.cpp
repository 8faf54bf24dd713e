// varnokin-referee: plays games between Varnokin and another engine over the second version of
// the xboard protocol, as a GUI would, and checks every move with the program's own rules.
//
//   varnokin-referee [--games N] [--st SECONDS | --level MPS BASE INC] [--engine PATH]
//                    [--opponent PATH] [--data DIR] [--log DIR] [--max-plies N]
//
// Defaults: 10 games, st 3, the engine beside this tool, /usr/games/fairymax, the shipped data
// (the source tree's for a build folder, share/varnokin/ when installed), no logs, 400 plies.
// Colours alternate; each pair of games starts from one of five short openings. The referee ends a
// game on mate, stalemate, threefold repetition, the 50-move rule, dead material or the ply cap; a
// move that is not legal, a move out of turn, a false result claim, a resignation or an overrun
// clock loses. Varnokin runs in a fresh copy of the data folder, so its book learning touches
// nothing shipped. The exit status is 0 when Varnokin made no illegal move, never moved out of
// turn, never lost on time and never broke the protocol.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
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
#include "tool_paths.h"

namespace fs = std::filesystem;

namespace {

int64_t now_us() {
    return platform.wall_microseconds();
}

// --- Engines -------------------------------------------------------------------------------

struct Engine {
    std::string name;  // from myname, else the program's file name
    pid_t pid = -1;
    int fd = -1;  // both directions: a socket pair, so a dead engine cannot kill the referee
    std::string pending;
    bool usermove = false;
    bool alive = true;
    std::ofstream log;
};

int64_t started_us = 0;

void log_line(Engine& e, const char* dir, const std::string& line) {
    if (!e.log.is_open()) return;
    char stamp[32];
    snprintf(stamp, sizeof stamp, "%10.3f ", (now_us() - started_us) / 1e6);
    e.log << stamp << dir << ' ' << line << '\n' << std::flush;
}

bool start_engine(Engine& e, const std::string& program, const std::string& folder,
                  const std::string& env_path, const std::string& err_file) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return false;
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(sv[1], 0);
        dup2(sv[1], 1);
        int err = open(err_file.empty() ? "/dev/null" : err_file.c_str(),
                       O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0) dup2(err, 2);
        close(sv[0]);
        close(sv[1]);
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(127);
        if (!env_path.empty()) setenv("VARNOKIN_PATH", env_path.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(sv[1]);
    e.pid = pid;
    e.fd = sv[0];
    e.name = fs::path(program).filename().string();
    return true;
}

void send(Engine& e, const std::string& line) {
    log_line(e, ">", line);
    std::string text = line + "\n";
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::send(e.fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) {
            e.alive = false;
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// The next line from the engine, waiting until `deadline` (wall microseconds; 0: no wait).
std::optional<std::string> next_line(Engine& e, int64_t deadline) {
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
        int64_t left = deadline - now_us();
        if (left < 0) left = 0;
        pollfd p{e.fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>((left + 999) / 1000));
        if (r <= 0) return std::nullopt;
        char buf[4096];
        ssize_t n = read(e.fd, buf, sizeof buf);
        if (n <= 0) {
            e.alive = false;
            return std::nullopt;
        }
        e.pending.append(buf, static_cast<size_t>(n));
    }
}

std::vector<std::string> split_words(const std::string& s) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') i++;
        size_t j = i;
        while (j < s.size() && s[j] != ' ') j++;
        if (j > i) w.push_back(s.substr(i, j - i));
        i = j;
    }
    return w;
}

// The features of one "feature" line: key=value pairs, values possibly quoted.
std::vector<std::pair<std::string, std::string>> features_of(const std::string& line) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 7;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') i++;
        size_t eq = line.find('=', i);
        if (eq == std::string::npos) break;
        std::string key = line.substr(i, eq - i);
        std::string value;
        i = eq + 1;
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

bool handshake(Engine& e) {
    send(e, "xboard");
    send(e, "protover 2");
    int64_t deadline = now_us() + 10000000;
    static const char* const known[] = {"ping",   "setboard", "usermove", "time",     "draw",
                                        "sigint", "sigterm",  "reuse",    "analyze",  "colors",
                                        "san",    "myname",   "done",     "variants", "name"};
    for (;;) {
        std::optional<std::string> line = next_line(e, deadline);
        if (!line) return false;
        if (line->compare(0, 8, "feature ") != 0) continue;
        bool done = false;
        for (auto& [key, value] : features_of(*line)) {
            bool ok = false;
            for (const char* k : known) ok = ok || key == k;
            send(e, std::string(ok ? "accepted " : "rejected ") + key);
            if (key == "usermove") e.usermove = value == "1";
            if (key == "myname") e.name = value;
            if (key == "done" && value == "1") done = true;
        }
        if (done) return true;
    }
}

// Sends ping and reads up to its pong; lines with a move on the way are moves out of turn.
bool synchronise(Engine& e, int number, std::vector<std::string>& stray_moves) {
    send(e, "ping " + std::to_string(number));
    int64_t deadline = now_us() + 60000000;
    for (;;) {
        std::optional<std::string> line = next_line(e, deadline);
        if (!line) return false;
        if (*line == "pong " + std::to_string(number)) return true;
        if (line->compare(0, 5, "move ") == 0) stray_moves.push_back(*line);
    }
}

void stop_engine(Engine& e) {
    if (e.pid < 0) return;
    send(e, "quit");
    int64_t deadline = now_us() + 3000000;
    int status = 0;
    while (waitpid(e.pid, &status, WNOHANG) == 0) {
        if (now_us() > deadline) {
            kill(e.pid, SIGKILL);
            waitpid(e.pid, &status, 0);
            break;
        }
        usleep(20000);
    }
    close(e.fd);
    e.pid = -1;
}

// --- The game, by the program's own rules --------------------------------------------------

struct Position {
    Board bd;
    int side;
    int32_t castle[4];  // white king side, white queen side, black king side, black queen side
    Move last;
    bool has_last;
    int halfmove_clock;
};

std::vector<Move> legal_moves(Position& pos) {
    int ck = pos.castle[pos.side == WHITE ? 0 : 2];
    int cq = pos.castle[pos.side == WHITE ? 1 : 3];
    int n = gen_moves(pos.bd, pos.side, ck, cq, pos.has_last ? &pos.last : nullptr, 1, 0);
    return std::vector<Move>(move_list[0].moves, move_list[0].moves + n);
}

// Placement, side, rights, and the en-passant square only when a capture there is legal.
std::string repetition_key(Position& pos, const std::vector<Move>& legal) {
    std::string fen = board_to_fen(pos.bd, pos.side, pos.castle[0], pos.castle[1], pos.castle[2],
                                   pos.castle[3], nullptr);
    for (const Move& m : legal)
        if (m.ep != 0) return fen + " ep" + std::to_string(m.tx);
    return fen;
}

bool dead_material(const Board& bd) {
    int minors = 0, bishops_light = 0, bishops_dark = 0;
    for (int i = 0; i < 64; i++) {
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

void play(Position& pos, const Move& mv) {
    int side = pos.side;
    int from = mv.fy * 8 + mv.fx, to = mv.ty * 8 + mv.tx;
    int piece = pos.bd.squares[from];
    bool capture = mv.ep != 0 || (mv.castle == 0 && pos.bd.squares[to] != 0);
    bool pawn = piece == PAWN || piece == -PAWN;
    update_castling_rights(pos.castle, mv, side);
    pos.bd = do_move(pos.bd, mv, side);
    pos.last = mv;
    pos.has_last = true;
    pos.halfmove_clock = capture || pawn ? 0 : pos.halfmove_clock + 1;
    pos.side = 3 - side;
}

// --- The match -----------------------------------------------------------------------------

struct Control {
    int64_t st_ms = 3000;  // seconds per move, or 0 with a level
    int level_moves = 0;
    int64_t base_ms = 0;
    int64_t increment_ms = 0;
    std::string level_text;
};

struct Tally {
    int wins = 0, draws = 0, losses = 0;
    int faults = 0;  // Varnokin's illegal moves, moves out of turn, time losses, protocol faults
    int64_t longest_us[2] = {0, 0};  // [varnokin, opponent]
    int64_t moves[2] = {0, 0};
    int64_t near_limit[2] = {0, 0};  // moves that took more than 90% of the time they had
    int64_t least_left_ms[2] = {INT64_MAX, INT64_MAX};
};

const char* const openings[5] = {"e2e4 e7e5 g1f3 b8c6", "d2d4 d7d5 c2c4 e7e6",
                                 "e2e4 c7c5 g1f3 d7d6", "c2c4 e7e5 b1c3 g8f6",
                                 "d2d4 g8f6 c2c4 g7g6"};

int ping_number = 0;

void send_move(Engine& e, const std::string& move) {
    send(e, (e.usermove ? "usermove " : "") + move);
}

struct GameResult {
    std::string score;  // "1-0", "0-1", "1/2-1/2"
    std::string reason;
    bool varnokin_fault = false;
    int plies = 0;
};

GameResult play_game(Engine* engines[2], int varnokin_colour, const Control& tc, int opening,
                     int max_plies, Tally& tally) {
    // engines[0] plays white, engines[1] black.
    Position pos{};
    pos.bd = reset_board();
    pos.side = WHITE;
    for (int32_t& c : pos.castle) c = 1;
    pos.has_last = false;
    pos.halfmove_clock = 0;
    std::map<std::string, int> seen;
    std::vector<std::string> moves;
    bool started[2] = {false, false};
    size_t told[2] = {0, 0};
    int64_t clock_ms[2] = {tc.base_ms, tc.base_ms};
    int moves_made[2] = {0, 0};

    for (Engine* e : {engines[0], engines[1]}) {
        send(*e, "new");
        send(*e, "force");
        send(*e, tc.st_ms > 0 ? "st " + std::to_string(tc.st_ms / 1000) : "level " + tc.level_text);
        send(*e, "post");
    }
    GameResult result;
    auto finish = [&](const std::string& score, const std::string& reason, bool fault) {
        result.score = score;
        result.reason = reason;
        result.varnokin_fault = fault;
        result.plies = static_cast<int>(moves.size());
        return result;
    };
    auto loss_of = [&](int colour) { return colour == 0 ? std::string("0-1") : "1-0"; };

    std::vector<std::string> line_moves = split_words(openings[opening]);
    for (;;) {
        std::vector<Move> legal = legal_moves(pos);
        std::string key = repetition_key(pos, legal);
        int count = ++seen[key];
        if (legal.empty()) {
            if (in_check(pos.bd, pos.side))
                return finish(loss_of(pos.side - 1), "checkmate", false);
            return finish("1/2-1/2", "stalemate", false);
        }
        if (count >= 3) return finish("1/2-1/2", "threefold repetition", false);
        if (pos.halfmove_clock >= 100) return finish("1/2-1/2", "50-move rule", false);
        if (dead_material(pos.bd)) return finish("1/2-1/2", "insufficient material", false);
        if (static_cast<int>(moves.size()) >= max_plies) return finish("1/2-1/2", "ply cap", false);

        int mover = pos.side - 1;
        Engine& e = *engines[mover];
        bool is_varnokin = mover == varnokin_colour;
        std::string text;
        if (moves.size() < line_moves.size()) {
            text = line_moves[moves.size()];
        } else {
            // Neither engine may have moved since its last turn.
            for (int k = 0; k < 2; k++) {
                while (std::optional<std::string> stray = next_line(*engines[k], 0)) {
                    if (stray->compare(0, 5, "move ") == 0)
                        return finish(loss_of(k), "move out of turn: " + *stray,
                                      k == varnokin_colour);
                    if (stray->compare(0, 12, "Illegal move") == 0)
                        return finish(loss_of(k), "refused a legal move: " + *stray,
                                      k == varnokin_colour);
                }
            }
            if (tc.st_ms == 0) {
                send(e, "time " + std::to_string(clock_ms[mover] / 10));
                send(e, "otim " + std::to_string(clock_ms[1 - mover] / 10));
            }
            // The engine learns the moves it has not seen; the last one starts its thinking
            // once it plays its side, else "go" does.
            size_t last = moves.size();
            if (started[mover]) {
                for (size_t k = told[mover]; k + 1 < last; k++) send_move(e, moves[k]);
                send_move(e, moves[last - 1]);
                told[mover] = last;
            } else {
                for (size_t k = told[mover]; k < last; k++) send_move(e, moves[k]);
                told[mover] = last;
                send(e, "go");
                started[mover] = true;
            }
            int64_t start = now_us();
            int64_t limit_ms = tc.st_ms > 0 ? tc.st_ms : clock_ms[mover];
            int64_t deadline = start + (limit_ms > 0 ? limit_ms : 0) * 1000 + 2000000;
            std::optional<std::string> reply;
            for (;;) {
                std::optional<std::string> line = next_line(e, deadline);
                if (!line) break;
                std::vector<std::string> w = split_words(*line);
                if (w.empty()) continue;
                if (w[0] == "move" && w.size() >= 2) {
                    reply = w[1];
                    break;
                }
                if (w[0] == "resign") return finish(loss_of(mover), "resignation", false);
                if (line->compare(0, 12, "Illegal move") == 0)
                    return finish(loss_of(mover), "refused a legal move: " + *line, is_varnokin);
                if (w[0] == "1-0" || w[0] == "0-1" || w[0] == "1/2-1/2")
                    return finish(loss_of(mover), "false result claim: " + *line, is_varnokin);
            }
            int64_t used_us = now_us() - start;
            int who = is_varnokin ? 0 : 1;
            if (used_us > tally.longest_us[who]) tally.longest_us[who] = used_us;
            tally.moves[who]++;
            if (used_us * 10 > limit_ms * 9000) tally.near_limit[who]++;
            if (!reply) return finish(loss_of(mover), "no move in time", is_varnokin);
            if (used_us > limit_ms * 1000)
                return finish(loss_of(mover),
                              "loses on time (" + std::to_string(used_us / 1000) + " ms of " +
                                  std::to_string(limit_ms) + ")",
                              is_varnokin);
            if (tc.st_ms == 0) {
                clock_ms[mover] -= used_us / 1000;
                int64_t& least = tally.least_left_ms[is_varnokin ? 0 : 1];
                if (clock_ms[mover] < least) least = clock_ms[mover];
                clock_ms[mover] += tc.increment_ms;
                if (tc.level_moves > 0 && ++moves_made[mover] % tc.level_moves == 0)
                    clock_ms[mover] += tc.base_ms;
            }
            text = *reply;
            while (!text.empty() && (text.back() == '+' || text.back() == '#')) text.pop_back();
        }
        const Move* chosen = nullptr;
        for (const Move& m : legal)
            if (move_coord_text(m) == text) chosen = &m;
        if (!chosen) return finish(loss_of(mover), "illegal move " + text, is_varnokin);
        moves.push_back(text);
        if (moves.size() > line_moves.size()) told[mover] = moves.size();  // its own move
        play(pos, *chosen);
    }
}

int usage() {
    out_puts(
        "usage: varnokin-referee [--games N] [--st SECONDS | --level MPS BASE INC] [--engine PATH]"
        " [--opponent PATH] [--data DIR] [--log DIR] [--max-plies N]");
    out_flush();
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    started_us = now_us();
    fs::path self = fs::absolute(argv[0]).parent_path();
    std::string engine_path = (self / "varnokin").string();
    std::string opponent_path = "/usr/games/fairymax";
    std::string data = shipped_data_folder();
    std::string log_dir;
    int games = 10, max_plies = 400;
    Control tc;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--games") {
            games = std::atoi(value().c_str());
        } else if (a == "--st") {
            tc.st_ms = static_cast<int64_t>(std::atof(value().c_str()) * 1000);
        } else if (a == "--level") {
            if (i + 3 >= argc) return usage();
            std::string mps = argv[++i], base = argv[++i], inc = argv[++i];
            tc.level_text = mps + " " + base + " " + inc;
            tc.level_moves = std::atoi(mps.c_str());
            size_t colon = base.find(':');
            tc.base_ms = std::atoll(base.c_str()) * 60000;
            if (colon != std::string::npos)
                tc.base_ms += std::atoll(base.c_str() + colon + 1) * 1000;
            tc.increment_ms = static_cast<int64_t>(std::atof(inc.c_str()) * 1000);
            tc.st_ms = 0;
        } else if (a == "--engine") {
            engine_path = value();
        } else if (a == "--opponent") {
            opponent_path = value();
        } else if (a == "--data") {
            data = value();
        } else if (a == "--log") {
            log_dir = value();
        } else if (a == "--max-plies") {
            max_plies = std::atoi(value().c_str());
        } else {
            return usage();
        }
    }
    if (games < 1 || max_plies < 1 || (tc.st_ms <= 0 && tc.level_text.empty())) return usage();

    // Varnokin plays in a copy of its data, which its book learning may change.
    std::string pattern = (fs::temp_directory_path() / "varnokin-referee-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return 1;
    std::string work = std::string(buf.data()) + "/";
    std::error_code ec;
    fs::copy(data, work, fs::copy_options::recursive, ec);
    if (ec || !fs::exists(work + "chessdat.dat")) {
        out_printf("cannot copy the data folder %s\n", data.c_str());
        fs::remove_all(work, ec);
        return 1;
    }
    if (!log_dir.empty()) fs::create_directories(log_dir, ec);

    Engine varnokin, opponent;
    std::string v_err = log_dir.empty() ? "" : log_dir + "/varnokin.stderr";
    if (!start_engine(varnokin, engine_path, work, work, v_err) ||
        !start_engine(opponent, opponent_path, work, "", "")) {
        out_printf("cannot start the engines\n");
        return 1;
    }
    if (!log_dir.empty()) {
        varnokin.log.open(log_dir + "/varnokin.log");
        opponent.log.open(log_dir + "/opponent.log");
    }
    if (!handshake(varnokin) || !handshake(opponent)) {
        out_printf("an engine did not finish its features\n");
        stop_engine(varnokin);
        stop_engine(opponent);
        return 1;
    }
    out_printf("%s against %s, %s, %d games\n", varnokin.name.c_str(), opponent.name.c_str(),
               tc.st_ms > 0 ? ("st " + std::to_string(tc.st_ms / 1000) + " s a move").c_str()
                            : ("level " + tc.level_text).c_str(),
               games);
    out_flush();

    Tally tally;
    for (int g = 0; g < games; g++) {
        int varnokin_colour = g % 2;  // 0 white
        Engine* engines[2] = {varnokin_colour == 0 ? &varnokin : &opponent,
                              varnokin_colour == 0 ? &opponent : &varnokin};
        GameResult r = play_game(engines, varnokin_colour, tc, (g / 2) % 5, max_plies, tally);
        for (Engine* e : {engines[0], engines[1]}) {
            send(*e, "force");
            send(*e, "result " + r.score + " {" + r.reason + "}");
        }
        std::vector<std::string> stray;
        bool synced = synchronise(varnokin, ++ping_number, stray);
        std::vector<std::string> other_stray;
        synchronise(opponent, ++ping_number, other_stray);
        if (!synced) r.reason += "; Varnokin does not answer ping";
        // A move after the game, from the side that did not owe one, is out of turn.
        if (!stray.empty() && r.reason.find("time") == std::string::npos &&
            r.reason.find("no move") == std::string::npos) {
            r.reason += "; Varnokin moved after the end: " + stray[0];
            r.varnokin_fault = true;
        }
        if (!synced) r.varnokin_fault = true;
        bool v_white = varnokin_colour == 0;
        if (r.score == "1/2-1/2")
            tally.draws++;
        else if ((r.score == "1-0") == v_white)
            tally.wins++;
        else
            tally.losses++;
        if (r.varnokin_fault) tally.faults++;
        out_printf("game %2d  %-14s - %-14s  %-7s  %s, %d plies\n", g + 1, engines[0]->name.c_str(),
                   engines[1]->name.c_str(), r.score.c_str(), r.reason.c_str(), r.plies);
        out_flush();
    }
    out_printf("Varnokin: %d won, %d drawn, %d lost; faults %d\n", tally.wins, tally.draws,
               tally.losses, tally.faults);
    out_printf("longest move: Varnokin %.3f s, %s %.3f s\n", tally.longest_us[0] / 1e6,
               opponent.name.c_str(), tally.longest_us[1] / 1e6);
    out_printf("moves over 90%% of the time they had: Varnokin %lld of %lld, %s %lld of %lld\n",
               static_cast<long long>(tally.near_limit[0]), static_cast<long long>(tally.moves[0]),
               opponent.name.c_str(), static_cast<long long>(tally.near_limit[1]),
               static_cast<long long>(tally.moves[1]));
    if (tc.st_ms == 0)
        out_printf("least time left after a move: Varnokin %.3f s, %s %.3f s\n",
                   tally.least_left_ms[0] / 1e3, opponent.name.c_str(),
                   tally.least_left_ms[1] / 1e3);
    out_flush();
    stop_engine(varnokin);
    stop_engine(opponent);
    fs::remove_all(work, ec);
    return tally.faults == 0 ? 0 : 1;
}
