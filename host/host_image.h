#pragma once
// A frame as the host keeps it: 8-bit blue, green, red, alpha, rows packed.
#include <cstdint>
#include <vector>

struct THostImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels; // Width * Height * 4 bytes

    THostImage() = default;
    THostImage(int width, int height)
        : Width(width), Height(height), Pixels(std::size_t(width) * height * 4) {}
    int Stride() const { return Width * 4; }
    std::uint8_t* Row(int y) { return Pixels.data() + std::size_t(y) * Stride(); }
    const std::uint8_t* Row(int y) const { return Pixels.data() + std::size_t(y) * Stride(); }
};

/// Box-filtered reduction to `width` x `height` (each output pixel averages its source area).
THostImage ScaleImageDown(const THostImage& image, int width, int height);
