// PGN: EXPORT writes the current game as numbered coordinate moves; IMPORT reads one game of a
// PGN file (standard algebraic moves) and makes it the current game. The movetext reader and
// the game counting are shared with ANNOTATE and STUDY.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/position.h"

// Where a game's moves begin: the initial position, or the position of its [SetUp "1"] and
// [FEN] tags.
struct PgnStart {
    bool set_up = false;   // the FEN tags gave the position
    bool refused = false;  // they gave one the rules cannot play from (with its message)
    Position pos = {
        {}, WHITE, {1, 1, 1, 1}, NO_MOVE};  // last: the double step of its en-passant field
    int move_number = 1;
    int half_move() const { return 2 * (move_number - 1) + pos.side - 1; }
};

// Runs the EXPORT dialog and writes the moves of `history` up to the given move and side.
// `start_fen` (a whole FEN line) names the position a set-up game began from at half-move
// `start_half`; it is written as the SetUp and FEN tags and the moves follow from there.
void export_pgn(int move_number, int side, const std::string& start_fen = "", int start_half = 0);

// Runs the IMPORT dialog, reads one game (asking which when the file holds several), writes
// its moves into `moves` (indexed as the history) and returns the final position: fields
// move_number, side_to_move, squares and castle are filled. A game with SetUp and FEN tags begins
// at their position
// (`start`, when given, tells where); one whose position cannot be played is refused. An
// unreadable game yields the initial position. Nothing when the file cannot be opened or the
// position is refused.
std::optional<GameRecord> import_pgn(Move moves[HISTORY_SIZE], PgnStart* start = nullptr);

// Reads the next game from `file` (positioned before its tags): every move is checked against
// the legal moves of its position. Nothing when no movetext is found or a move is unreadable
// (with its message); the file is left after the game. With `start`, the game's SetUp and FEN
// tags are honoured and the moves are read from their position, which `start` receives;
// without it every game begins at the initial position.
std::optional<std::vector<Move>> read_pgn_game(std::FILE* file, PgnStart* start = nullptr);

// Counts the games (groups of tag lines) from the current position to the end of the file.
int count_pgn_games(std::FILE* file);

// Skips `games` games (their tags and movetext), leaving the file at the next game's tags.
void skip_pgn_games(std::FILE* file, int games);

// Asks "Load Which Game Number?" until the answer lies in 1..games (0..games when `allow_all`,
// 0 meaning every game). One game is taken without asking.
int ask_game_number(int games, bool allow_all);
