// The commands the loop hands to the tools over files and the book: TEST and EPDANALY (EPD
// suites), ANNOTATE and STUDY, SCANBOOK and SELFTEST, each with the game's settings.
#pragma once

#include "files/annotate.h"
#include "files/epd.h"

void test_command(EpdMode mode);
void annotate_command(AnnotateMode mode);
void scanbook_command();
void selftest_command();
