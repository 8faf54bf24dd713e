// libFuzzer target: the command line: one argument per input line.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_main(fuzz_cmdline, data, size);
}
