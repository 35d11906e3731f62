#pragma once
// Settings and frames for the driver tests.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "params/catalogue.h"
#include "params/settings.h"

inline std::unique_ptr<TLensSettings> DefaultedSettings(int clipLength = 100) {
    auto s = std::make_unique<TLensSettings>();
    std::memset(s.get(), 0, sizeof(TLensSettings));
    DefaultSettings(*s, clipLength);
    return s;
}

inline void SetParam(TLensSettings& s, int index, double value) {
    TrackAt(s, index).Value = value;
}

/// A frame of distinct bytes, so any misplaced or unconverted byte shows.
inline std::vector<std::uint8_t> PatternFrame(int width, int height, unsigned seed = 1) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width) * height * 4);
    std::uint32_t x = seed;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}
