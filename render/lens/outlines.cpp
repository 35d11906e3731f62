// Outline walkers: the two-pixel line, the rotated rectangle and the rotated
// ellipse on the half-pixel grid; and the polar angle used to order vertices.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/lens/deferred_refraction.h"
#include "render/lens/ellipse_mask_lanes.h"
#include "render/lens/lanes_avx2.h"
#include "render/lens/mask_plotter.h"
#include "render/lens/pixel_math.h"
#include "render/lens/primitives.h"
#include "render/lens/rect_outline_walk.h"
#include "render/lens/ring_pixel_sink.h"
#include "render/lens/upright_mask_runs.h"

namespace {

inline void PlotOutlinePoint(TLensRenderState& state, int mode, const TRefractInput& refract,
                             const TMaskPlotter& mask, int x, int y) {
    if (mode >= 0)
        RefractLensPixel(state, refract, x, y);
    else
        mask.Plot(y, x);
}

/// Sets the bits of columns from .. to (inclusive) of mask row `row`, clipped to the mask.
void SetMaskRowBits(const TMaskTarget& mask, long long row, long long from, long long to) {
    const long long columns = 8LL * mask.Stride;
    if (row < 0 || row >= mask.Rows) return;
    from = std::max(from, 0LL), to = std::min(to, columns - 1);
    if (from > to) return;
    std::uint8_t* bits = mask.Bits + static_cast<std::ptrdiff_t>(row) * mask.Stride;
    const long long first = from >> 3, last = to >> 3;
    const unsigned head = 0xFFu << (from & 7), tail = 0xFFu >> (7 - (to & 7));
    if (first == last) {
        bits[first] |= static_cast<std::uint8_t>(head & tail);
        return;
    }
    bits[first] |= static_cast<std::uint8_t>(head);
    if (last > first + 1) std::memset(bits + first + 1, 0xFF, static_cast<std::size_t>(last - first - 1));
    bits[last] |= static_cast<std::uint8_t>(tail);
}

/// The mask bits of WalkThickLine's points, with the mask's fields in locals (a byte store could
/// alias them) and, for a line whose every point lies inside, without a bounds test per point.
void PlotThickLineBits(const TMaskTarget& mask, int x0, int y0, int x1, int y1) {
    std::uint8_t* const bits = mask.Bits;
    const std::ptrdiff_t stride = mask.Stride;
    const unsigned columns = 8u * static_cast<unsigned>(stride), rows = static_cast<unsigned>(mask.Rows);
    // The points lie within the ends' box widened by one, toward the neighbours.
    const long long xLow = std::min(x0, x1) - 1LL, xHigh = std::max(x0, x1) + 1LL;
    const long long yLow = std::min(y0, y1) - 1LL, yHigh = std::max(y0, y1) + 1LL;
    if (xLow < 0 || yLow < 0 || xHigh >= static_cast<long long>(columns) || yHigh >= static_cast<long long>(rows)) {
        WalkThickLine(x0, y0, x1, y1, [&](int x, int y) {
            if (static_cast<unsigned>(x) >= columns || static_cast<unsigned>(y) >= rows) return;
            bits[static_cast<std::ptrdiff_t>(y) * stride + (x >> 3)] |= static_cast<std::uint8_t>(1u << (x & 7));
        });
        return;
    }
    // WalkThickLine's steps, the row kept as a pointer.
    const long long dx = std::llabs(static_cast<long long>(x1) - x0);
    const long long dy = std::llabs(static_cast<long long>(y1) - y0);
    const int sx = x1 > x0 ? 1 : (x1 < x0 ? -1 : 0);
    const int sy = y1 > y0 ? 1 : (y1 < y0 ? -1 : 0);
    long long x = x0;
    std::uint8_t* row = bits + static_cast<std::ptrdiff_t>(y0) * stride;
    const std::ptrdiff_t rowStep = sy * stride;
    if (dx >= dy) {
        // The neighbour one row toward the drift: the same bit in that row.
        const std::ptrdiff_t neighbour = (sy != 0 ? sy : 1) * stride;
        long long error = 2 * dy - dx;
        for (long long step = 0; step < dx; ++step) {
            if (error > 0) row += rowStep, error -= 2 * dx;
            error += 2 * dy;
            x += sx;
            const auto bit = static_cast<std::uint8_t>(1u << (x & 7));
            row[x >> 3] |= bit;
            row[(x >> 3) + neighbour] |= bit;
        }
        return;
    }
    // The neighbour one column toward the drift: two bits side by side, mostly in one byte.
    const int nx = sx != 0 ? sx : 1;
    long long error = 2 * dx - dy;
    for (long long step = 0; step < dy; ++step) {
        if (error > 0) x += sx, error -= 2 * dy;
        error += 2 * dx;
        row += rowStep;
        const long long left = nx > 0 ? x : x - 1;
        if ((left & 7) != 7) {
            row[left >> 3] |= static_cast<std::uint8_t>(3u << (left & 7));
        } else {
            row[left >> 3] |= 0x80;
            row[(left >> 3) + 1] |= 0x01;
        }
    }
}

} // namespace

void DrawThickLine(TLensRenderState& state, int x0, int y0, int x1, int y1, int mode,
                   const TRefractInput& refract, const TMaskTarget& mask) {
    if (mode < 0 && !state.LiteralKernels && state.ZBuffer == nullptr) {
        // Mask bits alone: a point is a bounds test and an OR.
        if (mask.Bits == nullptr || mask.Stride <= 0 || mask.Rows <= 0) return;
        if (y0 == y1 && x0 != x1) {
            // Level: the walk sets x0 + sx .. x1 in rows y0 and y0 + 1, whole bytes at a time.
            const long long from = x1 > x0 ? static_cast<long long>(x0) + 1 : x1;
            const long long to = x1 > x0 ? x1 : static_cast<long long>(x0) - 1;
            SetMaskRowBits(mask, y0, from, to);
            SetMaskRowBits(mask, static_cast<long long>(y0) + 1, from, to);
            return;
        }
        const unsigned columns = 8u * static_cast<unsigned>(mask.Stride);
        if (x0 == x1 && y0 != y1) {
            // Upright: the walk sets columns x0 and x0 + 1 of rows y0 + sy .. y1.
            const long long from = std::max(y1 > y0 ? static_cast<long long>(y0) + 1 : y1, 0LL);
            const long long to = std::min(y1 > y0 ? y1 : static_cast<long long>(y0) - 1, mask.Rows - 1LL);
            for (const long long x : {static_cast<long long>(x0), static_cast<long long>(x0) + 1}) {
                if (x < 0 || x >= static_cast<long long>(columns)) continue;
                if (state.UprightRuns != nullptr) {
                    state.UprightRuns->Add(x, from, to);
                    continue;
                }
                std::uint8_t* byte = mask.Bits + (x >> 3);
                const auto bit = static_cast<std::uint8_t>(1u << (x & 7));
                for (long long y = from; y <= to; ++y)
                    byte[y * mask.Stride] |= bit;
            }
            return;
        }
        PlotThickLineBits(mask, x0, y0, x1, y1);
        return;
    }
    if (mode >= 0 && !state.LiteralKernels) {
        WalkThickLine(x0, y0, x1, y1, [&](int x, int y) { RefractRingPixel(state, refract, x, y); });
        return;
    }
    const TMaskPlotter plotter(state, mask);
    WalkThickLine(x0, y0, x1, y1,
                  [&](int x, int y) { PlotOutlinePoint(state, mode, refract, plotter, x, y); });
}

void DrawRectOutline(TLensRenderState& state, int mode, const TRefractInput& refract, const TMaskTarget& mask,
                     double ring, double scaleX, double scaleY, double sinT, double cosT, double centerX,
                     double centerY) {
    const TRectCorners c = RectOutlineCorners(ring, scaleX, scaleY, sinT, cosT, centerX, centerY);
    for (int i = 0; i < 4; ++i) {
        const int k = (i + 1) % 4;
        DrawThickLine(state, c.X[i], c.Y[i], c.X[k], c.Y[k], mode, refract, mask);
    }
}

namespace {

/// Plots grid points of the half-pixel grid at their pixels, skipping a point
/// that lands on the pixel plotted just before (the kernel's result depends only
/// on the input, so a repeat would change nothing).
struct TGridPlotter {
    TLensRenderState& State;
    int Mode;
    const TRefractInput& Refract;
    const TMaskPlotter Mask;
    long long CenterX, CenterY; // doubled centre
    long long LastX = 0, LastY = 0;
    bool HasLast = false;

    void Plot(long long gx, long long gy) {
        gx += CenterX, gy += CenterY;
        // Truncating division, as for the pixel of a grid point.
        const long long px = gx / 2, py = gy / 2;
        if (HasLast && px == LastX && py == LastY) return;
        HasLast = true, LastX = px, LastY = py;
        if (px < -2147483647LL || px > 2147483647LL || py < -2147483647LL || py > 2147483647LL) return;
        PlotOutlinePoint(State, Mode, Refract, Mask, static_cast<int>(px), static_cast<int>(py));
    }
};

/// Nearest grid line (halves upward), without a library call per point.
inline long long RoundGrid(double v) {
    const double shifted = v + 0.5;
    const long long t = static_cast<long long>(shifted);
    return static_cast<double>(t) > shifted ? t - 1 : t;
}

// Points where the outline is flatter than this (|dy/dx| below 1/0.7) are taken
// from the column walk, steeper ones from the row walk; the overlap around the
// 45-degree octant boundaries keeps the joins free of gaps.
constexpr double kOctantOverlap = 0.7;

/// The mask-mode walk of the ellipse A·x² + B·x·y + C·y² = F, half the work of the literal
/// walk below: the outline is point-symmetric about the centre, and the column (row) -x
/// computes exactly the negated crossings of column (row) x with the other branch (a
/// negated operand negates a product or quotient exactly, and the square and the root
/// are the same), so the flatness test and every rounded point agree. Mask plots are
/// idempotent and independent of each other within one walk (one depth, one bit and one
/// depth cell per point), so plotting the mirrored points out of walk order sets the
/// same bits and depths.
void WalkEllipseMaskSymmetric(const TGridPlotter& plot, double A, double B, double C, double F, double xMax,
                              double yMax) {
    TGridPlotter upper = plot, lower = plot, upperMirror = plot, lowerMirror = plot;
    const long long x1 = static_cast<long long>(std::floor(xMax)); // the first column is -x1
    for (long long x = 0; x <= x1; ++x) {
        const double xd = static_cast<double>(x);
        const double root = std::sqrt(std::max(0.0, B * B * xd * xd - 4 * C * (A * xd * xd - F)));
        const double yUpper = (-B * xd - root) / (2 * C), yLower = (-B * xd + root) / (2 * C);
        double gx = 2 * A * xd + B * yUpper, gy = B * xd + 2 * C * yUpper;
        if (std::fabs(gy) >= kOctantOverlap * std::fabs(gx)) {
            upper.Plot(x, RoundGrid(yUpper));
            if (x != 0) lowerMirror.Plot(-x, RoundGrid(-yUpper));
        }
        gx = 2 * A * xd + B * yLower, gy = B * xd + 2 * C * yLower;
        if (std::fabs(gy) >= kOctantOverlap * std::fabs(gx)) {
            lower.Plot(x, RoundGrid(yLower));
            if (x != 0) upperMirror.Plot(-x, RoundGrid(-yLower));
        }
    }
    const long long y1 = static_cast<long long>(std::floor(yMax));
    for (long long y = 0; y <= y1; ++y) {
        const double yd = static_cast<double>(y);
        const double root = std::sqrt(std::max(0.0, B * B * yd * yd - 4 * A * (C * yd * yd - F)));
        const double xLeft = (-B * yd - root) / (2 * A), xRight = (-B * yd + root) / (2 * A);
        double gx = 2 * A * xLeft + B * yd, gy = B * xLeft + 2 * C * yd;
        if (std::fabs(gx) >= kOctantOverlap * std::fabs(gy)) {
            upper.Plot(RoundGrid(xLeft), y);
            if (y != 0) lowerMirror.Plot(RoundGrid(-xLeft), -y);
        }
        gx = 2 * A * xRight + B * yd, gy = B * xRight + 2 * C * yd;
        if (std::fabs(gx) >= kOctantOverlap * std::fabs(gy)) {
            lower.Plot(RoundGrid(xRight), y);
            if (y != 0) upperMirror.Plot(RoundGrid(-xRight), -y);
        }
    }
}

/// Mask bits set straight from grid points: grid point (gx, gy) about the doubled centre lands
/// on mask sub-pixel trunc((g + centre) / 2). Axes are at most 1e7, so the sub-pixel fits an int.
struct TGridMaskBits {
    TMaskBits Bits;
    long long CenterX, CenterY;
    void operator()(long long gx, long long gy) const {
        Bits.Plot(static_cast<int>((gy + CenterY) / 2), static_cast<int>((gx + CenterX) / 2));
    }
};

/// WalkEllipseMaskSymmetric without a depth buffer: plotting a bit is then all a point does,
/// bits are idempotent, so repeats need no check and each point costs two shifts and an OR.
void WalkEllipseMaskBits(const TMaskTarget& mask, long long centerX, long long centerY, double A, double B,
                         double C, double F, double xMax, double yMax) {
    const TGridMaskBits plot{TMaskBits(mask), centerX, centerY};
    const long long x1 = static_cast<long long>(std::floor(xMax));
    for (long long x = 0; x <= x1; ++x) {
        const double xd = static_cast<double>(x);
        const double root = std::sqrt(std::max(0.0, B * B * xd * xd - 4 * C * (A * xd * xd - F)));
        const double yUpper = (-B * xd - root) / (2 * C), yLower = (-B * xd + root) / (2 * C);
        double gx = 2 * A * xd + B * yUpper, gy = B * xd + 2 * C * yUpper;
        if (std::fabs(gy) >= kOctantOverlap * std::fabs(gx)) {
            const long long y = RoundGrid(yUpper);
            plot(x, y);
            if (x != 0) plot(-x, RoundGrid(-yUpper));
        }
        gx = 2 * A * xd + B * yLower, gy = B * xd + 2 * C * yLower;
        if (std::fabs(gy) >= kOctantOverlap * std::fabs(gx)) {
            plot(x, RoundGrid(yLower));
            if (x != 0) plot(-x, RoundGrid(-yLower));
        }
    }
    const long long y1 = static_cast<long long>(std::floor(yMax));
    for (long long y = 0; y <= y1; ++y) {
        const double yd = static_cast<double>(y);
        const double root = std::sqrt(std::max(0.0, B * B * yd * yd - 4 * A * (C * yd * yd - F)));
        const double xLeft = (-B * yd - root) / (2 * A), xRight = (-B * yd + root) / (2 * A);
        double gx = 2 * A * xLeft + B * yd, gy = B * xLeft + 2 * C * yd;
        if (std::fabs(gx) >= kOctantOverlap * std::fabs(gy)) {
            plot(RoundGrid(xLeft), y);
            if (y != 0) plot(RoundGrid(-xLeft), -y);
        }
        gx = 2 * A * xRight + B * yd, gy = B * xRight + 2 * C * yd;
        if (std::fabs(gx) >= kOctantOverlap * std::fabs(gy)) {
            plot(RoundGrid(xRight), y);
            if (y != 0) plot(RoundGrid(-xRight), -y);
        }
    }
}

/// The mask-mode walk of a circle: A == C and B == ±0. Then the row walk computes, for row k,
/// exactly the values the column walk computes for column k (the same root, the same quotient,
/// the same flatness test with the roles of the two gradient components swapped), so the
/// row walk is the column walk transposed; and the two branches of a column are the same
/// quotient with opposite signs (±0 - root and ±0 + root are exact negations). One root and
/// one division per column give all eight symmetric points. Mask plots within one walk are
/// idempotent and order-free (see WalkEllipseMaskSymmetric), so `plot` may take them in any
/// order; plot(gx, gy) takes grid points about the centre.
/// Column x of WalkCircleMask: false where the outline is too steep there, else the rounded
/// crossings low (of -q) and high (of q).
inline bool CircleColumn(double A, double B, double C, double F, long long x, long long& low,
                         long long& high) {
    const double xd = static_cast<double>(x);
    const double root = std::sqrt(std::max(0.0, B * B * xd * xd - 4 * C * (A * xd * xd - F)));
    const double q = root / (2 * C);
    // |gy| and |gx| of the column walk at (x, -q) and at (x, q): B times anything is ±0.
    const double gx = 2 * A * xd, gy = 2 * C * q;
    if (!(std::fabs(gy) >= kOctantOverlap * std::fabs(gx))) return false;
    low = RoundGrid(-q), high = RoundGrid(q);
    return true;
}

template <class Plot>
void WalkCircleMask(Plot&& plot, double A, double B, double C, double F, double xMax) {
    const long long x1 = static_cast<long long>(std::floor(xMax));
    for (long long x = 0; x <= x1; ++x) {
        long long low, high;
        if (!CircleColumn(A, B, C, F, x, low, high)) continue;
        plot(x, low), plot(x, high), plot(-x, high), plot(-x, low); // the column walk
        plot(low, x), plot(high, x), plot(high, -x), plot(low, -x); // the row walk
    }
}

/// Whether the ellipse A·x² + B·x·y + C·y² = F is a circle in the sense of WalkCircleMask.
inline bool IsCircle(double A, double B, double C) { return A == C && B == 0; }

/// WalkCircleMask straight into the mask bits (no depth buffer), as WalkEllipseMaskBits plots.
void WalkCircleMaskBits(const TMaskTarget& mask, long long centerX, long long centerY, double A, double B,
                        double C, double F, double xMax) {
    WalkCircleMask(TGridMaskBits{TMaskBits(mask), centerX, centerY}, A, B, C, F, xMax);
}

/// The implicit form A·x² + B·x·y + C·y² = F of an outline's ellipse on the half-pixel grid.
struct TEllipseForm {
    bool Drawn = false;      ///< false: nothing to draw (non-finite or absurd axes)
    bool Degenerate = false; ///< an axis is 0: a point or a segment
    double S = 0, C0 = 1;    ///< the normalised sine and cosine
    double SemiA = 0, SemiB = 0;
    double A = 0, B = 0, C = 0, F = 0, XMax = 0, YMax = 0;
};

TEllipseForm EllipseForm(double semiA, double semiB, double sinT, double cosT) {
    TEllipseForm e;
    double s = sinT, c = cosT;
    const double norm = std::hypot(s, c);
    if (!(norm > 0) || !std::isfinite(norm))
        s = 0, c = 1;
    else
        s /= norm, c /= norm;
    e.S = s, e.C0 = c;
    const double a = semiA > 0 ? semiA : 0, b = semiB > 0 ? semiB : 0;
    if (!std::isfinite(a) || !std::isfinite(b) || a > 1e7 || b > 1e7) return e;
    e.Drawn = true;
    e.SemiA = a, e.SemiB = b;
    if (a == 0 || b == 0) {
        e.Degenerate = true;
        return e;
    }
    const double a2 = a * a, b2 = b * b;
    e.A = a2 * s * s + b2 * c * c;
    e.C = a2 * c * c + b2 * s * s;
    e.B = 2 * (b2 - a2) * s * c;
    e.F = a2 * b2;
    e.XMax = std::sqrt(e.C), e.YMax = std::sqrt(e.A);
    return e;
}

} // namespace

bool NoteRectOutline(const TDeferredRefraction& deferred, std::int32_t* map, std::int32_t ring, double rectRing,
                     double scaleX, double scaleY, double sinT, double cosT, double centerX, double centerY) {
    const TRectCorners c = RectOutlineCorners(rectRing, scaleX, scaleY, sinT, cosT, centerX, centerY);
    // The walk stays within the corners' box and a neighbour beyond it.
    long long x0 = c.X[0], x1 = c.X[0], y0 = c.Y[0], y1 = c.Y[0];
    for (int i = 1; i < 4; ++i) {
        x0 = std::min<long long>(x0, c.X[i]), x1 = std::max<long long>(x1, c.X[i]);
        y0 = std::min<long long>(y0, c.Y[i]), y1 = std::max<long long>(y1, c.Y[i]);
    }
    if (!deferred.Covers(x0 - 1, y0 - 1, x1 + 2, y1 + 2)) return false;
    if (map == nullptr) return true; // only asked whether it could
    if (deferred.InsideOutput(x0 - 1, y0 - 1, x1 + 2, y1 + 2)) {
        // Every point lies in the output, so in the box: no test per point, and the box in
        // locals (a note stored through the map could alias the refraction's own fields).
        const TNoteWindow box = deferred.Box();
        const std::size_t width = static_cast<std::size_t>(box.X1 - box.X0);
        std::int32_t* __restrict notes = map;
        WalkRectOutline(c, [&, boxX = box.X0, boxY = box.Y0](int x, int y) {
            notes[static_cast<std::size_t>(y - boxY) * width + static_cast<std::size_t>(x - boxX)] = ring;
        });
        return true;
    }
    WalkRectOutline(c, [&](int x, int y) { deferred.NoteInto(map, ring, x, y); });
    return true;
}

bool IsCircleOutline(double semiA, double semiB, double sinT, double cosT) {
    const TEllipseForm e = EllipseForm(semiA, semiB, sinT, cosT);
    return e.Drawn && (e.Degenerate ? e.SemiA == 0 && e.SemiB == 0 : IsCircle(e.A, e.B, e.C));
}

bool NoteEllipseOutline(const TDeferredRefraction& deferred, std::int32_t* map, std::int32_t ring, double centerX,
                        double centerY, double semiA, double semiB, double sinT, double cosT, bool lanes) {
#ifdef VT_LANES_AVX512
    if (!lanes || !avx512::HasAvx512()) return false;
    const TEllipseForm e = EllipseForm(semiA, semiB, sinT, cosT);
    if (!e.Drawn || e.Degenerate || IsCircle(e.A, e.B, e.C)) return false;
    const long long cx = TruncToInt(2 * centerX), cy = TruncToInt(2 * centerY);
    // Grid points reach at most the larger extent and a rounding beyond it.
    const long long reach = static_cast<long long>(std::max(e.XMax, e.YMax)) + 2;
    if (!deferred.Covers((cx - reach) / 2 - 1, (cy - reach) / 2 - 1, (cx + reach) / 2 + 2, (cy + reach) / 2 + 2))
        return false;
    if (map == nullptr) return true; // only asked whether it could
    // Every point in the output lies in the box.
    const TNoteWindow box = deferred.Box(), output = deferred.Output();
    const avx512::TLandingWindow landing{output.X0, output.X1 - 1LL, output.Y0, output.Y1 - 1LL};
    const TNoteWindow notes{std::max(box.X0, output.X0), std::max(box.Y0, output.Y0), std::min(box.X1, output.X1),
                            std::min(box.Y1, output.Y1)};
    avx512::WalkEllipseLanes8(cx, cy, e.A, e.B, e.C, e.F, e.XMax, e.YMax, kOctantOverlap, landing,
                              avx512::TNoteLanes{map, ring, box, notes});
    return true;
#else
    (void)deferred, (void)map, (void)ring, (void)centerX, (void)centerY, (void)semiA, (void)semiB, (void)sinT,
        (void)cosT, (void)lanes;
    return false;
#endif
}

bool NoteCircleOutline(const TDeferredRefraction& deferred, std::int32_t* map, std::int32_t ring, double centerX,
                       double centerY, double semiA, double semiB, double sinT, double cosT) {
    const TEllipseForm e = EllipseForm(semiA, semiB, sinT, cosT);
    if (!e.Drawn || (e.Degenerate ? !(e.SemiA == 0 && e.SemiB == 0) : !IsCircle(e.A, e.B, e.C))) return false;
    const long long cx = TruncToInt(2 * centerX), cy = TruncToInt(2 * centerY);
    // Grid points reach at most the semi-axis and a rounding beyond it.
    const long long reach = static_cast<long long>(e.XMax) + 2;
    if (!deferred.Covers((cx - reach) / 2 - 1, (cy - reach) / 2 - 1, (cx + reach) / 2 + 2, (cy + reach) / 2 + 2))
        return false;
    if (map == nullptr) return true; // only asked whether it could
    // Grid coordinates whose pixel trunc((g + centre) / 2) lies in the box: only those points
    // are noted. A large lens hanging over the frame's edge has half its points beside it: they
    // are passed over without their pixel, and a column none of whose eight points can land is
    // not worked out.
    long long gx0, gx1, gy0, gy1;
    deferred.BoxGridRange(cx, true, gx0, gx1);
    deferred.BoxGridRange(cy, false, gy0, gy1);
    const auto inX = [&](long long g) { return g >= gx0 && g <= gx1; };
    const auto inY = [&](long long g) { return g >= gy0 && g <= gy1; };
    const auto note = [&](long long gx, long long gy) {
        map[deferred.NoteIndex(static_cast<int>((gx + cx) / 2), static_cast<int>((gy + cy) / 2))] = ring;
    };
    if (e.Degenerate) { // the centre point of a ring of size 0
        if (inX(0) && inY(0)) note(0, 0);
        return true;
    }
    const long long x1 = static_cast<long long>(std::floor(e.XMax));
    for (long long x = 0; x <= x1; ++x) {
        // The column walk's points lie in columns ±x, the row walk's in rows ±x.
        const bool right = inX(x), left = inX(-x), down = inY(x), up = inY(-x);
        if (!(right || left || down || up)) continue;
        long long low, high;
        if (!CircleColumn(e.A, e.B, e.C, e.F, x, low, high)) continue;
        const bool lowY = inY(low), highY = inY(high), lowX = inX(low), highX = inX(high);
        if (right) {
            if (lowY) note(x, low);
            if (highY) note(x, high);
        }
        if (left) {
            if (highY) note(-x, high);
            if (lowY) note(-x, low);
        }
        if (down) {
            if (lowX) note(low, x);
            if (highX) note(high, x);
        }
        if (up) {
            if (highX) note(high, -x);
            if (lowX) note(low, -x);
        }
    }
    return true;
}

namespace {

/// Up to kSideBySide circle rings, by component, for the column walk of NoteCircleRings.
struct TRingColumns {
    static constexpr std::size_t kSideBySide = 32;
    alignas(32) double A[kSideBySide], B[kSideBySide], C[kSideBySide], F[kSideBySide];
    long long X1[kSideBySide];
    std::int32_t Number[kSideBySide];
    std::size_t Count = 0;
};

#ifdef VT_LANES_AVX2
/// CircleColumn of rings i .. i + 3 in four lanes, each doing the scalar operations in their
/// order: max_pd(v, 0) is std::max(0.0, v), NaN and -0 included. Returns the kept lanes.
[[gnu::target("avx2")]] inline int CircleColumnLanes(const TRingColumns& r, std::size_t i, double xd, double* q) {
    const __m256d x = _mm256_set1_pd(xd);
    const __m256d A = _mm256_load_pd(r.A + i), B = _mm256_load_pd(r.B + i), C = _mm256_load_pd(r.C + i),
                  F = _mm256_load_pd(r.F + i);
    const __m256d bb = _mm256_mul_pd(_mm256_mul_pd(_mm256_mul_pd(B, B), x), x);
    const __m256d inner = _mm256_sub_pd(_mm256_mul_pd(_mm256_mul_pd(A, x), x), F);
    const __m256d v = _mm256_sub_pd(bb, _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(4), C), inner));
    const __m256d root = _mm256_sqrt_pd(_mm256_max_pd(v, _mm256_setzero_pd()));
    const __m256d twoC = _mm256_mul_pd(_mm256_set1_pd(2), C);
    const __m256d qv = _mm256_div_pd(root, twoC);
    const __m256d gx = _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2), A), x);
    const __m256d gy = _mm256_mul_pd(twoC, qv);
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d keep = _mm256_cmp_pd(_mm256_andnot_pd(sign, gy),
                                       _mm256_mul_pd(_mm256_set1_pd(kOctantOverlap), _mm256_andnot_pd(sign, gx)),
                                       _CMP_GE_OQ);
    _mm256_storeu_pd(q, qv);
    return _mm256_movemask_pd(keep);
}

/// The pixels trunc((g + c) / 2) of four grid coordinates (C++'s truncating halving).
[[gnu::target("avx2")]] inline __m128i HalveLanes(__m128i g, int c) {
    const __m128i t = _mm_add_epi32(g, _mm_set1_epi32(c));
    return _mm_srai_epi32(_mm_add_epi32(t, _mm_srli_epi32(t, 31)), 1);
}

/// Where the held points of four lanes' crossings ±q land in a map of the box: the row offsets
/// of RoundGrid(-q) and RoundGrid(q) and their column offsets, as NoteRowOffset and
/// NoteColumnOffset give them (every point lies in the box, whose area fits an int).
/// RoundGrid(v) is floor(v + 0.5) and a pixel trunc((g + c) / 2).
[[gnu::target("avx2")]] inline void HeldOffsetsLanes(const double* q, int cx, int cy, const TNoteWindow& box,
                                                     std::int32_t* rowLow, std::int32_t* rowHigh,
                                                     std::int32_t* columnLow, std::int32_t* columnHigh) {
    const __m256d qv = _mm256_loadu_pd(q), half = _mm256_set1_pd(0.5);
    const __m128i high = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(qv, half)));
    const __m128i low =
        _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(_mm256_xor_pd(qv, _mm256_set1_pd(-0.0)), half)));
    const __m128i width = _mm_set1_epi32(box.X1 - box.X0), top = _mm_set1_epi32(box.Y0), left = _mm_set1_epi32(box.X0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rowLow), _mm_mullo_epi32(_mm_sub_epi32(HalveLanes(low, cy), top), width));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rowHigh), _mm_mullo_epi32(_mm_sub_epi32(HalveLanes(high, cy), top), width));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(columnLow), _mm_sub_epi32(HalveLanes(low, cx), left));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(columnHigh), _mm_sub_epi32(HalveLanes(high, cx), left));
}
#endif

} // namespace

TNoteWindow CircleRingsWindow(const TDeferredRefraction& deferred, const double* rho, std::size_t count, double scaleX,
                              double scaleY, double centerX, double centerY, double sinT, double cosT) {
    const long long cx = TruncToInt(2 * centerX), cy = TruncToInt(2 * centerY);
    // NoteCircleRings' reach: grid points lie within R = the largest floor(XMax) + 2 of the centre
    // on both axes (a ring of size 0 notes the centre alone).
    long long reach = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const TEllipseForm e = EllipseForm(rho[i] * scaleX, rho[i] * scaleY, sinT, cosT);
        if (e.Drawn && !e.Degenerate) reach = std::max(reach, static_cast<long long>(std::floor(e.XMax)));
    }
    const long long R = reach + 2;
    // A pixel is trunc((g + c) / 2), which never falls as g grows.
    const TNoteWindow box = deferred.Box();
    const auto clip = [](long long v, int lo, int hi) { return static_cast<int>(std::clamp<long long>(v, lo, hi)); };
    TNoteWindow w;
    w.X0 = clip((-R + cx) / 2, box.X0, box.X1), w.X1 = clip((R + cx) / 2 + 1, box.X0, box.X1);
    w.Y0 = clip((-R + cy) / 2, box.Y0, box.Y1), w.Y1 = clip((R + cy) / 2 + 1, box.Y0, box.Y1);
    return w;
}

void NoteCircleRings(const TDeferredRefraction& deferred, std::int32_t* map, const std::int32_t* numbers,
                     const double* rho, std::size_t count, double scaleX, double scaleY, double centerX,
                     double centerY, double sinT, double cosT) {
    const long long cx = TruncToInt(2 * centerX), cy = TruncToInt(2 * centerY);
    // Only points whose pixel lies in the box are noted (NoteCircleOutline's rule).
    long long gx0, gx1, gy0, gy1;
    deferred.BoxGridRange(cx, true, gx0, gx1);
    deferred.BoxGridRange(cy, false, gy0, gy1);
    const auto inX = [&](long long g) { return g >= gx0 && g <= gx1; };
    const auto inY = [&](long long g) { return g >= gy0 && g <= gy1; };
    const auto keep = [&](long long gx, long long gy, std::int32_t number) {
        std::int32_t& cell = map[deferred.NoteIndex(static_cast<int>((gx + cx) / 2), static_cast<int>((gy + cy) / 2))];
        cell = std::max(cell, number);
    };
    // Column x's eight points, each where its pixel lies in the box.
    const auto noteClipped = [&](long long x, long long low, long long high, std::int32_t number) {
        const bool lowY = inY(low), highY = inY(high), lowX = inX(low), highX = inX(high);
        if (inX(x)) {
            if (lowY) keep(x, low, number);
            if (highY) keep(x, high, number);
        }
        if (inX(-x)) {
            if (highY) keep(-x, high, number);
            if (lowY) keep(-x, low, number);
        }
        if (inY(x)) {
            if (lowX) keep(low, x, number);
            if (highX) keep(high, x, number);
        }
        if (inY(-x)) {
            if (highX) keep(high, -x, number);
            if (lowX) keep(low, -x, number);
        }
    };
    // All eight, for rings whose every point lies in the box. The column walk's points of column
    // x lie in the pixel columns of ±x and the row walk's in the pixel rows of ±x, which all the
    // rings noted side by side share (`shared`, from heldColumn).
    struct THeldColumn {
        std::size_t ColumnPlus, ColumnMinus, RowPlus, RowMinus;
    };
    const auto columnOffset = [&](long long g) {
        return deferred.NoteColumnOffset(static_cast<int>((g + cx) / 2));
    };
    const auto rowOffset = [&](long long g) { return deferred.NoteRowOffset(static_cast<int>((g + cy) / 2)); };
    const auto heldColumn = [&](long long x) {
        return THeldColumn{columnOffset(x), columnOffset(-x), rowOffset(x), rowOffset(-x)};
    };
    const auto keepAt = [&](std::size_t index, std::int32_t number) {
        std::int32_t& cell = map[index];
        cell = std::max(cell, number);
    };
    const auto noteHeld = [&](const THeldColumn& shared, long long low, long long high, std::int32_t number) {
        const std::size_t rowLow = rowOffset(low), rowHigh = rowOffset(high);
        const std::size_t columnLow = columnOffset(low), columnHigh = columnOffset(high);
        keepAt(rowLow + shared.ColumnPlus, number), keepAt(rowHigh + shared.ColumnPlus, number);
        keepAt(rowHigh + shared.ColumnMinus, number), keepAt(rowLow + shared.ColumnMinus, number);
        keepAt(shared.RowPlus + columnLow, number), keepAt(shared.RowPlus + columnHigh, number);
        keepAt(shared.RowMinus + columnHigh, number), keepAt(shared.RowMinus + columnLow, number);
    };
#ifdef VT_LANES_AVX2
    const bool lanes = avx2::HasAvx2();
#else
    const bool lanes = false;
#endif
    // Held offsets in int lanes need the box's area to fit an int.
    const TNoteWindow box = deferred.Box();
    const bool offsetLanes = static_cast<long long>(box.X1 - box.X0) * (box.Y1 - box.Y0) < (1LL << 31);
    // Neighbouring radii cross a grid column at neighbouring rows, so a few dozen rings walked
    // column by column side by side note nearby pixels, and their roots go four to a vector.
    TRingColumns r;
    std::size_t i = 0;
    while (i < count) {
        r.Count = 0;
        for (; i < count && r.Count < TRingColumns::kSideBySide; ++i) {
            const TEllipseForm e = EllipseForm(rho[i] * scaleX, rho[i] * scaleY, sinT, cosT);
            if (!e.Drawn) continue;
            if (e.Degenerate) { // the centre point of a ring of size 0
                if (inX(0) && inY(0)) keep(0, 0, numbers[i]);
                continue;
            }
            const std::size_t k = r.Count++;
            r.A[k] = e.A, r.B[k] = e.B, r.C[k] = e.C, r.F[k] = e.F;
            r.X1[k] = static_cast<long long>(std::floor(e.XMax));
            r.Number[k] = numbers[i];
        }
        long long reach = -1;
        for (std::size_t k = 0; k < r.Count; ++k)
            reach = std::max(reach, r.X1[k]);
        // Lanes past the last ring repeat it; their results are not used.
        const std::size_t padded = (r.Count + 3) / 4 * 4;
        for (std::size_t k = r.Count; k < padded; ++k)
            r.A[k] = r.A[0], r.B[k] = r.B[0], r.C[k] = r.C[0], r.F[k] = r.F[0], r.X1[k] = -1;
        // Grid points reach at most the semi-axis and a rounding beyond it.
        const long long R = reach + 2;
        const bool held = inX(-R) && inX(R) && inY(-R) && inY(R);
        for (long long x = 0; x <= reach; ++x) {
            // The column walk's points lie in columns ±x, the row walk's in rows ±x.
            if (!held && !(inX(x) || inX(-x) || inY(x) || inY(-x))) continue;
            const THeldColumn shared = held ? heldColumn(x) : THeldColumn{};
            if (lanes) {
#ifdef VT_LANES_AVX2
                const double xd = static_cast<double>(x);
                for (std::size_t k = 0; k < padded; k += 4) {
                    double q[4];
                    const int kept = CircleColumnLanes(r, k, xd, q);
                    if (held && offsetLanes) {
                        std::int32_t rowLow[4], rowHigh[4], columnLow[4], columnHigh[4];
                        HeldOffsetsLanes(q, static_cast<int>(cx), static_cast<int>(cy), box, rowLow, rowHigh,
                                         columnLow, columnHigh);
                        for (int l = 0; l < 4; ++l) {
                            if (!(kept >> l & 1) || x > r.X1[k + l]) continue;
                            const std::size_t rl = static_cast<std::size_t>(rowLow[l]);
                            const std::size_t rh = static_cast<std::size_t>(rowHigh[l]);
                            const std::size_t cl = static_cast<std::size_t>(columnLow[l]);
                            const std::size_t ch = static_cast<std::size_t>(columnHigh[l]);
                            const std::int32_t number = r.Number[k + l];
                            keepAt(rl + shared.ColumnPlus, number), keepAt(rh + shared.ColumnPlus, number);
                            keepAt(rh + shared.ColumnMinus, number), keepAt(rl + shared.ColumnMinus, number);
                            keepAt(shared.RowPlus + cl, number), keepAt(shared.RowPlus + ch, number);
                            keepAt(shared.RowMinus + ch, number), keepAt(shared.RowMinus + cl, number);
                        }
                        continue;
                    }
                    for (int l = 0; l < 4; ++l) {
                        if (!(kept >> l & 1) || x > r.X1[k + l]) continue;
                        const long long low = RoundGrid(-q[l]), high = RoundGrid(q[l]);
                        if (held)
                            noteHeld(shared, low, high, r.Number[k + l]);
                        else
                            noteClipped(x, low, high, r.Number[k + l]);
                    }
                }
#endif
            } else {
                for (std::size_t k = 0; k < r.Count; ++k) {
                    long long low, high;
                    if (x > r.X1[k] || !CircleColumn(r.A[k], r.B[k], r.C[k], r.F[k], x, low, high)) continue;
                    if (held)
                        noteHeld(shared, low, high, r.Number[k]);
                    else
                        noteClipped(x, low, high, r.Number[k]);
                }
            }
        }
    }
}

void DrawEllipseOutline(TLensRenderState& state, int mode, const TRefractInput& refract,
                        const TMaskTarget& mask, double centerX, double centerY, double semiA, double semiB,
                        double sinT, double cosT) {
    const TEllipseForm e = EllipseForm(semiA, semiB, sinT, cosT);
    const double s = e.S, c = e.C0;
    TGridPlotter plot{
        state, mode, refract, TMaskPlotter(state, mask), TruncToInt(2 * centerX), TruncToInt(2 * centerY)};
    if (!e.Drawn) return;
    const double a = e.SemiA, b = e.SemiB;

    if (e.Degenerate) { // a point or a segment along the remaining axis
        const double length = std::max(a, b);
        const double ux = a > 0 ? c : -s, uy = a > 0 ? s : c;
        const long long steps = static_cast<long long>(std::ceil(2 * length));
        for (long long i = 0; i <= steps; ++i) {
            const double t = steps == 0 ? 0 : -length + 2 * length * static_cast<double>(i) / steps;
            plot.Plot(RoundGrid(t * ux), RoundGrid(t * uy));
        }
        return;
    }

    const double A = e.A, B = e.B, C = e.C, F = e.F, xMax = e.XMax, yMax = e.YMax;
    if (mode < 0 && !state.LiteralKernels && state.ZBuffer == nullptr) {
        if (IsCircle(A, B, C)) {
            WalkCircleMaskBits(mask, plot.CenterX, plot.CenterY, A, B, C, F, xMax);
            return;
        }
#ifdef VT_LANES_AVX512
        if (!state.FourLanesOnly && avx512::HasAvx512()) {
            avx512::WalkEllipseMaskBits8(mask, plot.CenterX, plot.CenterY, A, B, C, F, xMax, yMax,
                                         kOctantOverlap);
            return;
        }
#endif
        WalkEllipseMaskBits(mask, plot.CenterX, plot.CenterY, A, B, C, F, xMax, yMax);
        return;
    }
    // Refraction noted for later keeps each pixel's last ring, so within one ring the
    // points may be visited in any order, as mask plots may.
    const bool orderFree = mode < 0 || (refract.Deferred != nullptr && refract.Deferred->Active());
    if (orderFree && !state.LiteralKernels) {
        if (IsCircle(A, B, C) && mode >= 0) {
            // Straight into the deferred map; the pixels it leaves out are refracted now.
            TDeferredRefraction& deferred = *refract.Deferred;
            WalkCircleMask(
                [&](long long gx, long long gy) {
                    const long long px = (gx + plot.CenterX) / 2, py = (gy + plot.CenterY) / 2;
                    if (px < -2147483647LL || px > 2147483647LL || py < -2147483647LL || py > 2147483647LL)
                        return;
                    if (!deferred.Note(static_cast<int>(px), static_cast<int>(py)))
                        RefractLensPixel(state, refract, static_cast<int>(px), static_cast<int>(py));
                },
                A, B, C, F, xMax);
        } else if (IsCircle(A, B, C))
            WalkCircleMask([&](long long gx, long long gy) { plot.Plot(gx, gy); }, A, B, C, F, xMax);
        else
            WalkEllipseMaskSymmetric(plot, A, B, C, F, xMax, yMax);
        return;
    }

    // Column walk: for each grid column the crossings of both branches, kept where
    // the outline is flat. Each branch keeps its own memory of the last pixel, so
    // neighbouring grid points that fall on the same pixel are plotted once.
    TGridPlotter other = plot;
    const long long x0 = static_cast<long long>(std::ceil(-xMax)),
                    x1 = static_cast<long long>(std::floor(xMax));
    for (long long x = x0; x <= x1; ++x) {
        const double xd = static_cast<double>(x);
        const double root = std::sqrt(std::max(0.0, B * B * xd * xd - 4 * C * (A * xd * xd - F)));
        const double yUpper = (-B * xd - root) / (2 * C), yLower = (-B * xd + root) / (2 * C);
        double gx = 2 * A * xd + B * yUpper, gy = B * xd + 2 * C * yUpper;
        if (std::fabs(gy) >= kOctantOverlap * std::fabs(gx)) plot.Plot(x, RoundGrid(yUpper));
        gx = 2 * A * xd + B * yLower, gy = B * xd + 2 * C * yLower;
        if (std::fabs(gy) >= kOctantOverlap * std::fabs(gx)) other.Plot(x, RoundGrid(yLower));
    }
    // Row walk: for each grid row the crossings of both branches, kept where the outline is steep.
    const long long y0 = static_cast<long long>(std::ceil(-yMax)),
                    y1 = static_cast<long long>(std::floor(yMax));
    for (long long y = y0; y <= y1; ++y) {
        const double yd = static_cast<double>(y);
        const double root = std::sqrt(std::max(0.0, B * B * yd * yd - 4 * A * (C * yd * yd - F)));
        const double xLeft = (-B * yd - root) / (2 * A), xRight = (-B * yd + root) / (2 * A);
        double gx = 2 * A * xLeft + B * yd, gy = B * xLeft + 2 * C * yd;
        if (std::fabs(gx) >= kOctantOverlap * std::fabs(gy)) plot.Plot(RoundGrid(xLeft), y);
        gx = 2 * A * xRight + B * yd, gy = B * xRight + 2 * C * yd;
        if (std::fabs(gx) >= kOctantOverlap * std::fabs(gy)) other.Plot(RoundGrid(xRight), y);
    }
}

double PolarAngle(double ax, double ay, double bx, double by) {
    constexpr double kPi = 3.141592653589793;
    const double dx = bx - ax, dy = by - ay;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (!(r > 0)) return 0; // coincident points have no direction
    const double cx = std::min(1.0, std::fabs(dx) / r), cy = std::min(1.0, std::fabs(dy) / r);
    double angle;
    if (bx >= ax && by > ay)
        angle = std::acos(cx);
    else if (bx < ax && by > ay)
        angle = std::acos(cy) + kPi / 2;
    else if (bx < ax)
        angle = std::acos(cx) + kPi;
    else
        angle = std::acos(cy) + 3 * kPi / 2;
    // Straight to the right the last quadrant's formula reaches 2π; the angle is 0 there.
    return angle >= 2 * kPi ? 0 : angle;
}
