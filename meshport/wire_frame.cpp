/*
 * Draws the preview from a fresh copy of the merged figure each time: copied, scaled to the
 * picture, turned by the angles, then outlined triangle by triangle. Because the copy is remade,
 * the angles are absolute and do not add up from one drawing to the next.
 */
#include "meshport/wire_frame.h"

#include <algorithm>
#include <cmath>

namespace {

// One rotation in the plane of two coordinates: (a, b) -> (a cos - b sin, a sin + b cos).
void Turn(float& a, float& b, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    // Both results are computed before either is stored; writing a first would spoil b.
    const double na = a * c - b * s, nb = a * s + b * c;
    a = static_cast<float>(na);
    b = static_cast<float>(nb);
}

// Damaged files can hold huge or NaN coordinates; the picture never needs more than this.
int ScreenCoordinate(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -1.0e5, 1.0e5)));
}

} // namespace

// A 640 x 480 picture gives 240 - 20 = 220; in a 30 x 30 one 15 - 20 is negative, so the scale is
// 1.
double PreviewScaleOf(int width, int height) { return std::max(1, std::min(width / 2, height / 2) - 20); }

void RotatePreviewFigure(TFigure& figure, const TPreviewAngles& angles) {
    const std::size_t n = static_cast<std::size_t>(std::max(figure.PointCount, 0));
    for (std::size_t i = 0; i < n; ++i) {
        float& x = figure.Points[3 * i];
        float& y = figure.Points[3 * i + 1];
        float& z = figure.Points[3 * i + 2];
        if (angles.X > 0) Turn(y, z, angles.X);
        if (angles.Y > 0) Turn(z, x, angles.Y);
        if (angles.Z > 0) Turn(x, y, angles.Z);
    }
}

bool DrawWireFrame(TBitmap& picture, TColor background, bool show, const TFigure& merged, TFigure& preview,
                   const TPreviewAngles& angles, bool normalizeAxis) {
    std::fill(picture.pixels.begin(), picture.pixels.end(), ColorToPixel(background));
    if (!show) return true;
    if (!CopyFigure(merged, preview)) return false;
    ScaleFigure(preview, PreviewScaleOf(picture.width, picture.height));
    RotatePreviewFigure(preview, angles);

    TCanvas canvas(&picture);
    canvas.SelectPen(GetStockPen(TStockPen::Black));
    const double cx = picture.width / 2, cy = picture.height / 2;
    // Offset of the coordinate drawn upwards; the other of y and z is not drawn. It is subtracted
    // from cy because screen y grows downwards.
    const int up = normalizeAxis ? 2 : 1;
    auto screen = [&](std::int32_t index) {
        const float* p = preview.Points + 3 * static_cast<std::size_t>(index);
        return TPoint{ScreenCoordinate(cx + p[0]), ScreenCoordinate(cy - p[up])};
    };
    for (std::int32_t t = 0; t < preview.TriangleCount; ++t) {
        const std::int32_t* face = preview.Faces + 3 * static_cast<std::size_t>(t);
        const TPoint outline[4] = {screen(face[0]), screen(face[1]), screen(face[2]), screen(face[0])};
        canvas.Polyline(outline, 4);
    }
    return true;
}
