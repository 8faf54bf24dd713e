#include "io/platform.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>

static uint64_t random_state = 1;

void default_seed_random(uint32_t seed) {
    random_state = (static_cast<uint64_t>(seed) << 1) | 1;
}

// splitmix64, reduced to 31 bits as rand() returns on this platform.
int32_t default_random() {
    uint64_t z = (random_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return static_cast<int32_t>(z >> 33);
}

static int64_t real_wall_seconds() {
    return static_cast<int64_t>(time(nullptr));
}

// clock_t is 64 bits on this platform, so the processor-time counter does not wrap.
static int64_t real_cpu_microseconds() {
    return static_cast<int64_t>(clock()) * (1000000 / CLOCKS_PER_SEC);
}

// Under a GUI the time that counts is the time on the wall: a steady clock, which no change of
// the system time can move.
static int64_t real_wall_microseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

static int real_shell(const char* command) {
    return system(command);
}

static const char* real_get_env(const char* name) {
    return getenv(name);
}

static void real_ignore_interrupt() {
    signal(SIGINT, SIG_IGN);
}

Platform platform = {
    real_wall_seconds, real_cpu_microseconds, default_seed_random,   default_random,
    real_shell,        real_get_env,          real_ignore_interrupt, real_wall_microseconds};

void platform_reset() {
    platform = Platform{
        real_wall_seconds, real_cpu_microseconds, default_seed_random,   default_random,
        real_shell,        real_get_env,          real_ignore_interrupt, real_wall_microseconds};
}
