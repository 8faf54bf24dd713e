// PGN: EXPORT writes the current game as numbered coordinate moves; IMPORT reads one game of a
// PGN file (standard algebraic moves) and makes it the current game. The movetext reader and
// the game counting are shared with ANNOTATE and STUDY.
#pragma once

#include <cstdio>
#include <optional>
#include <vector>

#include "board/board.h"

// Runs the EXPORT dialog and writes the moves of `history` up to the given move and side.
void export_pgn(int move_number, int side);

// Runs the IMPORT dialog, reads one game (asking which when the file holds several), writes
// its moves into `history` and returns the final position: fields move_number, side_to_move,
// squares and castle are filled. An unreadable game yields the initial position. Nothing when
// the file cannot be opened.
std::optional<GameRecord> import_pgn();

// Reads the next game from `file` (positioned before its tags): every move is checked against
// the legal moves of its position. Nothing when no movetext is found or a move is unreadable
// (with its message); the file is left after the game.
std::optional<std::vector<Move>> read_pgn_game(std::FILE* file);

// Counts the games (groups of tag lines) from the current position to the end of the file.
int count_pgn_games(std::FILE* file);

// Skips `games` games (their tags and movetext), leaving the file at the next game's tags.
void skip_pgn_games(std::FILE* file, int games);

// Asks "Load Which Game Number?" until the answer lies in 1..games (0..games when `allow_all`,
// 0 meaning every game). One game is taken without asking.
int ask_game_number(int games, bool allow_all);
