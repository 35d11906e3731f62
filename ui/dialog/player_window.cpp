// "My Player": creation, children, layout, painting, the memory-load timer and
// the move and size loop.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <new>

#include "params/settings.h"
#include "params/tracks.h"
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"
#include "platform/sys/system.h"
#include "ui/dialog/controls/choice_box.h"
#include "ui/dialog/controls/control_paint.h"
#include "ui/dialog/controls/slider.h"
#include "ui/dialog/controls/value_edit.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/player.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_view_links.h"
#include "ui/dialog/setup_views.h"
#include "ui/dialog/tooltips.h"
#include "params/refresh_flags.h"

namespace {

// In pixels and exclusive: a window edge 9 pixels from zero snaps, one at 10 stays.
constexpr int kSnap = 10;

// The position and the 10 x 10 size are placeholders until LayoutPlayer places the control. The
// parent and the font come from the state, so both must be set before the first call.
HWindow MakeChild(TPlayerState& p, const char* cls, const char* text, std::uint32_t style, int id) {
    HWindow w = CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, p.Window, id);
    if (w && p.Font) SendMessage(w, WM_SETFONT, reinterpret_cast<WParam>(p.Font), 0);
    return w;
}

// Without a bitmap the button still exists and works, only with a blank face.
HWindow MakeBitmapButton(TPlayerState& p, int id, int image, std::uint32_t style = BS_PUSHBUTTON) {
    HWindow w = MakeChild(p, kButtonClass, "", BS_BITMAP | style, id);
    if (HBitmap bitmap = DrawResources().PlayerImages[image])
        SendMessage(w, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LParam>(bitmap));
    return w;
}

void Tip(TPlayerState& p, HWindow control, const char* text) {
    if (p.ToolTip && control) AddToolTip(control, p.ToolTip, text);
}

// Builds every control once, from WM_CREATE, with values from the setup. Settings may be null;
// then time code is shown, no play range is marked and Auto Update is unchecked.
void CreateChildren(TPlayerState& p) {
    const TSetupState& setup = SetupState();
    const TLensSettings* s = setup.Settings;
    // Must come before the first MakeChild, which hands this font to each control.
    p.Font = DrawResources().RowFont ? DrawResources().RowFont : GetDefaultGuiFont();
    p.ToolTip = CreateToolTipWindow(p.Window);

    p.FirstButton = MakeBitmapButton(p, kPlayerFirstId, 0);
    p.PreviousButton = MakeBitmapButton(p, kPlayerPreviousId, 1);
    p.PlayButton = MakeBitmapButton(p, kPlayerPlayId, 2);
    p.StopButton = MakeBitmapButton(p, kPlayerStopId, 3);
    // Play and Stop share one place in the layout, so Stop starts hidden.
    ShowWindow(p.StopButton, SW_HIDE);
    p.NextButton = MakeBitmapButton(p, kPlayerNextId, 4);
    p.LastButton = MakeBitmapButton(p, kPlayerLastId, 5);

    const bool frames = s && s->FramesDisplay == 1;
    p.FrameEdit = MakeChild(p, kValueEditClass, "", 0, kPlayerFrameEditId);
    SetEditValue(p.FrameEdit, setup.CurrentFrame, 0, setup.ClipLength, 1,
                 frames ? kEditModeInteger : kEditModeTimeCode);

    p.StyleBox = MakeChild(p, kChoiceBoxClass, "", 0, kPlayerStyleId);
    // The order is the meaning: index 0 is time code and index 1 is frames, both for the selection
    // set below and in ChooseDisplayStyle.
    AddChoiceItem(p.StyleBox, "Timecode");
    AddChoiceItem(p.StyleBox, "Frames");
    if (TChoiceBoxState* box = GetChoiceBoxState(p.StyleBox)) {
        box->RoundedLook = 1;
        box->ArrowGlyph = kGlyphRight;
    }
    SetChoiceSelection(p.StyleBox, frames ? 1 : 0);

    p.DurationLabel = MakeChild(p, kStaticClass, FormatDuration(setup.ClipLength, frames).c_str(),
                                SS_CENTER | SS_NOPREFIX, kPlayerDurationId);
    p.RateLabel = MakeChild(p, kStaticClass, FormatRateLabel(setup.RateScale, setup.RateSampleSize).c_str(),
                            SS_LEFT | SS_NOPREFIX, kPlayerRateId);

    p.FrameSlider = MakeChild(p, kSliderClass, "", 0, kPlayerSliderId);
    SetSliderThumbGlyph(p.FrameSlider, kGlyphDown);
    SetSliderValue(p.FrameSlider, setup.CurrentFrame, 0, setup.ClipLength, false);
    if (s) SetSliderMarkedRange(p.FrameSlider, true, s->PlayStart, s->PlayEnd);

    // BS_PUSHLIKE makes the check box look like a button that stays down while the source is
    // shown.
    p.SourceButton = MakeBitmapButton(p, kPlayerSourceId, 6, BS_AUTOCHECKBOX | BS_PUSHLIKE);
    p.AutoUpdateBox = MakeChild(p, kButtonClass, "Auto Update", BS_AUTOCHECKBOX, kPlayerAutoUpdateId);
    // Its label has to end before the Update button beside it.
    if (HFont small = DrawResources().StatusFont) SendMessage(p.AutoUpdateBox, WM_SETFONT, reinterpret_cast<WParam>(small), 0);
    SendMessage(p.AutoUpdateBox, BM_SETCHECK, s && s->AutoUpdate == 1 ? BST_CHECKED : BST_UNCHECKED);
    p.UpdateButton = MakeChild(p, kButtonClass, "Update", BS_PUSHBUTTON, kPlayerUpdateId);

    p.StatusBar = MakeChild(p, kStatusBarClass, "", SBARS_SIZEGRIP, 0);
    // "Mem Load: 47 %" in the 87 pixels of its part needs the smaller face.
    if (HFont status = DrawResources().StatusFont) SendMessage(p.StatusBar, WM_SETFONT, reinterpret_cast<WParam>(status), 0);
    // A child of the status bar, not of the player, so LayoutPlayer can place it with the
    // coordinates the bar reports for its part 0.
    p.ProgressBar = CreateWindowEx(0, kProgressBarClass, "", WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, 10, 10,
                                   p.StatusBar, 0);
    SendMessage(p.ProgressBar, PBM_SETRANGE, 0, MakeLParam(0, 100));
    SendMessage(p.ProgressBar, PBM_SETSTEP, 1, 0);

    Tip(p, p.FirstButton, "First Frame");
    Tip(p, p.PreviousButton, "Previous Frame");
    Tip(p, p.PlayButton, "Play");
    Tip(p, p.StopButton, "Stop");
    Tip(p, p.NextButton, "Next Frame");
    Tip(p, p.LastButton, "Last Frame");
    Tip(p, p.FrameEdit, "Current Frame");
    Tip(p, p.StyleBox, "Display Style");
    Tip(p, p.DurationLabel, "Clip Duration");
    Tip(p, p.FrameSlider, "Current Frame");
    Tip(p, p.SourceButton, "Show Source Frame");
    Tip(p, p.AutoUpdateBox, "Auto Update Preview Window");
    Tip(p, p.UpdateButton, "Update Preview Window");
}

// Called by the timer, at creation and from each layout. The last value shown is remembered, so an
// unchanged load does not touch the bar.
void ShowMemoryLoad(TPlayerState& p) {
    const int load = p.MemoryLoad ? p.MemoryLoad() : MemoryLoadPercent();
    if (load == p.ShownMemoryLoad) return;
    const std::string text = "Mem Load: " + std::to_string(load) + " %";
    // Before the first layout the bar has no part 1 yet; the layout shows it then.
    if (SendMessage(p.StatusBar, SB_SETTEXT, 1, reinterpret_cast<LParam>(text.c_str()))) p.ShownMemoryLoad = load;
}

// Stands in for the picture during a move or size loop: an outline where the picture will be and
// its size, such as "640 x 360 - 50.0 %".
void PaintNoPicture(const TPlayerState& p, TCanvas& c) {
    TGuiRect focus = p.Display;
    // One pixel larger on each side, so the outline runs just around the picture area.
    focus.left -= 1;
    focus.top -= 1;
    focus.right += 1;
    focus.bottom += 1;
    c.DrawFocusRect(focus);
    const std::string text = std::to_string(p.DisplayWidth) + " x " + std::to_string(p.DisplayHeight) + " - " +
                             FormatZoomPercent(p.Zoom);
    c.SelectFont(p.Font);
    c.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    c.SetBkColor(DrawResources().LightFaceColor);
    c.SetBkMode(OPAQUE);
    c.DrawText(text, p.View, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Grows the client area to the minimum; the window's frame is added by the window system.
void MinTrackSize(const TPlayerState& p, TMinMaxInfo& info) {
    const TGuiRect in = GetNonClientInsets(p.Window);
    info.minTrackSize = {p.MinWidth + in.left + in.right, p.MinHeight + in.top + in.bottom};
}

// Each axis is judged on its own: a window at (-7, 40) moves to (0, 40). Only the position
// changes; the flags make the zero sizes and HWND_TOP ignored.
void SnapToCorner(HWindow window) {
    TGuiRect r;
    if (!GetWindowRect(window, &r)) return;
    const int x = std::abs(r.left) < kSnap ? 0 : r.left;
    const int y = std::abs(r.top) < kSnap ? 0 : r.top;
    if (x != r.left || y != r.top) SetWindowPos(window, HWND_TOP, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// LayoutPlayer works from these stored values and does not ask the window, so this has to run
// before it whenever the size may have changed.
void ReadClientSize(TPlayerState& p) {
    TGuiRect r;
    GetClientRect(p.Window, &r);
    p.ClientWidth = r.Width();
    p.ClientHeight = r.Height();
}

// The end of a move or size loop, or a plain resize: the frame may have a new size.
void AfterResize(TPlayerState& p) {
    ReadClientSize(p);
    // The layout sets the display size, and with it the size the cache accepts, so it must precede
    // the render in DisplayFrame.
    LayoutPlayer(p);
    DisplayFrame(p);
    RefreshViews(-1, kRefreshTimelineView);
}

} // namespace

// The class is checked before the cast, because another window's user data need not be a player
// state. The result is also null for a player window whose state could not be created.
TPlayerState* PlayerOf(HWindow window) {
    if (!window || GetWindowClassName(window) != kPlayerClass) return nullptr;
    return reinterpret_cast<TPlayerState*>(GetWindowUserData(window));
}

// Places the controls upward from the bottom edge and gives the rest to the view, then derives
// zoom, picture rectangle and cache size from it. It is also run on plain frame steps, so it must
// be harmless to repeat.
void LayoutPlayer(TPlayerState& p) {
    if (!p.Window) return;
    const TSetupState& setup = SetupState();
    const int bw = p.ButtonWidth, bh = p.ButtonHeight;
    const int W = p.ClientWidth, H = p.ClientHeight;
    TGuiRect bar{};
    GetWindowRect(p.StatusBar, &bar);
    // The bar's own height is preferred; the constant serves when the window gives none.
    const int barHeight = bar.Height() > 0 ? bar.Height() : kStatusBarHeight;
    MoveWindow(p.StatusBar, 0, H - barHeight, W, barHeight);
    // s is the space kept for the status bar, e the height of the two button rows with their gaps.
    // With H = 400, a bar of 22 and bh = 22, s is 24, e is 52 and the upper row starts at 324.
    const int s = barHeight + 2;
    const int e = 2 * bh + 8;

    // Right edges of the four parts: progress, memory load, picture size, zoom. For W = 500 and s
    // = 24 they are 281, 368, 436 and 476. They must be set before the rectangle of part 0 is read
    // and before any part gets its text.
    const int parts[4] = {W - s - 195, W - s - 108, W - s - 40, W - s};
    SendMessage(p.StatusBar, SB_SETPARTS, 4, reinterpret_cast<LParam>(parts));
    TGuiRect part0{};
    SendMessage(p.StatusBar, SB_GETRECT, 0, reinterpret_cast<LParam>(&part0));
    MoveWindow(p.ProgressBar, part0.left + 1, part0.top + 3, std::max(0, part0.Width() - 3),
               std::max(0, part0.Height() - 5));

    const int row = H - e - s;
    MoveWindow(p.FirstButton, 4, row, bw, bh);
    MoveWindow(p.PreviousButton, bw + 4, row, bw, bh);
    MoveWindow(p.PlayButton, 2 * bw + 4, row, bw, bh);
    // The same rectangle as Play, since only one of the two is visible at a time.
    MoveWindow(p.StopButton, 2 * bw + 4, row, bw, bh);
    MoveWindow(p.NextButton, 3 * bw + 4, row, bw, bh);
    MoveWindow(p.LastButton, 4 * bw + 4, row, bw, bh);
    const int editWidth = int(2.2 * bw);
    MoveWindow(p.FrameEdit, 5 * bw + 6, row, editWidth, bh);
    MoveWindow(p.SourceButton, 8 * bw + 8, row, bw, bh);

    // Just right of the frame edit: with bw = 24 the edit covers 126 to 178 and this column starts
    // at 182. The style box and the rate label share it.
    const int comboX = 2 + int(7.5 * bw);
    MoveWindow(p.AutoUpdateBox, 7, H - s - bh - 4, 3 * bw - 10, bh);
    MoveWindow(p.UpdateButton, 3 * bw + 4, H - s - bh - 5, 2 * bw - 2, bh + 2);
    MoveWindow(p.DurationLabel, 5 * bw + 6, H - s - bh - 2, editWidth, bh);
    MoveWindow(p.StyleBox, comboX, H - 2 * bh - s - 6, bh - 4, bh - 4);
    MoveWindow(p.RateLabel, comboX, H - s - bh - 2, std::max(0, W - comboX - 4), bh);

    // With bh = 22 this is 49; in the example above the slider's top is 303, and the view ends at
    // 297, six pixels higher.
    const int sliderLift = int(2.25 * bh);
    MoveWindow(p.FrameSlider, 4, H - sliderLift - s - bh - 2, W - 8, 16);

    p.View = TGuiRect{0, 0, W, std::max(0, H - (sliderLift + s + bh + 8))};
    // An unknown frame size counts as 1, so the divisions below hold.
    const double fw = setup.FrameWidth > 0 ? setup.FrameWidth : 1;
    const double fh = setup.FrameHeight > 0 ? setup.FrameHeight : 1;
    // The picture fits within the view less 10 pixels each way and is never enlarged. For a 500 x
    // 297 view and a 1920 x 1080 frame the candidates are 490 / 1920 = 0.255, 287 / 1080 = 0.266
    // and 1, so the width decides.
    p.Zoom = std::min({(p.View.Width() - 10) / fw, (p.View.Height() - 10) / fh, 1.0});
    // A view under 10 pixels gives a negative factor; zero leads to an empty picture, which
    // RenderPlayerFrame declines.
    if (p.Zoom < 0) p.Zoom = 0;
    p.DisplayHeight = std::max(0, int(RoundValue(p.Zoom * fh)));
    p.DisplayWidth = std::max(0, int(RoundValue(fw * p.Zoom)));
    const int x = p.View.left + (p.View.Width() - p.DisplayWidth) / 2;
    const int y = p.View.top + (p.View.Height() - p.DisplayHeight) / 2;
    p.Display = TGuiRect{x, y, x + p.DisplayWidth, y + p.DisplayHeight};
    // Drops all cached pictures if the size differs from the last layout, and does nothing
    // otherwise.
    p.Cache.SetDisplaySize(p.DisplayWidth, p.DisplayHeight);

    const std::string size = std::to_string(p.DisplayWidth) + " x " + std::to_string(p.DisplayHeight);
    SendMessage(p.StatusBar, SB_SETTEXT, 2, reinterpret_cast<LParam>(size.c_str()));
    const std::string zoom = FormatZoomPercent(p.Zoom);
    SendMessage(p.StatusBar, SB_SETTEXT, 3, reinterpret_cast<LParam>(zoom.c_str()));
    ShowMemoryLoad(p);
}

// Draws from the cache and does not render inside the drawing callback. A missing rendered frame
// is only noted there; the render is requested once the buffered paint is over, and DisplayFrame
// then paints again.
void PaintPlayer(TPlayerState& p) {
    if (p.Busy) {
        TPaintStruct ps;
        // BeginPaint and EndPaint mark the area as painted; without them WM_PAINT would keep
        // coming while Busy is set.
        BeginPaint(p.Window, &ps);
        EndPaint(p.Window, &ps);
        return;
    }
    bool missing = false;
    PaintBuffered(p.Window, [&](TCanvas& c, const TGuiRect& client) {
        const TDrawResources& r = DrawResources();
        c.FillRect(client, BrushOr(r.FaceBrush, COLOR_BTNFACE));
        c.SelectPen(GrayTextPen());
        c.SelectBrush(BrushOr(r.LightFaceBrush, COLOR_BTNFACE));
        c.Rectangle(p.View.left, p.View.top, p.View.right, p.View.bottom);
        switch (p.Mode) {
        case kPlayerNoPicture: PaintNoPicture(p, c); break;
        case kPlayerRendered:
            // Missing means that neither the slot nor the last rendered frame had a picture. An
            // older frame counts as found, so with Auto Update off it stays visible.
            missing = !p.Cache.DrawRendered(c, p.Display.left, p.Display.top, SetupState().CurrentFrame, TickCount64());
            break;
        case kPlayerSource: p.Cache.DrawSource(c, p.Display.left, p.Display.top); break;
        default: break;
        }
    });
    if (p.Mode == kPlayerRendered && missing) {
        // Nothing to show yet: render once (a host without frames must not loop here).
        if (!p.PaintRendering) {
            p.PaintRendering = true;
            DisplayFrame(p);
            p.PaintRendering = false;
        }
        // If the render succeeded, the nested paint has already been through RelieveMemory.
        return;
    }
    // Frames are dropped only after drawing, and the current one is spared.
    if (p.Mode != kPlayerNoPicture) RelieveMemory(p);
}

// Creates the window at its stored rectangle or at the minimum size, and returns the state that
// WM_CREATE attached to it. The window owns that state and deletes it in WM_DESTROY; null means
// there is no player window.
TPlayerState* CreatePlayer(HWindow dialog) {
    TSetupState& setup = SetupState();
    const std::string caption = GetWindowText(dialog) + " - Preview";
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT, w = kPlayerMinWidth, h = kPlayerMinHeight;
    bool stored = false;
    if (setup.Settings) {
        const TIntRect& r = setup.Settings->PlayerRect;
        // An empty or reversed rectangle counts as not stored.
        if (r.Right > r.Left && r.Bottom > r.Top) {
            x = r.Left, y = r.Top, w = r.Right - r.Left, h = r.Bottom - r.Top;
            stored = true;
        }
    }
    HWindow window = CreateWindowEx(WS_EX_TOOLWINDOW, kPlayerClass, caption, WS_OVERLAPPEDWINDOW, x, y, w, h, dialog);
    // WM_CREATE has run by the time CreateWindowEx returns, so a window without state means the
    // allocation failed; it is then destroyed.
    TPlayerState* player = PlayerOf(window);
    if (!player) {
        if (window) DestroyWindow(window);
        return nullptr;
    }
    if (!stored) {
        // No stored rectangle: the client area starts at its minimum size.
        const TGuiRect in = GetNonClientInsets(window);
        TGuiRect r;
        GetWindowRect(window, &r);
        // The creation size includes the frame, so the window is enlarged by the insets to give
        // the client area the full minimum.
        MoveWindow(window, r.left, r.top, kPlayerMinWidth + in.left + in.right,
                   kPlayerMinHeight + in.top + in.bottom);
    }
    setup.PlayerWindow = window;
    ReadClientSize(*player);
    LayoutPlayer(*player);
    return player;
}

// Owns the state from WM_CREATE to WM_DESTROY and keeps it in the window's user data. Messages
// before and after that span find null and get default handling.
LResult PlayerWndProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TPlayerState* p = reinterpret_cast<TPlayerState*>(GetWindowUserData(hwnd));
    if (msg == WM_CREATE) {
        // The state holds the frame slots (about 20 MB): their allocation may throw
        // even through a non-throwing new, and must not leave the window procedure.
        try {
            p = new (std::nothrow) TPlayerState();
        } catch (const std::bad_alloc&) {
            p = nullptr;
        }
        if (!p) {
            // No state: a plain window, as the user hears.
            std::fputc('\a', stderr);
            return DefWindowProc(hwnd, msg, wp, lp);
        }
        p->Window = hwnd;
        // Stored before the children are made, so that a message arriving during their creation
        // finds the state. The Window member above is needed earlier still, as the children's
        // parent.
        SetWindowUserData(hwnd, reinterpret_cast<LParam>(p));
        CreateChildren(*p);
        ShowMemoryLoad(*p);
        SetTimer(hwnd, kPlayerTimerId, kPlayerTimerMs);
        return 0;
    }
    if (!p) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_DESTROY:
        // Playing ends first, because the play worker fills the cache that is cleared and deleted
        // below.
        StopPlaying(*p);
        KillTimer(hwnd, kPlayerTimerId);
        p->Cache.Clear();
        // The shared pointers are reset only if they still refer to this player, so another one
        // registered meanwhile is kept.
        if (SetupState().Player == p) SetupState().Player = nullptr;
        if (SetupState().PlayerWindow == hwnd) SetupState().PlayerWindow = nullptr;
        // Windows still sends WM_NCDESTROY after this message; with the user data at zero it no
        // longer reaches the deleted state.
        SetWindowUserData(hwnd, 0);
        delete p;
        return 0;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_PAINT: PaintPlayer(*p); return 0;
    // PaintPlayer fills the whole client area, so erasing it first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_GETMINMAXINFO:
        if (lp) MinTrackSize(*p, *reinterpret_cast<TMinMaxInfo*>(lp));
        return 0;
    case WM_TIMER:
        if (wp == kPlayerTimerId) ShowMemoryLoad(*p);
        return 0;
    case WM_ENTERSIZEMOVE:
        // The mode is saved and replaced for the whole loop, so repaints while dragging show the
        // outline and never render.
        p->ModeBeforeMove = p->Mode;
        p->Mode = kPlayerNoPicture;
        p->InSizeMove = true;
        DropAllFrames(*p);
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_EXITSIZEMOVE:
        // The flag and the mode are restored before snapping and AfterResize, since DisplayFrame
        // chooses what to render by the mode.
        p->InSizeMove = false;
        p->Mode = p->ModeBeforeMove;
        SnapToCorner(hwnd);
        AfterResize(*p);
        return 0;
    case WM_SIZE:
        // While Busy only the layout follows. Inside a size loop the outline is repainted too, and
        // rendering waits for WM_EXITSIZEMOVE. Any other resize, such as maximizing, renders at
        // once.
        if (p->Busy) {
            ReadClientSize(*p);
            LayoutPlayer(*p);
        } else if (p->InSizeMove) {
            ReadClientSize(*p);
            LayoutPlayer(*p);
            InvalidateRect(hwnd, nullptr, false);
        } else {
            DropAllFrames(*p);
            AfterResize(*p);
        }
        return 0;
    // The low word is the control's id, the high word its notification code.
    case WM_COMMAND: OnPlayerCommand(*p, LoWord(wp), HiWord(wp)); return 0;
    case WM_HSCROLL: OnPlayerScroll(*p, reinterpret_cast<HWindow>(lp)); return 0;
    case kPlayerStepMessage: OnPlayerStep(*p, std::int32_t(wp), std::uint32_t(lp)); return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        // While playing, a press anywhere in the window's own area shows Stop as pressed, and the
        // release below ends playing.
        if (p->Playing) SendMessage(p->StopButton, BM_SETSTATE, 1);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        if (p->Playing) OnPlayerCommand(*p, kPlayerStopId, BN_CLICKED);
        return 0;
    case WM_KILLFOCUS:
        // Leaving the window ends playing just as a click on Stop does.
        if (p->Playing) OnPlayerCommand(*p, kPlayerStopId, BN_CLICKED);
        return 0;
    case WM_KEYDOWN:
        // Escape does not close the window; it shows the current frame again, rendering it if it
        // is not cached.
        if (wp == VK_ESCAPE) DisplayFrame(*p);
        else OnPlayerKey(*p, static_cast<unsigned>(wp));
        return 0;
    default: break;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}
