// The platform seam: wall clock, processor clock, random numbers, the shell, the environment
// and signals are reached only through `platform`, so tests can replace any of them and make
// time and book choices deterministic.
#pragma once

#include <cstdint>
#include <string>

struct Platform {
    int64_t (*wall_seconds)();                 // the wall clock in whole seconds
    int64_t (*cpu_microseconds)();             // processor time used by the process
    void (*seed_random)(uint32_t seed);        // like srand
    int32_t (*random)();                       // like rand: 0 .. 2^31 - 1
    int (*shell)(const char* command);         // like system
    const char* (*get_env)(const char* name);  // like getenv
    void (*ignore_interrupt)();                // ignore SIGINT from now on
    int64_t (*wall_microseconds)();  // a steady wall clock in microseconds (engine mode's search)
};

extern Platform platform;

// Puts the real implementations back.
void platform_reset();

// The program's own generator (a fixed algorithm, so a seed gives the same draws everywhere).
void default_seed_random(uint32_t seed);
int32_t default_random();
