// The input reader: every line, number, character and word the program reads comes through
// here, from standard input or (in tests) from a string. The reads follow the C library forms
// the console was designed around: whole lines, "%d", "%c" and "%s".
#pragma once

#include <cstdint>
#include <string>

// Thrown when the input ends inside a prompt; the command loop then ends the program as QUIT.
struct InputEnded {};

void input_from_stdin();
void input_from_string(const std::string& text);

int input_getc();  // the next character, or -1 at the end of the input
void input_ungetc(int c);

// One line without its newline (a carriage return before it is dropped too). False at the end
// of the input when nothing was read.
bool read_line(std::string& line);

// "%d": skips white space (newlines included), then reads an optional sign and digits; the rest
// of the line stays unread. When no number stands there the rest of the line is consumed and
// false is returned with `value` unchanged. Throws InputEnded at the end of the input.
bool read_int(int32_t& value);

// The answer to a numeric prompt: the next line, which must begin with a number (blanks and
// a sign allowed). What follows the number after a blank is kept for the next read. An empty
// line, or one that does not begin with a number, gives false with `value` unchanged; such a
// line that is not empty is kept for the command loop, so a move or command typed at the
// prompt is not lost. Throws InputEnded at the end of the input.
bool read_number_line(int32_t& value);

// "%c": the next character, whatever it is. Throws InputEnded at the end of the input.
int read_char();

// "%s": skips white space and reads up to the next white space. Throws InputEnded at the end of
// the input before a word.
std::string read_word();

// Engine mode reads on while it searches. True when a character can be read at once (the end
// of standard input counts: the read then reports it). A string source has its text at once.
bool input_waiting();

// A string source has given all its text (standard input cannot tell without waiting, and
// input_waiting reports its end).
bool input_exhausted();

// One line from the source past the held lines (as read_line reads). False at the end.
bool read_fresh_line(std::string& line);

// A line read during a search that is to be answered after it: the next reads take the held
// lines first, in the order they were held.
void input_hold_line(const std::string& line);

// A line given back to the reader: the next read takes it first, before any held line.
void input_unread_line(const std::string& line);

// Held lines are still to be read.
bool input_has_held();
