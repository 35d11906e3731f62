#pragma once
// "Frame Ruler": the overview of the whole clip above, the frames of the view
// below; the current frame, the play range and the view are dragged here.
#include "platform/gui/window.h"

inline constexpr const char* kFrameRulerClass = "Frame Ruler";

/// Command codes to the timeline (horizontal scroll notifications report t drags).
inline constexpr unsigned kRulerViewMoved = 2;
inline constexpr unsigned kRulerViewStartMoved = 3;
inline constexpr unsigned kRulerViewEndMoved = 4;
inline constexpr unsigned kRulerPlayRangeMoved = 5;

enum class TRulerDrag {
    None,
    View,
    PlayRange,
    PlayStart,
    PlayEnd,
    ViewStart,
    ViewEnd,
    CurrentLower,
    CurrentOverview,
};

struct TRulerState {
    HWindow Window = nullptr;
    TRulerDrag Drag = TRulerDrag::None;
    bool DragOverview = false; ///< the play-range drag started on the overview
    double DragOffset = 0;     ///< pixels between the press and the dragged element
};

TRulerState* RulerOf(HWindow window);
/// What a press at ruler point (x, y) would drag.
TRulerDrag RulerHitTest(int x, int y, bool* overview = nullptr, double* offset = nullptr);

LResult FrameRulerProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);
