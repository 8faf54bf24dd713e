// Saved games: the ".chs" text file of SAVE and LOAD, kept in the games folder. It holds the
// position, the side to move and move number, the settings that belong to the game, the
// castling rights and every move played (no newline after the last line).
#pragma once

#include <cstdint>
#include <optional>

#include "board/board.h"

// Runs the SAVE dialog and writes the game: `game` needs fields 0..7 and `learnable`; the
// squares and castling rights come from the arguments, the moves from `history`.
void savegame(const int32_t squares[64], const GameRecord* game, const int32_t castle[4]);

// Runs the LOAD dialog and reads a saved game: every field of the record, and the moves into
// `moves` from its first entry (the fields a move line does not hold are left as they were).
// Nothing when the file cannot be opened or is not a sound saved game (then `moves` is
// untouched).
std::optional<GameRecord> loadgame(Move moves[HISTORY_SIZE]);
