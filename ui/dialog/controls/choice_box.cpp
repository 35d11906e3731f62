/*
 * Runs the drop-down choice control as a window procedure over one heap-allocated state, which
 * WM_CREATE hangs on the window's user data and WM_NCDESTROY frees. Layout caches the arrow and
 * text rectangles whenever the size is read, and painting only uses those. A mouse press or an
 * opening key leads to a modal popup menu, and a changed choice is stored, repainted and then
 * reported to the parent. The functions that take a window handle look the state up again, change
 * it and invalidate the window without notifying.
 */
#include "ui/dialog/controls/choice_box.h"

#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/syscolors.h"
#include "ui/dialog/controls/control_paint.h"
#include "ui/dialog/draw_resources.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

namespace {

void Paint(TChoiceBoxState& s, TCanvas& c, const TGuiRect& client) {
    HBrush face = BrushOr(s.FaceBrush, COLOR_BTNFACE);
    HBrush fill = BrushOr(s.FillBrush, COLOR_BTNFACE);
    if (s.RoundedLook) {
        c.FillRect(client, face);
        c.SelectPen(s.Enabled ? ButtonTextPen() : GrayTextPen());
        c.SelectBrush(s.Enabled ? fill : face);
        // A corner as large as the height rounds both ends into half circles.
        const int corner = client.Height() - 1;
        c.RoundRect(client.left, client.top, client.right, client.bottom, corner, corner);
    } else {
        c.DrawFrameControl(client, DFCS_BUTTONPUSH | DFCS_INACTIVE);
    }
    // The text is left out when the box is not more than twice as wide as high: at height 20 it
    // appears from width 41. The count test also keeps clamp valid, because an empty list would
    // give it an upper bound of -1, below the lower one.
    if (s.ItemCount > 0 && s.Width > 2 * s.Height) {
        const int sel = std::clamp(s.Selection, 0, s.ItemCount - 1);
        c.SelectFont(FontOr(s.Font ? s.Font : DrawResources().ControlFont));
        c.SetBkMode(TRANSPARENT);
        c.SetBkColor(TextBackgroundFor(s.RoundedLook ? (s.Enabled ? fill : face) : face));
        c.SetTextColor(GetSysColor(s.Enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        c.DrawText(s.Items[static_cast<std::size_t>(sel)].Text, s.TextRect,
                   DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    if (s.Enabled)
        DrawTriangleGlyph(c, s.ArrowRect, s.ArrowGlyph, ButtonTextPen(), GetStockBrush(TStockBrush::Black), true);
    else DrawTriangleGlyph(c, s.ArrowRect, s.ArrowGlyph, GrayTextPen(), face, true);
}

// Opens the menu and waits in it until it closes. Focus changes, the menu's message loop and the
// notification can all run foreign code that destroys the box, so s may be used only after a fresh
// IsWindow test.
void Choose(TChoiceBoxState& s, HWindow hwnd) {
    SetFocus(hwnd);
    // The order matters: s.PopupMenu may be read only once the window is known to exist. A menu
    // already open means this call is nested inside another, which must not open a second one.
    if (!IsWindow(hwnd) || s.PopupMenu) return;
    HMenu menu = CreatePopupMenu();
    s.PopupMenu = menu;
    // Commands count from 1: a menu closed without a choice answers 0.
    for (int i = 0; i < s.ItemCount; ++i) {
        unsigned flags = MF_STRING | MFT_RADIOCHECK;
        if (i == s.Selection) flags |= MF_CHECKED | MF_DEFAULT;
        AppendMenu(menu, flags, static_cast<std::uintptr_t>(i) + 1, s.Items[static_cast<std::size_t>(i)].Text);
    }
    // Below the box (above it near the screen's bottom), never with an item under the
    // pointer, so the click that opened it cannot pick anything.
    TGuiRect box;
    GetWindowRect(hwnd, &box);
    // TPM_RETURNCMD hands back the command instead of posting it. Taking 1 off turns command 3
    // into index 2, and the 0 of a dismissed menu into -1, which the range test below rejects.
    const int chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_HIGHLIGHTCHECKED, box.left, box.bottom, hwnd, 0, &box) - 1;
    // The local handle is used because s may already be freed here.
    DestroyMenu(menu);
    if (!IsWindow(hwnd)) return; // destroyed while the menu was open; the state went with it
    s.PopupMenu = nullptr;
    // The count is tested again since items can be added or cleared while the menu is open.
    if (chosen >= 0 && chosen < s.ItemCount && chosen != s.Selection) {
        s.Selection = chosen;
        InvalidateRect(hwnd, nullptr, false);
        // The selection is stored before this, so a parent that asks for CB_GETCURSEL in its
        // handler gets the new index.
        NotifyCommandCode(hwnd, CBN_SELENDOK);
    }
    if (IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, false);
}

} // namespace

// Needs s.Client to be current. A 100 x 20 client gives the arrow the 14 x 14 square (83, 3)..(97,
// 17) and the text the span from x = 5 to 79, since 83 - 17 / 4 is 79.
void LayoutChoiceBox(TChoiceBoxState& s) {
    const int w = s.Client.Width(), h = s.Client.Height();
    s.ArrowRect = {w - h + 3, 3, w - 3, h - 3};
    s.TextRect = {s.Client.left + h / 4, s.Client.top, s.ArrowRect.left - s.ArrowRect.bottom / 4, s.Client.bottom};
}

TChoiceBoxState* GetChoiceBoxState(HWindow box) {
    // The class test comes first because another class may keep something quite different in its
    // user data.
    if (!IsWindow(box) || GetWindowClassName(box) != kChoiceBoxClass) return nullptr;
    return reinterpret_cast<TChoiceBoxState*>(GetWindowUserData(box));
}

int AddChoiceItem(HWindow box, const char* text) {
    TChoiceBoxState* s = GetChoiceBoxState(box);
    if (!s) return -1;
    TChoiceItem item;
    // Text starts zeroed and its last byte is never written, so a longer string stays terminated.
    // A null text adds an empty item.
    if (text) std::strncpy(item.Text, text, sizeof item.Text - 1);
    s->Items.push_back(item);
    // ItemCount mirrors Items.size() and has to be updated with every change to the vector, as
    // painting and the menu index by it.
    s->ItemCount = static_cast<std::int32_t>(s->Items.size());
    InvalidateRect(box, nullptr, false);
    return s->ItemCount - 1;
}

void ClearChoiceItems(HWindow box) {
    TChoiceBoxState* s = GetChoiceBoxState(box);
    if (!s) return;
    s->Items.clear();
    s->ItemCount = 0;
    s->Selection = 0;
    InvalidateRect(box, nullptr, false);
}

void SetChoiceSelection(HWindow box, int index) {
    TChoiceBoxState* s = GetChoiceBoxState(box);
    if (!s) return;
    // With three items, 7 becomes 2 and -1 becomes 0, so there is no "nothing selected" state.
    s->Selection = s->ItemCount > 0 ? std::clamp(index, 0, s->ItemCount - 1) : 0;
    InvalidateRect(box, nullptr, false);
}

// This flag is the control's own and the window itself stays enabled. The window procedure does
// the refusing of presses and keys.
void SetChoiceEnabled(HWindow box, bool enabled) {
    TChoiceBoxState* s = GetChoiceBoxState(box);
    if (!s || s->Enabled == (enabled ? 1 : 0)) return;
    s->Enabled = enabled ? 1 : 0;
    InvalidateRect(box, nullptr, false);
}

LResult ChoiceBoxWndProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    auto* s = reinterpret_cast<TChoiceBoxState*>(GetWindowUserData(hwnd));
    if (msg == WM_CREATE) {
        s = new (std::nothrow) TChoiceBoxState();
        // Creation still succeeds without a state; the window then passes its messages to
        // DefWindowProc.
        if (!s) {
            MessageBeep(MB_ICONINFORMATION);
            return 0;
        }
        const TDrawResources& res = DrawResources();
        s->Window = hwnd;
        GetClientRect(hwnd, &s->Client);
        s->Width = s->Client.Width();
        s->Height = s->Client.Height();
        s->FillBrush = res.LightFaceBrush;
        s->FaceBrush = res.FaceBrush;
        s->Font = res.ControlFont;
        LayoutChoiceBox(*s);
        SetWindowUserData(hwnd, reinterpret_cast<LParam>(s));
        return 0;
    }
    // Messages also arrive before WM_CREATE has stored the state.
    if (!s) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_NCDESTROY:
        // Cleared before the delete, so a late message finds null and not a freed state.
        SetWindowUserData(hwnd, 0);
        delete s; // an open menu belongs to the running Choose, which destroys it

        return 0;
    case WM_SIZE:
        GetClientRect(hwnd, &s->Client);
        s->Width = s->Client.Width();
        s->Height = s->Client.Height();
        LayoutChoiceBox(*s);
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erase as done: the buffered paint covers the whole client area, and erasing
        // first would flicker.
        return 1;
    case WM_PAINT:
        PaintBuffered(hwnd, [s](TCanvas& c, const TGuiRect& r) { Paint(*s, c, r); });
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        if (!s->Enabled) break;
        // The state may be gone after this call, so return without touching s.
        Choose(*s, hwnd);
        return 0;
    case WM_GETDLGCODE:
        // Keeps the dialog from using the arrow keys to move the focus, so VK_DOWN reaches
        // WM_KEYDOWN.
        return DLGC_WANTARROWS;
    case WM_KEYDOWN:
        // Reached with Tab, the box opens from the keyboard as a drop-down list does.
        if (s->Enabled && (wp == VK_SPACE || wp == VK_DOWN || wp == VK_F4)) {
            Choose(*s, hwnd);
            return 0;
        }
        break;
    case CB_ADDSTRING:
        return AddChoiceItem(hwnd, reinterpret_cast<const char*>(lp));
    case CB_RESETCONTENT:
        ClearChoiceItems(hwnd);
        return 0;
    case CB_SETCURSEL:
        SetChoiceSelection(hwnd, static_cast<int>(static_cast<std::intptr_t>(wp)));
        return s->Selection;
    case CB_GETCURSEL:
        return s->Selection;
    case CB_GETCOUNT:
        return s->ItemCount;
    case CB_GETLBTEXT:
        // Here lp points to a std::string, not to a character buffer as with a system combo box.
        if (static_cast<std::intptr_t>(wp) < 0 || static_cast<std::intptr_t>(wp) >= s->ItemCount || !lp) return -1;
        *reinterpret_cast<std::string*>(lp) = s->Items[wp].Text;
        return static_cast<LResult>(std::strlen(s->Items[wp].Text));
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}
