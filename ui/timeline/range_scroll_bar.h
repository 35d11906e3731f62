#pragma once
// "My ScrollBar": the timeline's range scroll bar. Its thumb is the shown part
// of the clip; the thumb's grips change the length (and so the zoom).
#include "platform/gui/window.h"

inline constexpr const char* kRangeScrollBarClass = "My ScrollBar";
/// Command codes to the parent: the range moved (length kept), one end moved.
inline constexpr unsigned kRangeMoved = 2;
inline constexpr unsigned kRangeResized = 3;
/// An arrow held this long starts repeating, then repeats at this interval (ms).
inline constexpr unsigned kArrowRepeatDelay = 500;
inline constexpr unsigned kArrowRepeatInterval = 50;

struct TRangeScrollState {
    HWindow Window = nullptr;
    int Duration = 1; ///< D
    int BarStart = 0, BarEnd = 1;
    int MinThumb = 100; ///< M
    int Dragging = 0;   ///< 0 none, 1 left arrow, 2 right arrow, 3 thumb, 4 left grip, 5 right grip
    int DragOffset = 0;
};

TRangeScrollState* RangeScrollOf(HWindow window);
/// Sets range [0, duration], the shown part and the thumb's minimum length from the clip's seconds.
void SetRangeScroll(HWindow window, int duration, double seconds, int barStart, int barEnd);

LResult RangeScrollProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);
