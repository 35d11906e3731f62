#pragma once
// Gradient bitmaps (Windows BMP, 24 or 8 bits per pixel) read into a picture in
// the internal byte order. Nothing is read past the end of the file: a short
// file gives a partly filled picture, and only a file without width, height and
// depth, or with an absurd size, gives none.
#include <cstddef>
#include <cstdint>

#include "platform/sys/page_alloc.h"

struct TGradientPicture {
    TPageBuffer<std::uint8_t> Pixels; ///< Width × Height pixels, stride 4 × Width; empty when unreadable
    int Width = 0;
    int Height = 0;
    explicit operator bool() const { return static_cast<bool>(Pixels); }
};

/// Reads the bitmap at `path`. Rows keep the file's order (bottom-up files give
/// the bottom row first, top-down files the top row); pixels become alpha 255,
/// red, green, blue. Pixels the file is too short to hold stay zero, palette
/// entries it is too short to hold are black. Depths other than 24 and 8 give a
/// black, opaque picture of the header's size.
TGradientPicture LoadGradientBitmap(const char* path);
/// The same from a file image in memory.
TGradientPicture DecodeGradientBitmap(const std::uint8_t* data, std::size_t size);
