#pragma once

#include <cmath>

// Rounds to the nearest whole number with halves toward zero: 2.5 -> 2,
// -2.5 -> -2, 2.51 -> 3. Used wherever a value becomes a whole number, so the
// exact tie rule matters for keyframe times and evaluated integer parameters.
inline double RoundValue(double x) {
    const double a = std::fabs(x);
    double r = std::trunc(a);
    if (a - r > 0.5) r += 1.0;
    return x < 0 ? -r : r;
}
