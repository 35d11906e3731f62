#pragma once
// The rotating wire-frame preview of the model open dialog: the merged figure
// scaled to the picture, turned about x, y and z, and drawn as black triangle
// outlines around the picture's centre.
#include "meshport/figure.h"
#include "platform/gui/canvas.h"

/// Preview angles in radians about x, y and z.
struct TPreviewAngles {
    double X = 0, Y = 0, Z = 0;
};

/// What one timer tick adds to each turning axis: 4 degrees.
inline constexpr double kPreviewAngleStep = 0.069813170079773183;

/// The preview scale of a picture: min(width / 2, height / 2) - 20, at least 1.
double PreviewScaleOf(int width, int height);

/// Turns every point about x, then y, then z; an axis only when its angle is > 0.
void RotatePreviewFigure(TFigure& figure, const TPreviewAngles& angles);

/// Fills `picture` with `background`. With `show`, `preview` becomes a copy of
/// `merged` scaled to the preview scale and turned by `angles`, and each of its
/// triangles is drawn as a closed black polyline: screen x = centre + x, screen
/// y = centre - z with `normalizeAxis` (the file's z is up), centre - y without.
/// False when the copy could not be allocated (the picture is then only filled).
bool DrawWireFrame(TBitmap& picture, TColor background, bool show, const TFigure& merged, TFigure& preview,
                   const TPreviewAngles& angles, bool normalizeAxis);
