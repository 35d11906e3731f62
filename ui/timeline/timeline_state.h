#pragma once
// The timeline tool window: the visible time range, the zoom, and the windows
// it is built of. One instance exists while the setup dialog is open.
#include "platform/gui/window.h"

class TMyTree;

inline constexpr const char* kTimelineClass = "TimeLine";
inline constexpr const char* kTimelineCaptionSuffix = " - Timeline";

// Child identifiers.
inline constexpr int kTimelineRulerId = 1;
inline constexpr int kTimelineScrollBarId = 2;
inline constexpr int kTimelineZoomBarId = 3;
inline constexpr int kTimelineSaveId = 11;
inline constexpr int kTimelineLoadId = 12;
inline constexpr int kTimelineUndoId = 13;
inline constexpr int kTimelineRedoId = 14;
inline constexpr int kTimelineResetId = 15;

/// Left edge of the ruler and of the keyframe lines in the timeline's client area.
inline constexpr int kTimelineNameColumn = 290;
inline constexpr int kRulerHeight = 44;
/// The first frame sits this far right of the ruler's left edge.
inline constexpr int kRulerInset = 9;

struct TTimelineState {
    HWindow Window = nullptr;
    HWindow StatusBar = nullptr;
    HWindow ZoomBar = nullptr;
    HWindow ScrollBar = nullptr;
    HWindow Ruler = nullptr;
    HWindow TreeWindow = nullptr;
    HWindow Buttons[5] = {}; ///< Save, Load, Undo, Redo, Reset
    HWindow ToolTip = nullptr;
    double ViewStart = 0; ///< first frame shown
    double ViewEnd = 0;   ///< last frame shown
    int RulerWidth = 0;   ///< client width - 307
    int ClientWidth = 0;
};

/// Clip length D, never below 1 where it divides.
int TimelineDuration();
/// Pixels per frame (the settings' TimelineScale).
double TimelineScaleOf();

/// 0 refresh only, 1 page the view so that t is visible, 2 centre the view on t.
/// Then the ruler is redrawn and the scroll bar set to the view.
void FollowCursor(TTimelineState& timeline, int mode);
/// Recomputes the zoom bar's range from the window width and clamps the scale into it.
/// True when the scale had to change.
bool ResyncZoomBar(TTimelineState& timeline);
/// Sets the range scroll bar to [ViewStart, ViewEnd].
void SetScrollBarToView(TTimelineState& timeline);
/// Places the children for the current client size.
void LayoutTimeline(TTimelineState& timeline);

/// Where the timeline's left-top corner lands when dropped at `moved` (screen
/// rectangle) beside windows `others`: edges within 10 pixels snap.
TPoint DockTimelinePosition(const TGuiRect& moved, const TGuiRect* others, int count);

/// Window procedure of the "TimeLine" class.
LResult TimelineProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);

/// Lets the setup dialog create and reach the timeline (SetupViewLinks).
void InstallTimelineLinks();
/// Empties them again when the dialog's classes go.
void RemoveTimelineLinks();
