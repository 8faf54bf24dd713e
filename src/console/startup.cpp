/*
 * Takes the program from its start to the command loop and turns command-line words into fields of
 * the shared game state. varnokin_main resets that state, settles the working path, and leaves
 * early when only the usage text is wanted. Otherwise it sets up the tables and the book, then
 * hands the arguments to apply_option, which reads a number through option_number or matches a
 * whole word.
 */
#include "console/startup.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "book/book.h"
#include "console/defaults.h"
#include "console/game.h"
#include "console/loop.h"
#include "console/texts.h"
#include "eval/eval.h"
#include "files/setting_ranges.h"
#include "io/console.h"
#include "io/paths.h"
#include "io/platform.h"
#include "search/search.h"

// Longest working path taken from the environment (the historic buffer size).
constexpr size_t WORK_PATH_ROOM = 4096;

// Every character after the option letters counts as a decimal digit, unvalidated, as the
// options have always been read; the value saturates so that no text can overflow it.
static int64_t option_number(const char* digits) {
    // A minus sign counts as -3, so "-5" goes to -3 and then to -30 + 5 = -25. An empty text gives
    // 0. The callers clamp the result to the setting's range.
    int64_t v = 0;
    for (const char* p = digits; *p; p++) {
        v = v * 10 + (*p - '0');
        if (v > 1000000000) v = 1000000000;
        if (v < -1000000000) v = -1000000000;
    }
    return v;
}

// Mixed case fails: "DEATH" and "death" match, "Death" does not.
static bool is_word(const char* arg, const char* upper, const char* lower) {
    return strcmp(arg, upper) == 0 || strcmp(arg, lower) == 0;
}

void apply_option(const char* arg) {
    size_t len = strlen(arg);
    int first = len ? toupper(static_cast<unsigned char>(arg[0])) : 0;
    // Found before the letter tests, because the L branch would otherwise read LEARN as a time
    // limit.
    bool learn_word = is_word(arg, "LEARN", "learn");
    if (first == 'Q') {
        game.quiescence_depth = clamp_setting(option_number(arg + 1), QUIESCENCE);
    } else if (first == 'H') {
        game.hash_size = clamp_setting(option_number(arg + 1), HASH);
    } else if (first == 'D' && len <= 3) {
        // The length limit leaves DEATH to the word tests below, so D takes at most two
        // characters, as in D12.
        game.search_depth = clamp_setting(option_number(arg + 1), DEPTH);
    } else if (first == 'L' && !learn_word) {
        game.time_limit = clamp_setting(option_number(arg + 1), TIME_LIMIT_OPTION);
    } else if (first == 'S') {
        int second = len > 1 ? toupper(static_cast<unsigned char>(arg[1])) : 0;
        if (second == 'W')
            game.white_skill = clamp_setting(option_number(arg + 2), SKILL_OPTION);
        else if (second == 'B')
            game.black_skill = clamp_setting(option_number(arg + 2), SKILL_OPTION);
        else
            con_printf("%s - Unrecognised option!\n", arg);
    } else if (is_word(arg, "DEATH", "death")) {
        game.fight_to_death = 1;
    } else if (is_word(arg, "WHITE", "white")) {
        set_computer_side(WHITE);
    } else if (is_word(arg, "BLACK", "black")) {
        set_computer_side(BLACK);
    } else if (is_word(arg, "BOTH", "both")) {
        set_computer_side(COMPUTER_BOTH);
    } else if (learn_word) {
        game.learning_on = 1;
    } else if (is_word(arg, "NOLEARN", "nolearn")) {
        game.learning_on = 0;
    } else if (is_word(arg, "BOOK", "book")) {
        game.book_on = 1;
    } else if (is_word(arg, "NOBOOK", "nobook")) {
        game.book_on = 0;
    } else {
        con_printf("%s - Unrecognised Option!\n", arg);
    }
}

int varnokin_main(int argc, char** argv) {
    console_reset();
    reset_game_state();
    // Stands when the variable is unset or its path does not fit; 4095 characters is the longest
    // accepted.
    set_work_path("./");
    if (const char* env = platform.get_env("VARNOKIN_PATH")) {
        con_printf("Using Path %s\n", env);
        if (strlen(env) < WORK_PATH_ROOM) set_work_path(env);
    }
    game.clock_start = platform.wall_seconds();
    out_printf("Varnokin Version 7.0 Zem.  Official Linux version by Tessaly.\n");
    out_flush();
    // Only the first argument can ask for help, and the answer comes before the tables and the
    // book are loaded.
    if (argc > 1 && (strcmp(argv[1], "?") == 0 || is_word(argv[1], "HELP", "help") ||
                     strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
        print_usage();
        return 0;
    }
    platform.seed_random(static_cast<uint32_t>(platform.wall_seconds()));
    init_eval();
    init_search();
    game.book = load_openings();
    // Applied after the reset, so options replace the defaults, and from left to right: BOOK
    // NOBOOK ends with the book off.
    for (int i = 1; i < argc; i++) apply_option(argv[i]);
    con_write("\n\nWelcome to Varnokin 2000!\n");
    con_write("-------------------------\n");
    game.white_clock = GAME_DEFAULTS.clock_seconds;
    game.black_clock = GAME_DEFAULTS.clock_seconds;
    return command_loop();
}
