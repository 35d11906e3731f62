#include "tests/fuzz/fuzz_inputs.h"

#include "pipeline/gradient_bitmap.h"

void FuzzDecodeGradient(const std::uint8_t* data, std::size_t size) {
    const TGradientPicture picture = DecodeGradientBitmap(data, size);
    if (!picture) return;
    if (picture.Width <= 0 || picture.Height <= 0) __builtin_trap();
    // Every pixel must have been written and be opaque: reading each one also
    // lets the sanitizers see a buffer shorter than its size claims.
    const std::uint8_t* p = picture.Pixels.get();
    const std::size_t count = std::size_t(picture.Width) * std::size_t(picture.Height);
    for (std::size_t i = 0; i < count; ++i)
        if (p[i * 4] != 255) __builtin_trap();
}
