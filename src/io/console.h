// The console stream: every message of the program goes through here, so that tests can
// capture it as text. The console normally writes to standard error; the engine protocol's
// second version moves it to standard output. A second, small stream carries what belongs on
// standard output (the version line and the file-name dialog).
#pragma once

#include <cstdint>
#include <string>

struct ConsoleState {
    int32_t xboard_mode;       // set by XBOARD, never cleared
    int32_t protocol_version;  // 1, or N from "protover N"
    int32_t to_stdout;         // the console stream writes to standard output
    int32_t uci_mode;          // set by "uci": the other engine protocol, never cleared
    std::string* capture_err;  // when set, console text is appended here instead
    std::string* capture_out;  // when set, standard-output text is appended here instead
};

extern ConsoleState console;

// Console stream (standard error, or standard output from protover 2 on).
void con_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void con_write(const char* text);
void con_putc(int c);

// Standard output: the version line and the file-name dialog.
void out_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void out_puts(const char* text);  // like puts: the text and a newline
void out_flush();

// Flushes both streams (standard error is unbuffered; standard output is not).
void con_flush();

// While it lives the console stream goes into `text` (for messages that are no protocol
// line); the stream it replaced comes back when it goes, however the work ended.
struct ConsoleDiversion {
    std::string text;
    std::string* saved;
    ConsoleDiversion() : saved(console.capture_err) { console.capture_err = &text; }
    ~ConsoleDiversion() { console.capture_err = saved; }
    ConsoleDiversion(const ConsoleDiversion&) = delete;
    ConsoleDiversion& operator=(const ConsoleDiversion&) = delete;
};

// Tests: route both streams into strings (null restores the real streams) and reset the mode.
void console_capture(std::string* err, std::string* out);
void console_reset();
