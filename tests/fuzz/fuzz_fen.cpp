// libFuzzer target: FEN placements: the reader and the FEN command.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_main(fuzz_fen, data, size);
}
