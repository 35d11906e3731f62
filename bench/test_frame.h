#pragma once
// The host frame every full-frame benchmark renders over: 1920 x 1080, a
// gradient with an XOR pattern so refraction has detail to move.
#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int kFrameWidth = 1920, kFrameHeight = 1080;

/// Host byte order: blue, green, red, alpha.
inline std::vector<std::uint8_t> TestFrame() {
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(kFrameWidth) * kFrameHeight * 4);
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x) {
            std::uint8_t* p = &frame[(static_cast<std::size_t>(y) * kFrameWidth + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / kFrameWidth);
            p[1] = static_cast<std::uint8_t>(y * 255 / kFrameHeight);
            p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
            p[3] = 255;
        }
    return frame;
}
