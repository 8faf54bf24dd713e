// The static analysis commands: ANALY (the position's points and score in words) and DANGER
// (the squares each side controls).
#pragma once

#include <cstdint>

void analy_command();
void danger_command();

// The verdict words of the static analysis for a score in centipawns, in the order printed
// ("Very Bad\n", "Slightly Favourable\n", ...).
const char* analysis_degree(int32_t score);
const char* analysis_verdict(int32_t score);
