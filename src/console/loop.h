// The command loop: one turn per prompt, reading a line (or letting the computer move) and
// dispatching it. Returns the exit status when the program is to end (EXIT, QUIT, RESIGN, or
// the end of the input).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Longest line the loop accepts; a longer one is one unknown command.
constexpr size_t LINE_ROOM = 99;

int command_loop();

// The top of a turn: the working board rebuilt, the clock charged, the prompt with the game
// status printed. Returns true when the computer is to move now without reading a line.
bool begin_turn();

// What a dispatched line asks of the program.
enum class LineResult { next_turn, end_program };

// Dispatches one line read at the prompt (tests call it directly). Throws InputEnded when the
// input ends inside a prompt.
LineResult run_line(const std::string& line);

// The end of the program: EXIT and QUIT (resign false) or RESIGN; prints the farewell and
// releases the book. Returns the exit status.
int end_program(bool resign);

// Word matching at the prompt: the word in upper case, or all in lower case.
bool is_command(const std::string& line, const char* upper);
bool is_prefix_command(const std::string& line, const char* upper);

// The words of a line, split at white space.
std::vector<std::string> words_of(const std::string& text);

// The number after a prefix word: the characters after the first space up to the next one,
// read as decimal digits. Nothing when they are not a plain number.
bool prefix_number(const std::string& line, int32_t& value);
