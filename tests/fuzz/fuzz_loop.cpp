// libFuzzer target: the command loop: any sequence of typed lines.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_main(fuzz_loop, data, size);
}
