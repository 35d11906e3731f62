// "TimeLine": the timeline tool window. It owns the visible time range and
// answers its ruler, zoom bar and scroll bar; its tree holds the keyframe rows.
#include "ui/timeline/timeline_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

#include "params/settings.h"
#include "platform/gui/controls.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_dialog.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_view_links.h"
#include "ui/dialog/setup_views.h"
#include "ui/dialog/tooltips.h"
#include "ui/timeline/frame_ruler.h"
#include "ui/timeline/range_scroll_bar.h"
#include "ui/timeline/zoom_bar.h"
#include "params/refresh_flags.h"

namespace {

// Keeps the visible frame range and the zoom scale in step with the windows that show or change
// them. The ruler, zoom bar and scroll bar report through WM_COMMAND; a handler updates ViewStart,
// ViewEnd or the stored scale, then redraws the ruler, sets the bars and refreshes the rows. The
// scale lives in the settings and the range in TTimelineState, so a new scale has to be stored
// before the range is derived from it. LayoutTimeline has to run before any centring, because it
// supplies the widths. The setup dialog reaches all this through links that are installed and
// removed at the end.
constexpr int kDockDistance = 10;
// Used twice: as the limit while the user resizes the window, and as the test for a stored
// rectangle that is too small to use.
constexpr TPoint kMinTrackSize{600, 200};

TTimelineState* StateOf(HWindow hwnd) { return reinterpret_cast<TTimelineState*>(GetWindowUserData(hwnd)); }

void RedrawRuler(const TTimelineState& tl) {
    // Painted at once instead of with the next paint message, so the ruler keeps up during a drag.
    // The ruler is missing until CreateChildren has run, and the window can be sized before that.
    if (tl.Ruler) RedrawWindow(tl.Ruler, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The settings record is written under the render lock: the player's worker renders from it.
void SetTimelineScale(double scale) {
    TSetupState& state = SetupState();
    if (!state.Settings) return;
    std::lock_guard lock(HostEntryState().RenderLock);
    state.Settings->TimelineScale = scale;
}

// Gives 0 when the rate is not known, so callers must test it before dividing.
double FramesPerSecond() {
    const TSetupState& s = SetupState();
    return s.RateSampleSize > 0 ? double(s.RateScale) / s.RateSampleSize : 0.0;
}

// Visible frames at the current scale.
double VisibleFrames(const TTimelineState& tl) { return std::max(1, tl.RulerWidth - 2 * kRulerInset) / TimelineScaleOf(); }

// The children start with placeholder sizes, and LayoutTimeline gives them their real places
// afterwards. The ids passed here are the ones the WM_COMMAND branch tells the senders apart by.
void CreateChildren(TTimelineState& tl, HWindow dialog) {
    HWindow w = tl.Window;
    tl.StatusBar = CreateWindowEx(0, kStatusBarClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 1, kStatusBarHeight, w, 0);
    tl.ZoomBar = CreateWindowEx(0, kZoomBarClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, w, kTimelineZoomBarId);
    tl.ScrollBar = CreateWindowEx(0, kRangeScrollBarClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 1, 1, w, kTimelineScrollBarId);
    tl.Ruler = CreateWindowEx(0, kFrameRulerClass, "", WS_CHILD | WS_VISIBLE, kTimelineNameColumn, 0, 1, kRulerHeight, w,
                              kTimelineRulerId);
    tl.TreeWindow = CreateWindowEx(0, kMyTreeClass, "", WS_CHILD | WS_VISIBLE, 0, kRulerHeight, 1, 1, w);
    if (TMyTree* tree = TreeOf(tl.TreeWindow)) {
        tree->Owner = dialog;
        tree->ScrollBarFlag = 1;
    }
    const TDrawResources& res = DrawResources();
    // The order matters: the index becomes the index in tl.Buttons, and CreateTimeline takes
    // entries 2 and 3 as the Undo and Redo buttons.
    const struct {
        int X, Id;
        HBitmap Image;
        const char* Tip;
    } buttons[] = {{5, kTimelineSaveId, res.SaveImage, "Save"},
                   {35, kTimelineLoadId, res.LoadImage, "Load"},
                   {70, kTimelineUndoId, res.UndoImage, "Undo"},
                   {100, kTimelineRedoId, res.RedoImage, "Redo"}};
    // Created before the buttons, since each of them is registered with it.
    tl.ToolTip = CreateToolTipWindow(w);
    for (int i = 0; i < 4; ++i) {
        const auto& b = buttons[i];
        tl.Buttons[i] = CreateWindowEx(0, kButtonClass, b.Tip, WS_CHILD | WS_VISIBLE | BS_BITMAP | BS_FLAT, b.X, 7, 30, 30,
                                       w, b.Id);
        if (b.Image) SendMessage(tl.Buttons[i], BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LParam>(b.Image));
        AddToolTip(tl.Buttons[i], tl.ToolTip, b.Tip);
    }
    // Reset shows text instead of an image, so it is made apart from the loop and needs the row
    // font.
    tl.Buttons[4] = CreateWindowEx(0, kButtonClass, "Reset", WS_CHILD | WS_VISIBLE | BS_FLAT, 135, 12, 50, 20, w,
                                   kTimelineResetId);
    if (res.RowFont) SendMessage(tl.Buttons[4], WM_SETFONT, reinterpret_cast<WParam>(res.RowFont), 0);
    AddToolTip(tl.Buttons[4], tl.ToolTip, "Reset");
}

// Code 3 / 4 of the ruler: the zoom bar clamps the scale, the dragged end follows it.
void ViewEndDragged(TTimelineState& tl, bool start) {
    // Must come first, because it can change the scale from which the width below is computed.
    ResyncZoomBar(tl);
    // 324 is the 290 + 16 + 18 that ResyncZoomBar also subtracts, so at its lowest scale exactly
    // the whole clip fits. With a client width of 1324 and scale 10, w is 100 frames; dragging the
    // start while ViewEnd is 150 puts ViewStart at 50.
    const double w = (tl.ClientWidth - 324) / TimelineScaleOf();
    if (start) tl.ViewStart = std::max(0.0, tl.ViewEnd - w);
    else tl.ViewEnd = tl.ViewStart + w;
    RedrawRuler(tl);
    SetScrollBarToView(tl);
    RefreshViews(-1, kRefreshRows);
}

void OnRuler(TTimelineState& tl, unsigned code) {
    switch (code) {
    case kRulerViewMoved:
        SetScrollBarToView(tl);
        FollowCursor(tl, 0);
        RefreshViews(-1, kRefreshRows);
        break;
    case kRulerViewStartMoved: ViewEndDragged(tl, true); break;
    case kRulerViewEndMoved: ViewEndDragged(tl, false); break;
    // The play range does not alter the view, so the rows and the scroll bar are left alone.
    case kRulerPlayRangeMoved: RefreshViews(-1, kRefreshShowFrame); break;
    default: break;
    }
}

// Takes only the start from the bar. The end follows from the scale, because the bar holds whole
// frames and its end may be rounded. With a ruler width of 718 and scale 10, 700 / 10 = 70 frames
// fit, so a start of 40 gives an end of 110, or the clip's end if that comes first.
void MoveViewToBar(TTimelineState& tl, const TRangeScrollState& bar) {
    tl.ViewStart = bar.BarStart;
    tl.ViewEnd = std::min(double(TimelineDuration()), tl.ViewStart + VisibleFrames(tl));
    RedrawRuler(tl);
    RefreshViews(-1, kRefreshTimelineRows);
}

void OnScrollBar(TTimelineState& tl, unsigned code) {
    const TRangeScrollState* bar = RangeScrollOf(tl.ScrollBar);
    if (!bar) return;
    if (code == kRangeMoved) {
        MoveViewToBar(tl, *bar);
    } else if (code == kRangeResized) {
        const int frames = std::max(1, bar->BarEnd - bar->BarStart);
        // Chooses the scale at which the selected frames fill the ruler between its insets: 700
        // usable pixels for 50 frames give 14 pixels per frame.
        SetTimelineScale(std::max(1, tl.RulerWidth - 2 * kRulerInset) / double(frames));
        // True means the zoom range did not admit this scale. The view has not moved, so the bar
        // is set back to it.
        if (ResyncZoomBar(tl)) {
            SetScrollBarToView(tl);
            return;
        }
        // Reads BarStart, so it has to run before SetScrollBarToView overwrites the bar's range.
        MoveViewToBar(tl, *bar);
        SetScrollBarToView(tl);
    }
}

void OnZoom(TTimelineState& tl) {
    const TZoomBarState* bar = ZoomBarOf(tl.ZoomBar);
    TSetupState& state = SetupState();
    if (!bar || !state.Settings) return;
    // Stored first, since centring works out the visible width from the new scale.
    SetTimelineScale(ZoomBarScale(*bar));
    FollowCursor(tl, 2);
    RefreshViews(-1, kRefreshTimelineRows);
}

// Passes the click on to the dialog's button of the same purpose, so the work is done in one
// place. The table is indexed by id - 11 and must follow the order of the timeline ids: Undo is
// 13, which gives entry 2. The caller has to make sure that the id lies between 11 and 15.
void OnButton(int id) {
    const TSetupState& state = SetupState();
    static const int forward[] = {kSetupSaveId, kSetupLoadId, kSetupUndoId, kSetupRedoId, kSetupResetId};
    const int target = forward[id - kTimelineSaveId];
    if (state.Dialog)
        SendMessage(state.Dialog, WM_COMMAND, MakeWParam(static_cast<unsigned>(target), BN_CLICKED),
                    reinterpret_cast<LParam>(GetDlgItem(state.Dialog, target)));
}

void Dock(HWindow hwnd) {
    const TSetupState& state = SetupState();
    TGuiRect moved, others[2];
    if (!GetWindowRect(hwnd, &moved)) return;
    int count = 0;
    // Windows that do not exist are skipped without leaving a gap, so the first count entries are
    // always filled.
    for (HWindow w : {state.PlayerWindow, state.Dialog})
        if (w && IsWindow(w) && GetWindowRect(w, &others[count])) ++count;
    const TPoint to = DockTimelinePosition(moved, others, count);
    if (to.x != moved.left || to.y != moved.top)
        SetWindowPos(hwnd, nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Paint(TTimelineState& tl, TCanvas& target) {
    const TDrawResources& res = DrawResources();
    TGuiRect c;
    GetClientRect(tl.Window, &c);
    // Only the header strip is painted; LayoutTimeline covers the area below it with the tree and
    // the status bar.
    TBitmap buffer(std::max(1, c.Width()), kRulerHeight);
    TCanvas canvas(&buffer);
    canvas.FillRect({0, 0, c.Width(), kRulerHeight}, res.FaceBrush);
    // The flat button frame behind the header.
    canvas.DrawEdge({0, 0, kTimelineNameColumn, kRulerHeight}, EDGE_RAISED, BF_RECT);
    target.DrawBitmap(0, 0, buffer);
}

TTimelineState* CreateTimeline(HWindow dialog) {
    TSetupState& state = SetupState();
    if (!state.Settings) return nullptr;
    const TIntRect& r = state.Settings->TimelineRect;
    int w = r.Right - r.Left, h = r.Bottom - r.Top;
    // If either side is too small, both are raised to the defaults, but a larger side is kept. 700
    // x 100 becomes 1000 x 300, 1200 x 100 becomes 1200 x 300, and 600 x 200 stays as it is.
    if (w < kMinTrackSize.x || h < kMinTrackSize.y) {
        w = std::max(w, 1000);
        h = std::max(h, 300);
    }
    const std::string caption = (dialog ? GetWindowText(dialog) : std::string(kSetupCaption)) + kTimelineCaptionSuffix;
    HWindow window = CreateWindowEx(WS_EX_TOOLWINDOW, kTimelineClass, caption,
                                    WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE, r.Left, r.Top, w, h,
                                    dialog);
    // The state is made in WM_CREATE, so it can be read as soon as the window exists.
    TTimelineState* tl = window ? StateOf(window) : nullptr;
    if (!tl) {
        if (window) DestroyWindow(window);
        return nullptr;
    }
    CreateChildren(*tl, dialog);
    // Entered only after the children exist, so the tree and button entries are complete.
    // state.Timeline is not set here; WM_DESTROY clears these entries only while it points to this
    // state.
    state.TimelineWindow = window;
    state.TimelineTree = TreeOf(tl->TreeWindow);
    state.TimelineUndoButton = tl->Buttons[2];
    state.TimelineRedoButton = tl->Buttons[3];
    LayoutTimeline(*tl);
    // Needs the RulerWidth that the layout has just set.
    FollowCursor(*tl, 2);
    return tl;
}

// Unlike WM_SIZE, which keeps the view, this centres it on the current frame and refreshes the
// rows.
void FinishLayout(TTimelineState& tl) {
    LayoutTimeline(tl);
    FollowCursor(tl, 2);
    RefreshViews(-1, kRefreshTimelineRows);
}

} // namespace

// An empty clip counts as one frame, which keeps the divisions by the duration valid.
int TimelineDuration() { return std::max(1, static_cast<int>(SetupState().ClipLength)); }

double TimelineScaleOf() {
    const TSetupState& s = SetupState();
    const double scale = s.Settings ? s.Settings->TimelineScale : 10.0;
    // A scale that is zero, negative, infinite or not a number falls back to 10, so callers can
    // divide by the result.
    return scale > 0 && std::isfinite(scale) ? scale : 10.0;
}

// Mode 0 leaves the range alone and only redraws. The other modes change ViewStart and ViewEnd
// first, so ruler and scroll bar show the new range at the end.
void FollowCursor(TTimelineState& tl, int mode) {
    const double d = TimelineDuration();
    const double t = SetupState().CurrentFrame;
    if (mode == 1) {
        // Page until t shows; each page keeps the width the view had.
        for (int guard = 0; guard < 100000; ++guard) {
            const double w = tl.ViewEnd - tl.ViewStart;
            if (w <= 0) break;
            // A cursor exactly on the edge already turns the page. In a clip of 1000 frames, the
            // view 0 to 100 with t = 100 becomes 95 to 195, so 5% of the old page stays visible.
            // With t = 300 it goes on to 190 to 290 and stops at 285 to 385.
            if (tl.ViewEnd <= t && tl.ViewEnd < d) {
                tl.ViewEnd = std::min(tl.ViewEnd + 0.95 * w, d);
                // Derived from the capped end, so the last page keeps its width: in a clip of 150
                // frames the view 0 to 100 turns to 50 to 150.
                tl.ViewStart = std::max(tl.ViewEnd - w, 0.0);
                if (t > tl.ViewEnd) continue;
            } else if (tl.ViewStart >= t && tl.ViewStart > 0) {
                tl.ViewStart = std::max(tl.ViewStart - 0.95 * w, 0.0);
                tl.ViewEnd = std::min(tl.ViewStart + w, d);
                if (t < tl.ViewStart) continue;
            }
            break;
        }
    } else if (mode == 2) {
        // The width comes from the scale here, not from the old view as in paging, so this mode
        // also applies a new zoom.
        const double w = VisibleFrames(tl);
        if (w >= d) {
            tl.ViewStart = 0;
            tl.ViewEnd = d;
        } else {
            // With w = 100 in a clip of 1000 frames, t = 990 gives 900 to 1000. For t = 20 the end
            // is first 70 and the start 0; the last step then widens the end to 100.
            tl.ViewEnd = std::min(t + w / 2, d);
            tl.ViewStart = std::max(tl.ViewEnd - w, 0.0);
            // Near the clip's start the view still spans the ruler.
            tl.ViewEnd = std::min(tl.ViewStart + w, d);
        }
    }
    RedrawRuler(tl);
    SetScrollBarToView(tl);
}

bool ResyncZoomBar(TTimelineState& tl) {
    TSetupState& state = SetupState();
    if (!state.Settings) return false;
    // The scale at which the whole clip just fits. A client width of 1324 leaves 1000 pixels, so a
    // clip of 1000 frames gives 1 pixel per frame.
    const double scaleMin = (tl.ClientWidth - kTimelineNameColumn - 16 - 18) / double(TimelineDuration());
    // Keeps the lower limit positive when the window is narrower than the fixed columns.
    const double lo = std::max(scaleMin, 1e-6);
    // A very short clip can need more than 60 pixels per frame to fill the window: 10 frames over
    // 1000 pixels give 100, and then both limits are 100.
    const double hi = std::max(lo, 60.0);
    const double before = TimelineScaleOf();
    const double after = SetZoomRange(tl.ZoomBar, lo, hi, before);
    SetTimelineScale(after);
    // An exact comparison is enough, as it only asks whether the value came back changed.
    return after != before;
}

void SetScrollBarToView(TTimelineState& tl) {
    const int d = TimelineDuration();
    const double fps = FramesPerSecond();
    const double seconds = fps > 0 ? d / fps : 0.0;
    // Rounded outwards, so frames that are partly visible count as shown: a view of 10.3 to 20.2
    // becomes 10 to 21. The range passed on is at least one frame long.
    const int start = static_cast<int>(std::floor(tl.ViewStart));
    const int end = std::min(d, static_cast<int>(std::ceil(tl.ViewEnd)));
    SetRangeScroll(tl.ScrollBar, d, seconds, start, std::max(start + 1, end));
}

void LayoutTimeline(TTimelineState& tl) {
    TGuiRect c;
    GetClientRect(tl.Window, &c);
    const int w = c.Width(), h = c.Height();
    // Both widths are set before anything else, because ResyncZoomBar below and VisibleFrames
    // later read them.
    tl.ClientWidth = w;
    tl.RulerWidth = w - 307;
    const int barTop = h - kStatusBarHeight;
    MoveWindow(tl.StatusBar, 0, barTop, w, kStatusBarHeight, true);
    // The right edges of the two status bar parts. At a width of 1000 they are 291 and 983.
    const int parts[2] = {kTimelineNameColumn + 1, w - 17};
    SendMessage(tl.StatusBar, SB_SETPARTS, 2, reinterpret_cast<LParam>(parts));
    // The bars sit over the status strip's two parts.
    const int part1 = parts[0], part2Left = parts[0], part2Width = parts[1] - parts[0];
    // Placed on top, because the status bar is a sibling that covers the same strip.
    SetWindowPos(tl.ZoomBar, HWND_TOP, 2, barTop + 3, part1 - 5, kStatusBarHeight - 5, SWP_NOACTIVATE);
    // Starts one pixel before the second part and runs over the last 17 pixels as well: at a width
    // of 1000 it spans 290 to 999.
    SetWindowPos(tl.ScrollBar, HWND_TOP, part2Left - 1, barTop + 3, part2Width + 17, kStatusBarHeight - 5, SWP_NOACTIVATE);
    SetZoomBarToolTips(tl.ZoomBar, tl.ToolTip);
    MoveWindow(tl.Ruler, kTimelineNameColumn, 0, std::max(1, tl.RulerWidth), kRulerHeight, true);
    MoveWindow(tl.TreeWindow, 0, kRulerHeight, w, std::max(1, barTop - kRulerHeight), true);
    // The rows are laid out after the tree window has its new size.
    if (TMyTree* tree = TreeOf(tl.TreeWindow)) tree->LayoutRows();
    ResyncZoomBar(tl);
    SetScrollBarToView(tl);
    InvalidateRect(tl.Window, nullptr, false);
}

// Treats x and y separately and compares only the left and top edges of the moved window with both
// edges of the others. The nearest edge wins, and on a tie the first one found. A left edge at 803
// beside a window ending at 800 snaps to 800.
TPoint DockTimelinePosition(const TGuiRect& moved, const TGuiRect* others, int count) {
    int x = moved.left, y = moved.top;
    // Starting at the limit with a strict comparison means that an edge exactly 10 pixels away
    // does not attract.
    int bestX = kDockDistance, bestY = kDockDistance;
    for (int i = 0; i < count; ++i) {
        for (int edge : {others[i].left, others[i].right})
            if (std::abs(edge - moved.left) < bestX) bestX = std::abs(edge - moved.left), x = edge;
        for (int edge : {others[i].top, others[i].bottom})
            if (std::abs(edge - moved.top) < bestY) bestY = std::abs(edge - moved.top), y = edge;
    }
    // The screen origin is tested last and takes precedence: a left edge at 4 goes to 0 even if
    // another window's edge lies at 5.
    if (std::abs(moved.left) < kDockDistance) x = 0;
    if (std::abs(moved.top) < kDockDistance) y = 0;
    return {x, y};
}

LResult TimelineProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_CREATE) {
        auto* tl = new (std::nothrow) TTimelineState;
        // Returning -1 makes the window creation fail, so CreateTimeline gets no window.
        if (!tl) return -1;
        tl->Window = hwnd;
        SetWindowUserData(hwnd, reinterpret_cast<LParam>(tl));
        return 0;
    }
    TTimelineState* tl = StateOf(hwnd);
    if (msg == WM_NCDESTROY) {
        SetWindowUserData(hwnd, 0);
        delete tl;
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    if (!tl) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_DESTROY: {
        // The rows go with the tree: nothing may reach them afterwards.
        TSetupState& state = SetupState();
        // The shared entries are cleared only if they belong to this timeline. The parent gets
        // WM_DESTROY before its children are destroyed, so this happens while the rows still
        // exist.
        if (state.Timeline == tl) {
            state.Timeline = nullptr;
            state.TimelineTree = nullptr;
            state.TimelineWindow = nullptr;
            state.TimelineUndoButton = state.TimelineRedoButton = nullptr;
            for (HWindow& row : state.TimelineRows) row = nullptr;
        }
        return 0;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_KEYDOWN: {
        // Space, Home, End, Left and Right work the player from here as they do in the player.
        TSetupState& state = SetupState();
        if (state.Player && SetupViewLinks().PlayerKey) SetupViewLinks().PlayerKey(*state.Player, static_cast<unsigned>(wp));
        return 0;
    }
    // Keeps the visible range as it was and only redraws it for the new size.
    case WM_SIZE: LayoutTimeline(*tl); FollowCursor(*tl, 0); return 0;
    case WM_GETMINMAXINFO:
        if (lp) reinterpret_cast<TMinMaxInfo*>(lp)->minTrackSize = kMinTrackSize;
        return 0;
    // Docking waits until the move has ended, so the window does not jump while it is being
    // dragged.
    case WM_EXITSIZEMOVE: Dock(hwnd); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        TPaintStruct ps;
        if (HCanvas dc = BeginPaint(hwnd, &ps)) Paint(*tl, *dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_HSCROLL:
        // The ruler moved t.
        ResyncZoomBar(*tl);
        // The zoom bar comes first, since it may change the scale that the ruler is then drawn
        // with.
        SetScrollBarToView(*tl);
        RedrawRuler(*tl);
        RefreshViews(-1, kRefreshRows | kRefreshShowFrame);
        return 0;
    case WM_COMMAND: {
        const int id = LoWord(wp);
        const unsigned code = HiWord(wp);
        if (id == kTimelineRulerId) OnRuler(*tl, code);
        else if (id == kTimelineScrollBarId) OnScrollBar(*tl, code);
        else if (id == kTimelineZoomBarId && code == kZoomChanged) OnZoom(*tl);
        else if (id >= kTimelineSaveId && id <= kTimelineResetId && code == BN_CLICKED) OnButton(id);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}

// Fills the table through which the dialog code calls the timeline. RemoveTimelineLinks has to
// empty the same five entries, so a link added here needs its counterpart there.
void InstallTimelineLinks() {
    TSetupViewLinks& links = SetupViewLinks();
    links.CreateTimeline = CreateTimeline;
    links.TimelineViewStart = [](const TTimelineState& tl) { return tl.ViewStart; };
    links.TimelineRulerWidth = [](const TTimelineState& tl) { return tl.RulerWidth; };
    links.RefreshTimeline = [](TTimelineState& tl, int mode) {
        FollowCursor(tl, mode);
        // Paging can change ViewStart, on which the positions in the keyframe lines depend, so the
        // children are redrawn along with the window.
        if (mode == 1) RedrawWindow(tl.Window, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    };
    links.FinishTimelineLayout = FinishLayout;
}

void RemoveTimelineLinks() {
    TSetupViewLinks& links = SetupViewLinks();
    links.CreateTimeline = nullptr;
    links.TimelineViewStart = nullptr;
    links.TimelineRulerWidth = nullptr;
    links.RefreshTimeline = nullptr;
    links.FinishTimelineLayout = nullptr;
}
