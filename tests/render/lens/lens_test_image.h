/*
 * Owns a zero-filled picture of four bytes per pixel and lends it out as a view of the same bytes,
 * so a view must not outlive its picture.
 */
#pragma once
// A small owned picture for primitive tests.
#include <cstdint>
#include <vector>

#include "render/lens/image_view.h"

struct TLensTestImage {
    int Width, Height, Stride;
    std::vector<std::uint8_t> Bytes;

    TLensTestImage(int width, int height, int padding = 0)
        : Width(width), Height(height), Stride(width * 4 + padding),
          Bytes(static_cast<std::size_t>(height) * (width * 4 + padding), 0) {}
    TImageView View() { return TImageView{Bytes.data(), Width, Height, Stride}; }
    // Width 3 with padding 4 makes 16-byte rows, so pixel (1, 2) starts at byte 36.
    std::uint8_t* At(int x, int y) { return Bytes.data() + y * Stride + x * 4; }
    void Fill(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                std::uint8_t* p = At(x, y);
                p[0] = a, p[1] = r, p[2] = g, p[3] = b;
            }
    }
};
