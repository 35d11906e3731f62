#pragma once
// A non-owning view of a 32-bit picture: byte 0 alpha, 1 red, 2 green, 3 blue.
// Rows may be padded, so every access goes through the stride in bytes.
#include <cstddef>
#include <cstdint>

struct TImageView {
    std::uint8_t* Pixels = nullptr; ///< first byte of row 0; nullptr means "no picture"
    int Width = 0;                  ///< pixels per row
    int Height = 0;                 ///< rows
    int Stride = 0;                 ///< bytes from one row to the next

    /// True when there is no picture to read or write.
    bool Empty() const { return Pixels == nullptr || Width <= 0 || Height <= 0; }
    /// True when (x, y) is a pixel of the picture.
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
    /// Total bytes covered by the rows (Height × Stride).
    std::size_t Bytes() const { return static_cast<std::size_t>(Height) * static_cast<std::size_t>(Stride); }
    std::uint8_t* Row(int y) const { return Pixels + static_cast<std::ptrdiff_t>(y) * Stride; }
    std::uint8_t* Pixel(int x, int y) const { return Row(y) + static_cast<std::ptrdiff_t>(x) * 4; }
    /// Byte offset of pixel (x, y) from Pixels.
    std::ptrdiff_t Offset(int x, int y) const {
        return static_cast<std::ptrdiff_t>(y) * Stride + static_cast<std::ptrdiff_t>(x) * 4;
    }
};

/// Wraps a tightly packed picture (stride = 4 × width).
inline TImageView MakeImageView(std::uint8_t* pixels, int width, int height) {
    return TImageView{pixels, width, height, width * 4};
}
