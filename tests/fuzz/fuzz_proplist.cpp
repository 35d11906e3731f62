// libFuzzer target: arbitrary bytes as a plug-in property list.
#include "tests/fuzz/fuzz_inputs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzDecodePropertyList(data, size);
    return 0;
}
