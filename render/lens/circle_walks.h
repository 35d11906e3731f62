#pragma once
// Integer circle walks that turn one ring of the petal and droplet lenses into
// grid points. Each walk hands its points to a visitor in walk order; a visitor
// that returns false ends the walk. Nothing is allocated.
#include <cstdint>

/// The quarter circle of radius r by the midpoint method, from (r, 0) with x
/// falling and y rising to (0, r); every step moves one grid unit.
template <class Visit> void WalkQuarterCircle(int r, Visit&& visit) {
    if (r < 0) return;
    const std::int64_t rr = 4 * static_cast<std::int64_t>(r) * r;
    int x = r, y = 0;
    // Rows first while the arc is steep: y rises every step, x falls when the
    // midpoint (x - 1/2, y) lies outside the circle.
    for (;;) {
        if (!visit(x, y)) return;
        if (y >= x) break;
        ++y;
        const std::int64_t mx = 2 * static_cast<std::int64_t>(x) - 1;
        if (mx * mx + 4 * static_cast<std::int64_t>(y) * y - rr > 0) --x;
    }
    // Then columns: x falls every step, y rises when the midpoint (x, y + 1/2) is inside.
    while (x > 0) {
        --x;
        const std::int64_t my = 2 * static_cast<std::int64_t>(y) + 1;
        if (4 * static_cast<std::int64_t>(x) * x + my * my - rr < 0) ++y;
        if (!visit(x, y)) return;
    }
}

/// The first octant of the circle of radius r by the midpoint method: (r, 0)
/// up to the diagonal, y rising every step (points with y <= x).
template <class Visit> void WalkCircleOctant(int r, Visit&& visit) {
    WalkQuarterCircle(r, [&](int x, int y) { return y <= x && visit(x, y); });
}

/// The droplet's digital arc of radius r: (u, n) from (0, r) with u rising and n
/// falling, ending a little beyond r on the u axis. The walk stops as soon as n
/// drops below lowerBound (0 for the whole arc).
template <class Visit> void WalkDropletArc(int r, int lowerBound, Visit&& visit) {
    std::int64_t u = 0, n = r, e = static_cast<std::int64_t>(r) - 1;
    while (n >= 0 && n >= lowerBound) {
        if (!visit(static_cast<int>(u), static_cast<int>(n))) return;
        if (2 * e < 0) {
            if (2 * e + u < 0) {
                --n;
                e += n;
            } else {
                ++u, --n;
                e += n - u;
            }
        } else if (2 * e - n >= 0) {
            ++u;
            e -= u;
        } else {
            ++u, --n;
            e += n - u;
        }
    }
}
