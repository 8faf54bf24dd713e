// The command loop: one turn per prompt, reading a line (or letting the computer move) and
// dispatching it. Returns the exit status when the program is to end (EXIT, QUIT, RESIGN, or
// the end of the input).
#pragma once

#include <string>

int command_loop();
