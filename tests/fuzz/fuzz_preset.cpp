// libFuzzer target: arbitrary bytes as a preset file.
#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzLoadPreset(data, size);
    return 0;
}
