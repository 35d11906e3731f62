#include "tests/fuzz/fuzz_inputs.h"

#include "pipeline/gradient_bitmap.h"

void FuzzDecodeGradient(const std::uint8_t* data, std::size_t size) {
    const TGradientPicture picture = DecodeGradientBitmap(data, size);
    if (!picture) return;
    if (picture.Width <= 0 || picture.Height <= 0) __builtin_trap();
    // Every pixel is either read (opaque) or beyond the end of a short file (all zero):
    // reading each one also lets the sanitizers see a buffer shorter than its size claims.
    const std::uint8_t* p = picture.Pixels.get();
    const std::size_t count = std::size_t(picture.Width) * std::size_t(picture.Height);
    for (std::size_t i = 0; i < count; ++i)
        if (p[i * 4] != 255 && (p[i * 4] | p[i * 4 + 1] | p[i * 4 + 2] | p[i * 4 + 3]) != 0) __builtin_trap();
}
