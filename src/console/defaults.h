// The game's defaults: what start-up gives each setting before the command-line options, and
// what a new game, a set-up position and IMPORT put back. Each field says where it is set.
#pragma once

#include <cstdint>

#include "board/board.h"

struct GameDefaults {
    int32_t clock_seconds = 300;           // both clocks: start-up, a new game, FEN and setboard
    int32_t search_depth = 5;              // start-up, a new game, IMPORT
    int32_t engine_search_depth = 2;       // from XBOARD on, until a new game
    int32_t quiescence_depth = 1;          // start-up, IMPORT
    int32_t hash_size = 14;                // start-up
    int32_t time_limit = 10;               // start-up
    int32_t skill = 12;                    // both sides: start-up, IMPORT
    int32_t fight_to_death = 0;            // start-up, IMPORT
    int32_t auto_move = 0;                 // start-up, IMPORT
    int32_t learning_on = 1;               // start-up
    int32_t book_on = 1;                   // start-up
    int32_t engine_computer_side = BLACK;  // a new game in engine mode
};

inline constexpr GameDefaults GAME_DEFAULTS{};
