// Program start: working path, banners, start-up tables, options, and the command loop.
#pragma once

// Runs the whole program: start-up, then the command loop. Returns the exit status (0 after
// the usage text, 1 after EXIT, QUIT, RESIGN or the end of the input).
int varnokin_main(int argc, char** argv);

// Applies one command-line option to the game state (printing its message when it is not
// recognised).
void apply_option(const char* arg);
