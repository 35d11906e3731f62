/*
 * Supplies the drawing and reporting helpers that the dialog's controls build on. Painting goes
 * through an off-screen bitmap into which the control's own callback draws. The brush, pen and
 * font getters prefer the shared drawing resources and fall back to system values while these are
 * missing. Reports are sent synchronously to the control's parent.
 */
#include "ui/dialog/controls/control_paint.h"

#include "platform/gui/syscolors.h"
#include "ui/dialog/draw_resources.h"

namespace {

// Works from the box corner and shifts the points into place at the end. A 14 x 14 box at (83, 3)
// gives s = 6 and h = 3, so the down triangle is (84, 7), (96, 7), (90, 13).
void TrianglePoints(const TGuiRect& box, int glyph, TPoint out[3]) {
    const int s = (box.Width() - 1) / 2;
    const int h = s / 2;
    switch (glyph) {
    case kGlyphRight:
        out[0] = {h, 0};
        out[1] = {h, 2 * s};
        out[2] = {h + s, s};
        break;
    case kGlyphLeft: // the right triangle mirrored left to right
        // In a box 13 wide the base moves from x = 3 to 7 and the tip from 9 to 1.
        out[0] = {box.Width() - 3 - h, 0};
        out[1] = {box.Width() - 3 - h, 2 * s};
        out[2] = {box.Width() - 3 - h - s, s};
        break;
    case kGlyphUp: // the down triangle mirrored top to bottom
        out[0] = {0, box.Height() - 3 - h};
        out[1] = {2 * s, box.Height() - 3 - h};
        out[2] = {s, box.Height() - 3 - h - s};
        break;
    default:
        out[0] = {0, h};
        out[1] = {2 * s, h};
        out[2] = {s, h + s};
        break;
    }
    for (int i = 0; i < 3; ++i) out[i] = {out[i].x + box.left + 1, out[i].y + box.top + 1};
}

} // namespace

void DrawTriangleGlyph(TCanvas& canvas, const TGuiRect& box, int glyph, HPen pen, HBrush brush, bool shadow) {
    // Below three pixels of width s would be 0 and the triangle a single point.
    if (box.Width() < 3 || box.Height() < 3) return;
    TPoint pts[3];
    TrianglePoints(box, glyph, pts);
    // The caller's pen and brush are put back at the end, so it can go on drawing with them.
    HPen oldPen = canvas.CurrentPen();
    HBrush oldBrush = canvas.CurrentBrush();
    if (shadow) {
        TPoint sh[3];
        for (int i = 0; i < 3; ++i) sh[i] = {pts[i].x + 1, pts[i].y + 1};
        canvas.SelectPen(GrayTextPen());
        canvas.SelectBrush(GetStockBrush(TStockBrush::LightGray));
        canvas.Polygon(sh, 3);
    }
    canvas.SelectPen(pen);
    canvas.SelectBrush(brush);
    canvas.Polygon(pts, 3);
    canvas.SelectPen(oldPen);
    canvas.SelectBrush(oldBrush);
}

void PaintBuffered(HWindow hwnd, const std::function<void(TCanvas&, const TGuiRect&)>& draw) {
    TPaintStruct ps;
    HCanvas dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    TGuiRect client;
    GetClientRect(hwnd, &client);
    if (!client.IsEmpty()) {
        TBitmap memory(client.Width(), client.Height());
        TCanvas mc(&memory);
        // Every pixel of the bitmap is copied to the window, so the callback has to fill the whole
        // client area.
        draw(mc, client);
        dc->BitBlt(0, 0, client.Width(), client.Height(), mc, 0, 0);
    }
    // Reached for an empty client too, as each successful BeginPaint needs its EndPaint.
    EndPaint(hwnd, &ps);
}

void InvertFocusRect(HWindow hwnd) {
    TGuiRect client;
    GetClientRect(hwnd, &client);
    HCanvas dc = GetDC(hwnd);
    if (!dc) return;
    // Drawn by inversion, so a second call on the same area removes the rectangle.
    dc->DrawFocusRect(client);
    ReleaseDC(hwnd, dc);
}

HBrush BrushOr(HBrush brush, int sysColor) { return brush ? brush : GetSysColorBrush(sysColor); }

HPen ButtonTextPen() {
    if (DrawResources().ButtonTextPen) return DrawResources().ButtonTextPen;
    // Static, so the returned pointer stays valid after the call.
    static TPen fallback{PS_SOLID, 1, GetSysColor(COLOR_BTNTEXT), true};
    return &fallback;
}

HPen GrayTextPen() {
    if (DrawResources().GrayTextPen) return DrawResources().GrayTextPen;
    static TPen fallback{PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT), true};
    return &fallback;
}

HFont FontOr(HFont font) { return font ? font : GetDefaultGuiFont(); }

TColor TextBackgroundFor(HBrush brush) {
    const TDrawResources& r = DrawResources();
    if (brush && brush == r.LightFaceBrush) return r.LightFaceColor;
    // Any other brush answers with its own colour; the system face colour serves only for null.
    if (brush) return brush->color;
    return GetSysColor(COLOR_BTNFACE);
}

void NotifyScrollCode(HWindow control, unsigned code) {
    HWindow parent = GetParent(control);
    if (parent) SendMessage(parent, WM_HSCROLL, MakeWParam(code, 0), reinterpret_cast<LParam>(control));
}

// The parent's handler has run by the time this returns and may have destroyed the control, so
// callers test IsWindow before they use their state again.
void NotifyCommandCode(HWindow control, unsigned code) {
    HWindow parent = GetParent(control);
    if (parent)
        SendMessage(parent, WM_COMMAND, MakeWParam(static_cast<unsigned>(GetDlgCtrlID(control)), code),
                    reinterpret_cast<LParam>(control));
}
