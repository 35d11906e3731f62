// libFuzzer target: arbitrary bytes as a 3DS file.
#include "tests/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzRead3DS(data, size);
    return 0;
}
