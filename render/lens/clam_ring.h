#pragma once
// One Clam ring: a sector of a midpoint circle bent by Cubature and ZigZag into
// a rib, and the rib positions around the centre. Also the box that a run of a
// ring's points can reach, so a mask walk can pass over runs whose bits are set.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/lens/circle_walks.h"
#include "render/lens/pixel_math.h"

/// One sector of the ring of radius `ring` (half-pixels, or half sub-pixels for
/// the mask), deformed into a rib: emits (u, v) along and across the rib in
/// pixels (or sub-pixels).
template <class Emit>
void WalkClamRing(double ring, double cosSector, double cubature, double zigzag, Emit&& emit) {
    const double a = cosSector * ring;
    WalkQuarterCircle(TruncToInt(ring + 0.5), [&](int x, int y) {
        if (x < a) return false;
        const double d = std::sqrt((x - a) * (x - a) + static_cast<double>(y) * y);
        if (d == 0) return false; // the sector's foot point: nothing left to bend
        const double u = (a + (1 - cubature * y / d) * (x * zigzag - a)) / 2;
        const double v = y * (1 - cubature * (x - a) / d) / 2;
        emit(u, v);
        return true;
    });
}

/// The points WalkQuarterCircle(r) visits while x ≥ a, written to xs and ys (room for 2r + 2
/// each, r below 2^24); returns their count. The same midpoint tests, with their terms
/// carried from step to step and the step taken without a branch.
inline int WalkClamSector(int r, double a, int* xs, int* ys) {
    if (r < 0 || a > 2147483647.0) return 0; // every x lies below a
    // x < a for a whole x is x < ceil(a); a below the int range or NaN stops nothing.
    const int xMin = a > -2147483648.0 ? static_cast<int>(std::ceil(a)) : -2147483647 - 1;
    const std::int64_t rr = 4 * static_cast<std::int64_t>(r) * r;
    std::int64_t x = r, y = 0;
    int n = 0;
    // Rows first: e = (2x − 1)² + 4y² − 4r², x falls when it is positive after y rises.
    std::int64_t e = (2 * x - 1) * (2 * x - 1) - rr;
    for (;;) {
        if (x < xMin) return n;
        xs[n] = static_cast<int>(x), ys[n] = static_cast<int>(y), ++n;
        if (y >= x) break;
        ++y;
        e += 8 * y - 4;
        const std::int64_t fall = e > 0;
        e -= fall * (8 * x - 8);
        x -= fall;
    }
    // Then columns: f = 4x² + (2y + 1)² − 4r², y rises when it is negative after x falls.
    std::int64_t f = 4 * x * x + (2 * y + 1) * (2 * y + 1) - rr;
    while (x > 0) {
        --x;
        f -= 8 * x + 4;
        const std::int64_t rise = f < 0;
        f += rise * (8 * y + 8);
        y += rise;
        if (x < xMin) return n;
        xs[n] = static_cast<int>(x), ys[n] = static_cast<int>(y), ++n;
    }
    return n;
}

/// Where every rib puts a ring's points: row trunc(y0 + sY·(u·cos + v·sin) + 0.5) and column
/// trunc(x0 + sX·(v·cos − u·sin) + 0.5), the literal walk's operations in the same order.
struct TClamRibs {
    const double *Cos, *Sin;
    int Count;
    double X0, Y0, ScaleX, ScaleY;

    void Position(int rib, double u, double v, int& row, int& col) const {
        row = TruncToInt(Y0 + ScaleY * (u * Cos[rib] + v * Sin[rib]) + 0.5);
        col = TruncToInt(X0 + ScaleX * (v * Cos[rib] - u * Sin[rib]) + 0.5);
    }

    /// The rows and columns one rib gives the points whose (u, v), as computed, lie in
    /// [u0, u1] × [v0, v1]. Position rounds monotonically in u and in v apart (fixed factors,
    /// truncation included), so the extremes sit at the corners; the ribs must be finite.
    void Box(int rib, double u0, double u1, double v0, double v1, int& row0, int& row1, int& col0,
             int& col1) const {
        const double us[2] = {u0, u1}, vs[2] = {v0, v1};
        Position(rib, u0, v0, row0, col0);
        row1 = row0, col1 = col0;
        for (const double u : us)
            for (const double v : vs) {
                int row, col;
                Position(rib, u, v, row, col);
                row0 = std::min(row0, row), row1 = std::max(row1, row);
                col0 = std::min(col0, col), col1 = std::max(col1, col);
            }
    }
};

/// Bounds of the (u, v) that WalkClamRing computes for any point with x in [x0, x1] and y in
/// [y0, y1] of a ring whose sector starts at a = cosSector·ring, every such x at least a and
/// every y at least 0. False when the run cannot be bounded: it may reach the sector's foot
/// (zero distance), or a value is not finite.
inline bool BoundClamBend(double a, double cubature, double zigzag, int x0, int x1, int y0, int y1,
                          double& u0, double& u1, double& v0, double& v1) {
    if (!(x0 >= a) || x1 < x0 || y0 < 0 || y1 < y0) return false;
    // Interval arithmetic on the real values, each factor bounded apart from the others.
    const double dx0 = x0 - a, dx1 = x1 - a, fy0 = y0, fy1 = y1;
    const double d0 = std::sqrt(dx0 * dx0 + fy0 * fy0), d1 = std::sqrt(dx1 * dx1 + fy1 * fy1);
    if (!(d0 > 0) || !std::isfinite(d1)) return false;
    // y/d and (x − a)/d: both in [0, 1] for real points.
    const double t0 = fy0 / d1, t1 = std::min(1.0, fy1 / d0);
    const double s0 = dx0 / d1, s1 = std::min(1.0, dx1 / d0);
    const auto range = [](double p, double q, double& lo, double& hi) {
        lo = std::min(p, q), hi = std::max(p, q);
    };
    double f0, f1, w0, w1, g0, g1;
    range(1 - cubature * t0, 1 - cubature * t1, f0, f1);
    range(x0 * zigzag - a, x1 * zigzag - a, w0, w1);
    range(1 - cubature * s0, 1 - cubature * s1, g0, g1);
    const double fw[4] = {f0 * w0, f0 * w1, f1 * w0, f1 * w1};
    u0 = (a + *std::min_element(fw, fw + 4)) / 2, u1 = (a + *std::max_element(fw, fw + 4)) / 2;
    const double yg[4] = {fy0 * g0, fy0 * g1, fy1 * g0, fy1 * g1};
    v0 = *std::min_element(yg, yg + 4) / 2, v1 = *std::max_element(yg, yg + 4) / 2;
    // Every operand of the walk's handful of operations is exact or within a few units of
    // 2^-53 of its magnitude, and none exceeds these scales: both the walk's rounding and this
    // bound's lie far below 1e-9 of them. The margin only makes the bound more cautious.
    const double bend = 1 + std::abs(cubature);
    const double slackU = 1e-9 * (1 + bend * (std::abs(a) + std::abs(x1 * zigzag) + std::abs(x0 * zigzag)));
    const double slackV = 1e-9 * (1 + bend * fy1);
    u0 -= slackU, u1 += slackU, v0 -= slackV, v1 += slackV;
    return std::isfinite(u0) && std::isfinite(u1) && std::isfinite(v0) && std::isfinite(v1) &&
           std::isfinite(slackU);
}
