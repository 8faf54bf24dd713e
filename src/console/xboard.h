// Engine mode: the words of the xboard protocol. The first version's words are further
// command words of the console loop; from "protover 2" on every line is read as the second
// version (moves, setboard, ping, level, time, ...), the console stream moves to standard
// output, and the time of every computer move is held within the clock the GUI gives.
#pragma once

#include <cstdint>
#include <string>

#include "board/board.h"
#include "console/engine_clock.h"
#include "console/loop.h"

struct XboardState {
    // The position the game started from (new or setboard), replayed to take moves back.
    int32_t start_squares[64];
    int32_t start_side;
    int32_t start_move;
    int32_t start_castle[4];
    int32_t start_half;       // history index of the first move after the start
    int32_t sd_plies;         // "sd": the search's last iteration has this many plies (0: none)
    int32_t analyzing;        // in the analysis mode ("analyze" until "exit")
    int32_t position_bad;     // the last setboard was refused: no move is played from here
    int32_t ponder_on;        // "hard": thinking on the opponent's time
    int32_t pondering;        // the computer's search is on the expected reply
    int32_t ponder_hit;       // the expected reply came
    Move expected;            // the reply expected after the computer's move (fx -1: none)
    std::string ponder_move;  // the expected reply being pondered, in coordinates
};

extern XboardState xboard;

// The position of a FEN text (placement, side, rights, en passant, counters) as the game's
// start, as setboard sets it. False, with nothing changed, for text that is no playable
// position.
bool set_position_fen(const std::string& text);

// A move from an engine protocol in coordinates (castling as the king's move); true when it
// was played.
bool engine_move(const std::string& text);

// Takes back `n` half-moves of the engine-mode game by replaying it from its start (squares
// and castling rights exactly as they were); nothing when they are not all there.
void take_back_moves(int n);

// The game of the engine protocol begins at the current position (NEW under the first
// version): take-backs replay from here.
void engine_game_begins();

// After a move under the second version: when the game record is full the game ends with a
// result line.
void announce_full_record();

// Learns the finished game into the book (the mated or resigning `loser`, `moves` played);
// under the second version the book's notes go out as comment lines.
void learn_finished_game(int loser, int moves);

// Start-up state: no level, no clocks, the start position is the current game's.
// True once the GUI has asked for the protocol's second version ("protover 2" or later).
bool second_version();

void reset_xboard_state();

// The first version's words in their place among the console's command words (HARD, EASY,
// POST, NOPOST, EDIT, COMPUTER, FORCE, RANDOM, ANALYZE, GO, XBOARD and the prefix words LEVEL,
// RESULT, TIME, OTIM, SD, ST). False when the line is none of them.
bool xboard_command(const std::string& line);

// Tried before the console's dispatch: "protover N" at any time, and under the second
// version every line (the console's own commands are then unknown words). False when the
// line is left to the console.
bool protocol_line(const std::string& line, LineResult& result);

// The move line of the second version: "move " and the move in plain coordinates.
void print_protocol_move(const Move& mv);
