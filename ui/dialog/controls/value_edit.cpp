/*
 * Runs a numeric field that is changed by dragging sideways or by typing into a child text box.
 * The window procedure moves the state from idle to pressed, then to dragging or typing, and back
 * to idle; a press opens a gesture for the parent and SB_ENDSCROLL closes it. Values that are set
 * or typed pass through Apply, which fixes range, rounding, step and text together, while a drag
 * updates the value and text directly. Time codes depend on the frame rate and clip length in the
 * shared setup state. Focus and capture calls send messages back into this code, so the state is
 * changed before they are made.
 */
#include "ui/dialog/controls/value_edit.h"

#include "params/round_value.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/syscolors.h"
#include "ui/dialog/controls/control_paint.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/setup_state.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>

namespace {

constexpr int kTextBoxId = 1;
constexpr std::size_t kMaxTypedChars = 19;
// Beyond this a double no longer holds whole frames exactly; keeps the integer maths defined.
constexpr double kLargestWhole = 9.0e15;

TWndProc gTextBoxProc = nullptr; // the "EDIT" class procedure the text boxes are subclassed from

// Clamped before the cast, since converting a double outside the range of long long is undefined.
long long WholeOf(double v) { return static_cast<long long>(std::clamp(RoundValue(v), -kLargestWhole, kLargestWhole)); }

// Frames per second of the open setup dialog, rounded; at least 1 so a missing rate cannot divide by zero.
long long FramesPerSecond() {
    const TSetupState& st = SetupState();
    if (st.RateSampleSize == 0) return 1;
    const double f = RoundValue(double(st.RateScale) / double(st.RateSampleSize));
    // A rate of 30000 / 1001 rounds to 30; one that rounds to 0 gives 1.
    return f >= 1 ? static_cast<long long>(std::min(f, kLargestWhole)) : 1;
}

// Hours, minutes, seconds and frames of a typed time code, fields separated by
// ":" and filled from the left; digits that do not fit are ignored, a field
// without digits is 0. On H:MM:SS:FF this reads the digits at positions 0, 2-3,
// 5-6 and 8-9; it also reads ten hours and more, and fields typed short.
void TimeCodeFields(const std::string& text, long long fields[4]) {
    // Adds digits to what `fields` already holds, so the caller must pass zeros.
    int field = 0;
    bool inDigits = true;
    for (char ch : text) {
        if (ch == ':') {
            if (++field == 4) return;
            inDigits = true;
        } else if (inDigits && std::isdigit(static_cast<unsigned char>(ch))) {
            // The limit stops a field at nine significant digits, which keeps the later sum of
            // seconds far from overflow.
            if (fields[field] < 100000000LL) fields[field] = fields[field] * 10 + (ch - '0');
        } else {
            // Any other character closes the field until the next colon: "1x2:05" gives 1 and 5,
            // not 12 and 5.
            inDigits = false;
        }
    }
}

// The decimal number at the start of `text` (blanks, sign, digits, fraction, exponent); 0 if none.
double LeadingNumber(const std::string& text) {
    // Finds the extent of the number by hand and leaves the conversion to std::from_chars, which
    // neither skips blanks nor accepts a plus sign. For "-1.5e3x" the sign is set aside, "1.5e3"
    // is converted to 1500, and the result is -1500.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t start = i;
    auto digits = [&] {
        std::size_t n = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++n;
        return n;
    };
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // At least one digit is needed before or after the point, so "-", "." and "abc" give 0.
    if (mantissa == 0) return 0;
    // The end moves past the exponent only when that has digits, so "12e+" still reads as 12.
    std::size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (digits() > 0) end = i;
    }
    double v = 0;
    const auto r = std::from_chars(text.data() + start, text.data() + end, v);
    if (r.ec == std::errc::result_out_of_range) v = HUGE_VAL;
    else if (r.ec != std::errc()) v = 0;
    return negative ? -v : v;
}

// Modes whose value, limits and step are kept whole; a time code counts frames.
bool WholeMode(int mode) { return mode == kEditModeInteger || mode == kEditModeTimeCode; }

void Format(TValueEditState& e) {
    std::snprintf(e.Text, sizeof e.Text, "%s", FormatEditValue(e.Value, e.Mode).c_str());
}

// Stores range, mode and step, and tells the parent nothing. The limits are ordered before the
// clamp needs them, and the step is derived last because it depends on the rounded limits. In
// integer mode, 7.6 in 0..10 with step 0.25 becomes value 8 and step 1.
void Apply(TValueEditState& e, double value, double minimum, double maximum, double step, int mode) {
    // An unknown mode is treated as real.
    if (mode < kEditModeInteger || mode > kEditModeTimeCode) mode = kEditModeReal;
    if (minimum > maximum) std::swap(minimum, maximum);
    value = std::clamp(value, minimum, maximum);
    if (WholeMode(mode)) {
        minimum = RoundValue(minimum);
        maximum = RoundValue(maximum);
        value = std::clamp(RoundValue(value), minimum, maximum);
    }
    e.Mode = mode;
    e.Minimum = minimum;
    e.Maximum = maximum;
    e.Value = value;
    e.Step = EditStepFor(step, minimum, maximum, mode);
    Format(e);
    InvalidateRect(e.Window, nullptr, false);
}

// Passes the stored step through EditStepFor again. That leaves a positive step within the range
// as it is, while a step of 0, left by an empty range, is derived anew.
void SetTyped(TValueEditState& e, double value) { Apply(e, value, e.Minimum, e.Maximum, e.Step, e.Mode); }

std::string ReadTextBox(const TValueEditState& e) {
    std::string text = GetWindowText(e.TextBox);
    // The text box itself is given no length limit; what follows the 19th character is dropped
    // here.
    if (text.size() > kMaxTypedChars) text.resize(kMaxTypedChars);
    return text;
}

// Ends typing: Enter and losing the focus take the text, Escape keeps the old
// value. Enter and Escape hand the focus back to the field; when the focus is
// already leaving it goes where it was going.
void EndTyping(TValueEditState& e, bool take, bool refocus) {
    if (e.State != kEditTyping) return;
    // Set before the box is hidden or the focus moves: the WM_KILLFOCUS this causes calls back
    // here, and the test above then stops a second pass.
    e.State = kEditIdle;
    ShowWindow(e.TextBox, SW_HIDE);
    if (take) SetTyped(e, ParseEditText(ReadTextBox(e), e.Mode));
    else SetTyped(e, e.Value);
    if (refocus && GetFocus() == e.TextBox) SetFocus(e.Window);
    // Sent after Escape too, so the SB_THUMBPOSITION that opened the gesture gets its end. It
    // comes last because the parent may destroy the field while handling it.
    NotifyScrollCode(e.Window, SB_ENDSCROLL);
}

void StartTyping(TValueEditState& e) {
    // Set before the box gets the focus, because EndTyping ignores a loss of focus in any other
    // state.
    e.State = kEditTyping;
    MoveWindow(e.TextBox, 0, 0, e.Client.Width(), e.Client.Height(), false);
    SetWindowText(e.TextBox, e.Text);
    // Selects the whole text, so the first key typed replaces it.
    SendMessage(e.TextBox, EM_SETSEL, 0, -1);
    ShowWindow(e.TextBox, SW_SHOW);
    SetFocus(e.TextBox);
    InvalidateRect(e.Window, nullptr, false);
}

// The owner is looked up through the parent for each message, so the box holds no pointer to it.
// The result is null once the parent has no state, hence the tests on `e` below.
TValueEditState* OwnerOf(HWindow textBox) { return GetValueEditState(GetParent(textBox)); }

LResult TextBoxProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TValueEditState* e = OwnerOf(hwnd);
    switch (msg) {
    case WM_GETDLGCODE:
        // Tab takes the text and moves on to the next field, as losing the focus does.
        if (wp == VK_TAB) return CallWindowProc(gTextBoxProc, hwnd, msg, wp, lp) & ~(DLGC_WANTTAB | DLGC_WANTALLKEYS);
        // Asking for all keys brings Enter and Escape here; otherwise the dialog would take them
        // for its default and cancel buttons.
        return DLGC_WANTALLKEYS | CallWindowProc(gTextBoxProc, hwnd, msg, wp, lp);
    case WM_KEYDOWN:
        if (e && wp == VK_RETURN) {
            EndTyping(*e, true, true);
            return 0;
        }
        if (e && wp == VK_ESCAPE) {
            EndTyping(*e, false, true);
            return 0;
        }
        break;
    case WM_CHAR:
        // The characters that follow the two keys handled above; a single-line edit control would
        // beep at them.
        if (wp == '\r' || wp == 0x1B) return 0;
        break;
    case WM_KILLFOCUS: {
        // The edit control finishes its own focus handling before EndTyping hides it. The result
        // is held in a local because the parent may destroy the field during EndTyping.
        LResult r = CallWindowProc(gTextBoxProc, hwnd, msg, wp, lp);
        if (e) EndTyping(*e, true, false);
        return r;
    }
    default:
        break;
    }
    return CallWindowProc(gTextBoxProc, hwnd, msg, wp, lp);
}

int SquaredDistance(TPoint a, TPoint b) {
    const long long dx = a.x - b.x, dy = a.y - b.y;
    // Works on squares to avoid a root, and caps the result so that it fits an int.
    return static_cast<int>(std::min<long long>(dx * dx + dy * dy, 1 << 30));
}

void Paint(TValueEditState& e, TCanvas& c, const TGuiRect& client) {
    const TDrawResources& res = DrawResources();
    HBrush background = BrushOr(e.BackgroundBrush, COLOR_BTNFACE);
    c.FillRect(client, background);
    c.SelectFont(FontOr(e.TextFont ? e.TextFont : res.UnderlineFont));
    c.SetBkMode(OPAQUE);
    c.SetBkColor(TextBackgroundFor(background));
    TColor ink = RGBColor(0, 0, 128);
    // Later tests win, so a disabled field is grey even while pressed.
    if (e.State == kEditPressed || e.State == kEditDragging) ink = RGBColor(0, 0, 255);
    if (!e.Enabled) ink = GetSysColor(COLOR_GRAYTEXT);
    c.SetTextColor(ink);
    c.DrawText(e.Text, client, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | e.Alignment);
}

void EndPress(TValueEditState& e, HWindow hwnd, TPoint at) {
    // Worked out before the state is overwritten. Offsets of (2, 2) give 8 and count as a click;
    // (3, 0) gives 9 and does not. Once a drag has begun, coming back to the start is no click.
    const bool click = e.State == kEditPressed && SquaredDistance(at, e.PressPoint) < 9;
    e.State = kEditIdle; // first, so giving up the capture is not taken for a lost gesture
    ReleaseCapture();
    if (click) {
        StartTyping(e);
        // No SB_ENDSCROLL here: typing continues the gesture the press opened, and EndTyping
        // closes it.
        return;
    }
    Format(e);
    InvalidateRect(hwnd, nullptr, false);
    NotifyScrollCode(hwnd, SB_ENDSCROLL);
}

} // namespace

double EditStepFor(double step, double minimum, double maximum, int mode) {
    const double r = std::fabs(maximum - minimum);
    // Written as a negated test so that NaN is replaced too. The last matching line wins: a range
    // of 0.5 gives 0.01, 100 gives 1 and 6000 gives 5.
    if (!(step > 0)) {
        step = 0.001;
        if (r > 0.1) step = 0.01;
        if (r > 1) step = 0.1;
        if (r > 10) step = 1;
        if (r > 5000) step = 5;
    }
    if (mode == kEditModeTimeCode) step = 1;
    if (mode == kEditModeInteger) {
        step = RoundValue(step);
        if (step == 0) step = 1;
    }
    // One pixel never moves more than the whole range; an empty range gives a step of 0.
    return std::min(step, r);
}

std::string FormatTimeCode(double frames) {
    // At 30 frames per second, 111725 frames are 3724 whole seconds: 1 hour, 62 - 60 = 2 minutes,
    // 124 - 120 = 4 seconds and 5 frames left over, shown as "1:02:04:05". ParseEditText turns
    // that back into 111725.
    const long long v = WholeOf(frames);
    const long long f = FramesPerSecond();
    const long long s = v / f;
    const long long hours = s / 3600;
    const long long minutes = v / (60 * f) - hours * 60;
    const long long seconds = s % 3600 - minutes * 60;
    const long long rest = v - f * s;
    char text[96];
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld:%02lld", hours, minutes, seconds, rest);
    return text;
}

std::string FormatEditValue(double value, int mode) {
    char text[64];
    if (mode == kEditModeInteger) std::snprintf(text, sizeof text, "%lld", WholeOf(value));
    else if (mode == kEditModeTimeCode) return FormatTimeCode(value);
    else std::snprintf(text, sizeof text, "%0.2f", std::clamp(value, -1e15, 1e15));
    return text;
}

double ParseEditText(const std::string& text, int mode) {
    if (mode != kEditModeTimeCode) return LeadingNumber(text);
    long long t[4] = {};
    TimeCodeFields(text, t);
    // Multiplied as doubles, so large hours at a high rate cannot overflow an integer.
    const double frames = std::trunc(double(t[0] * 3600 + t[1] * 60 + t[2]) * double(FramesPerSecond())) + double(t[3]);
    // The inner max keeps the clamp bounds ordered if the clip length is negative. Apply later
    // limits the result to the field's own range as well.
    return std::clamp(frames, 0.0, double(std::max(0, SetupState().ClipLength)));
}

TValueEditState* GetValueEditState(HWindow edit) {
    if (!IsWindow(edit) || GetWindowClassName(edit) != kValueEditClass) return nullptr;
    return reinterpret_cast<TValueEditState*>(GetWindowUserData(edit));
}

void SetEditValue(HWindow edit, double value, double minimum, double maximum, double step, int mode) {
    if (TValueEditState* e = GetValueEditState(edit)) Apply(*e, value, minimum, maximum, step, mode);
}

void SetEditMode(HWindow edit, int mode) {
    // Rounding for a whole mode changes the stored numbers: 3.4 switched to integer becomes 3, and
    // switching back to real shows 3.00.
    if (TValueEditState* e = GetValueEditState(edit)) Apply(*e, e->Value, e->Minimum, e->Maximum, e->Step, mode);
}

void SetEditEnabled(HWindow edit, bool enabled) {
    TValueEditState* e = GetValueEditState(edit);
    if (!e) return;
    e->Enabled = enabled ? 1 : 0;
    InvalidateRect(edit, nullptr, false);
}

LResult ValueEditWndProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    auto* e = reinterpret_cast<TValueEditState*>(GetWindowUserData(hwnd));
    if (msg == WM_CREATE) {
        e = new (std::nothrow) TValueEditState();
        if (!e) {
            MessageBeep(MB_ICONINFORMATION);
            return 0;
        }
        const TDrawResources& res = DrawResources();
        e->Window = hwnd;
        GetClientRect(hwnd, &e->Client);
        e->Width = e->Client.Width();
        e->Height = e->Client.Height();
        e->FaceColor = res.FaceColor;
        e->BackgroundBrush = res.FaceBrush;
        e->TextFont = res.UnderlineFont;
        e->BoxFont = res.RowFont;
        // Attached before the text box is made, because creating a child already sends messages to
        // this window.
        SetWindowUserData(hwnd, reinterpret_cast<LParam>(e));
        // Created without WS_VISIBLE, so it stays hidden until StartTyping shows it.
        e->TextBox = CreateWindowEx(WS_EX_CLIENTEDGE, kEditClass, "", WS_CHILD | ES_CENTER | ES_AUTOHSCROLL, 0, 0,
                                    e->Width, e->Height, hwnd, kTextBoxId);
        if (e->TextBox) {
            // One saved procedure serves every text box. It must be set before TextBoxProc is
            // installed, which forwards to it from the first message on.
            if (!gTextBoxProc) gTextBoxProc = GetWindowProc(e->TextBox);
            SetWindowProc(e->TextBox, TextBoxProc);
            if (e->BoxFont) SendMessage(e->TextBox, WM_SETFONT, reinterpret_cast<WParam>(e->BoxFont), 0);
        }
        Apply(*e, 0, 0, 100, 1, kEditModeReal);
        return 0;
    }
    if (!e) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCDESTROY:
        // Child windows are gone by WM_NCDESTROY, so the text box no longer needs the state. The
        // pointer is cleared first so that lookups give null.
        SetWindowUserData(hwnd, 0);
        delete e;
        return 0;
    case WM_SIZE:
        GetClientRect(hwnd, &e->Client);
        e->Width = e->Client.Width();
        e->Height = e->Client.Height();
        MoveWindow(e->TextBox, 0, 0, e->Width, e->Height, true);
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_SETFONT:
        // Changes the font of the text box alone; the field keeps drawing with TextFont.
        e->BoxFont = reinterpret_cast<HFont>(wp);
        SendMessage(e->TextBox, WM_SETFONT, wp, lp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LResult>(e->BoxFont);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintBuffered(hwnd, [e](TCanvas& c, const TGuiRect& r) { Paint(*e, c, r); });
        return 0;
    case WM_SETCURSOR:
        if (DrawResources().EditCursor) {
            SetCursor(DrawResources().EditCursor);
            return 1;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: // the classes take double clicks; a quick second press is a press
        if (!e->Enabled) break;
        e->State = kEditPressed;
        SetFocus(hwnd);
        SetCapture(hwnd);
        e->PressPoint = LParamToPoint(lp);
        InvalidateRect(hwnd, nullptr, false);
        NotifyScrollCode(hwnd, SB_THUMBPOSITION);
        return 0;
    case WM_MOUSEMOVE: {
        if (!e->Enabled) break;
        // The comparison is exact, so moves with Shift, Ctrl or another button held change
        // nothing.
        if (wp != MK_LBUTTON || (e->State != kEditPressed && e->State != kEditDragging)) return 0;
        const TPoint p = LParamToPoint(lp);
        if (e->State == kEditPressed && SquaredDistance(p, e->PressPoint) > 8) e->State = kEditDragging;
        if (e->State != kEditDragging) return 0;
        const int dx = p.x - e->PressPoint.x;
        // Each move counts from the last one, so distance dragged past a limit is not stored up,
        // and turning back acts at once. Pressed at 100 with step 0.1 and value 5, a move to 102
        // is still a press; 104 starts the drag with dx = 4 and gives 5.4.
        e->PressPoint = p;
        double v = std::clamp(e->Value + dx * e->Step, e->Minimum, e->Maximum);
        if (WholeMode(e->Mode)) v = std::clamp(RoundValue(v), e->Minimum, e->Maximum);
        e->Value = v;
        Format(*e);
        InvalidateRect(hwnd, nullptr, false);
        NotifyScrollCode(hwnd, SB_THUMBTRACK);
        return 0;
    }
    case WM_LBUTTONUP:
        if (!e->Enabled) break;
        if (e->State == kEditPressed || e->State == kEditDragging) EndPress(*e, hwnd, LParamToPoint(lp));
        return 0;
    case WM_GETDLGCODE:
        // Makes the dialog manager send EM_SETSEL when Tab reaches the field, which is what opens
        // it for typing below.
        return DLGC_HASSETSEL;
    case EM_SETSEL:
        // Reached with Tab: the field opens for typing with its text selected, one gesture as a click makes it.
        if (e->Enabled && e->State == kEditIdle) {
            NotifyScrollCode(hwnd, SB_THUMBPOSITION);
            // The parent may have destroyed the field, and with it the state, while handling the
            // notification.
            if (IsWindow(hwnd)) StartTyping(*e);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Capture lost mid-gesture: close it so the owner's begin gets its end.
        if ((e->State == kEditPressed || e->State == kEditDragging) && GetCapture() != hwnd) {
            e->State = kEditIdle;
            InvalidateRect(hwnd, nullptr, false);
            NotifyScrollCode(hwnd, SB_ENDSCROLL);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}
