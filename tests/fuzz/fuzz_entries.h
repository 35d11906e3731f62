#pragma once
// Entry points shared by the libFuzzer targets and the regular replay test:
// one model file's bytes go through a reader, every mesh is built, merged,
// centred and scaled. Expected reading errors are caught; anything else
// (a crash, a sanitizer report, another exception) is a finding.
#include <cstddef>
#include <cstdint>

void FuzzRead3DS(const std::uint8_t* data, std::size_t size);
void FuzzReadVRML(const std::uint8_t* data, std::size_t size);
