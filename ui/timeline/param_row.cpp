// "TimeLineItems": creation of a row's controls by parameter kind, their
// layout, RefreshRow and SetRowEnabled. Painting is in param_row_paint.cpp,
// the value gestures in param_row_edit.cpp.
#include "ui/timeline/param_row.h"
#include "ui/timeline/keyframe_line.h"

#include <cmath>
#include <new>

#include "params/catalogue.h"
#include "params/tracks.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "ui/dialog/controls/choice_box.h"
#include "ui/dialog/controls/color_control.h"
#include "ui/dialog/controls/rotor.h"
#include "ui/dialog/controls/slider.h"
#include "ui/dialog/controls/value_edit.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_view_links.h"

// Defined in param_row_paint.cpp and param_row_edit.cpp.
void PaintParamRow(TParamRow& row, TCanvas& target);
void DrawRowButton(const TParamRow& row, const TDrawItemStruct& item);
void OnRowScroll(TParamRow& row, HWindow control, unsigned code);
void OnRowCommand(TParamRow& row, int id, unsigned code, HWindow control);

namespace {

// Range of both angle edits.
constexpr double kAngleEditLimit = 10000.0;

// Controls start as one pixel at the origin; LayoutRowControls gives them their real place. The id
// comes back in the low word of WM_COMMAND.
HWindow Child(TParamRow& row, const char* cls, const char* text, std::uint32_t style, int id) {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 1, 1, row.Window, id);
}

// Takes edges, not a size, and skips null handles, so the layout can list the controls of all
// kinds without asking which ones this row has.
void Place(HWindow control, int left, int top, int right, int bottom) {
    if (control) MoveWindow(control, left, top, right - left, bottom - top, true);
}

// The buttons are owner-drawn, so their painting arrives at the row as WM_DRAWITEM and goes to
// DrawRowButton. The order of the box's items matters: the selected index is stored directly as
// the track's Interpolation, so Linear is 0, Hold 1 and Spline 2.
void CreateKeyframeButtons(TParamRow& row) {
    row.KeyframingButton = Child(row, kButtonClass, "Keyframing", BS_OWNERDRAW, kRowKeyframingId);
    row.PreviousKeyButton = Child(row, kButtonClass, "Previous", BS_OWNERDRAW, kRowPreviousKeyId);
    row.AddDeleteKeyButton = Child(row, kButtonClass, "Delete", BS_OWNERDRAW, kRowAddDeleteKeyId);
    row.NextKeyButton = Child(row, kButtonClass, "Next", BS_OWNERDRAW, kRowNextKeyId);
    row.InterpolationBox = Child(row, kChoiceBoxClass, "", 0, kRowInterpolationId);
    for (const char* name : {"Linear", "Hold", "Spline"}) AddChoiceItem(row.InterpolationBox, name);
}

} // namespace

// The class is checked before the user data is read, since another class may keep something else
// there. The result is also null once the row has handled WM_NCDESTROY.
TParamRow* ParamRowOf(HWindow window) {
    if (!window || GetWindowClassName(window) != kParamRowClass) return nullptr;
    return reinterpret_cast<TParamRow*>(GetWindowUserData(window));
}

// Looks the track up on each call and keeps no pointer in the row, so a change of settings is
// picked up. The range check also covers the unbound index -1. The track belongs to the settings,
// which is why a const row can give a writable one.
TParamTrack* RowTrack(const TParamRow& row) {
    TSetupState& state = SetupState();
    if (!state.Settings || row.ParamIndex < 0 || row.ParamIndex >= kParamCount) return nullptr;
    return &TrackAt(*state.Settings, row.ParamIndex);
}

// Only stores the flag. The layout reads it, so a change after binding shows at the next
// LayoutRowControls.
void SetRowMode(TParamRow& row, int keyframeMode) {
    row.KeyframeMode = keyframeMode ? 1 : 0;
}

void BindRowToTrack(int index, TParamRow& row) {
    // A row is bound once; a second call returns here, before it could create a second set of
    // controls over the first.
    if (index < 0 || index >= kParamCount || row.ParamIndex >= 0) return;
    row.ParamIndex = index;
    const TParamInfo& info = ParamInfo(index);
    const TDrawResources& res = DrawResources();
    switch (info.Kind) {
    case kKindChoice:
        row.Choice = Child(row, kChoiceBoxClass, "", WS_TABSTOP, kRowChoiceId);
        // Created directly because Child adds WS_VISIBLE, and this button has to start hidden.
        row.LoadButton = CreateWindowEx(0, kButtonClass, "Load...", WS_CHILD | BS_PUSHBUTTON, 0, 0, 1, 1, row.Window,
                                        kRowLoadId);
        if (res.ControlFont) SendMessage(row.LoadButton, WM_SETFONT, reinterpret_cast<WParam>(res.ControlFont), 0);
        break;
    case kKindFlag: row.Check = Child(row, kButtonClass, "", BS_AUTOCHECKBOX | WS_TABSTOP, kRowCheckId); break;
    case kKindColour: row.Color = Child(row, kColorControlClass, "", 0, kRowColorId); break;
    case kKindAngle:
        // Revolutions first: Tab goes left to right, as the fields are shown.
        row.RevolutionsEdit = Child(row, kValueEditClass, "", WS_TABSTOP, kRowRevolutionsEditId);
        row.ValueEdit = Child(row, kValueEditClass, "", WS_TABSTOP, kRowValueEditId);
        row.Rotor = Child(row, kRotorClass, "", 0, kRowRotorId);
        if (TRotorState* rotor = GetRotorState(row.Rotor)) {
            rotor->BackgroundBrush = res.LightFaceBrush;
            rotor->AlternativeBrush = res.FaceBrush;
        }
        break;
    default: // number, integer
        row.ValueEdit = Child(row, kValueEditClass, "", WS_TABSTOP, kRowValueEditId);
        row.Slider = Child(row, kSliderClass, "", 0, kRowSliderId);
        if (TSliderState* slider = GetSliderState(row.Slider)) {
            slider->FillBrush = res.LightFaceBrush;
            slider->BackgroundBrush = res.LightFaceBrush;
        }
        break;
    }
    if (TValueEditState* edit = GetValueEditState(row.ValueEdit)) edit->BackgroundBrush = res.LightFaceBrush;
    if (TValueEditState* edit = GetValueEditState(row.RevolutionsEdit)) edit->BackgroundBrush = res.LightFaceBrush;
    if (TChoiceBoxState* box = GetChoiceBoxState(row.Choice)) box->FaceBrush = res.LightFaceBrush;
    if (info.Animatable) CreateKeyframeButtons(row);
    // Has to follow the creation of the controls: Place skips null handles, so anything created
    // later would stay one pixel in size until the next WM_SIZE.
    LayoutRowControls(row);
    RefreshRow(row);
}

// Measures every control except the slider's left edge leftwards from ControlsRight. In a
// keyframe-mode row 800 wide with a ruler of 500, LineLeft and ControlsRight are 300, so the value
// edit spans 182 to 236 and the line takes 300 to 800. Runs on each WM_SIZE and once from binding.
void LayoutRowControls(TParamRow& row) {
    TGuiRect client;
    GetClientRect(row.Window, &client);
    const int h = client.Height();
    row.LineRight = client.right;
    // An empty line is the starting point: in value mode, or without a timeline, left and right
    // stay equal and PaintKeyframeLine draws nothing.
    row.LineLeft = client.right;
    const TSetupState& state = SetupState();
    const TSetupViewLinks& links = SetupViewLinks();
    if (row.KeyframeMode && state.Timeline && links.TimelineRulerWidth)
        row.LineLeft = client.right - links.TimelineRulerWidth(*state.Timeline);
    row.ControlsRight = row.KeyframeMode ? row.LineLeft : client.right;
    const int a = row.ControlsRight;

    Place(row.InterpolationBox, a - 16, 3, a - 2, 17);
    Place(row.NextKeyButton, a - 25, 5, a - 18, 17);
    Place(row.AddDeleteKeyButton, a - 39, 4, a - 25, 17);
    Place(row.PreviousKeyButton, a - 47, 5, a - 40, 17);
    Place(row.KeyframingButton, a - 64, 2, a - 47, 17);
    Place(row.ValueEdit, a - 118, 1, a - 64, 19);
    Place(row.RevolutionsEdit, a - 153, 1, a - 123, 19);
    Place(row.Choice, a - 118, 1, a - 2, 17);
    Place(row.LoadButton, a - 170, 1, a - 120, 18);
    Place(row.Check, a - 15, 3, a - 2, 15);
    Place(row.Color, a - 118, 1, a - 64, 19);
    Place(row.Slider, 0, 20, a - 64, 34);
    // A low row keeps just its top line of controls. SW_SHOWNA shows the slider without activating
    // it, so a resize doesn't disturb the user's focus.
    if (row.Slider) ShowWindow(row.Slider, h < 29 ? SW_HIDE : SW_SHOWNA);
    Place(row.Rotor, a - 118, 20, a - 64, 74);
    if (row.Rotor) ShowWindow(row.Rotor, h < 69 ? SW_HIDE : SW_SHOWNA);
    InvalidateRect(row.Window, nullptr, false);
}

// Carries the record's value to the controls, the opposite way to OnRowCommand and OnRowScroll. It
// evaluates at the current frame, so a keyframed parameter shows its value between keys too. It
// must run again whenever that frame or the track changes.
void RefreshRow(TParamRow& row) {
    const TParamTrack* track = RowTrack(row);
    if (!track) return;
    const TSetupState& state = SetupState();
    const double v = EvaluateTrack(*track, state.CurrentFrame);
    switch (track->Kind) {
    case kKindChoice: SetChoiceSelection(row.Choice, static_cast<int>(RoundValue(v))); break;
    case kKindFlag: SendMessage(row.Check, BM_SETCHECK, v > 0 ? BST_CHECKED : BST_UNCHECKED, 0); break;
    case kKindColour: SetColorControlColor(row.Color, static_cast<TColor>(std::clamp(v, 0.0, 16777215.0))); break;
    case kKindAngle: {
        // Truncating towards zero gives both parts the same sign: 750 becomes 2 turns and 30
        // degrees, -400 becomes -1 and -40. ControlValue joins them again as turns * 360 +
        // degrees.
        const double revolutions = std::trunc(v / 360.0);
        const double degrees = v - 360.0 * revolutions;
        SetEditValue(row.RevolutionsEdit, revolutions, -kAngleEditLimit, kAngleEditLimit, 1.0, kEditModeInteger);
        // The degrees may be typed beyond one turn: 400 next to 1 turn makes 760, which the next
        // refresh shows as 2 and 40.
        SetEditValue(row.ValueEdit, degrees, -kAngleEditLimit, kAngleEditLimit, 1.0, kEditModeReal);
        SetRotorAngle(row.Rotor, v);
        break;
    }
    default: {
        const bool integer = track->Kind == kKindInteger;
        SetEditValue(row.ValueEdit, v, track->MinValue, track->MaxValue, 0.0, integer ? kEditModeInteger : kEditModeReal);
        SetSliderValue(row.Slider, v, track->MinValue, track->MaxValue, !integer);
        break;
    }
    }
    if (row.InterpolationBox) SetChoiceSelection(row.InterpolationBox, track->Interpolation);
    // Passes the flag unchanged; the call is for the keyframe buttons, whose state depends on the
    // current frame and the keys.
    SetRowEnabled(row, row.RowEnabled != 0);
}

// Stores the flag and applies it to the controls. The keyframe controls need more than the flag:
// apart from the keyframing switch itself, they also need keyframing to be on, and the arrows need
// a key on their side of the current frame.
void SetRowEnabled(TParamRow& row, bool enabled) {
    // Compared before the flag is overwritten, so that refreshes with the same state don't repaint
    // the whole row.
    const bool changed = row.RowEnabled != (enabled ? 1 : 0);
    row.RowEnabled = enabled ? 1 : 0;
    SetEditEnabled(row.ValueEdit, enabled);
    SetEditEnabled(row.RevolutionsEdit, enabled);
    SetSliderEnabled(row.Slider, enabled);
    SetRotorEnabled(row.Rotor, enabled);
    SetChoiceEnabled(row.Choice, enabled);
    SetColorControlEnabled(row.Color, enabled);
    if (row.Check) EnableWindow(row.Check, enabled);
    if (row.LoadButton) EnableWindow(row.LoadButton, enabled);
    if (row.KeyframingButton) EnableWindow(row.KeyframingButton, enabled);

    const TParamTrack* track = RowTrack(row);
    if (track && row.KeyframingButton) {
        const bool on = track->KeyframingOn != 0;
        const int t = SetupState().CurrentFrame;
        const int count = ValidKeyCount(*track);
        // Looking at the first and last key is enough because the times are in ascending order.
        // With keys at 10 and 40 and the current frame at 10, there is a later key but no earlier
        // one.
        const bool earlier = count > 0 && track->KeyTime[0] < t;
        const bool later = count > 0 && track->KeyTime[count - 1] > t;
        SetChoiceEnabled(row.InterpolationBox, on && enabled);
        EnableWindow(row.AddDeleteKeyButton, on && enabled);
        EnableWindow(row.PreviousKeyButton, on && enabled && earlier);
        EnableWindow(row.NextKeyButton, on && enabled && later);
        // The pictures show the keyframing state and whether a key sits at t.
        for (HWindow button : {row.KeyframingButton, row.AddDeleteKeyButton})
            InvalidateRect(button, nullptr, false);
    }
    if (changed) InvalidateRect(row.Window, nullptr, false);
}

// The window owns its TParamRow: WM_CREATE allocates it and stores the pointer in the user data,
// WM_NCDESTROY deletes it. Messages outside that span find null and get default handling. In
// between, this procedure sorts messages to the layout, the painting, the control handlers and the
// keyframe line.
LResult ParamRowProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_CREATE) {
        auto* row = new (std::nothrow) TParamRow;
        if (!row) {
            // The window is still created when memory runs out, but without a state, so its later
            // messages get default handling.
            MessageBeep(MB_ICONINFORMATION);
            return 0;
        }
        // Needed before binding, as Child uses it as the parent of the controls.
        row->Window = hwnd;
        SetWindowUserData(hwnd, reinterpret_cast<LParam>(row));
        return 0;
    }
    auto* row = reinterpret_cast<TParamRow*>(GetWindowUserData(hwnd));
    if (msg == WM_NCDESTROY) {
        // Cleared before the delete, so a lookup from here on finds null and not a freed row.
        SetWindowUserData(hwnd, 0);
        delete row;
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    if (!row) return DefWindowProc(hwnd, msg, wp, lp);
    // Once OK or Cancel has begun, a keyframe drag ending (the mouse taken away as
    // the windows go) must not write into the record that is being kept or restored.
    if (SetupState().Closing && (msg == WM_CAPTURECHANGED || (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK)))
        return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_SIZE:
        LayoutRowControls(*row);
        return 0;
    // Reports the background as erased, which avoids a flash before WM_PAINT draws over it.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        TPaintStruct ps;
        if (HCanvas dc = BeginPaint(hwnd, &ps)) PaintParamRow(*row, *dc);
        // Called even without a canvas, since each BeginPaint needs its EndPaint.
        EndPaint(hwnd, &ps);
        return 0;
    }
    case kMsgRowSetEnabled:
        SetRowEnabled(*row, wp != 0);
        return 0;
    case WM_DRAWITEM:
        if (lp) DrawRowButton(*row, *reinterpret_cast<const TDrawItemStruct*>(lp));
        return 1;
    case WM_HSCROLL:
        OnRowScroll(*row, reinterpret_cast<HWindow>(lp), LoWord(wp));
        return 0;
    case WM_COMMAND:
        OnRowCommand(*row, LoWord(wp), HiWord(wp), reinterpret_cast<HWindow>(lp));
        return 0;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_CAPTURECHANGED:
        KeyframeLineMouse(*row, msg, wp, LParamToPoint(lp));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE: {
        // The tree's resize edge lies mostly under the row: hand the mouse over there.
        HWindow parent = GetParent(hwnd);
        TPoint p = LParamToPoint(lp);
        // OverResizeEdge and the forwarded message both work in the parent's coordinates.
        MapWindowPoints(hwnd, parent, &p, 1);
        // While the row holds the capture, a drag is under way and must keep its mouse messages
        // even when it crosses the resize edge.
        if (GetCapture() != hwnd)
            if (TMyTree* tree = TreeOf(parent); tree && tree->OverResizeEdge(p.x, p.y))
                return SendMessage(parent, msg, wp, PointToLParam(p));
        // When the line takes the press, the return also leaves the keyboard focus where it is.
        if (KeyframeLineMouse(*row, msg, wp, LParamToPoint(lp))) return 0;
        // A click on the name gives the keyboard to the tree, so the wheel scrolls it.
        if (msg == WM_LBUTTONDOWN && parent) SetFocus(parent);
        return 0;
    }
    case WM_SETCURSOR: {
        HWindow parent = GetParent(hwnd);
        TPoint p;
        // WM_SETCURSOR carries no position, so it is asked for here.
        GetCursorPos(&p);
        ScreenToClient(parent, &p);
        // wp names the window under the pointer; comparing it with the row lets child controls
        // keep their own cursors.
        if (TMyTree* tree = TreeOf(parent); tree && reinterpret_cast<HWindow>(wp) == hwnd && tree->OverResizeEdge(p.x, p.y)) {
            SetCursor(DrawResources().RowResizeCursor);
            return 1;
        }
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    default: return DefWindowProc(hwnd, msg, wp, lp);
    }
}
