/*
 * Repaints windows in two stages. Invalidation gathers one pending rectangle per window, and
 * WM_PAINT handlers draw into that window's own surface through BeginPaint and EndPaint. Drawing
 * marks the top-level window dirty, and PresentDirtyWindows later composes frame, surfaces, child
 * borders and screen overlay into one bitmap for the backend. The same composition serves the
 * screenshots, which therefore show what has been painted so far and not what is still pending.
 */
#include "platform/gui/png_writer.h"
#include "platform/gui/syscolors.h"
#include "platform/gui/window_internal.h"

#include <algorithm>

// Only the top-level window's flag is set, because a whole top-level window is composed and
// presented at once.
void MarkDirty(HWindow hwnd) {
    if (TWindow* top = Live(GetTopLevel(hwnd))) top->dirty = true;
}

// Climbs from the window to its top-level ancestor; one hidden or redraw-disabled window on the
// way blocks the paint.
static bool CanPaint(const TWindow* w) {
    for (const TWindow* p = w; p; p = p->IsChild() ? p->parent : nullptr) {
        if (!p->visible || !p->redraw) return false;
        if (!p->IsChild()) break;
    }
    return true;
}

// Checks a parent before its children, so a parent paints first and its children are then drawn
// over it. A hidden or redraw-disabled window hides its whole subtree from the search.
static HWindow FindInvalid(TWindow* w) {
    if (!w->visible || !w->redraw) return nullptr;
    if (!w->invalid.IsEmpty()) return w;
    for (HWindow c : w->children)
        if (!c->destroyed)
            if (HWindow f = FindInvalid(c)) return f;
    return nullptr;
}

// The same window comes back on each call until BeginPaint or ValidateRect clears its pending
// rectangle.
HWindow NextWindowToPaint() {
    for (HWindow t : Gui().topLevels)
        if (!t->destroyed)
            if (HWindow f = FindInvalid(t)) return f;
    return nullptr;
}

bool InvalidateRect(HWindow hwnd, const TGuiRect* rect, bool erase) {
    TWindow* w = Live(hwnd);
    if (!w) {
        // A null handle means all top-level windows and succeeds; a handle that is no longer live
        // fails.
        if (!hwnd)
            for (HWindow t : TopLevelWindows()) RedrawWindow(t, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        return !hwnd;
    }
    TGuiRect client{0, 0, w->surface.width, w->surface.height};
    TGuiRect r = rect ? rect->Intersect(client) : client;
    if (r.IsEmpty()) return true;
    // Pending areas merge into their bounding box: {0,0,10,10} and {50,50,60,60} become
    // {0,0,60,60}. More may be repainted than was asked for, but not less.
    w->invalid = w->invalid.Union(r);
    w->erase = w->erase || erase;
    return true;
}

bool ValidateRect(HWindow hwnd, const TGuiRect* rect) {
    TWindow* w = Live(hwnd);
    if (!w) return false;
    // One rectangle cannot describe a remainder, so a partial validation changes nothing. With
    // {0,0,60,60} pending, validating {0,0,60,30} leaves all of it pending.
    if (!rect || rect->Intersect(w->invalid) == w->invalid) {
        w->invalid = {};
        w->erase = false;
    }
    return true;
}

bool GetUpdateRect(HWindow hwnd, TGuiRect* rect) {
    TWindow* w = Live(hwnd);
    if (!w) return false;
    if (rect) *rect = w->invalid;
    return !w->invalid.IsEmpty();
}

// Paints this window at once instead of waiting for its turn; children with pending areas are not
// painted here.
bool UpdateWindow(HWindow hwnd) {
    TWindow* w = Live(hwnd);
    if (!w) return false;
    if (!w->invalid.IsEmpty() && CanPaint(w)) {
        SendMessage(w, WM_PAINT, 0, 0);
        // The handler may have destroyed the window. Validating also covers a handler that did not
        // call BeginPaint, whose window would otherwise stay pending.
        if (Live(w)) ValidateRect(w, nullptr);
    }
    PresentDirtyWindows();
    return true;
}

static void ForTree(TWindow* w, const std::function<void(TWindow*)>& fn) {
    fn(w);
    // Iterates over a copy because the callback may send messages that create or destroy children.
    std::vector<HWindow> kids = w->children;
    for (HWindow c : kids)
        if (Live(c)) ForTree(c, fn);
}

bool RedrawWindow(HWindow hwnd, const TGuiRect* rect, unsigned flags) {
    if (!hwnd) {
        for (HWindow t : TopLevelWindows()) RedrawWindow(t, nullptr, flags);
        return true;
    }
    TWindow* w = Live(hwnd);
    if (!w) return false;
    if (flags & RDW_INVALIDATE) {
        InvalidateRect(w, rect, (flags & RDW_ERASE) != 0);
        // Descendants are invalidated in full, since rect is in this window's client coordinates
        // and not in theirs.
        if (flags & RDW_ALLCHILDREN)
            for (HWindow c : w->children)
                if (Live(c)) ForTree(c, [&](TWindow* x) { InvalidateRect(x, nullptr, (flags & RDW_ERASE) != 0); });
    }
    MarkDirty(w);
    if (flags & RDW_UPDATENOW) {
        if (flags & RDW_ALLCHILDREN) {
            // Parents come before children here, so the child areas that a parent's BeginPaint
            // invalidates are painted in the same pass.
            ForTree(w, [](TWindow* x) {
                if (!x->invalid.IsEmpty() && CanPaint(x)) {
                    SendMessage(x, WM_PAINT, 0, 0);
                    if (Live(x)) ValidateRect(x, nullptr);
                }
            });
            PresentDirtyWindows();
        } else {
            UpdateWindow(w);
        }
    }
    return true;
}

// A window without WS_CLIPCHILDREN paints the area under its children too, so
// whatever it paints, the children there are drawn again on top of it. This is
// how a parent's repaint reaches the rows and controls inside it even when the
// code that asked for it only knew the parent.
static void InvalidateChildrenUnder(TWindow* w, const TGuiRect& painted) {
    if (w->style & WS_CLIPCHILDREN) return;
    for (HWindow c : w->children) {
        if (c->destroyed || !c->visible) continue;
        const TGuiRect hit = c->rect.Intersect(painted);
        if (hit.IsEmpty()) continue;
        const TGuiRect in = Insets(c);
        // Goes from the parent's client coordinates to the child's, past the border. For a child
        // at left 10 with a 2-pixel border, a hit starting at 15 becomes 3.
        const TGuiRect local = hit.Offset(-(c->rect.left + in.left), -(c->rect.top + in.top));
        InvalidateRect(c, &local, false);
    }
}

HCanvas BeginPaint(HWindow hwnd, TPaintStruct* ps) {
    TWindow* w = Live(hwnd);
    if (!w || !ps) return nullptr;
    TGuiRect client{0, 0, w->surface.width, w->surface.height};
    // With nothing pending the whole client area is offered, so a handler called directly still
    // draws everything.
    ps->rcPaint = w->invalid.IsEmpty() ? client : w->invalid;
    InvalidateChildrenUnder(w, ps->rcPaint);
    ps->erase = w->erase;
    // The canvas belongs to the paint record until EndPaint deletes it, so each successful
    // BeginPaint needs its EndPaint.
    ps->hdc = new TCanvas(&w->surface, {0, 0}, ps->rcPaint);
    bool erase = w->erase;
    // The pending state is cleared before WM_ERASEBKGND goes out, so an invalidation made by that
    // handler is kept for the next paint.
    w->invalid = {};
    w->erase = false;
    if (erase) ps->erase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WParam>(ps->hdc), 0) == 0;
    MarkDirty(w);
    return ps->hdc;
}

void EndPaint(HWindow hwnd, const TPaintStruct* ps) {
    (void)hwnd;
    if (ps) delete ps->hdc;
}

// A null handle gives a canvas on the overlay that covers the whole screen. The caller owns the
// result and gives it back through ReleaseDC, which deletes it and makes the drawing show.
HCanvas GetDC(HWindow hwnd) {
    if (!hwnd) {
        TGuiState& g = Gui();
        TSize s = GetScreenSize();
        if (g.screenOverlay.width != s.cx || g.screenOverlay.height != s.cy) g.screenOverlay.Resize(s.cx, s.cy, 0);
        return new TCanvas(&g.screenOverlay);
    }
    TWindow* w = Live(hwnd);
    if (!w) return nullptr;
    return new TCanvas(&w->surface);
}

void ReleaseDC(HWindow hwnd, HCanvas dc) {
    delete dc;
    if (!hwnd) {
        // The overlay lies across every top-level window, so all of them need composing again.
        for (HWindow t : TopLevelWindows()) MarkDirty(t);
    } else {
        MarkDirty(hwnd);
    }
    PresentDirtyWindows();
}

// ---------------------------------------------------------------------------
// Composition.

void DrawChildBorder(const TWindow* w, TCanvas& canvas, TGuiRect r) {
    // The borders nest from the outside in, and their widths of 2, 1 and 1 must match those Insets
    // adds up for a child.
    if (w->exStyle & WS_EX_CLIENTEDGE) {
        canvas.DrawEdge(r, EDGE_SUNKEN, BF_RECT);
        r = r.Inflate(-2, -2);
    }
    if (w->exStyle & WS_EX_STATICEDGE) {
        canvas.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT);
        r = r.Inflate(-1, -1);
    }
    if (w->style & WS_BORDER) canvas.FrameRect(r, GetSysColorBrush(COLOR_WINDOWFRAME));
}

void DrawWindowFrame(const TWindow* w, TCanvas& canvas, bool active) {
    TGuiRect r{0, 0, w->rect.Width(), w->rect.Height()};
    TGuiRect in = Insets(w);
    canvas.FillRect(r, GetSysColorBrush(COLOR_BTNFACE));
    if (in.left > 0) canvas.FrameRect(r, GetSysColorBrush(COLOR_WINDOWFRAME));
    if (in.left > 2) {
        TBrush light{GetSysColor(COLOR_3DLIGHT)};
        canvas.FrameRect(r.Inflate(-1, -1), &light);
    }
    if ((w->style & WS_CAPTION) != WS_CAPTION) return;
    // The border is equally thick on top and left, so in.left also serves as the caption's top
    // edge.
    TGuiRect cap{in.left, in.left, r.right - in.right, in.top};
    TColor top = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    // A soft vertical gradient towards a lighter tone at the top.
    for (int y = cap.top; y < cap.bottom; ++y) {
        // The lightening falls from 40 in the first row towards 0. In a 20-pixel caption the first
        // row gets 40 and the last gets 1 * 40 / 20 = 2.
        int k = (cap.bottom - y) * 40 / std::max(1, cap.Height());
        TBrush b{RGBColor(std::min(255, RedOf(top) + k), std::min(255, GreenOf(top) + k), std::min(255, BlueOf(top) + k))};
        canvas.FillRect({cap.left, y, cap.right, y + 1}, &b);
    }
    static HFont captionFont = [] {
        HFont f = CreateFont("DejaVu Sans", 14, FW_BOLD);
        f->stock = true;
        return f;
    }();
    canvas.SelectFont(captionFont);
    canvas.SetBkMode(TRANSPARENT);
    canvas.SetTextColor(GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // The right margin of 28 keeps the text clear of the close box, which begins 20 pixels from
    // the edge.
    TGuiRect textRect{cap.left + 7, cap.top, cap.right - 28, cap.bottom};
    canvas.DrawText(w->text, textRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (w->style & WS_SYSMENU) {
        TGuiRect box{cap.right - 20, cap.top + 3, cap.right - 4, cap.bottom - 3};
        TPen pen{PS_SOLID, 2, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT)};
        canvas.SelectPen(&pen);
        int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        canvas.MoveTo(cx - 4, cy - 4);
        canvas.LineTo(cx + 4, cy + 4);
        canvas.MoveTo(cx + 4, cy - 4);
        canvas.LineTo(cx - 4, cy + 4);
        // The pen is a local object, so the canvas must let go of it before the block ends.
        canvas.SelectPen(GetStockPen(TStockPen::Black));
    }
}

// Copies the window's surface and then its children on top, in list order, so later siblings cover
// earlier ones. The clip shrinks at each level, which keeps a child inside its parent's client
// area.
static void BlitTree(const TWindow* w, TBitmap& out, TPoint clientPos, TGuiRect clip) {
    TGuiRect area = TGuiRect{clientPos.x, clientPos.y, clientPos.x + w->surface.width, clientPos.y + w->surface.height}.Intersect(clip);
    for (int y = area.top; y < area.bottom; ++y) {
        // With the client area at x 4 and the visible part starting at x 10, copying starts at
        // source column 6.
        const std::uint32_t* src = w->surface.Row(y - clientPos.y) + (area.left - clientPos.x);
        std::copy(src, src + area.Width(), out.Row(y) + area.left);
    }
    for (HWindow c : w->children) {
        if (c->destroyed || !c->visible) continue;
        TGuiRect wr = c->rect.Offset(clientPos.x, clientPos.y);
        TGuiRect cclip = wr.Intersect(area);
        if (cclip.IsEmpty()) continue;
        TGuiRect in = Insets(c);
        if (in.left > 0 || in.top > 0) {
            TCanvas canvas(&out, {0, 0}, cclip);
            DrawChildBorder(c, canvas, wr);
        }
        BlitTree(c, out, {wr.left + in.left, wr.top + in.top}, cclip);
    }
}

static void ApplyOverlay(TBitmap& image, TPoint at) {
    const TBitmap& o = Gui().screenOverlay;
    if (o.pixels.empty()) return;
    for (int y = 0; y < image.height; ++y) {
        int sy = y + at.y;
        if (sy < 0 || sy >= o.height) continue;
        for (int x = 0; x < image.width; ++x) {
            int sx = x + at.x;
            // Exclusive or leaves the picture unchanged where the overlay is zero, and the mask
            // keeps the pixel's top byte intact.
            if (sx >= 0 && sx < o.width) image.Row(y)[x] ^= o.At(sx, sy) & 0xFFFFFF;
        }
    }
}

TBitmap ComposeWindow(HWindow top) {
    TWindow* w = Live(top);
    if (!w) return {};
    TBitmap out(w->rect.Width(), w->rect.Height(), ColorToPixel(GetSysColor(COLOR_BTNFACE)));
    TGuiRect in = Insets(w);
    if (GuiBackend().DrawsFrames()) {
        TCanvas canvas(&out);
        DrawWindowFrame(w, canvas, Gui().active == w);
    }
    // Where the backend does not draw frames, Insets gives zeros for a top-level window and the
    // surface fills the whole bitmap.
    BlitTree(w, out, {in.left, in.top}, {in.left, in.top, out.width - in.right, out.height - in.bottom});
    ApplyOverlay(out, {w->rect.left, w->rect.top});
    return out;
}

void PresentDirtyWindows() {
    TGuiState& g = Gui();
    if (!g.backend) return;
    for (HWindow t : std::vector<HWindow>(g.topLevels)) {
        if (!Live(t) || !t->visible || !t->dirty) continue;
        // Cleared before presenting, so a window marked dirty during the call is presented again
        // later.
        t->dirty = false;
        g.backend->Present(t, ComposeWindow(t));
    }
}

TBitmap CaptureWindowImage(HWindow hwnd) {
    PresentDirtyWindows();
    return ComposeWindow(GetTopLevel(hwnd));
}

TBitmap CaptureScreenImage() {
    TSize s = GetScreenSize();
    TBitmap screen(s.cx, s.cy, ColorToPixel(GetSysColor(COLOR_BACKGROUND)));
    // The list runs from bottom to top, so higher windows overwrite lower ones; pixels beyond the
    // screen are skipped.
    for (HWindow t : TopLevelWindows()) {
        if (!t->visible) continue;
        TBitmap img = ComposeWindow(t);
        TGuiRect r = t->rect;
        for (int y = 0; y < img.height; ++y) {
            int sy = y + r.top;
            if (sy < 0 || sy >= screen.height) continue;
            for (int x = 0; x < img.width; ++x) {
                int sx = x + r.left;
                if (sx >= 0 && sx < screen.width) screen.Row(sy)[sx] = img.At(x, y);
            }
        }
    }
    return screen;
}

bool SaveWindowPng(HWindow hwnd, const std::string& path) {
    if (!IsWindow(hwnd)) return false;
    return WritePngFile(path, CaptureWindowImage(hwnd));
}

bool SaveScreenPng(const std::string& path) { return WritePngFile(path, CaptureScreenImage()); }
