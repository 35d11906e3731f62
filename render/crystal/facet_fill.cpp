/*
 * Turns a projected triangle into row spans and paints, measures or marks them. OrientTriangle
 * fixes the order of vertices and edges, WalkRows climbs the rows from it, and FillFacet,
 * CoverFacet and FacetWalkEnd differ only in what they do with the spans, so they agree on the
 * positions. For each position, the per-position fill sets the look-up shifts in the render state,
 * tests and updates the depth buffer, then refracts the pixel. Both shifts and depths outlive the
 * facet, so the order in which facets are filled matters. DrawFacetOutline skips the walk and
 * draws the edges as lines.
 */
#include "render/crystal/facet_fill.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "render/crystal/facet_span.h"
#include "render/lens/pixel_math.h"

double SetFacetShifts(const TFacetPaint& paint, const TFacetPlane& plane, int k, int r) {
    TLensRenderState& state = *paint.State;
    const double depth = plane.A * k + plane.B * r + plane.D;
    if (std::fabs(plane.C) > 0.0001) {
        // Solves the plane equation for z at (k, r). Scaling all four plane terms leaves z
        // unchanged, but the shifts multiply z by A or B and therefore do depend on the scaling
        // done in FacetPlane.
        const double z = -depth / plane.C;
        state.FacetShiftX = plane.A * paint.HighlightCurvature * z;
        state.FacetShiftY = plane.B * paint.HighlightCurvature * z;
        if (!paint.Refract.Mirror.Image.Empty()) {
            state.FacetMirrorShiftX = plane.A * paint.MirrorCurvature * z;
            state.FacetMirrorShiftY = plane.B * paint.MirrorCurvature * z;
        }
    } else {
        // A facet nearly edge-on has no usable z, so the window shift is dropped. The mirror shift
        // is not touched: it keeps the value of an earlier position, even one from a previous
        // facet.
        state.FacetShiftX = 0;
        state.FacetShiftY = 0;
    }
    return depth;
}

bool PassFacetDepth(const TFacetPaint& paint, const TFacetPlane& plane, int k, int r) {
    TLensRenderState& state = *paint.State;
    if (!paint.HighQuality || !state.ZBuffer) return true;
    const double depth = plane.A * k + plane.B * r + plane.D;
    // The buffer has four cells per frame pixel each way, so with OriginX = 10 canvas column 5
    // falls in cell 45. The sum is 64-bit so that it cannot overflow before the range check.
    const long long column = static_cast<long long>(k) + 4LL * paint.OriginX;
    const long long row = static_cast<long long>(r) + 4LL * paint.OriginY;
    if (column < 0 || row < 0 || column >= state.ZColumns || row >= state.ZRows || plane.C == 0) return false;
    double& stored = state.ZBuffer[row * state.ZColumns + column];
    const double dz = state.ObjectDepth - depth / plane.C;
    // The larger dz wins and a tie passes, so of two facets at equal depth the one filled later
    // shows.
    if (dz < stored) return false;
    stored = dz;
    return true;
}

namespace {

double Trunc(double v) {
    return std::trunc(v);
}

TFacetPlane FacetPlane(const TOrientedTriangle& t) {
    const TProjectedVertex &p0 = t.P[0], &p1 = t.P[1], &p2 = t.P[2];
    const double ux = double(p0.X) - p1.X, uy = double(p0.Y) - p1.Y, uz = double(p0.Z) - p1.Z;
    const double vx = double(p2.X) - p1.X, vy = double(p2.Y) - p1.Y, vz = double(p2.Z) - p1.Z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double d = -(nx * p0.X + ny * p0.Y + nz * p0.Z);
    // A triangle with no area gives zero for all four terms; the scale of 1 avoids dividing by
    // zero and leaves C = 0, which the shift and depth code handle separately.
    double scale = std::fabs(nx + ny + nz + d);
    if (scale == 0) scale = 1;
    return {nx / scale, ny / scale, nz / scale, d / scale};
}

void PaintPosition(const TFacetPaint& paint, const TFacetPlane& plane, int k, int r, TFacetColourMemo& memo) {
    // The shifts must come first because the refraction reads them from the render state; a
    // position that then fails the depth test has still changed them.
    SetFacetShifts(paint, plane, k, r);
    if (!PassFacetDepth(paint, plane, k, r)) return;
    double sampleX = k, sampleY = r;
    if (paint.HighQuality) {
        // k / 4 is an integer division, so canvas columns 4 to 7 all sample the same frame column.
        sampleX = Trunc(k / 4 + paint.Refract.CenterX + paint.QX);
        sampleY = Trunc(r / 4 + paint.Refract.CenterY + paint.QY);
    }
    RefractFacetPixelShared(*paint.State, paint.Refract, k - paint.ClipX0, r - paint.ClipY0, sampleX, sampleY,
                            paint.ShiftX, paint.ShiftY, memo);
}

} // namespace

TOrientedTriangle OrientTriangle(const TProjectedVertex (&p)[3]) {
    TOrientedTriangle t;
    int start = 0;
    for (int i = 1; i < 3; ++i)
        if (p[i].Y >= Trunc(p[start].Y)) start = i;
    for (int i = 0; i < 3; ++i) {
        t.P[i] = p[i];
        t.Edge[i][0] = (start + i) % 3;
        t.Edge[i][1] = (start + i + 1) % 3;
    }
    const int b = start, v1 = (start + 1) % 3, v2 = (start + 2) % 3;
    const double turn = PolarAngle(t.P[b].X, t.P[b].Y, t.P[v2].X, t.P[v2].Y) -
                        PolarAngle(t.P[b].X, t.P[b].Y, t.P[v1].X, t.P[v1].Y);
    // Only the slot contents are exchanged. Edge still names the same slots, so the walk leaves
    // the same start vertex but heads for the other neighbour first.
    if (turn < 0 || turn > 3.141592) std::swap(t.P[v1], t.P[v2]);
    return t;
}

namespace {

using TWalkEnd = TFacetWalkEnd;

// Walks the rows of the facet and hands every clipped span to paintSpan(row, from, to).
template <class TSpanSink>
void WalkRows(const TFacetPaint& paint, const TOrientedTriangle& t, TWalkEnd& end, TSpanSink&& paintSpan) {
    // Edges that climb supply the left bound of a row; edges that descend are passed over here and
    // serve only as right bounds. A vertex on a whole row can end one edge and start the next
    // there, so paintSpan may receive a row twice.
    const int width = paint.WalkWidth, height = paint.WalkHeight;
    if (width <= 0 || height <= 0) return;
    const int rmin = TruncToInt(std::min({t.P[0].Y, t.P[1].Y, t.P[2].Y}));

    int edge = 0;
    int row = TruncToInt(t.Start(0).Y);
    for (;;) {
        // A start below the picture moves to the last row, and edges ending below that row are
        // dropped. With height 100 and vertices at 150, 120 and 40, the walk begins at row 99 on
        // the edge from 120 to 40.
        if (row >= height) {
            row = height - 1;
            while (edge < 3 && t.End(edge).Y > row)
                ++edge;
        }
        // A level edge would divide by zero in the interpolation. After skipping it the loop
        // restarts, so that the new row is checked against the height again.
        if (edge < 3 && t.Start(edge).Y == t.End(edge).Y) {
            ++edge;
            if (edge < 3) row = TruncToInt(t.Start(edge).Y);
            continue;
        }
        if (edge >= 3) return;

        const TProjectedVertex &s = t.Start(edge), &e = t.End(edge);
        if (row >= 1 && row >= e.Y) {
            while (row >= e.Y) {
                const int xl0 =
                    TruncToInt((row - double(s.Y)) * (double(e.X) - s.X) / (double(e.Y) - s.Y) + s.X + 0.5);
                int xr;
                if (row > e.Y) {
                    int other = 2;
                    // While edge 0 climbs, edge 1 bounds the right side on the rows it spans;
                    // otherwise the closing edge 2 does.
                    for (int j = edge + 1; j < 2; ++j)
                        if (t.Start(j).Y <= row && row <= t.End(j).Y) {
                            other = j;
                            break;
                        }
                    const TProjectedVertex &s2 = t.Start(other), &e2 = t.End(other);
                    xr = TruncToInt(double(s2.X) +
                                    (double(e2.X) - s2.X) / (double(e2.Y) - s2.Y) * (row - double(s2.Y)) +
                                    0.5);
                } else {
                    xr = 0;
                    bool found = false;
                    for (int slot = 0; slot < 2; ++slot)
                        if (t.P[slot].Y == row) {
                            const int x = TruncToInt(t.P[slot].X);
                            xr = found ? std::max(xr, x) : x;
                            found = true;
                        }
                }
                xr = std::min(xr, width - 1);
                const int xl = std::clamp(xl0, 0, width - 1);
                xr = std::max(xr, 0);
                if (xl <= xr) {
                    // Recorded before the clip test, so the walk's end is the same for any clip
                    // over the same walk size.
                    end = TWalkEnd{true, xr, row};
                    if (row >= paint.ClipY0 && row < paint.ClipY1) {
                        const int from = std::max(xl, paint.ClipX0), to = std::min(xr, paint.ClipX1 - 1);
                        if (from <= to) paintSpan(row, from, to);
                    }
                }
                --row;
                if (row < 1) return;
            }
        }
        if (row < rmin) return;
        ++edge;
        if (edge >= 3) return;
        row = TruncToInt(t.Start(edge).Y);
    }
}

} // namespace

TFacetWalkEnd FacetWalkEnd(const TFacetPaint& paint, const TProjectedVertex (&p)[3]) {
    // The empty sink runs the whole walk without painting, so the result can be reused for other
    // clips as long as the vertices and walk size stay the same.
    TWalkEnd end;
    WalkRows(paint, OrientTriangle(p), end, [](int, int, int) {});
    return end;
}

void FillFacet(const TFacetPaint& paint, const TProjectedVertex (&p)[3], const TFacetWalkEnd* known) {
    const TOrientedTriangle t = OrientTriangle(p);
    const TFacetPlane plane = FacetPlane(t);
    if (known != nullptr) {
        // Every row the walk paints lies between the lowest and the highest vertex.
        const double low = std::min({double(p[0].Y), double(p[1].Y), double(p[2].Y)});
        const double high = std::max({double(p[0].Y), double(p[1].Y), double(p[2].Y)});
        // The margin of one row allows for truncated rows: a highest Y of 38.5 with ClipY0 = 40 is
        // skipped. The shifts are still set from the known end, since later facets may inherit the
        // mirror shift.
        if (high + 1 < paint.ClipY0 || low - 1 >= paint.ClipY1) {
            if (known->Walked) SetFacetShifts(paint, plane, known->K, known->Row);
            return;
        }
    }
    TWalkEnd end;
    TFacetColourMemo memo; // one facet: one shift, tint and magnification
    std::optional<TFacetSpanPainter> span;
    if (paint.Blocks != nullptr) span.emplace(paint, plane);
    WalkRows(paint, t, end, [&](int row, int from, int to) {
        if (paint.Painted) paint.Painted->Add(row, from, to);
        if (span)
            span->PaintRow(row, from, to);
        else
            for (int k = from; k <= to; ++k)
                PaintPosition(paint, plane, k, row, memo);
    });
    // A clipped walk leaves the look-up shifts of its last position, as the full walk does.
    if (end.Walked) SetFacetShifts(paint, plane, end.K, end.Row);
}

void CoverFacet(const TFacetPaint& paint, const TProjectedVertex (&p)[3], const TFacetCoverage& coverage) {
    TWalkEnd end;
    // Bits are only ever added, so calls for several facets build their union; depth is not
    // considered.
    WalkRows(paint, OrientTriangle(p), end, [&](int row, int from, int to) {
        std::uint8_t* bits =
            coverage.Bits + static_cast<std::ptrdiff_t>(row - paint.ClipY0) * coverage.Stride;
        int k = from - paint.ClipX0;
        const int last = to - paint.ClipX0;
        // Single bits up to a byte boundary, then whole bytes, then the rest: positions 5 to 20
        // set 5 to 7 singly, 8 to 15 with one byte and 16 to 20 singly.
        for (; k <= last && (k & 7); ++k)
            bits[k >> 3] = static_cast<std::uint8_t>(bits[k >> 3] | 1 << (k & 7));
        if (last - k >= 7) {
            std::memset(bits + (k >> 3), 0xFF, static_cast<std::size_t>((last + 1 - k) >> 3));
            k += (last + 1 - k) & ~7;
        }
        for (; k <= last; ++k)
            bits[k >> 3] = static_cast<std::uint8_t>(bits[k >> 3] | 1 << (k & 7));
    });
}

namespace {

constexpr long long kLongestOutline = 1LL << 20;

void PlotOutlinePixel(const TImageView& target, long long x, long long y, const int (&colour)[3], int alpha) {
    if (x < 0 || y < 0 || x >= target.Width || y >= target.Height) return;
    std::uint8_t* p = target.Pixel(static_cast<int>(x), static_cast<int>(y));
    // Pixels are replaced, not blended, so where lines meet the last alpha written stays.
    p[0] = static_cast<std::uint8_t>(alpha);
    p[1] = static_cast<std::uint8_t>(colour[0]);
    p[2] = static_cast<std::uint8_t>(colour[1]);
    p[3] = static_cast<std::uint8_t>(colour[2]);
}

void DrawOutlineLine(const TImageView& target, int x0, int y0, int x1, int y1, const int (&colour)[3]) {
    // Differences are taken in 64 bits because two int coordinates can lie further apart than an
    // int holds.
    const long long dx = static_cast<long long>(x1) - x0, dy = static_cast<long long>(y1) - y0;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long major = xMajor ? std::llabs(dx) : std::llabs(dy);
    const long long minor = xMajor ? std::llabs(dy) : std::llabs(dx);
    const int majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int minorStep = (xMajor ? dy : dx) < 0 ? -1 : 1;
    PlotOutlinePixel(target, x0, y0, colour, 255);
    // Real facets span a few frame widths at most; wilder coordinates are not walked.
    if (major > kLongestOutline) return;
    long long a = xMajor ? x0 : y0, b = xMajor ? y0 : x0;
    long long error = 0;
    for (long long i = 1; i <= major; ++i) {
        a += majorStep;
        error += minor;
        // One subtraction is enough because minor never exceeds major, which keeps error below
        // major. If both ends coincide, the loop does not run and nothing divides by zero.
        if (error >= major) {
            error -= major;
            b += minorStep;
        }
        // The error is the distance past the current pixel: for dx = 4 and dy = 1 the first step
        // gives w = 64, so the line pixel gets alpha 191 and its neighbour 64.
        const int w = static_cast<int>(255.0 * static_cast<double>(error) / static_cast<double>(major) + 0.5);
        const long long px = xMajor ? a : b, py = xMajor ? b : a;
        const long long nx = xMajor ? a : b + minorStep, ny = xMajor ? b + minorStep : a;
        PlotOutlinePixel(target, px, py, colour, 255 - w);
        PlotOutlinePixel(target, nx, ny, colour, w);
    }
}

} // namespace

void DrawFacetOutline(const TImageView& target, const TProjectedVertex (&p)[3], const int (&colour)[3]) {
    const TOrientedTriangle t = OrientTriangle(p);
    for (int edge = 0; edge < 3; ++edge) {
        const TProjectedVertex &s = t.Start(edge), &e = t.End(edge);
        // Truncating the ends the same way for each edge makes neighbouring edges share their
        // corner pixel, so the outline closes.
        DrawOutlineLine(target, TruncToInt(s.X), TruncToInt(s.Y), TruncToInt(e.X), TruncToInt(e.Y), colour);
    }
}
