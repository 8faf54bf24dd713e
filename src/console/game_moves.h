// MOVES: the game's moves from one move number to another, as the console shows them.
#pragma once

void moves_command();
