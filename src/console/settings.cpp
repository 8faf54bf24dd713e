#include "console/settings.h"

#include <cstdint>

#include "console/game.h"
#include "files/setting_ranges.h"
#include "io/console.h"
#include "io/input.h"
#include "io/platform.h"

// Reads the answer to a numeric prompt; a clamped answer is reported with its note. An empty
// line or a non-number leaves the setting as it was, with a note, and a move or command typed
// there goes to the command loop.
bool ask_setting(int32_t& v) {
    if (read_number_line(v)) return true;
    con_write("    (Unchanged)");
    return false;
}

static void ask_number(int32_t& field, const SettingRange& range) {
    int32_t v = 0;
    if (ask_setting(v)) field = clamp_with_note(v, range);
}

void skill_command() {
    int32_t& skill = game.side_to_move == WHITE ? game.white_skill : game.black_skill;
    con_write("    New Skill Level");
    con_printf(" [%d] :- ", skill);
    ask_number(skill, SKILL_PROMPT);
}

void hash_command() {
    con_printf("    Set Hash Table Size (%d-%d)", HASH.lo, HASH.hi);
    con_printf(" [%d] :- ", game.hash_size);
    int32_t v = 0;
    if (!ask_setting(v)) return;
    v = clamp_with_note(v, HASH);
    game.hash_size = v;
    if (v == 0)
        con_write("\nHash Table OFF");
    else
        con_printf("\nSize %d = %d kbyte(s)", v, 1 << v);
}

void limit_command() {
    con_write("    Set Time Limit");
    con_printf(" [%d] :- ", game.time_limit);
    ask_number(game.time_limit, TIME_LIMIT);
}

void qui_command() {
    con_printf("    New Quiescence Depth [%d] :- ", game.quiescence_depth);
    ask_number(game.quiescence_depth, QUIESCENCE);
}

void depth_command(const std::string& line) {
    if (line.size() < 6) {
        con_printf("    New Search Depth [%d] :- ", game.search_depth);
        ask_number(game.search_depth, DEPTH);
        return;
    }
    // "depth N": the digits after the first space, up to the next space. Anything that is not
    // a plain number leaves the depth alone, and a number is held to the prompt's range, so
    // that the search is never asked for a depth it cannot reach.
    size_t start = line.find(' ');
    if (start == std::string::npos) return;
    size_t end = line.find(' ', start + 1);
    std::string digits = line.substr(start + 1, end == std::string::npos ? end : end - start - 1);
    if (digits.empty() || digits.size() > 9) return;
    int32_t v = 0;
    for (char ch : digits) {
        if (ch < '0' || ch > '9') return;
        v = v * 10 + (ch - '0');
    }
    game.search_depth = clamp_with_note(v, DEPTH);
}

void auto_command() {
    con_write("How Many Automoves? - ");
    int32_t v = 0;
    if (!ask_setting(v)) return;
    // A negative count would leave the loop neither reading nor moving.
    game.automoves = clamp_setting(v, AUTOMOVES);
    game.saved_auto_move = game.auto_move;
    game.auto_move = 1;
}

void cmove_command() {
    game.auto_move = 1 - game.auto_move;
    con_write(game.auto_move ? "Computer Automatic Move ON" : "Computer Automatic Move OFF");
}

void death_command() {
    game.fight_to_death = 1 - game.fight_to_death;
    con_write(game.fight_to_death ? "Fight To The Death ON" : "Fight To The Death OFF");
}

void book_command() {
    game.book_on = 1 - game.book_on;
    con_write(game.book_on ? "Opening Book ON" : "Opening Book OFF");
}

void learn_command() {
    game.learning_on = 1 - game.learning_on;
    con_write(game.learning_on ? "Opening Book Learning ON" : "Opening Book Learning OFF");
}

void computer_plays(int side) {
    static const char* const message[4] = {"Computer Autoplay OFF!\n", "Varnokin Plays White!\n",
                                           "Varnokin Plays Black!\n",
                                           "Varnokin Playing Both Sides!\n"};
    set_computer_side(side);
    con_write(message[side]);
}

void random_command() {
    platform.seed_random(static_cast<uint32_t>(platform.wall_seconds()));
}
