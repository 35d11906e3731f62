// Push buttons (text, bitmap, flat, owner-drawn, default), check boxes (plain,
// automatic, push-like) and group boxes: the "BUTTON" class.
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"

namespace {

// Implements one window procedure for push buttons, check boxes and group boxes, told apart by the
// low four style bits. The state struct is allocated in WM_CREATE, kept in the window's extra
// storage and freed in WM_NCDESTROY. Input handlers change its flags and invalidate the window,
// and WM_PAINT later draws from those flags. A completed press by mouse or space bar, or a
// BM_CLICK, ends in Click, which toggles automatic check boxes and notifies the parent.
struct TButton {
    unsigned check = BST_UNCHECKED;
    bool pushed = false;   // drawn pressed
    bool tracking = false; // left button went down on it
    bool hover = false;
    // Null means the default GUI font. The button borrows both the font and the image and frees
    // neither, so they must outlive their use here.
    HFont font = nullptr;
    HBitmap image = nullptr;
};

// Null before WM_CREATE has run and again after WM_NCDESTROY.
TButton* Get(HWindow hwnd) { return reinterpret_cast<TButton*>(GetWindowExtra(hwnd, 0)); }
// The type is a number, not a set of flags: BS_AUTOCHECKBOX (3) contains the bits of types 1 and
// 2, so compare the masked value for equality.
std::uint32_t Type(HWindow hwnd) { return GetWindowStyle(hwnd) & BS_TYPEMASK; }
bool IsCheckBox(HWindow hwnd) { return Type(hwnd) == BS_CHECKBOX || Type(hwnd) == BS_AUTOCHECKBOX; }
// Also true for group boxes and owner-drawn buttons, which is why PaintButton deals with those two
// first.
bool IsPushLike(HWindow hwnd) { return !IsCheckBox(hwnd) || (GetWindowStyle(hwnd) & BS_PUSHLIKE); }

// Blends each channel from a (0 percent) towards b (100 percent). A channel of 240 mixed 12
// percent towards 0 becomes 240 - 28 = 212, as the division drops the fraction.
TColor Mix(TColor a, TColor b, int percentB) {
    auto m = [&](int x, int y) { return x + (y - x) * percentB / 100; };
    return RGBColor(m(RedOf(a), RedOf(b)), m(GreenOf(a), GreenOf(b)), m(BlueOf(a), BlueOf(b)));
}

void DrawImage(TCanvas& c, const TBitmap& image, TGuiRect area, bool disabled) {
    int x = area.left + (area.Width() - image.width) / 2;
    int y = area.top + (area.Height() - image.height) / 2;
    // The top-left pixel defines the transparent colour, so the picture must have at least one
    // pixel and its corner must be background.
    TColor key = PixelToColor(image.At(0, 0));
    if (!disabled) {
        DrawTransparentBitmap(c, x, y, image, key);
        return;
    }
    // Disabled pictures without their own grey version: embossed grey.
    for (int j = 0; j < image.height; ++j)
        for (int i = 0; i < image.width; ++i) {
            TColor p = PixelToColor(image.At(i, j));
            if (p == key) continue;
            // Weighted brightness in 0..255. Dark pixels become grey and light ones are dropped,
            // letting the face show through: pure red gives 76 and is drawn, pure yellow gives 226
            // and is not.
            int lum = (RedOf(p) * 30 + GreenOf(p) * 59 + BlueOf(p) * 11) / 100;
            if (lum < 160) c.SetPixel(x + i, y + j, GetSysColor(COLOR_GRAYTEXT));
        }
}

// Draws the face and border without the content. The caller decides what counts as down, so a
// checked push-like check box looks the same as a held button.
void PaintPushFace(HWindow hwnd, TButton* b, TCanvas& c, TGuiRect r, bool down) {
    const std::uint32_t style = GetWindowStyle(hwnd);
    const bool enabled = IsWindowEnabled(hwnd);
    const TColor face = GetSysColor(COLOR_BTNFACE);
    // Flat buttons have no border at rest; an edge or frame appears while pressed, or while
    // hovered and enabled.
    if (style & BS_FLAT) {
        c.FillRect(r, GetSysColorBrush(COLOR_BTNFACE));
        if (down) {
            TBrush fill{Mix(face, RGBColor(0, 0, 0), 8)};
            c.FillRect(r.Inflate(-1, -1), &fill);
            c.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT);
        } else if (b->hover && enabled) {
            TBrush fill{Mix(face, RGBColor(255, 255, 255), 45)};
            c.FillRect(r.Inflate(-1, -1), &fill);
            TBrush frame{Mix(face, RGBColor(0, 0, 0), 30)};
            c.FrameRect(r, &frame);
        }
        return;
    }
    const bool isDefault = Type(hwnd) == BS_DEFPUSHBUTTON;
    // A soft vertical gradient, darker while pressed.
    TColor top = down ? Mix(face, RGBColor(0, 0, 0), 12) : Mix(face, RGBColor(255, 255, 255), 70);
    TColor bottom = down ? Mix(face, RGBColor(0, 0, 0), 4) : Mix(face, RGBColor(0, 0, 0), 3);
    // The outermost pixels are left to the border. The blend follows the row's position: in a face
    // 20 high, row 10 is mixed at 50 percent.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        TBrush line{Mix(top, bottom, (y - r.top) * 100 / std::max(1, r.Height()))};
        c.FillRect({r.left + 1, y, r.right - 1, y + 1}, &line);
    }
    // Disabled wins over default, so a disabled default button loses its highlight border.
    TColor border = !enabled ? Mix(face, RGBColor(0, 0, 0), 22)
                    : isDefault ? GetSysColor(COLOR_HIGHLIGHT)
                                : Mix(face, RGBColor(0, 0, 0), 42);
    TPen pen{PS_SOLID, 1, border};
    HPen oldPen = c.SelectPen(&pen);
    // With the null brush the rounded rectangle is an outline and does not cover the gradient.
    HBrush oldBrush = c.SelectBrush(GetStockBrush(TStockBrush::Null));
    c.RoundRect(r.left, r.top, r.right, r.bottom, 4, 4);
    if (isDefault && enabled) c.RoundRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, 3, 3);
    // The pen is local to this function, so it must be deselected before returning.
    c.SelectPen(oldPen);
    c.SelectBrush(oldBrush);
}

void PaintButton(HWindow hwnd, TButton* b, TCanvas& c) {
    TGuiRect r;
    GetClientRect(hwnd, &r);
    const std::uint32_t style = GetWindowStyle(hwnd);
    const bool enabled = IsWindowEnabled(hwnd);
    const bool focused = GetFocus() == hwnd;
    const std::string text = GetWindowText(hwnd);
    c.SelectFont(b->font ? b->font : GetDefaultGuiFont());
    c.SetBkMode(TRANSPARENT);
    c.SetTextColor(GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    const unsigned prefix = 0;

    // The parent paints the content during the SendMessage call. The struct and its canvas are
    // valid only until that call returns, so the handler must not keep pointers to them.
    if (Type(hwnd) == BS_OWNERDRAW) {
        TDrawItemStruct dis;
        dis.ctlId = static_cast<unsigned>(GetDlgCtrlID(hwnd));
        dis.itemState = (b->pushed ? ODS_SELECTED : 0) | (enabled ? 0 : ODS_DISABLED) | (focused ? ODS_FOCUS : 0);
        dis.hwndItem = hwnd;
        dis.hdc = &c;
        dis.rcItem = r;
        c.FillRect(r, GetSysColorBrush(COLOR_BTNFACE));
        SendMessage(GetParent(hwnd), WM_DRAWITEM, dis.ctlId, reinterpret_cast<LParam>(&dis));
        return;
    }
    if (Type(hwnd) == BS_GROUPBOX) {
        c.FillRect(r, ParentBackground(hwnd));
        TTextMetrics tm = c.GetTextMetrics();
        // Starting the frame half a text height down lets the caption sit across its top line.
        TGuiRect frame{r.left, r.top + tm.height / 2, r.right, r.bottom};
        c.DrawEdge(frame, EDGE_ETCHED, BF_RECT);
        if (!text.empty()) {
            TSize ext = c.GetTextExtent(text);
            // Clears the line behind the caption with 2 pixels to spare on each side: a text 50
            // wide occupies x 8 to 58 and the gap runs from 6 to 60.
            c.FillRect({r.left + 6, r.top, r.left + 10 + ext.cx, r.top + tm.height}, ParentBackground(hwnd));
            c.DrawText(text, {r.left + 8, r.top, r.right, r.top + tm.height}, DT_LEFT | DT_SINGLELINE | prefix);
        }
        return;
    }
    if (IsPushLike(hwnd)) {
        // A checked push-like check box stays down after the mouse button is released.
        bool down = b->pushed || (IsCheckBox(hwnd) && b->check == BST_CHECKED);
        PaintPushFace(hwnd, b, c, r, down);
        TGuiRect content = r.Inflate(-3, -3);
        if (down) content = content.Offset(1, 1);
        // Without a usable image, a bitmap button falls back to its text.
        if ((style & BS_BITMAP) && b->image && b->image->width > 0) {
            DrawImage(c, *b->image, content, !enabled);
        } else {
            c.DrawText(text, content, DT_CENTER | DT_VCENTER | DT_SINGLELINE | prefix);
        }
        if (focused && !(style & BS_FLAT)) c.DrawFocusRect(r.Inflate(-3, -3));
        return;
    }
    // Check box: a box at the left, the text beside it.
    c.FillRect(r, ParentBackground(hwnd));
    const int box = 13;
    int by = r.top + (r.Height() - box) / 2;
    TGuiRect boxRect{r.left, by, r.left + box, by + box};
    TBrush fill{enabled ? (b->pushed ? RGBColor(225, 225, 225) : RGBColor(255, 255, 255)) : GetSysColor(COLOR_BTNFACE)};
    c.FillRect(boxRect, &fill);
    TBrush frame{enabled ? RGBColor(112, 112, 112) : RGBColor(170, 170, 170)};
    c.FrameRect(boxRect, &frame);
    if (b->check == BST_CHECKED) {
        TPen ink{PS_SOLID, 2, enabled ? RGBColor(30, 30, 30) : GetSysColor(COLOR_GRAYTEXT)};
        HPen old = c.SelectPen(&ink);
        TPoint mark[3] = {{boxRect.left + 3, by + 6}, {boxRect.left + 5, by + 9}, {boxRect.left + 10, by + 3}};
        c.MoveTo(mark[0].x, mark[0].y);
        c.LineTo(mark[1].x, mark[1].y);
        c.LineTo(mark[2].x, mark[2].y);
        c.SelectPen(old);
    }
    TGuiRect textRect{r.left + box + 5, r.top, r.right, r.bottom};
    c.DrawText(text, textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | prefix);
    if (focused && !text.empty()) {
        TSize ext = c.GetTextExtent(text);
        int th = c.GetTextMetrics().height;
        int ty = r.top + (r.Height() - th) / 2;
        // The rectangle hugs the text and is cut off at the client's right edge when the text is
        // too long.
        c.DrawFocusRect({textRect.left - 1, ty, std::min(r.right, textRect.left + ext.cx + 1), ty + th});
    }
}

// The check state flips before the parent is told, so a handler that asks for BM_GETCHECK gets the
// new value. A plain BS_CHECKBOX is not toggled; its parent has to set it. The notification comes
// last because the parent may destroy the button while handling it, after which b must not be
// used.
void Click(HWindow hwnd, TButton* b) {
    if (Type(hwnd) == BS_AUTOCHECKBOX) {
        b->check = b->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        InvalidateRect(hwnd, nullptr, false);
    }
    NotifyParent(hwnd, BN_CLICKED);
}

LResult ButtonProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TButton* b = Get(hwnd);
    switch (msg) {
    case WM_CREATE:
        SetWindowExtra(hwnd, 0, reinterpret_cast<LParam>(new TButton()));
        return 0;
    case WM_NCDESTROY:
        delete b;
        SetWindowExtra(hwnd, 0, 0);
        return 0;
    default:
        break;
    }
    // Creation and destruction are handled above; other messages that arrive while there is no
    // state get default handling.
    if (!b) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas dc = BeginPaint(hwnd, &ps);
        PaintButton(hwnd, b, *dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        b->font = reinterpret_cast<HFont>(wp);
        if (lp) InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LResult>(b->font);
    case WM_SETTEXT: {
        // The default handling stores the new text, so it runs before the repaint is requested.
        LResult r = DefWindowProc(hwnd, msg, wp, lp);
        InvalidateRect(hwnd, nullptr, false);
        return r;
    }
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // If the focus leaves while the space bar is held, its release goes elsewhere, so the
        // press is dropped here without a click. A mouse press is left alone because the capture
        // still governs it.
        if (msg == WM_KILLFOCUS && b->pushed && !b->tracking) b->pushed = false;
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_GETDLGCODE:
        if (IsCheckBox(hwnd) || Type(hwnd) == BS_GROUPBOX) return DLGC_BUTTON;
        return DLGC_BUTTON | (Type(hwnd) == BS_DEFPUSHBUTTON ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (Type(hwnd) == BS_GROUPBOX) return 0;
        // Flat buttons leave the focus where it is, which fits their lack of a focus rectangle.
        if (!(GetWindowStyle(hwnd) & BS_FLAT)) SetFocus(hwnd);
        // The capture ensures that the release is seen even when the pointer has left the button.
        SetCapture(hwnd);
        b->tracking = true;
        b->pushed = true;
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_MOUSEMOVE: {
        TGuiRect r;
        GetClientRect(hwnd, &r);
        bool inside = r.Contains(LParamToPoint(lp));
        if (!b->hover && inside) {
            b->hover = true;
            InvalidateRect(hwnd, nullptr, false);
        }
        // Dragging off the button lifts it and dragging back presses it again, while tracking
        // stays set throughout.
        if (b->tracking && inside != b->pushed) {
            b->pushed = inside;
            InvalidateRect(hwnd, nullptr, false);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        if (b->hover) {
            b->hover = false;
            InvalidateRect(hwnd, nullptr, false);
        }
        return 0;
    case WM_LBUTTONUP: {
        if (!b->tracking) return 0;
        TGuiRect r;
        GetClientRect(hwnd, &r);
        bool inside = r.Contains(LParamToPoint(lp));
        // The flags are cleared before the capture is released, so that the resulting
        // WM_CAPTURECHANGED finds no press to cancel.
        b->tracking = false;
        b->pushed = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, false);
        // Releasing outside cancels the click. The window is checked because b is freed along with
        // it.
        if (inside && IsWindow(hwnd)) Click(hwnd, b);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture in mid-press, for example to another window, cancels the press
        // without a click.
        if (b->tracking) {
            b->tracking = false;
            b->pushed = false;
            InvalidateRect(hwnd, nullptr, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wp == VK_SPACE && Type(hwnd) != BS_GROUPBOX) {
            b->pushed = true;
            InvalidateRect(hwnd, nullptr, false);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wp, lp);
    case WM_KEYUP:
        // A click needs the press to have started here, so a space released after the focus moved
        // in does nothing. While the mouse is tracking, the release of the mouse button decides
        // instead.
        if (wp == VK_SPACE && b->pushed && !b->tracking) {
            b->pushed = false;
            InvalidateRect(hwnd, nullptr, false);
            Click(hwnd, b);
            return 0;
        }
        return DefWindowProc(hwnd, msg, wp, lp);
    case WM_CHAR:
        return 0;
    case BM_CLICK:
        // Clicks at once, with no pressed look, and is ignored while the button is disabled.
        if (IsWindowEnabled(hwnd)) Click(hwnd, b);
        return 0;
    case BM_GETCHECK:
        return b->check;
    case BM_SETCHECK:
        // Any non-zero wParam means checked. The parent is not notified, so setting the state from
        // its own handler cannot loop.
        if (b->check != (wp ? BST_CHECKED : BST_UNCHECKED)) {
            b->check = wp ? BST_CHECKED : BST_UNCHECKED;
            InvalidateRect(hwnd, nullptr, false);
        }
        return 0;
    case BM_GETSTATE:
        return b->check | (b->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    // Changes the pressed look without producing a click.
    case BM_SETSTATE:
        if (b->pushed != (wp != 0)) {
            b->pushed = wp != 0;
            InvalidateRect(hwnd, nullptr, false);
        }
        return 0;
    case BM_SETSTYLE:
        // Replaces just the type bits, keeping flags such as BS_FLAT and BS_BITMAP and the window
        // styles.
        SetWindowStyle(hwnd, (GetWindowStyle(hwnd) & ~BS_TYPEMASK) | (static_cast<std::uint32_t>(wp) & BS_TYPEMASK));
        if (lp) InvalidateRect(hwnd, nullptr, false);
        return 0;
    case BM_GETIMAGE:
        return reinterpret_cast<LResult>(b->image);
    case BM_SETIMAGE: {
        HBitmap old = b->image;
        b->image = reinterpret_cast<HBitmap>(lp);
        InvalidateRect(hwnd, nullptr, false);
        // Handing back the previous image lets the caller, who owns it, release it.
        return reinterpret_cast<LResult>(old);
    }
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterButtonClass() {
    TWindowClass cls;
    cls.name = kButtonClass;
    cls.style = CS_DBLCLKS;
    cls.proc = ButtonProc;
    // Room for one pointer-sized slot, the one at offset 0 that holds the button's state.
    cls.windowExtra = sizeof(LParam);
    cls.background = GetSysColorBrush(COLOR_BTNFACE);
    RegisterWindowClass(cls);
}
