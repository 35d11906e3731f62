// libFuzzer target: arbitrary bytes as command-line text.
#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzParseCommandLine(data, size);
    return 0;
}
