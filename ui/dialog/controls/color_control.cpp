/*
 * Joins an eyedropper button and a colour swatch into one control whose state hangs on the parent
 * window of the two. A click on the eyedropper starts a pick: the control takes the mouse capture
 * itself, samples the screen on each move, and ends on button release, Escape or loss of the
 * capture. A click on the swatch runs the modal colour chooser instead. Both ways change the
 * colour through one setter, which repaints but does not notify, and report to the parent
 * separately.
 */
#include "ui/dialog/controls/color_control.h"

#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/syscolors.h"
#include "ui/dialog/controls/control_paint.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/setup_state.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <vector>

namespace {

int gCustomSlot = 0;               // process-wide: which slot the next chooser fills
// One saved procedure serves every eyedropper, since they are all created from the same button
// class.
TWndProc gEyedropperProc = nullptr; // the "BUTTON" procedure the eyedropper is subclassed from

// Gives the washed-out swatch of a disabled control: a channel of 100 becomes 177, 0 becomes 127
// and 255 stays.
TColor HalfWayToWhite(TColor c) {
    return RGBColor((RedOf(c) + 255) / 2, (GreenOf(c) + 255) / 2, (BlueOf(c) + 255) / 2);
}

// The bitmaps belong to the shared drawing resources and the button only borrows them. The call
// has to be repeated whenever the enabled state or the system colours change.
void ApplyEyedropperImage(const TColorControlState& s) {
    const TDrawResources& res = DrawResources();
    HBitmap image = s.Enabled ? res.ColorDropImage : res.ColorDropDisabledImage;
    if (s.Eyedropper && image) SendMessage(s.Eyedropper, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LParam>(image));
}

// Splits the client in two with a one-pixel gap: at width 41 the eyedropper takes x = 0..19 and
// the swatch x = 21..40.
void Layout(TColorControlState& s) {
    GetClientRect(s.Window, &s.Client);
    const int mid = s.Client.Width() / 2;
    MoveWindow(s.Eyedropper, 0, 0, mid, s.Client.Height(), true);
    MoveWindow(s.Swatch, mid + 1, 0, s.Client.Width() - mid - 1, s.Client.Height(), true);
    ApplyEyedropperImage(s);
}

void SetColor(TColorControlState& s, TColor color) {
    if (s.Color == color) return;
    s.Color = color;
    InvalidateRect(s.Swatch, nullptr, false);
}

void DrawSwatch(const TColorControlState& s, const TDrawItemStruct& dis) {
    TCanvas& c = *dis.hdc;
    const TGuiRect r = dis.rcItem;
    const bool pushed = (dis.itemState & ODS_SELECTED) != 0;
    c.DrawFrameControl(r, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0) | (s.Enabled ? 0 : DFCS_INACTIVE));
    const int inset = pushed ? 3 : 2;
    // The colour field keeps its size and moves one pixel right and down when pushed. In a 30 x 20
    // button it is 24 x 15, starting at (2, 2) or, pushed, at (3, 3).
    const TGuiRect inner{r.left + inset, r.top + inset, r.left + inset + r.Width() - 6, r.top + inset + r.Height() - 5};
    TBrush fill{s.Enabled ? s.Color : HalfWayToWhite(s.Color)};
    c.FillRect(inner, &fill);
}

// Ends a pick, either keeping the sampled colour or putting back the one from before. The parent
// is told "finished" in both cases, so it reads the colour to learn the outcome.
void StopPicking(TColorControlState& s, bool restore) {
    // Must be cleared before the capture is released: releasing it raises WM_CAPTURECHANGED, whose
    // handler would otherwise take this for a lost capture, restore the old colour and finish a
    // second time.
    s.Picking = 0;
    if (GetCapture() == s.Window) ReleaseCapture();
    // The eyedropper is an automatic check box that stays pressed after the click, so it has to be
    // popped out by hand.
    SendMessage(s.Eyedropper, BM_SETCHECK, BST_UNCHECKED, 0);
    if (restore) SetColor(s, s.ColorBeforePicking);
    SetFocus(s.Window);
    NotifyCommandCode(s.Window, kColorFinished);
}

void StartPicking(TColorControlState& s) {
    s.ColorBeforePicking = s.Color;
    s.Picking = 1;
    // The focus goes to the eyedropper so that its subclass procedure receives Escape, while the
    // capture goes to the control so that mouse moves reach its own window procedure.
    SetFocus(s.Eyedropper);
    SetCapture(s.Window);
    // Set at once, so the eyedropper cursor shows before the first mouse move.
    if (DrawResources().ColorCursor) SetCursor(DrawResources().ColorCursor);
    NotifyCommandCode(s.Window, kColorStarted);
}

void PickAt(TColorControlState& s, TPoint client) {
    TPoint screen = client;
    // With the mouse captured, the point can lie outside the control. A client origin at screen
    // (300, 200) turns (-10, 5) into (290, 205).
    ClientToScreen(s.Window, &screen);
    SetColor(s, GetScreenPixel(screen));
    // Focus and capture are claimed again on each move, as the parent's handler for the previous
    // notification may have shifted them.
    if (GetFocus() != s.Eyedropper) SetFocus(s.Eyedropper);
    if (GetCapture() != s.Window) SetCapture(s.Window);
    if (DrawResources().ColorCursor) SetCursor(DrawResources().ColorCursor);
    NotifyCommandCode(s.Window, kColorChanging);
}

// The setup dialog and the tool windows it owns (player, timeline) stay
// disabled while the chooser is open; the ones that were enabled come back.
std::vector<HWindow> DisableSetupWindows() {
    std::vector<HWindow> disabled;
    HWindow dialog = SetupState().Dialog;
    // Without a setup dialog the list stays empty and the caller has nothing to enable again.
    if (!IsWindow(dialog)) return disabled;
    std::vector<HWindow> windows{dialog};
    for (HWindow top : TopLevelWindows())
        if (GetOwner(top) == dialog) windows.push_back(top);
    for (HWindow w : windows)
        if (IsWindowEnabled(w)) {
            // Only windows that change state here are recorded, so one that was already disabled
            // stays so afterwards.
            EnableWindow(w, false);
            disabled.push_back(w);
        }
    return disabled;
}

void ChooseFromDialog(TColorControlState& s, HWindow hwnd) {
    // Offers the current colour as a custom colour. The slot index is shared by all colour
    // controls although each has its own sixteen colours, and it moves on even if the chooser is
    // cancelled; after 15 comes 0.
    s.CustomColors[gCustomSlot] = s.Color;
    gCustomSlot = (gCustomSlot + 1) % 16;
    const std::vector<HWindow> disabled = DisableSetupWindows();
    // The chooser works on a copy: the control may be gone when it returns.
    TColor custom[16];
    std::copy(std::begin(s.CustomColors), std::end(s.CustomColors), custom);
    TChooseColor cc;
    cc.owner = hwnd;
    cc.rgbResult = s.Color;
    cc.custColors = custom;
    cc.flags = CC_FULLOPEN | CC_RGBINIT;
    const bool chosen = ChooseColor(cc);
    // Custom colours are kept after a cancel too, as they may have been edited in the chooser.
    if (IsWindow(hwnd)) std::copy(std::begin(custom), std::end(custom), s.CustomColors);
    if (chosen && IsWindow(hwnd)) {
        SetColor(s, cc.rgbResult);
        // A chosen colour is reported as a start followed directly by a finish, with no "changing"
        // between. The colour is already set at the first of them, and that handler may destroy
        // the control, hence the test before the second.
        NotifyCommandCode(hwnd, kColorStarted);
        if (IsWindow(hwnd)) NotifyCommandCode(hwnd, kColorFinished);
    }
    // Runs even if the control has vanished, otherwise the dialog would stay locked. This is why
    // the list is a local and not part of the state.
    for (HWindow w : disabled)
        if (IsWindow(w)) EnableWindow(w, true);
}

TColorControlState* OwnerOf(HWindow child) { return GetColorControlState(GetParent(child)); }

// Escape reaches the focused eyedropper; while picking it cancels the pick,
// and the dialog must not take it for its own Cancel.
LResult EyedropperProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TColorControlState* s = OwnerOf(hwnd);
    if (s && s->Picking) {
        // Asks the dialog to hand over every key, without which it would act on Escape before this
        // procedure saw it.
        if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS;
        if (msg == WM_KEYDOWN && wp == VK_ESCAPE) {
            StopPicking(*s, true);
            return 0;
        }
        if (msg == WM_CHAR && wp == 0x1B) return 0;
    }
    return CallWindowProc(gEyedropperProc, hwnd, msg, wp, lp);
}

void Paint(TCanvas& c, const TGuiRect& client) { c.FillRect(client, BrushOr(DrawResources().FaceBrush, COLOR_BTNFACE)); }

} // namespace

int NextCustomColorSlot() { return gCustomSlot; }

TColorControlState* GetColorControlState(HWindow control) {
    if (!IsWindow(control) || GetWindowClassName(control) != kColorControlClass) return nullptr;
    return reinterpret_cast<TColorControlState*>(GetWindowUserData(control));
}

void SetColorControlColor(HWindow control, TColor color) {
    // The mask leaves the three colour bytes, so stray high bits cannot make an equal colour look
    // different.
    if (TColorControlState* s = GetColorControlState(control)) SetColor(*s, color & 0xFFFFFF);
}

void SetColorControlEnabled(HWindow control, bool enabled) {
    TColorControlState* s = GetColorControlState(control);
    if (!s || s->Enabled == (enabled ? 1 : 0)) return;
    s->Enabled = enabled ? 1 : 0;
    // The two buttons are disabled as real windows; the control window itself is not, and checks
    // its own flag.
    EnableWindow(s->Eyedropper, enabled);
    EnableWindow(s->Swatch, enabled);
    ApplyEyedropperImage(*s);
    InvalidateRect(s->Swatch, nullptr, false);
    InvalidateRect(control, nullptr, false);
}

LResult ColorControlWndProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    auto* s = reinterpret_cast<TColorControlState*>(GetWindowUserData(hwnd));
    if (msg == WM_CREATE) {
        s = new (std::nothrow) TColorControlState();
        if (!s) {
            MessageBeep(MB_ICONINFORMATION);
            return 0;
        }
        s->Window = hwnd;
        // Stored before the buttons are created, so messages they cause on the way already find
        // the state.
        SetWindowUserData(hwnd, reinterpret_cast<LParam>(s));
        s->Eyedropper = CreateWindowEx(0, kButtonClass, "", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_BITMAP,
                                       0, 0, 0, 0, hwnd, kEyedropperId);
        s->Swatch = CreateWindowEx(0, kButtonClass, "", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0, hwnd, kSwatchId);
        if (s->Eyedropper) {
            // Read before the replacement below, and only once; it must never come to hold
            // EyedropperProc, which would then call itself.
            if (!gEyedropperProc) gEyedropperProc = GetWindowProc(s->Eyedropper);
            SetWindowProc(s->Eyedropper, EyedropperProc);
        }
        // The buttons were created with no size and get their place here.
        Layout(*s);
        return 0;
    }
    if (!s) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCDESTROY:
        SetWindowUserData(hwnd, 0);
        delete s;
        return 0;
    case WM_SIZE:
        Layout(*s);
        return 0;
    case WM_SYSCOLORCHANGE:
        ApplyEyedropperImage(*s);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintBuffered(hwnd, Paint);
        return 0;
    case WM_DRAWITEM: {
        const auto* dis = reinterpret_cast<const TDrawItemStruct*>(lp);
        if (dis && dis->hwndItem == s->Swatch) DrawSwatch(*s, *dis);
        return 1;
    }
    case WM_COMMAND:
        if (HiWord(wp) != BN_CLICKED || !s->Enabled) return 0;
        // During a pick further clicks on either button are ignored, so the remembered colour is
        // not overwritten.
        if (LoWord(wp) == kEyedropperId && !s->Picking) StartPicking(*s);
        else if (LoWord(wp) == kSwatchId && !s->Picking) ChooseFromDialog(*s, hwnd);
        return 0;
    case WM_SETCURSOR:
        if (s->Picking && DrawResources().ColorCursor) {
            SetCursor(DrawResources().ColorCursor);
            return 1;
        }
        break;
    case WM_MOUSEMOVE:
        if (s->Picking) PickAt(*s, LParamToPoint(lp));
        return 0;
    case WM_LBUTTONUP:
        if (s->Picking) StopPicking(*s, false);
        return 0;
    case WM_KEYDOWN:
        // Serves the case where the control, not the eyedropper, has the focus.
        if (s->Picking && wp == VK_ESCAPE) {
            StopPicking(*s, true);
            return 0;
        }
        break;
    case WM_CAPTURECHANGED:
        // Another window took the mouse mid-pick: cancel as Escape would.
        if (s->Picking && GetCapture() != hwnd) StopPicking(*s, true);
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}
