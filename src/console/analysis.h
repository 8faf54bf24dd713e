// The analysis commands (ANALY, DANGER, MOVES) and the file commands the loop hands to the
// tools (TEST, EPDANALY, ANNOTATE, STUDY, SCANBOOK, SELFTEST, SAVE, LOAD, IMPORT, EXPORT).
#pragma once

#include <cstdint>

#include "files/annotate.h"
#include "files/epd.h"

void analy_command();
void danger_command();
void moves_command();

void save_command();
void load_command();
void import_command();
void export_command();
void test_command(EpdMode mode);
void annotate_command(AnnotateMode mode);
void scanbook_command();
void selftest_command();

// The verdict words of the static analysis for a score in centipawns, in the order printed
// ("Very Bad\n", "Slightly Favourable\n", ...).
const char* analysis_degree(int32_t score);
const char* analysis_verdict(int32_t score);
