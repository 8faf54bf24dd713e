// libFuzzer target: PGN files: the movetext reader, IMPORT and STUDY.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_main(fuzz_pgn, data, size);
}
