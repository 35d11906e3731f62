#pragma once
// The pixels of the two-pixel line and of the rotated-rectangle outline, in
// walk order: the drawing primitives plot them, the ring gap search marks them.
#include <cstdlib>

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
