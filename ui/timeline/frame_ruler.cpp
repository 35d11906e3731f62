// "Frame Ruler": hit tests and drags of the current frame, the play range and
// its ends, the view and its grips; painting of both strips.
#include "ui/timeline/frame_ruler.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <string>

#include "params/settings.h"
#include "params/timecode.h"
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/setup_state.h"
#include "ui/timeline/pixel_coord.h"
#include "ui/timeline/timeline_state.h"
#include "ui/timeline/zoom_bar.h"

namespace {

// First row of the lower strip. Painting and hit testing share it, so a change moves both.
constexpr int kOverviewBottom = 18;
// Width in pixels of the grips at both ends of the view window, as painted and as hit.
constexpr int kGrip = 7;

// Figures that Reach collects for one paint, hit test or drag step. The pointers lead to the live
// objects, but the numbers are copies and keep their old values when DragTo writes through the
// pointers.
struct TRulerView {
    TTimelineState* Timeline;
    TLensSettings* Settings;
    int D;          ///< clip length, at least 1
    int Span;       ///< RulerWidth - 18, at least 1
    double Scale;   ///< pixels per frame
    double VS, VE;  ///< view
    int T;          ///< current frame
};

// Returns false while the timeline or the settings are absent; v is then only partly filled and
// callers must not use its numbers.
bool Reach(TRulerView& v) {
    TSetupState& state = SetupState();
    v.Timeline = state.Timeline;
    v.Settings = state.Settings;
    if (!v.Timeline || !v.Settings) return false;
    v.D = TimelineDuration();
    // The floor of 1 keeps OvFrame from dividing by zero when the ruler is narrower than its two
    // insets.
    v.Span = std::max(1, v.Timeline->RulerWidth - 2 * kRulerInset);
    v.Scale = TimelineScaleOf();
    v.VS = v.Timeline->ViewStart;
    v.VE = v.Timeline->ViewEnd;
    v.T = state.CurrentFrame;
    return true;
}

// Both mappings work on x - 9.
double Ov(const TRulerView& v, double f) { return f * v.Span / v.D; }
// With the view starting at frame 100 and 5 pixels per frame, frame 110 maps to 50; LwFrame turns
// 50 back into 110.
double Lw(const TRulerView& v, double f) { return (f - v.VS) * v.Scale; }
double OvFrame(const TRulerView& v, double x) { return x * v.D / v.Span; }
double LwFrame(const TRulerView& v, double x) { return x / v.Scale + v.VS; }

// All four borders count as inside, so touching zones can both match and the order of the tests in
// RulerHitTest decides.
bool In(double x, int y, double left, double right, int top, int bottom) {
    return x >= left && x <= right && y >= top && y <= bottom;
}

// Clamps while still a double, so a far-off pointer cannot overflow the int. The clip length d
// itself is an allowed result.
int ClampFrame(double f, int d) { return static_cast<int>(std::clamp(RoundValue(f), 0.0, double(d))); }

void Redraw(HWindow ruler) { RedrawWindow(ruler, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }

void Notify(HWindow ruler, unsigned code) { NotifyParent(ruler, code); }

// The position half of the message is 0, so the parent has to get the frame from elsewhere than
// the message.
void SendScroll(HWindow ruler, unsigned code) {
    if (HWindow parent = GetParent(ruler)) SendMessage(parent, WM_HSCROLL, MakeWParam(code, 0), reinterpret_cast<LParam>(ruler));
}

// Performs one step of the running drag. The press calls it too, so a click without motion already
// takes effect.
void DragTo(TRulerState& r, int mouseX) {
    TRulerView v{};
    if (!Reach(v)) return;
    // Removing the press offset keeps the element from jumping: grabbed 4 pixels right of its
    // anchor, it stays 4 pixels left of the pointer.
    const double x = mouseX - kRulerInset - r.DragOffset;
    TLensSettings& s = *v.Settings;
    TTimelineState& tl = *v.Timeline;
    // The strip where the press began chooses the mapping, even after the pointer strays into the
    // other strip.
    const double frame = r.DragOverview ? OvFrame(v, x) : LwFrame(v, x);
    switch (r.Drag) {
    case TRulerDrag::CurrentLower:
    case TRulerDrag::CurrentOverview: {
        SetCurrentFrame(ClampFrame(frame, v.D));
        Redraw(r.Window);
        SendScroll(r.Window, SB_THUMBTRACK);
        break;
    }
    case TRulerDrag::View: {
        // Number of frames that fit the ruler: 600 pixels at 5 pixels per frame show 120. The hit
        // test anchors a view drag at the middle, so half of that goes to the left of frame.
        const double w = v.Span / v.Scale;
        tl.ViewStart = std::clamp(frame - w / 2, 0.0, std::max(0.0, v.D - w));
        tl.ViewEnd = RoundValue(std::min(tl.ViewStart + w, double(v.D)) + 1);
        Redraw(r.Window);
        Notify(r.Window, kRulerViewMoved);
        break;
    }
    case TRulerDrag::ViewStart:
    case TRulerDrag::ViewEnd: {
        const bool start = r.Drag == TRulerDrag::ViewStart;
        // Each end stops at the other one, so the width below cannot become negative.
        if (start) tl.ViewStart = std::clamp(frame, 0.0, tl.ViewEnd);
        else tl.ViewEnd = std::clamp(frame, tl.ViewStart, double(v.D));
        const double w = tl.ViewEnd - tl.ViewStart;
        // Ends that meet ask for the closest zoom. The scale is kept inside the zoom
        // bar's range from the start, so nothing ever paints at a runaway scale; the
        // timeline then places the dragged end and redraws.
        const TZoomBarState* zoom = ZoomBarOf(tl.ZoomBar);
        // Without a zoom bar both limits equal the current scale, which then stays as it is. The
        // min below keeps the limits in the order std::clamp requires.
        const double most = zoom ? zoom->ScaleMax : v.Scale;
        const double least = zoom ? std::min(zoom->ScaleMin, most) : v.Scale;
        {
            std::lock_guard lock(HostEntryState().RenderLock); // the settings change under the render lock
            // A view of 120 frames on 600 pixels gives scale 5. A width of zero skips the division
            // and takes the largest scale.
            s.TimelineScale = w > 0 ? std::clamp(v.Span / w, least, most) : most;
        }
        Notify(r.Window, start ? kRulerViewStartMoved : kRulerViewEndMoved);
        break;
    }
    case TRulerDrag::PlayRange: {
        const int length = s.PlayEnd - s.PlayStart;
        // Here frame is the middle of the range, whose length is kept: length 100 at frame 200
        // gives 150 to 250, but in a clip of 220 frames the start stops at 120. A range longer
        // than the clip starts at 0.
        const int start = static_cast<int>(std::clamp(RoundValue(frame - length / 2.0), 0.0, double(std::max(0, v.D - length))));
        // Moves too small to change the start cause no write, repaint or notification.
        if (start == s.PlayStart) return;
        {
            std::lock_guard lock(HostEntryState().RenderLock);
            s.PlayStart = start;
            s.PlayEnd = start + length;
        }
        // The lock's block has closed by now, so painting and the parent's reaction do not run
        // under it.
        Redraw(r.Window);
        Notify(r.Window, kRulerPlayRangeMoved);
        break;
    }
    case TRulerDrag::PlayStart:
    case TRulerDrag::PlayEnd: {
        const double f = RoundValue(frame);
        {
            std::lock_guard lock(HostEntryState().RenderLock);
            // The range keeps at least one frame: with PlayEnd at 50 the start stops at 49. The
            // inner max calls here and below keep the clamp limits in order at the clip's edges.
            if (r.Drag == TRulerDrag::PlayStart) s.PlayStart = static_cast<int>(std::clamp(f, 0.0, double(std::max(0, s.PlayEnd - 1))));
            else s.PlayEnd = static_cast<int>(std::clamp(f, double(s.PlayStart + 1), double(std::max(s.PlayStart + 1, v.D))));
        }
        Redraw(r.Window);
        Notify(r.Window, kRulerPlayRangeMoved);
        break;
    }
    case TRulerDrag::None: break;
    }
}

// ----- painting -----

int X(double mapped) { return PixelCoord(mapped) + kRulerInset; }

void Triangle(TCanvas& c, TPoint a, TPoint b, TPoint tip) {
    const TPoint pts[3] = {a, b, tip};
    c.Polygon(pts, 3);
}

// Draws the range for either strip from window coordinates. The triangles reach handle pixels
// outside it, and the hit zones in RulerHitTest use the same reach, 10 above and 9 below. Its pen
// and brush stay selected, so callers select their own afterwards.
void PaintPlayRange(TCanvas& c, int left, int right, int top, int bottom, int handle) {
    const TDrawResources& res = DrawResources();
    c.SelectPen(res.DarkBluePen);
    c.SelectBrush(res.PaleLavenderBrush);
    c.Rectangle(left, top + 1, right + 1, bottom);
    c.SelectBrush(res.LightBlueBrush);
    Triangle(c, {left, top}, {left, bottom}, {left - handle, (top + bottom) / 2});
    Triangle(c, {right, top}, {right, bottom}, {right + handle, (top + bottom) / 2});
}

// Steps in frames. Small divides Medium and Medium divides Label, so stepping by Small reaches
// every medium tick and label.
struct TTickStep {
    int Label, Medium, Small;
};

// Frames between labels, medium and short ticks: labels at least 90 pixels apart.
TTickStep TickStep(double scale, double fps, bool frames) {
    // 29.97 counts as 30 frames per second; an unknown rate of 0 counts as 1.
    const int f = std::max(1, static_cast<int>(std::lround(fps)));
    const int timeSteps[] = {1, 2, 5, 10, f, 2 * f, 5 * f, 10 * f, 30 * f, 60 * f, 300 * f, 600 * f, 1800 * f, 3600 * f};
    const int frameSteps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000};
    // The largest step stands if none reaches 90 pixels.
    int label = frames ? frameSteps[15] : timeSteps[13];
    if (frames) {
        // At 4 pixels per frame, 20 gives only 80 pixels, so 50 is taken: medium ticks every 25
        // frames, short ones every 5.
        for (int s : frameSteps)
            if (s * scale >= 90) { label = s; break; }
    } else {
        // Steps from 10 up to just under one second are skipped: at 25 frames per second the
        // choice goes from 5 straight to 25, so longer labels fall on whole seconds.
        for (int s : timeSteps)
            if (s >= 10 && s < f) continue;
            else if (s * scale >= 90) { label = s; break; }
    }
    const int medium = label % 2 == 0 ? label / 2 : label;
    // A label step of 25 gives short ticks every 5 frames; 24 divides by neither 10 nor 5, so its
    // short ticks equal the medium ones at 12.
    int small = label % 10 == 0 ? label / 10 : label % 5 == 0 ? label / 5 : medium;
    // Matters only for the fallback step, because a tenth of a label gap of 90 pixels is already
    // 9.
    if (small * scale < 5) small = medium;
    return {label, medium, std::max(1, small)};
}

// Paints into an off-screen bitmap and copies it once at the end, which avoids flicker. Later
// shapes cover earlier ones, so the current frame markers come near the end.
void PaintRuler(TRulerState& r, TCanvas& target) {
    const TDrawResources& res = DrawResources();
    TGuiRect c;
    GetClientRect(r.Window, &c);
    TBitmap buffer(std::max(1, c.Width()), std::max(1, c.Height()));
    TCanvas canvas(&buffer);
    canvas.FillRect(c, res.FaceBrush);
    TRulerView v{};
    if (!Reach(v)) {
        target.DrawBitmap(0, 0, buffer);
        return;
    }
    const TLensSettings& s = *v.Settings;
    const TSetupState& state = SetupState();
    // Frames per second as a fraction, for example 30000 / 1001 for 29.97; 0 when no rate is
    // known.
    const double fps = state.RateSampleSize > 0 ? double(state.RateScale) / state.RateSampleSize : 0.0;
    const bool frames = s.FramesDisplay == 1;

    // Overview: the clip's extent, the view window with its grips.
    canvas.FillRect({kRulerInset, 0, X(Ov(v, v.D)) + 1, kOverviewBottom}, res.LightFaceBrush);
    const TGuiRect window{X(Ov(v, v.VS)), 0, X(Ov(v, v.VE)) + 1, 5};
    canvas.FillRect(window, res.PaleLavenderBrush);
    canvas.DrawEdge(window, r.Drag == TRulerDrag::View ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // Both grips are cut to the window, so a view drawn narrower than 7 pixels does not spill over
    // its sides.
    canvas.FillRect({window.left, 0, std::min(window.right, window.left + kGrip), 5}, res.LightBlueBrush);
    canvas.FillRect({std::max(window.left, window.right - kGrip), 0, window.right, 5}, res.LightBlueBrush);
    PaintPlayRange(canvas, X(Ov(v, s.PlayStart)), X(Ov(v, s.PlayEnd)), 5, 14, 10);

    // Lower strip: ticks and labels, clipped to the ruler.
    canvas.FillRect({0, kOverviewBottom, c.right, c.bottom}, res.LightFaceBrush);
    canvas.SelectPen(res.GrayTextPen);
    canvas.MoveTo(0, kOverviewBottom);
    canvas.LineTo(c.right, kOverviewBottom);
    PaintPlayRange(canvas, X(Lw(v, s.PlayStart)), X(Lw(v, s.PlayEnd)), 14, 24, 9);
    const TTickStep step = TickStep(v.Scale, fps, frames);
    canvas.SelectFont(res.RowFont);
    canvas.SetBkMode(TRANSPARENT);
    canvas.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    // Rounds down to a multiple of the short step, so ticks stay on the same frames while the view
    // scrolls: a start of 137 with step 5 begins at 135.
    const int first = std::max(0, static_cast<int>(v.VS) / step.Small * step.Small);
    const double lastVisible = v.VS + (c.Width()) / v.Scale;
    canvas.SelectPen(res.ButtonTextPen);
    for (int f = first; f <= v.D && f <= lastVisible; f += step.Small) {
        const int x = X(Lw(v, f));
        // Label ticks start highest and short ones lowest; all run to the bottom.
        const int top = f % step.Label == 0 ? 37 : f % step.Medium == 0 ? 39 : 41;
        canvas.MoveTo(x, top);
        canvas.LineTo(x, c.bottom);
        if (f % step.Label == 0) {
            const std::string text = frames ? std::to_string(f) : FormatTimecode(f, fps, kTimecodeHMSF);
            canvas.DrawText(text, {x + 3, 24, x + 120, 37}, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        }
    }

    // The current frame on both strips.
    canvas.SelectPen(res.DarkBluePen);
    canvas.SelectBrush(GetStockBrush(TStockBrush::Black));
    const int ot = X(Ov(v, v.T));
    Triangle(canvas, {ot - 7, 1}, {ot + 7, 1}, {ot, 8});
    canvas.MoveTo(ot, 8);
    canvas.LineTo(ot, 14);
    const int lt = X(Lw(v, v.T));
    canvas.SelectBrush(res.LightBlueBrush);
    Triangle(canvas, {lt - 10, 16}, {lt + 10, 16}, {lt, 26});
    canvas.SelectPen(GetStockPen(TStockPen::Black));
    canvas.MoveTo(lt, 26);
    canvas.LineTo(lt, c.bottom);
    canvas.SelectPen(res.GrayTextPen);
    canvas.MoveTo(0, c.bottom - 1);
    canvas.LineTo(c.right, c.bottom - 1);
    target.DrawBitmap(0, 0, buffer);
}

} // namespace

// The class is checked before the cast, since another window's user data would be something else.
// The result can still be null if the state was not allocated.
TRulerState* RulerOf(HWindow window) {
    if (!window || GetWindowClassName(window) != kFrameRulerClass) return nullptr;
    return reinterpret_cast<TRulerState*>(GetWindowUserData(window));
}

// Tests run from lowest to highest priority, each match replacing the one before, so the current
// frame markers win over all else. Reordering the calls changes what a press grabs where zones
// overlap.
TRulerDrag RulerHitTest(int mouseX, int y, bool* overview, double* offset) {
    TRulerView v{};
    if (!Reach(v)) return TRulerDrag::None;
    const TLensSettings& s = *v.Settings;
    const double x = mouseX - kRulerInset;
    TRulerDrag hit = TRulerDrag::None;
    bool ov = false;
    double off = 0;
    const auto take = [&](bool cond, TRulerDrag drag, bool onOverview, double anchor) {
        if (!cond) return;
        hit = drag;
        ov = onOverview;
        // The distance from press to anchor, which DragTo subtracts again. Ranges are anchored at
        // their middle and ends at themselves, as DragTo expects.
        off = x - anchor;
    };
    const double ovS = Ov(v, v.VS), ovE = Ov(v, v.VE);
    const double oPS = Ov(v, s.PlayStart), oPE = Ov(v, s.PlayEnd);
    const double lPS = Lw(v, s.PlayStart), lPE = Lw(v, s.PlayEnd);
    take(In(x, y, ovS, ovE, 0, 4), TRulerDrag::View, true, (ovS + ovE) / 2);
    take(In(x, y, oPS, oPE, 5, 14), TRulerDrag::PlayRange, true, (oPS + oPE) / 2);
    // The handles lie outside the range, so both ends can be grabbed even when the range is very
    // narrow.
    take(In(x, y, oPS - 10, oPS - 0.5, 4, 14), TRulerDrag::PlayStart, true, oPS);
    take(In(x, y, oPE + 0.5, oPE + 10, 4, 14), TRulerDrag::PlayEnd, true, oPE);
    take(In(x, y, lPS, lPE, 14, 24), TRulerDrag::PlayRange, false, (lPS + lPE) / 2);
    take(In(x, y, lPS - 9, lPS - 0.5, 14, 24), TRulerDrag::PlayStart, false, lPS);
    take(In(x, y, lPE + 0.5, lPE + 9, 14, 24), TRulerDrag::PlayEnd, false, lPE);
    // The grips lie inside the view window and must be tested after it. On a view too narrow for
    // both, the end grip wins.
    take(In(x, y, ovS, ovS + kGrip - 1, 0, 4), TRulerDrag::ViewStart, true, ovS);
    take(In(x, y, ovE - kGrip + 1, ovE, 0, 4), TRulerDrag::ViewEnd, true, ovE);
    take(In(x, y, Lw(v, v.T) - 10, Lw(v, v.T) + 10, 16, 26), TRulerDrag::CurrentLower, false, Lw(v, v.T));
    take(In(x, y, Ov(v, v.T) - 7, Ov(v, v.T) + 7, 0, 13), TRulerDrag::CurrentOverview, true, Ov(v, v.T));
    const bool playOrMarker = hit == TRulerDrag::PlayRange || hit == TRulerDrag::PlayStart ||
                              hit == TRulerDrag::PlayEnd || hit == TRulerDrag::CurrentLower ||
                              hit == TRulerDrag::CurrentOverview;
    // A press on an empty spot of the lower strip drags the current frame; offset 0 brings the
    // frame right to the pointer.
    if (y >= kOverviewBottom && !playOrMarker) {
        hit = TRulerDrag::CurrentLower;
        ov = false;
        off = 0;
    }
    if (overview) *overview = ov;
    if (offset) *offset = off;
    return hit;
}

// The window owns its TRulerState through the user data, from WM_CREATE to WM_NCDESTROY.
LResult FrameRulerProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_CREATE) {
        // If allocation fails the window still opens, and its later messages get default handling.
        auto* r = new (std::nothrow) TRulerState;
        if (r) r->Window = hwnd;
        SetWindowUserData(hwnd, reinterpret_cast<LParam>(r));
        return 0;
    }
    auto* r = reinterpret_cast<TRulerState*>(GetWindowUserData(hwnd));
    if (msg == WM_NCDESTROY) {
        SetWindowUserData(hwnd, 0);
        delete r;
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    if (!r) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    // Reports the background as erased, because painting fills the whole client area anyway.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        TPaintStruct ps;
        if (HCanvas dc = BeginPaint(hwnd, &ps)) PaintRuler(*r, *dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const TPoint p = LParamToPoint(lp);
        r->Drag = RulerHitTest(p.x, p.y, &r->DragOverview, &r->DragOffset);
        // The keys that follow (Space, Home, End, arrows) are the timeline's.
        if (HWindow timeline = GetParent(hwnd)) SetFocus(timeline);
        if (r->Drag == TRulerDrag::None) return 0;
        // Capture keeps the moves coming when the pointer leaves the ruler; a press that hit
        // nothing does not take it.
        SetCapture(hwnd);
        DragTo(*r, p.x);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (r->Drag != TRulerDrag::None && GetCapture() == hwnd) DragTo(*r, LParamToPoint(lp).x);
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
        const TRulerDrag ended = r->Drag;
        // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED back into this procedure.
        // That nested call then finds no drag and does not report the end a second time.
        r->Drag = TRulerDrag::None;
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        if (ended == TRulerDrag::CurrentLower || ended == TRulerDrag::CurrentOverview) SendScroll(hwnd, SB_ENDSCROLL);
        // Draws the view window raised again after a drag showed it sunken.
        if (ended != TRulerDrag::None) Redraw(hwnd);
        return 0;
    }
    case WM_SETCURSOR: {
        TPoint p;
        // WM_SETCURSOR carries no coordinates, so the pointer position is asked for and converted
        // to the client area.
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        const TRulerDrag hit = RulerHitTest(p.x, p.y);
        const bool handle = hit == TRulerDrag::PlayStart || hit == TRulerDrag::PlayEnd || hit == TRulerDrag::ViewStart ||
                            hit == TRulerDrag::ViewEnd;
        if (handle && DrawResources().EditCursor) {
            SetCursor(DrawResources().EditCursor);
            return 1;
        }
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}
