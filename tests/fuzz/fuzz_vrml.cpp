// libFuzzer target: arbitrary bytes as a VRML file.
#include "tests/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzReadVRML(data, size);
    return 0;
}
