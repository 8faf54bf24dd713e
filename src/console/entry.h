// The player's moves: castling words, the en-passant command and moves in coordinate form,
// each tested against the rules, applied to the master squares and written into the history.
#pragma once

#include <string>

// Castling on `wing` (1 king side, 2 queen side) for the side to move.
void castle_command(int wing);

// The EP command.
void ep_command();

// A line that is no command: a move in coordinate form (e2e4, e2-e4, e7e8q).
void typed_move(const std::string& line);

// True (after printing why) when the history has no room for another half-move.
bool history_full();
