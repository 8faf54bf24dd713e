// Engine mode reads on while the computer thinks: the search polls here, and each line that
// has come in is handed to the protocol's own answer for the time of a search, which answers
// it at once, holds it for after the move, or ends the search.
#pragma once

#include <cstdint>
#include <string>

// What a line read during a search asks of it.
enum class DuringSearch {
    carry_on,  // answered (or held for after the move): the search goes on
    move_now,  // the search ends and its best move so far stands
    abandon,   // the search ends and its move is not wanted
};

struct EngineSearchState {
    int32_t active;       // a search polls the input
    int32_t abandoned;    // the running search's move is not wanted
    int32_t input_ended;  // the input ended during the search (it is then over)
    int64_t start_us;     // wall clock at the start of the search
};

extern EngineSearchState engine_search;

// The protocol's answer to one line read during a search.
using SearchLineHandler = DuringSearch (*)(const std::string& line);

// Around one search in engine mode: the search's stop poll reads the waiting lines and hands
// them to `handler` (which holds with input_hold_line what it leaves for later).
void engine_search_begin(SearchLineHandler handler);
void engine_search_end();

// Milliseconds since engine_search_begin (the wall clock of the platform).
int64_t engine_search_ms();

// Outside a search (a search that ended before it was told to): reads lines, waiting for
// them, and answers each with `handler` until one ends the wait or the input ends.
void engine_wait(SearchLineHandler handler);
