#pragma once
// The pixels of the two-pixel line and of the rotated-rectangle outline, in
// walk order: the drawing primitives plot them, the ring gap search marks them,
// and a mask ring asks whether they are all set already.
#include <algorithm>
#include <cstdlib>

#include "render/lens/mask_cover.h"
#include "render/lens/pixel_math.h"

/// Two-pixel-wide Bresenham line from (x0, y0) toward (x1, y1), first point excluded:
/// visit(x, y) for each point and its neighbour one step toward the line's drift.
template <class Visit> void WalkThickLine(int x0, int y0, int x1, int y1, Visit&& visit) {
    const long long dx = std::llabs(static_cast<long long>(x1) - x0);
    const long long dy = std::llabs(static_cast<long long>(y1) - y0);
    const int sx = x1 > x0 ? 1 : (x1 < x0 ? -1 : 0);
    const int sy = y1 > y0 ? 1 : (y1 < y0 ? -1 : 0);
    long long x = x0, y = y0;
    if (dx >= dy) {
        // x is the major axis; the neighbour lies one row toward the line's drift.
        const int ny = sy != 0 ? sy : 1;
        long long error = 2 * dy - dx;
        for (long long step = 0; step < dx; ++step) {
            if (error > 0) y += sy, error -= 2 * dx;
            error += 2 * dy;
            x += sx;
            visit(static_cast<int>(x), static_cast<int>(y));
            visit(static_cast<int>(x), static_cast<int>(y + ny));
        }
    } else {
        const int nx = sx != 0 ? sx : 1;
        long long error = 2 * dx - dy;
        for (long long step = 0; step < dy; ++step) {
            if (error > 0) x += sx, error -= 2 * dy;
            error += 2 * dx;
            y += sy;
            visit(static_cast<int>(x), static_cast<int>(y));
            visit(static_cast<int>(x + nx), static_cast<int>(y));
        }
    }
}

/// The corners of the rectangle ±ring·scaleX, ±ring·scaleY rotated by (sinT, cosT) about
/// (centerX, centerY), truncated to pixels, in drawing order.
struct TRectCorners {
    int X[4], Y[4];
};

inline TRectCorners RectOutlineCorners(double ring, double scaleX, double scaleY, double sinT, double cosT,
                                       double centerX, double centerY) {
    const double k1 = ring * scaleX, k2 = ring * scaleY;
    const double corners[4][2] = {{-k1, -k2}, {k1, -k2}, {k1, k2}, {-k1, k2}};
    TRectCorners c;
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i][0], y = corners[i][1];
        c.X[i] = TruncToInt(x * cosT - y * sinT + centerX);
        c.Y[i] = TruncToInt(x * sinT + y * cosT + centerY);
    }
    return c;
}

/// visit(x, y) for every pixel of the four edges, in drawing order.
template <class Visit> void WalkRectOutline(const TRectCorners& c, Visit&& visit) {
    for (int i = 0; i < 4; ++i) {
        const int k = (i + 1) % 4;
        WalkThickLine(c.X[i], c.Y[i], c.X[k], c.Y[k], visit);
    }
}

/// Whether every bit DrawRectOutline could set for these corners is set already. Each side is
/// cut into pieces along its major axis: the line's minor coordinate stays within half a unit
/// of the straight line between the corners, and its thick neighbour one unit further, so a
/// piece's points lie in the box of its ends widened by two units across.
inline bool RectRingCovered(const TMaskCover& cover, const TRectCorners& c) {
    constexpr long long kPiece = 64;
    for (int i = 0; i < 4; ++i) {
        const int k = (i + 1) % 4;
        const long long x0 = c.X[i], y0 = c.Y[i], x1 = c.X[k], y1 = c.Y[k];
        const long long dx = std::llabs(x1 - x0), dy = std::llabs(y1 - y0);
        const bool level = dx >= dy;
        const long long major = level ? dx : dy, minor = level ? dy : dx;
        const long long majorStart = level ? x0 : y0, minorStart = level ? y0 : x0;
        const long long majorSign = (level ? x1 - x0 : y1 - y0) >= 0 ? 1 : -1;
        const long long minorSign = (level ? y1 - y0 : x1 - x0) >= 0 ? 1 : -1;
        // Steps 1 .. major are drawn (none for a single point).
        for (long long s0 = 1; s0 <= major; s0 += kPiece) {
            const long long s1 = std::min(major, s0 + kPiece - 1);
            const long long lo = s0 * minor / major, hi = (s1 * minor + major - 1) / major;
            const long long m0 = majorStart + majorSign * s0, m1 = majorStart + majorSign * s1;
            const long long n0 = minorStart + minorSign * lo, n1 = minorStart + minorSign * hi;
            const long long majorLo = std::min(m0, m1), majorHi = std::max(m0, m1);
            const long long minorLo = std::min(n0, n1) - 2, minorHi = std::max(n0, n1) + 2;
            const bool covered = level ? cover.Covered(minorLo, minorHi, majorLo, majorHi)
                                       : cover.Covered(majorLo, majorHi, minorLo, minorHi);
            if (!covered) return false;
        }
    }
    return true;
}

