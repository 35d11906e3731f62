#pragma once
// Integer circle walks that turn one ring of the petal and droplet lenses into
// grid points. Each walk hands its points to a visitor in walk order; a visitor
// that returns false ends the walk. Nothing is allocated.
#include <cmath>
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

/// Bounds uLow .. uHigh of u over every step of the droplet arc of radius r >= 0 whose n lies in
/// n0 .. n1 (0 <= n0 <= n1), without walking it. With D = 2e, the walk keeps
///     D = r² + r − 2 − (n² − n) − (u² + u)
/// (e starts at r − 1, gains each new n and loses each new u), and at every step it visits
///     −3u − 4 <= D <= 3n + 2,
/// by induction over its four moves: a move along u alone (D >= n) leaves D >= n − 2u − 2; a
/// diagonal one from −u <= D < 0 or 0 <= D < n leaves D within 2n − 3u − 4 .. 3n − 2u − 4; a move
/// along n alone adds 2n' >= 0 with u unchanged; every upper bound stays below 3n' + 2. Hence
///     u² + u >= r² + r − 4 − 2n − n²   and   (u − 1)² <= r² + r + 3 + n − n²,
/// the first loosest at n1, the second at n0. Both ends are widened by one against rounding.
inline void DropletArcSpan(int r, int n0, int n1, int& uLow, int& uHigh) {
    const double rr = static_cast<double>(r) * r + r;
    const double low = rr - 4 - 2.0 * n1 - static_cast<double>(n1) * n1;
    const double high = rr + 3 + n0 - static_cast<double>(n0) * n0;
    uLow = low > 0 ? static_cast<int>(std::sqrt(low + 0.25) - 0.5) - 1 : 0;
    if (uLow < 0) uLow = 0;
    uHigh = static_cast<int>(1 + std::sqrt(high > 0 ? high : 0)) + 1;
}
