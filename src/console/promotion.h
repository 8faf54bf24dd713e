// The question for the piece a pawn becomes when the player's move does not name it.
#pragma once

// Asks for a promotion piece; returns its signed code, or 0 for a side outside 1..2.
int quap(int side);
