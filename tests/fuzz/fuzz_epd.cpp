// libFuzzer target: EPD lines: the line parser and a one-line TEST run.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_main(fuzz_epd, data, size);
}
