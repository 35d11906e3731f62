#pragma once
// The keyframe line of a keyframe-mode "TimeLineItems" row: the value curve,
// the keyframe markers, and the mouse gestures and menu that edit them.
#include "platform/gui/canvas.h"
#include "ui/timeline/param_row.h"

inline constexpr int kMarkerStrip = 20; ///< height of the marker strip above the value area
inline constexpr int kHitTolerance = 5;
inline constexpr int kLineInset = 9;       ///< the first frame sits this far right of LineLeft

/// x of `frame` on the row's line.
double LineFrameToX(const TParamRow& row, double frame);
/// Frame under x, clamped to [0, D].
double LineXToFrame(const TParamRow& row, double x);
/// y of value v in a row of height h.
double LineValueToY(const TParamRow& row, const TParamTrack& track, double v, int h);
/// Value at y in a row of height h (clamped to the range except for angles).
double LineYToValue(const TParamRow& row, const TParamTrack& track, double y, int h);

/// Whether `point` hits a keyframe (on the marker strip, or with `checkValue` on the curve);
/// with `moveCursor` the current frame moves to that keyframe.
bool HitKeyframe(TParamRow& row, TPoint point, bool checkValue, int tolerance, bool moveCursor);

void PaintKeyframeLine(const TParamRow& row, TCanvas& canvas, int h);

/// Mouse messages on the line; true when handled.
bool KeyframeLineMouse(TParamRow& row, unsigned msg, WParam wp, TPoint p);

/// The row's context menu at client point p.
void ShowKeyframeMenu(TParamRow& row, TPoint p);

/// The value dialog for frame x by kind; true when a value was written.
bool EditValue(TParamRow& row, int frame);
