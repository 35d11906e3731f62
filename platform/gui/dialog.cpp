/*
 * Builds dialog windows from templates, routes their messages through a caller's procedure and
 * runs them modally. CreateDialogIndirectParam allocates a TDialogState and hangs it on the
 * window's extra space, DefDlgProc looks it up for incoming messages, and WM_NCDESTROY frees it
 * together with the dialog font. EndDialog just records a result in that state; the modal loop in
 * DialogBoxIndirectParam watches the flag and then destroys the window. A procedure may destroy
 * its own dialog, so IsWindow is checked again after calls that can run it. RegisterDialogClass
 * has to run before the first dialog is created.
 */
#include "platform/gui/dialog.h"

#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

#include <cstdlib>
#include <memory>

namespace {

struct TDialogState {
    TDlgProc proc = nullptr;
    HFont font = nullptr;
    TSize base{6, 13};
    bool ended = false;
    LResult result = 0;
    // DefDlgProc zeroes this before it calls the procedure, nested messages included, so a
    // procedure should set it after any messages it sends to its own dialog.
    LResult msgResult = 0;
    int defId = IDOK;
    bool hasDefId = false;
};

// Null until CreateDialogIndirectParam attaches the state and again after WM_NCDESTROY. The slot
// has this meaning just for windows of kDialogClass.
TDialogState* StateOf(HWindow hwnd) { return reinterpret_cast<TDialogState*>(GetWindowExtra(hwnd, 0)); }

// Adding c / 2 rounds non-negative values to the nearest integer: 8 points at 96 dpi give (768 +
// 36) / 72 = 11. The product is formed in long long so that it cannot overflow int.
int MulDiv(int a, int b, int c) { return static_cast<int>((static_cast<long long>(a) * b + c / 2) / c); }

// The 1x1 bitmap is there just to back a canvas that can report metrics. Both results are at least
// 1, so dialog units do not collapse to zero.
TSize MeasureBase(HFont font) {
    TBitmap scratch(1, 1);
    TCanvas canvas(&scratch);
    canvas.SelectFont(font);
    TTextMetrics tm = canvas.GetTextMetrics();
    return {std::max(1, tm.aveCharWidth), std::max(1, tm.height)};
}

HWindow FirstTabStop(HWindow dialog) {
    for (HWindow c : GetChildren(dialog))
        if ((GetWindowStyle(c) & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c)) return c;
    return nullptr;
}

} // namespace

LResult DefDlgProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TDialogState* s = StateOf(hwnd);
    if (!s) return DefWindowProc(hwnd, msg, wp, lp);
    s->msgResult = 0;
    LResult handled = s->proc ? s->proc(hwnd, msg, wp, lp) : 0;
    // The procedure may have destroyed the dialog, which frees the state, so the pointer from
    // before the call must not be reused.
    s = IsWindow(hwnd) ? StateOf(hwnd) : nullptr;
    if (!s) return handled;
    switch (msg) {
    case WM_INITDIALOG:
        // This value tells CreateDialogIndirectParam whether to focus the first tab stop, so
        // msgResult must not replace it.
        return handled;
    case WM_NOTIFY:
    case WM_GETDLGCODE:
        // Here a stored 0 is a real answer. For other messages a stored 0 falls back to the
        // procedure's own return value, so returning 1 without setting a result answers 0 to
        // WM_NOTIFY but 1 elsewhere.
        if (handled) return s->msgResult;
        break;
    default:
        break;
    }
    if (handled) return s->msgResult ? s->msgResult : handled;
    switch (msg) {
    case WM_CLOSE:
        // Closing takes the same path as the Cancel button; the dialog stays open unless the
        // procedure acts on the command.
        SendMessage(hwnd, WM_COMMAND, MakeWParam(IDCANCEL, 0), reinterpret_cast<LParam>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_ERASEBKGND: {
        TGuiRect r;
        GetClientRect(hwnd, &r);
        reinterpret_cast<HCanvas>(wp)->FillRect(r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case DM_GETDEFID:
        // The marker in the high word keeps the answer non-zero even for id 0, so 0 can mean that
        // no default button is set.
        return s->hasDefId ? static_cast<LResult>(MakeWParam(static_cast<unsigned>(s->defId), 0x534B)) : 0;
    case DM_SETDEFID: {
        int old = s->defId;
        s->defId = static_cast<int>(wp);
        s->hasDefId = true;
        // The old button is reset before the new one is marked, so setting the same id twice still
        // leaves that button as the default.
        if (HWindow b = GetDlgItem(hwnd, old)) SendMessage(b, BM_SETSTYLE, BS_PUSHBUTTON, 1);
        if (HWindow b = GetDlgItem(hwnd, s->defId)) SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
        return 1;
    }
    case WM_SETFOCUS:
        if (GetFocus() == hwnd)
            if (HWindow first = FirstTabStop(hwnd)) SetFocus(first);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LResult>(s->font);
    // Reached when the procedure returns 0 for this message. Clearing the slot after the delete
    // sends later messages straight to DefWindowProc.
    case WM_NCDESTROY:
        DeleteObject(s->font);
        delete s;
        SetWindowExtra(hwnd, 0, 0);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

static LResult DialogClassProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) { return DefDlgProc(hwnd, msg, wp, lp); }

void RegisterDialogClass() {
    TWindowClass cls;
    cls.name = kDialogClass;
    cls.style = CS_DBLCLKS | CS_SAVEBITS;
    cls.proc = DialogClassProc;
    cls.windowExtra = 2 * static_cast<int>(sizeof(LParam));
    cls.background = GetSysColorBrush(COLOR_BTNFACE);
    RegisterWindowClass(cls);
}

TSize DialogBaseUnitsOf(const std::string& face, int pointSize) {
    HFont font = CreateFont(face, -MulDiv(pointSize, 96, 72));
    TSize s = MeasureBase(font);
    DeleteObject(font);
    return s;
}

// The window is created hidden, given its state, resized for its frame, filled with controls, sent
// WM_INITDIALOG and then shown. Returns null if the window cannot be created or is destroyed along
// the way.
HWindow CreateDialogIndirectParam(const TDialogTemplate& tmpl, HWindow parent, TDlgProc proc, LParam param) {
    auto* state = new TDialogState();
    state->proc = proc;
    state->font = CreateFont(tmpl.fontFace, -MulDiv(tmpl.pointSize, 96, 72));
    state->base = MeasureBase(state->font);
    const TSize b = state->base;
    // With a 6x13 base, 7 units across become (42 + 2) / 4 = 11 pixels, and 14 units down become
    // (182 + 4) / 8 = 23.
    auto px = [&](int v) { return MulDiv(v, b.cx, 4); };
    auto py = [&](int v) { return MulDiv(v, b.cy, 8); };
    bool child = (tmpl.style & WS_CHILD) || (tmpl.style & DS_CONTROL);
    // WS_VISIBLE is held back so that the dialog does not appear before WM_INITDIALOG has filled
    // it.
    std::uint32_t style = (tmpl.style & ~WS_VISIBLE) | (child ? WS_CHILD : 0);
    std::uint32_t exStyle = tmpl.exStyle | (child ? WS_EX_CONTROLPARENT : 0);
    int cw = px(tmpl.cx), ch = py(tmpl.cy);
    int x = px(tmpl.x), y = py(tmpl.y);
    // Create at the client size first; the frame is added once the window exists.
    HWindow dlg = CreateWindowEx(exStyle, kDialogClass, tmpl.caption, style, x, y, cw, ch, parent, 0, 0);
    if (!dlg) {
        DeleteObject(state->font);
        delete state;
        return nullptr;
    }
    // From here WM_NCDESTROY owns the cleanup. Messages sent during CreateWindowEx came before the
    // state was attached and did not reach the procedure.
    SetWindowExtra(dlg, 0, reinterpret_cast<LParam>(state));
    TGuiRect in = GetNonClientInsets(dlg);
    int ww = cw + in.left + in.right, wh = ch + in.top + in.bottom;
    if (!child) {
        TGuiRect owner{0, 0, GetScreenSize().cx, GetScreenSize().cy};
        if (HWindow o = GetTopLevel(parent)) GetWindowRect(o, &owner);
        if (tmpl.style & DS_CENTER) {
            // An owner at left 100 and 800 wide centres a 300 wide dialog at 100 + 500 / 2 = 350.
            // Without an owner the screen rectangle is used.
            x = owner.left + (owner.Width() - ww) / 2;
            y = owner.top + (owner.Height() - wh) / 2;
        } else if (parent) {
            x += owner.left;
            y += owner.top;
        }
        TSize screen = GetScreenSize();
        // The inner max keeps the upper bound from falling below 0, which std::clamp requires; a
        // dialog larger than the screen starts at 0.
        x = std::clamp(x, 0, std::max(0, screen.cx - ww));
        y = std::clamp(y, 0, std::max(0, screen.cy - wh));
    }
    MoveWindow(dlg, x, y, ww, wh, false);
    for (const TDialogItem& item : tmpl.items) {
        HWindow c = CreateWindowEx(item.exStyle, item.className, item.text, item.style | WS_CHILD, px(item.x), py(item.y),
                                   px(item.cx), py(item.cy), dlg, item.id, 0);
        if (c) {
            SendMessage(c, WM_SETFONT, reinterpret_cast<WParam>(state->font), 0);
            // The low four style bits mean a button type just for buttons, hence the class check.
            // If several items are default buttons, the last one wins.
            if ((GetWindowStyle(c) & 0xF) == BS_DEFPUSHBUTTON && GetWindowClassName(c) == kButtonClass) {
                state->defId = item.id;
                state->hasDefId = true;
            }
        }
    }
    if (!IsWindow(dlg)) return nullptr;
    HWindow focusBefore = GetFocus();
    bool focusFirst = SendMessage(dlg, WM_INITDIALOG, reinterpret_cast<WParam>(FirstTabStop(dlg)), param) != 0;
    if (!IsWindow(dlg)) return nullptr;
    // Focus that the procedure moved into the dialog is kept, even if it returned non-zero.
    bool procFocused = GetFocus() != focusBefore && IsChild(dlg, GetFocus());
    if (tmpl.style & WS_VISIBLE) ShowWindow(dlg, SW_SHOW);
    if (IsWindow(dlg) && focusFirst && !procFocused && !child)
        if (HWindow first = FirstTabStop(dlg)) SetFocus(first);
    return IsWindow(dlg) ? dlg : nullptr;
}

// The window is not destroyed here, so a modeless dialog has to be destroyed by its owner. Calling
// it again replaces the earlier result.
bool EndDialog(HWindow dialog, LResult result) {
    TDialogState* s = IsWindow(dialog) ? StateOf(dialog) : nullptr;
    if (!s) return false;
    s->ended = true;
    s->result = result;
    return true;
}

LResult DialogBoxIndirectParam(const TDialogTemplate& tmpl, HWindow owner, TDlgProc proc, LParam param) {
    TDialogTemplate t = tmpl;
    t.style = (t.style & ~(WS_CHILD | DS_CONTROL)) & ~WS_VISIBLE;
    HWindow ownerTop = GetTopLevel(owner);
    HWindow dlg = CreateDialogIndirectParam(t, owner, proc, param);
    if (!dlg) return -1;
    // An owner that is already disabled, say by an outer modal dialog, is left disabled
    // afterwards.
    bool ownerWasEnabled = ownerTop && IsWindowEnabled(ownerTop);
    if (ownerWasEnabled) EnableWindow(ownerTop, false);
    TDialogState* s = StateOf(dlg);
    // A procedure that calls EndDialog during WM_INITDIALOG ends the dialog without it being
    // shown.
    if (!s->ended) {
        ShowWindow(dlg, SW_SHOW);
        if (IsWindow(dlg) && !IsChild(dlg, GetFocus()))
            if (HWindow first = FirstTabStop(dlg)) SetFocus(first);
    }
    bool ran = RunModalLoop([&] { return !IsWindow(dlg) || StateOf(dlg)->ended; }, dlg);
    if (!ran && IsWindow(dlg) && !StateOf(dlg)->ended) {
        // Nothing more can happen (headless without a driver): cancel as the user would.
        SendMessage(dlg, WM_COMMAND, MakeWParam(IDCANCEL, 0), reinterpret_cast<LParam>(GetDlgItem(dlg, IDCANCEL)));
        if (IsWindow(dlg) && !StateOf(dlg)->ended) EndDialog(dlg, -1);
    }
    // The result must be read before DestroyWindow frees the state. A dialog that was destroyed
    // from inside yields -1.
    LResult result = IsWindow(dlg) ? StateOf(dlg)->result : -1;
    // The owner is enabled before the dialog is hidden, so that it can take the activation back.
    if (ownerWasEnabled && IsWindow(ownerTop)) EnableWindow(ownerTop, true);
    if (IsWindow(dlg)) {
        ShowWindow(dlg, SW_HIDE);
        DestroyWindow(dlg);
    }
    if (ownerTop && IsWindow(ownerTop) && IsWindowVisible(ownerTop)) SetActiveWindow(ownerTop);
    return result;
}

TSize GetDialogBaseUnits(HWindow dialog) {
    TDialogState* s = IsWindow(dialog) ? StateOf(dialog) : nullptr;
    return s ? s->base : DialogBaseUnitsOf("MS Sans Serif", 8);
}

void MapDialogRect(HWindow dialog, TGuiRect* rect) {
    if (!rect) return;
    TSize b = GetDialogBaseUnits(dialog);
    *rect = {MulDiv(rect->left, b.cx, 4), MulDiv(rect->top, b.cy, 8), MulDiv(rect->right, b.cx, 4),
             MulDiv(rect->bottom, b.cy, 8)};
}

// The dialog keeps ownership of its font and deletes it on WM_NCDESTROY, so callers must neither
// delete it nor use it after that.
HFont GetDialogFont(HWindow dialog) {
    TDialogState* s = IsWindow(dialog) ? StateOf(dialog) : nullptr;
    return s ? s->font : GetDefaultGuiFont();
}

void SetDialogMsgResult(HWindow dialog, LResult result) {
    if (TDialogState* s = IsWindow(dialog) ? StateOf(dialog) : nullptr) s->msgResult = result;
}

LResult SendDlgItemMessage(HWindow dialog, int id, unsigned msg, WParam wp, LParam lp) {
    return SendMessage(GetDlgItem(dialog, id), msg, wp, lp);
}
void SetDlgItemText(HWindow dialog, int id, const std::string& text) { SetWindowText(GetDlgItem(dialog, id), text); }
std::string GetDlgItemText(HWindow dialog, int id) { return GetWindowText(GetDlgItem(dialog, id)); }
void SetDlgItemInt(HWindow dialog, int id, int value) { SetDlgItemText(dialog, id, std::to_string(value)); }
int GetDlgItemInt(HWindow dialog, int id, bool* ok) {
    std::string t = GetDlgItemText(dialog, id);
    char* end = nullptr;
    // Parsing stops at the first character that is not part of the number: "12abc" gives 12 with
    // ok true, while an empty text gives 0 with ok false.
    long v = std::strtol(t.c_str(), &end, 10);
    if (ok) *ok = end && end != t.c_str();
    return static_cast<int>(v);
}
void CheckDlgButton(HWindow dialog, int id, unsigned check) { SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0); }
unsigned IsDlgButtonChecked(HWindow dialog, int id) {
    return static_cast<unsigned>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}
