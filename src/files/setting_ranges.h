// The range of every setting at each place that sets it: the console's prompts, the
// command-line options, the engine protocols, and a saved game read by LOAD. It lives with
// the files because LOAD and the EPD and annotation prompts check against it; the console
// uses it for the rest. Where the places of one setting differ, the row says so.
#pragma once

#include <cstdint>

#include "search/ttable.h"

// A value above hi becomes hi; one below lo becomes `below`. A prompt shows the change with
// the row's note. Rows for words that ignore a value outside the range (xboard's sd, st, time
// and otim) and for LOAD, which refuses the file, only use lo and hi.
struct SettingRange {
    int32_t lo;
    int32_t hi;
    int32_t below;
    const char* low_note;   // null: changed silently
    const char* high_note;  // null: changed silently
};

// Skill levels. The prompt raises 0 to 1, while the options SW and SB and a saved game keep 0.
inline constexpr SettingRange SKILL_PROMPT = {1, 12, 1, "    (Set at 1)", "    (Set at 12)"};
inline constexpr SettingRange SKILL_OPTION = {0, 12, 0, nullptr, nullptr};
inline constexpr SettingRange SKILL_SAVED = {0, 12, 0, nullptr, nullptr};

// Search depth: DEPTH at the prompt and as "depth N", and the option D (silently). xboard's sd
// and a saved game reach 49; the first protocol's sd takes no depth below 3, the second's takes
// 1, which searches at depth 2 with a one-ply limit.
inline constexpr SettingRange DEPTH = {2, 40, 2, "    (Set at 2)", "    (Set at 40)"};
inline constexpr SettingRange DEPTH_SD = {3, 49, 3, nullptr, nullptr};
inline constexpr SettingRange DEPTH_SD_SECOND = {1, 49, 1, nullptr, nullptr};
inline constexpr SettingRange DEPTH_SAVED = {2, 49, 2, nullptr, nullptr};

// Quiescence depth: QUI, the option Q and a saved game alike.
inline constexpr SettingRange QUIESCENCE = {0, 30, 0, "    (Set at 0)", "    (Set at 30)"};

// Hash table size exponent (2^n kbytes, 0 no table) up to the search's largest table: HASH,
// the option H and the EPD suites. UCI offers whole megabytes from 1 to 64, sizes 10 to 16.
inline constexpr SettingRange HASH = {0, TABLE_SIZE_MAX, 0, "    (Set at 0)", "    (Set at 16)"};
inline constexpr SettingRange HASH_UCI = {10, TABLE_SIZE_MAX, 10, nullptr, nullptr};
static_assert(TABLE_SIZE_MAX == 16, "the HASH prompt's note names the largest size");

// Seconds per move with the clocks off, 0 no limit: LIMIT and the EPD suites' prompt go to 12
// hours; the option L (silently) and xboard's st stop at one hour, and st ignores a value
// outside 2 to 3600.
inline constexpr SettingRange TIME_LIMIT = {1, 43200, 0, "    (Unlimited)",
                                            "    (Set at 12 Hours)"};
inline constexpr SettingRange TIME_LIMIT_OPTION = {0, 3600, 0, nullptr, nullptr};
inline constexpr SettingRange TIME_LIMIT_ST = {2, 3600, 2, nullptr, nullptr};

// ANNOTATE's and STUDY's thinking time per move, in seconds: asked again until within.
inline constexpr SettingRange ANNOTATION_SECONDS = {1, 36000, 1, nullptr, nullptr};

// A clock set by the first protocol's time and otim, in seconds; other values are ignored. SET
// at the prompt takes any number.
inline constexpr SettingRange CLOCK_XBOARD = {1, 29999, 1, nullptr, nullptr};

// AUTO's count of computer moves: a negative count becomes 0, silently.
inline constexpr SettingRange AUTOMOVES = {0, INT32_MAX, 0, nullptr, nullptr};

// The move number of a position set up from FEN text (xboard's setboard, a PGN file's FEN),
// so that the game record has room for the moves after it.
inline constexpr SettingRange SET_UP_MOVE_NUMBER = {1, 300, 1, nullptr, nullptr};

// Whether v lies within the range.
constexpr bool in_setting_range(int64_t v, const SettingRange& r) {
    return v >= r.lo && v <= r.hi;
}

// v held to the range, silently.
constexpr int32_t clamp_setting(int64_t v, const SettingRange& r) {
    return v > r.hi ? r.hi : v < r.lo ? r.below : static_cast<int32_t>(v);
}

// v held to the range, the change shown with its note on the console.
int32_t clamp_with_note(int64_t v, const SettingRange& r);
