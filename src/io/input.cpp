/*
 * Serves characters from one shared source, looking first at pushed-back characters, then at held
 * lines, then at the string or standard input itself. The line, number and word readers are built
 * on input_getc and so see all three layers in that order. read_fresh_line goes straight to the
 * source, which lets a search read new input without taking the lines held for later. Choosing a
 * source discards whatever was pushed back or held.
 */
#include "io/input.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace {
struct InputSource {
    bool from_string = false;
    std::string text;
    size_t pos = 0;
    // A stack: the character pushed last is read first.
    std::vector<int> pushed;
    std::string held;  // lines read during a search, for after it (read before anything else)
    size_t held_pos = 0;
};
}  // namespace

static InputSource source;

void input_from_stdin() {
    source = InputSource();
    setvbuf(stdin, nullptr, _IONBF, 0);
}

void input_from_string(const std::string& text) {
    source = InputSource();
    source.from_string = true;
    source.text = text;
}

// The next character of the source itself, past the pushed-back characters and held lines.
static int fresh_getc() {
    if (source.from_string) {
        if (source.pos >= source.text.size()) return -1;
        // The cast keeps byte 0xFF at 255, apart from the -1 that marks the end.
        return static_cast<unsigned char>(source.text[source.pos++]);
    }
    int c = getchar();
    return c == EOF ? -1 : c;
}

int input_getc() {
    if (!source.pushed.empty()) {
        int c = source.pushed.back();
        source.pushed.pop_back();
        return c;
    }
    if (source.held_pos < source.held.size())
        return static_cast<unsigned char>(source.held[source.held_pos++]);
    if (!source.held.empty()) {
        source.held.clear();
        source.held_pos = 0;
    }
    return fresh_getc();
}

bool input_waiting() {
    if (source.from_string) return source.pos < source.text.size();
    // Standard input is unbuffered, so what the descriptor holds is all there is.
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

bool input_exhausted() {
    return source.from_string && source.pos >= source.text.size();
}

// One line from `next`, without its newline (and a carriage return before it).
static bool line_from(int (*next)(), std::string& line) {
    line.clear();
    int c = next();
    // Only an end before the first character fails: an empty line, or a last line without its
    // newline, still counts as read.
    if (c < 0) return false;
    while (c >= 0 && c != '\n') {
        line.push_back(static_cast<char>(c));
        c = next();
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool read_fresh_line(std::string& line) {
    return line_from(fresh_getc, line);
}

bool input_has_held() {
    return source.held_pos < source.held.size();
}

void input_hold_line(const std::string& line) {
    source.held += line;
    source.held += '\n';
}

void input_unread_line(const std::string& line) {
    // Inserted at the read position, not at the front: with "a\nb\n" held and "a" already read,
    // giving back "x" makes the next lines "x" and then "b".
    source.held.insert(source.held_pos, line + '\n');
}

void input_ungetc(int c) {
    // The end mark is ignored, so a reader can push back whatever stopped it without checking.
    if (c >= 0) source.pushed.push_back(c);
}

bool read_line(std::string& line) {
    return line_from(input_getc, line);
}

static int skip_space() {
    int c = input_getc();
    while (c >= 0 && isspace(c)) c = input_getc();
    if (c < 0) throw InputEnded();
    return c;
}

bool read_int(int32_t& value) {
    int c = skip_space();
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = input_getc();
    }
    // The bad character is already consumed. If it is the newline, nothing more is read, so the
    // following line survives.
    if (c < 0 || !isdigit(c)) {
        while (c >= 0 && c != '\n') c = input_getc();
        return false;
    }
    int64_t v = 0;
    while (c >= 0 && isdigit(c)) {
        // Further digits are consumed but not added, which keeps v below 100000000000 and clear of
        // overflow. 12345678901234 stops at 12345678901, still large enough to be held to
        // INT32_MAX below.
        if (v < 10000000000LL) v = v * 10 + (c - '0');
        c = input_getc();
    }
    // The character after the number, often the newline, stays for the next read.
    input_ungetc(c);
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    value = static_cast<int32_t>(v);
    return true;
}

// Takes the whole line first, then gives back what is not the answer, so it never waits on a
// second line as read_int can. "12 e2e4" yields 12 and keeps "e2e4"; "12x" is no number and goes
// back whole.
bool read_number_line(int32_t& value) {
    std::string line;
    if (!read_line(line)) throw InputEnded();
    size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
    const size_t start = i;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) i++;
    const size_t digits = i;
    int64_t v = 0;
    while (i < line.size() && isdigit(static_cast<unsigned char>(line[i]))) {
        if (v < 10000000000LL) v = v * 10 + (line[i] - '0');
        i++;
    }
    const bool ends = i == line.size() || line[i] == ' ' || line[i] == '\t';
    if (i == digits || !ends) {
        // A line of blanks alone is dropped like an empty one.
        if (start < line.size()) input_unread_line(line);
        return false;
    }
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) i++;
    if (i < line.size()) input_unread_line(line.substr(i));
    if (line[start] == '-') v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    value = static_cast<int32_t>(v);
    return true;
}

int read_char() {
    int c = input_getc();
    if (c < 0) throw InputEnded();
    return c;
}

std::string read_word() {
    int c = skip_space();
    std::string word;
    while (c >= 0 && !isspace(c)) {
        word.push_back(static_cast<char>(c));
        c = input_getc();
    }
    // The white space that ended the word stays unread, so a following read_line gets the rest of
    // that line.
    input_ungetc(c);
    return word;
}
