// libFuzzer target: arbitrary bytes as a gradient bitmap file.
#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzDecodeGradient(data, size);
    return 0;
}
