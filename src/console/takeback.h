// Taking moves back: RETAKE (also UNDO) steps back one half-move, GOTO to any earlier
// position of the game, both by unmaking the history's moves on the working board.
#pragma once

void retake_command();
void goto_command();
