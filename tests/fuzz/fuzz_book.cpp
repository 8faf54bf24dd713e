// libFuzzer target: the opening book file (book.dat) read from any text.
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_main(fuzz_book, data, size);
}
