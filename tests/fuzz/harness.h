// Fuzz harness: one entry point per way input enters the program (the weights file, the book
// file, FEN placements, EPD lines, PGN files, saved games, the command line and the command
// loop). The libFuzzer programs of this folder and the console's replay test of the regression
// corpora call the same functions, so a finding replays exactly as it was found.
//
// Every entry point starts from the same state (a scratch working folder with small data files,
// the initial position, fixed clocks and random seed) and leaves nothing behind that the next
// input could see. A broken rule of the program is reported by throwing FuzzFailure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FuzzFailure {
    std::string what;
};

struct FuzzTarget {
    const char* name;  // also the folder name of its seeds and its regression corpus
    void (*run)(const uint8_t* data, size_t size);
};

void fuzz_weights(const uint8_t* data, size_t size);
void fuzz_book(const uint8_t* data, size_t size);
void fuzz_fen(const uint8_t* data, size_t size);
void fuzz_epd(const uint8_t* data, size_t size);
void fuzz_pgn(const uint8_t* data, size_t size);
void fuzz_savegame(const uint8_t* data, size_t size);
void fuzz_cmdline(const uint8_t* data, size_t size);
void fuzz_loop(const uint8_t* data, size_t size);

// Every target, ended by a null name.
extern const FuzzTarget fuzz_targets[];

// The libFuzzer entry of one target: a FuzzFailure is printed and ends the run as a crash.
int fuzz_main(void (*run)(const uint8_t*, size_t), const uint8_t* data, size_t size);

// Puts back what the harness replaced (platform, console, working path) and removes its
// scratch folder; for tests that run the harness inside a larger program.
void fuzz_teardown();

// The console text of the last input (for messages about a finding).
const std::string& fuzz_console_text();
