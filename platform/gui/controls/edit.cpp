// Single-line edit box: typing, caret, selection by mouse and Shift+arrows,
// read-only and centred variants (the "EDIT" class). There is no clipboard.
// The caret does not blink, so pictures do not depend on time.
#include "platform/gui/controls.h"
#include "platform/gui/font_engine.h"
#include "platform/gui/syscolors.h"

#include <algorithm>

namespace {

// Per-window state, owned through slot 0 of the window's extra storage from WM_CREATE to
// WM_NCDESTROY. Text is kept as whole code points, so caret, anchor and limit count characters
// rather than UTF-8 bytes.
struct TEdit {
    std::u32string text;
    // Caret and anchor are positions between characters, from 0 to the text length. The selection
    // is the span between them in either order, and it is empty when they are equal.
    int caret = 0;
    int anchor = 0;
    int scroll = 0; // pixels hidden at the left
    // True while a mouse drag that began in this control is extending the selection.
    bool selecting = false;
    int limit = 30000;
    HFont font = nullptr;
};

// Blank pixels kept at the left and right of the text.
constexpr int kPad = 3;

TEdit* Get(HWindow hwnd) { return reinterpret_cast<TEdit*>(GetWindowExtra(hwnd, 0)); }
bool ReadOnly(HWindow hwnd) { return (GetWindowStyle(hwnd) & ES_READONLY) != 0; }

// Packs six bits into each continuation byte. U+00E9 becomes C3 A9 in the two-byte branch, and
// U+20AC becomes E2 82 AC in the three-byte one.
std::string ToUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) out.push_back(static_cast<char>(c));
        else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

TFontFace* Face(const TEdit* e) {
    HFont f = e->font ? e->font : GetDefaultGuiFont();
    return f->impl.get();
}

// Pixel width of the first count characters. The prefix is measured afresh on each call, and the
// result is 0 when the font has no face.
int Width(const TEdit* e, int count) {
    TFontFace* face = Face(e);
    return face ? face->TextWidth(e->text.substr(0, static_cast<std::size_t>(count))) : 0;
}

// x of the start of the text in client coordinates.
int TextOrigin(HWindow hwnd, const TEdit* e) {
    TGuiRect r;
    GetClientRect(hwnd, &r);
    int total = Width(e, static_cast<int>(e->text.size()));
    int avail = r.Width() - 2 * kPad;
    std::uint32_t align = GetWindowStyle(hwnd) & 0x3;
    // Alignment applies only while the text fits. With a client width of 100, avail is 94; text 40
    // wide starts at 30 when centred and at 57 when right-aligned. Longer text is placed by the
    // scroll offset whatever the alignment.
    if (total <= avail) {
        if (align == ES_CENTER) return kPad + (avail - total) / 2;
        if (align == ES_RIGHT) return kPad + avail - total;
    }
    return kPad - e->scroll;
}

// Scrolls just far enough to show the caret. With avail 94, a caret at 120 and scroll 0, scroll
// becomes 26 and the caret lands on the right edge of the text area. The final clamp pulls the
// text back after deletions, so that no needless gap stays at the right. It must run after changes
// to text, caret or font.
void KeepCaretVisible(HWindow hwnd, TEdit* e) {
    TGuiRect r;
    GetClientRect(hwnd, &r);
    int avail = std::max(1, r.Width() - 2 * kPad);
    int x = Width(e, e->caret);
    if (x - e->scroll > avail) e->scroll = x - avail;
    if (x < e->scroll) e->scroll = x;
    int total = Width(e, static_cast<int>(e->text.size()));
    e->scroll = std::clamp(e->scroll, 0, std::max(0, total - avail));
}

// Finds the caret position nearest to x by comparing it with the middle of each character. With
// origin 3 and characters 10 wide, the first middle is 8, so x = 7 gives 0 and x = 9 gives 1.
// Points left of the text give 0, and points right of it give its length.
int IndexFromX(HWindow hwnd, const TEdit* e, int x) {
    int origin = TextOrigin(hwnd, e);
    int best = 0;
    int n = static_cast<int>(e->text.size());
    for (int i = 0; i <= n; ++i) {
        int xi = origin + Width(e, i);
        if (i > 0) {
            int prev = origin + Width(e, i - 1);
            if (x < (prev + xi) / 2) break;
        }
        best = i;
    }
    return best;
}

// Common last step of text changes. It copies the text into the window's own caption, then fixes
// the scroll, repaints and tells the parent.
void Changed(HWindow hwnd, TEdit* e, bool notify) {
    // DefWindowProc is called directly because sending WM_SETTEXT would come back to EditProc,
    // reset the caret and call Changed again without end.
    DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LParam>(ToUtf8(e->text).c_str()));
    KeepCaretVisible(hwnd, e);
    InvalidateRect(hwnd, nullptr, false);
    if (notify) NotifyParent(hwnd, EN_CHANGE);
}

// Typing, deleting and EM_REPLACESEL all come through here; an empty selection makes it a plain
// insertion, and an empty string makes it a deletion.
void ReplaceSelection(HWindow hwnd, TEdit* e, const std::u32string& with) {
    int a = std::min(e->caret, e->anchor), b = std::max(e->caret, e->anchor);
    // Only as much as the limit leaves room for goes in, counting the selected characters as
    // freed. With limit 10, 9 characters and 2 selected, the room is 10 - (9 - 2) = 3. If the
    // limit was lowered below the present length, the room is held at 0.
    std::u32string ins = with.substr(0, static_cast<std::size_t>(
                                            std::max(0, e->limit - (static_cast<int>(e->text.size()) - (b - a)))));
    e->text.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), ins);
    e->caret = e->anchor = a + static_cast<int>(ins.size());
    Changed(hwnd, e, true);
}

// Clamps the target, so callers may pass caret - 1 or caret + 1 without checking the ends. With
// extend the anchor stays put and the selection grows or shrinks; otherwise the selection
// collapses.
void MoveCaret(HWindow hwnd, TEdit* e, int to, bool extend) {
    e->caret = std::clamp(to, 0, static_cast<int>(e->text.size()));
    if (!extend) e->anchor = e->caret;
    KeepCaretVisible(hwnd, e);
    InvalidateRect(hwnd, nullptr, false);
}

void Paint(HWindow hwnd, TEdit* e, TCanvas& c) {
    TGuiRect r;
    GetClientRect(hwnd, &r);
    bool enabled = IsWindowEnabled(hwnd);
    bool focused = GetFocus() == hwnd;
    c.FillRect(r, GetSysColorBrush(ReadOnly(hwnd) || !enabled ? COLOR_BTNFACE : COLOR_WINDOW));
    c.SelectFont(e->font ? e->font : GetDefaultGuiFont());
    c.SetBkMode(TRANSPARENT);
    TTextMetrics tm = c.GetTextMetrics();
    int y = (r.Height() - tm.height) / 2;
    int origin = TextOrigin(hwnd, e);
    c.IntersectClip({1, 0, r.right - 1, r.bottom});
    int a = std::min(e->caret, e->anchor), b = std::max(e->caret, e->anchor);
    if (focused && a != b) {
        c.FillRect({origin + Width(e, a), y, origin + Width(e, b), y + tm.height}, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
    c.SetTextColor(GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    c.TextOut(origin, y, ToUtf8(e->text));
    // The whole text is drawn a second time in the highlight colour, clipped to the selection.
    // Both passes start at the same origin, so the glyphs line up. The old clip must return before
    // the caret is drawn, as the caret stands at an edge of the selection.
    if (focused && a != b) {
        TGuiRect sel{origin + Width(e, a), y, origin + Width(e, b), y + tm.height};
        TGuiRect old = c.IntersectClip(sel);
        c.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
        c.TextOut(origin, y, ToUtf8(e->text));
        c.SetClip(old);
    }
    if (focused) {
        int x = origin + Width(e, e->caret);
        TBrush ink{GetSysColor(COLOR_WINDOWTEXT)};
        c.FillRect({x, y, x + 1, y + tm.height}, &ink);
    }
}

LResult EditProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    TEdit* e = Get(hwnd);
    switch (msg) {
    case WM_CREATE: {
        auto* st = new TEdit();
        const auto* cs = reinterpret_cast<const TCreateStruct*>(lp);
        // The window name given at creation becomes the initial text, without an EN_CHANGE.
        st->text = DecodeUtf8(cs->name);
        SetWindowExtra(hwnd, 0, reinterpret_cast<LParam>(st));
        return 0;
    }
    case WM_NCDESTROY:
        delete e;
        SetWindowExtra(hwnd, 0, 0);
        return 0;
    default:
        break;
    }
    // Below this point e is non-null; messages outside the life of the state get default handling.
    if (!e) return DefWindowProc(hwnd, msg, wp, lp);
    const bool shift = IsKeyDown(VK_SHIFT);
    switch (msg) {
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas c = BeginPaint(hwnd, &ps);
        Paint(hwnd, e, *c);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFONT:
        e->font = reinterpret_cast<HFont>(wp);
        // Character widths change with the font, so the old scroll offset may no longer show the
        // caret.
        KeepCaretVisible(hwnd, e);
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LResult>(e->font);
    // Null text counts as empty, and text over the limit is cut. Caret and scroll return to the
    // start before Changed measures the new text, and the parent gets EN_CHANGE for this too.
    case WM_SETTEXT:
        e->text = DecodeUtf8(lp ? reinterpret_cast<const char*>(lp) : "");
        if (static_cast<int>(e->text.size()) > e->limit) e->text.resize(static_cast<std::size_t>(e->limit));
        e->caret = e->anchor = 0;
        e->scroll = 0;
        Changed(hwnd, e, true);
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case WM_SETFOCUS:
        InvalidateRect(hwnd, nullptr, false);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // A drag ends with the focus. The selection itself is kept but not painted until focus
        // returns.
        e->selecting = false;
        InvalidateRect(hwnd, nullptr, false);
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(hwnd);
        int i = IndexFromX(hwnd, e, LParamToPoint(lp).x);
        // A plain click sets both ends of the selection; Shift+click keeps the anchor and extends
        // to the clicked position.
        MoveCaret(hwnd, e, i, (wp & MK_SHIFT) != 0);
        e->selecting = true;
        // Capture keeps mouse moves coming when the drag leaves the control, and lets the button
        // release be seen there.
        SetCapture(hwnd);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        SetFocus(hwnd);
        // Double click selects the whole text: anchor at 0, caret at the end.
        e->anchor = 0;
        MoveCaret(hwnd, e, static_cast<int>(e->text.size()), true);
        return 0;
    case WM_MOUSEMOVE:
        if (e->selecting) MoveCaret(hwnd, e, IndexFromX(hwnd, e, LParamToPoint(lp).x), true);
        return 0;
    case WM_LBUTTONUP:
        if (e->selecting) {
            e->selecting = false;
            ReleaseCapture();
        }
        return 0;
    // Capture can be taken away without a button release; the drag must end then as well.
    case WM_CAPTURECHANGED:
        e->selecting = false;
        return 0;
    case WM_KEYDOWN:
        switch (wp) {
        case VK_LEFT:
            // Without Shift, an arrow key first collapses a selection to its edge on that side.
            // With anchor 2 and caret 5, Left goes to 2 and Right goes to 5.
            if (!shift && e->caret != e->anchor) MoveCaret(hwnd, e, std::min(e->caret, e->anchor), false);
            else MoveCaret(hwnd, e, e->caret - 1, shift);
            return 0;
        case VK_RIGHT:
            if (!shift && e->caret != e->anchor) MoveCaret(hwnd, e, std::max(e->caret, e->anchor), false);
            else MoveCaret(hwnd, e, e->caret + 1, shift);
            return 0;
        case VK_HOME:
            MoveCaret(hwnd, e, 0, shift);
            return 0;
        case VK_END:
            MoveCaret(hwnd, e, static_cast<int>(e->text.size()), shift);
            return 0;
        case VK_DELETE:
            if (ReadOnly(hwnd)) return 0;
            // With nothing selected, the next character is selected first so that ReplaceSelection
            // removes it. At the end of the text it returns early, and no EN_CHANGE is sent.
            if (e->caret == e->anchor) {
                if (e->caret >= static_cast<int>(e->text.size())) return 0;
                e->anchor = e->caret + 1;
            }
            ReplaceSelection(hwnd, e, U"");
            return 0;
        case 'A':
            if (IsKeyDown(VK_CONTROL)) {
                e->anchor = 0;
                MoveCaret(hwnd, e, static_cast<int>(e->text.size()), true);
            }
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wp, lp);
        }
    case WM_CHAR: {
        auto ch = static_cast<char32_t>(wp);
        // Backspace mirrors Delete by selecting the character before the caret.
        if (ch == 0x08) {
            if (ReadOnly(hwnd)) return 0;
            if (e->caret == e->anchor) {
                if (e->caret == 0) return 0;
                e->anchor = e->caret - 1;
            }
            ReplaceSelection(hwnd, e, U"");
            return 0;
        }
        // Control codes such as Tab and Enter never become text.
        if (ch < 0x20 || ch == 0x7F || ReadOnly(hwnd)) return 0;
        ReplaceSelection(hwnd, e, std::u32string(1, ch));
        return 0;
    }
    case EM_GETSEL:
        return MakeLParam(std::min(e->caret, e->anchor), std::max(e->caret, e->anchor));
    case EM_SETSEL: {
        int n = static_cast<int>(e->text.size());
        int start = static_cast<int>(static_cast<std::intptr_t>(wp));
        int end = static_cast<int>(lp);
        // A negative start drops the selection at the caret. Otherwise an end that is negative or
        // too large means the end of the text, so 0 and -1 select everything.
        if (start < 0) {
            e->anchor = e->caret;
        } else {
            if (end < 0 || end > n) end = n;
            e->anchor = std::clamp(start, 0, n);
            e->caret = end;
        }
        KeepCaretVisible(hwnd, e);
        InvalidateRect(hwnd, nullptr, false);
        return 0;
    }
    // The read-only style is tested for keyboard input only, so the owner can still change the
    // text with this message.
    case EM_REPLACESEL:
        ReplaceSelection(hwnd, e, DecodeUtf8(lp ? reinterpret_cast<const char*>(lp) : ""));
        return 0;
    case EM_LIMITTEXT:
        // Zero restores the default limit. Text already present is not shortened; the new limit
        // applies to later changes.
        e->limit = wp == 0 ? 30000 : static_cast<int>(wp);
        return 0;
    case EM_SETREADONLY: {
        std::uint32_t style = GetWindowStyle(hwnd);
        // The style bit is the only record of this state. ReadOnly reads it each time, and the
        // repaint is needed because the background colour depends on it.
        SetWindowStyle(hwnd, wp ? (style | ES_READONLY) : (style & ~ES_READONLY));
        InvalidateRect(hwnd, nullptr, false);
        return 1;
    }
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

void RegisterEditClass() {
    TWindowClass cls;
    cls.name = kEditClass;
    cls.style = CS_DBLCLKS;
    cls.proc = EditProc;
    cls.windowExtra = sizeof(LParam);
    cls.cursor = LoadStandardCursor(TStandardCursor::IBeam);
    cls.background = GetSysColorBrush(COLOR_WINDOW);
    RegisterWindowClass(cls);
}
