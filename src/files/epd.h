// EPD test suites: TEST scores the engine against the best moves of a file of positions,
// EPDANALY only searches them; either can log one EPD line of analysis per position. Also the
// two move-text operations they need: matching a searched move against a move written in short
// algebraic form, and writing a move in that form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "board/board.h"

constexpr int EPD_MAX_BEST = 10;        // best moves one line may name
constexpr int EPD_PLACEMENT_ROOM = 99;  // characters of each field
constexpr int EPD_CASTLING_ROOM = 8;
constexpr int EPD_EP_ROOM = 2;
constexpr int EPD_MOVE_ROOM = 19;
constexpr int EPD_LINE_ROOM = 511;

// parse_epd results besides the count of best moves.
constexpr int EPD_MALFORMED = -1;  // its message is printed; the run stops
constexpr int EPD_TOO_LONG = -2;   // a field exceeds its room (nothing printed)
constexpr int EPD_TOO_MANY = -3;   // more than EPD_MAX_BEST best moves (nothing printed)

// The fields of one EPD line as read.
struct EpdFields {
    std::string placement;
    int32_t side_char;  // 'w' for White, anything else Black
    std::string castling;
    std::string en_passant;
    std::string best[EPD_MAX_BEST];  // "-" when empty
};

// The command that runs a file of positions: EPDANALY only searches them, TEST also scores
// the best moves.
enum EpdMode { EPDANALY_MODE = 0, TEST_MODE = 1 };

// Runs TEST or EPDANALY with the console's settings.
void run_epd(int white_skill, int black_skill, int quiescence_depth, int hash_size, EpdMode mode);

// Reads one line (without its line end). Returns the number of best moves in TEST, 0 in
// EPDANALY, or one of the negative results above.
int parse_epd(const std::string& line, EpdFields& fields, EpdMode mode);

// 1 when `text` (may be null) names `mv` on `bd`, the board before the move.
int same_move(const Move& mv, const char* text, const Board& bd);

// The short algebraic text of a move (piece_type 1..6), or its coordinates (piece_type -1).
std::string san_text(const Move& mv, int piece_type);

// Writes san_text to the file.
void write_san(std::FILE* file, const Move& mv, int piece_type);
