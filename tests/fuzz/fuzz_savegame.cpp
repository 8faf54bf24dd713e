// libFuzzer target: saved games (.chs): LOAD, SAVE and LOAD again.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_main(fuzz_savegame, data, size);
}
