#pragma once
// Channel arithmetic shared by the primitives and the renderers: doubles,
// truncation toward zero, clamping to a byte.
#include <cmath>
#include <cstdint>

/// trunc(v) clamped to 0..255; NaN gives 0.
inline int ClampByte(double v) {
    if (!(v > 0)) return 0;
    if (v >= 255) return 255;
    return static_cast<int>(v);
}
inline int ClampByte(int v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

/// Fractional part with the sign of v (v - trunc(v)).
inline double FracToZero(double v) {
    return v - std::trunc(v);
}

/// trunc(v) as an int, saturated to the int range (NaN gives 0), so that wild
/// coordinates clip instead of overflowing.
inline int TruncToInt(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}
