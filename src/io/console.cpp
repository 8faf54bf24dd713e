/*
 * Sends each piece of text to a capturing string or to a stdio stream, chosen at the moment of the
 * call from the shared `console` state. A capture string takes precedence over the stream. The
 * con_ functions follow to_stdout between the two standard streams, while the out_ functions stay
 * on standard output and leave flushing to their caller.
 */
#include "io/console.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

ConsoleState console = {0, 1, 0, 0, nullptr, nullptr};

static void emit(std::string* capture, FILE* stream, const char* text, size_t len) {
    if (capture) {
        capture->append(text, len);
        return;
    }
    fwrite(text, 1, len, stream);
}

// Formats into a stack buffer first and allocates only for longer text. The first pass works on a
// copy because vsnprintf uses up its argument list, and the second pass needs `ap` untouched.
static void vformat(std::string* capture, FILE* stream, const char* fmt, va_list ap) {
    char small[1024];
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0) return;
    // vsnprintf's count leaves out the terminator: 1023 characters still fit, 1024 take the string
    // of 1025 bytes.
    if (static_cast<size_t>(n) < sizeof small) {
        emit(capture, stream, small, static_cast<size_t>(n));
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(&big[0], big.size(), fmt, ap);
    emit(capture, stream, big.data(), static_cast<size_t>(n));
}

static FILE* console_file() {
    return console.to_stdout ? stdout : stderr;
}

// Under the second protocol version the GUI reads standard output line by line, so every
// complete line is pushed out at once.
static void flush_if_line(const char* text, size_t len) {
    if (console.capture_err || !console.to_stdout) return;
    for (size_t i = 0; i < len; i++)
        if (text[i] == '\n') {
            fflush(stdout);
            return;
        }
}

void con_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    if (console.capture_err || !console.to_stdout) {
        vformat(console.capture_err, console_file(), fmt, ap);
    } else {
        // Flushed after each call, newline or not, unlike con_write.
        vfprintf(stdout, fmt, ap);
        fflush(stdout);
    }
    va_end(ap);
}

void con_write(const char* text) {
    std::string_view v(text);
    emit(console.capture_err, console_file(), v.data(), v.size());
    flush_if_line(v.data(), v.size());
}

void con_putc(int c) {
    char ch = static_cast<char>(c);
    emit(console.capture_err, console_file(), &ch, 1);
    flush_if_line(&ch, 1);
}

void out_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vformat(console.capture_out, stdout, fmt, ap);
    va_end(ap);
}

void out_puts(const char* text) {
    std::string_view v(text);
    emit(console.capture_out, stdout, v.data(), v.size());
    emit(console.capture_out, stdout, "\n", 1);
}

void out_flush() {
    if (!console.capture_out) fflush(stdout);
}

void con_flush() {
    // Standard output can carry either stream, so it is skipped only when both are captured.
    if (!console.capture_out || !console.capture_err) fflush(stdout);
    if (!console.capture_err) fflush(stderr);
}

// The strings are borrowed: they must outlive the capture.
void console_capture(std::string* err, std::string* out) {
    console.capture_err = err;
    console.capture_out = out;
}

void console_reset() {
    console.xboard_mode = 0;
    console.protocol_version = 1;
    console.to_stdout = 0;
    console.uci_mode = 0;
}
