// libFuzzer target: arbitrary bytes as a settings file, rendered.
#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzLoadSettingsAndRender(data, size);
    return 0;
}
