#pragma once
// Positions on the ruler and the keyframe lines are (frame - ViewStart) x scale:
// at the largest zoom of a long clip they leave the int range. Narrowing goes
// through here, clamped far outside any window, so nothing overflows and the
// canvas clips what lies beyond.
#include <algorithm>
#include <cmath>

inline constexpr double kPixelCoordLimit = 1 << 20;

/// floor(x) as an int, clamped to +-kPixelCoordLimit (NaN gives the lower limit).
inline int PixelCoord(double x) {
    if (!(x > -kPixelCoordLimit)) return -static_cast<int>(kPixelCoordLimit);
    return static_cast<int>(std::floor(std::min(x, kPixelCoordLimit)));
}
