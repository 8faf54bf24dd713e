// The FEN command (set up a position from typed FEN fields) and DFEN (show the current
// position as FEN text).
#pragma once

void fen_command();
void dfen_command();
