#pragma once
// "Scale TrackBar": the timeline's zoom slider between a zoom-out and a
// zoom-in button. Its position maps geometrically to pixels per frame.
#include "platform/gui/window.h"

inline constexpr const char* kZoomBarClass = "Scale TrackBar";
/// Command code the zoom bar sends its parent when its position changed.
inline constexpr unsigned kZoomChanged = 1;

struct TZoomBarState {
    HWindow Window = nullptr;
    double ScaleMin = 1, ScaleMax = 1, ScalePos = 1;
    int Pressed = 0; ///< 0 none, 1 zoom out, 2 zoom in, 3 thumb
    int DragOffset = 0;
};

/// Scale for position p: ScaleMin x (ScaleMax / ScaleMin)^((p - ScaleMin) / (ScaleMax - ScaleMin)), clamped.
double ZoomScaleAt(double p, double scaleMin, double scaleMax);
/// The position that maps to `scale` (the inverse of ZoomScaleAt).
double ZoomPositionOf(double scale, double scaleMin, double scaleMax);

TZoomBarState* ZoomBarOf(HWindow window);
/// Sets the range and the position for `scale`; returns the scale clamped into the range.
double SetZoomRange(HWindow window, double scaleMin, double scaleMax, double scale);
/// Scale of the current position.
double ZoomBarScale(const TZoomBarState& bar);
/// Registers the tips of the zoom-out button, the slider and the zoom-in button with
/// `tooltip` for the bar's current size (again after every size change).
void SetZoomBarToolTips(HWindow bar, HWindow tooltip);

LResult ZoomBarProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);
