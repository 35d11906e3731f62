#include "tests/fuzz/fuzz_inputs.h"

#include <cstdlib>
#include <cstring>

#include "pipeline/gradient_bitmap.h"

namespace {

// Headers may ask for up to 2^26 pixels, and a depth that is not read still
// gives a black picture of that size. Under the sanitizers on a busy machine
// the largest take minutes per input, while the decoding is the same at any
// size: the fuzzer spends its time on pictures of at most 2^20 pixels.
bool AsksForHugePicture(const std::uint8_t* data, std::size_t size) {
    if (size < 26) return false;
    std::int32_t width = 0, height = 0;
    std::memcpy(&width, data + 18, 4);
    std::memcpy(&height, data + 22, 4);
    return std::llabs(std::int64_t(width)) * std::llabs(std::int64_t(height)) > (std::int64_t(1) << 20);
}

} // namespace

void FuzzDecodeGradient(const std::uint8_t* data, std::size_t size) {
    if (AsksForHugePicture(data, size)) return;
    const TGradientPicture picture = DecodeGradientBitmap(data, size);
    if (!picture) return;
    if (picture.Width <= 0 || picture.Height <= 0) __builtin_trap();
    // A pixel is read (opaque) or, past the end of a short file, all zero.
    // Reading each one also lets the sanitizers see a buffer shorter than its
    // size claims.
    const std::uint8_t* p = picture.Pixels.get();
    const std::size_t count = std::size_t(picture.Width) * std::size_t(picture.Height);
    for (std::size_t i = 0; i < count; ++i, p += 4)
        if (p[0] != 255 && (p[0] | p[1] | p[2] | p[3]) != 0) __builtin_trap();
}
