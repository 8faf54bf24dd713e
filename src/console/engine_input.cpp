#include "console/engine_input.h"

#include "io/input.h"
#include "io/platform.h"
#include "search/search.h"

EngineSearchState engine_search;

static SearchLineHandler line_handler = nullptr;

// The search's stop poll: every line waiting now is answered before the search goes on, so
// that a stop behind a ping is seen in the same poll.
static bool poll_input() {
    if (engine_search.abandoned || engine_search.input_ended) return true;
    // A search that ends only when told would wait for ever on a script that has run out.
    if (search_hooks.infinite && input_exhausted()) {
        engine_search.input_ended = 1;
        return true;
    }
    bool stop = false;
    while (!stop && input_waiting()) {
        std::string line;
        if (!read_fresh_line(line)) {
            engine_search.input_ended = 1;
            return true;
        }
        switch (line_handler(line)) {
            case DuringSearch::carry_on:
                break;
            case DuringSearch::move_now:
                stop = true;
                break;
            case DuringSearch::abandon:
                engine_search.abandoned = 1;
                stop = true;
                break;
        }
    }
    return stop;
}

void engine_search_begin(SearchLineHandler handler) {
    line_handler = handler;
    engine_search.active = 1;
    engine_search.abandoned = 0;
    engine_search.input_ended = 0;
    engine_search.start_us = platform.wall_microseconds();
    search_hooks.stop_now = poll_input;
}

void engine_search_end() {
    engine_search.active = 0;
    search_hooks = SearchHooks{};
}

int64_t engine_search_ms() {
    return (platform.wall_microseconds() - engine_search.start_us) / 1000;
}

void engine_wait(SearchLineHandler handler) {
    std::string line;
    for (;;) {
        if (!read_fresh_line(line)) {
            engine_search.input_ended = 1;
            return;
        }
        DuringSearch d = handler(line);
        if (d == DuringSearch::abandon) engine_search.abandoned = 1;
        if (d != DuringSearch::carry_on) return;
    }
}
