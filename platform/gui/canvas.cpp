/*
 * Draws lines, shapes, text and pictures in software into bitmaps of 32-bit pixels. Callers pass
 * coordinates relative to the canvas origin, while the clip is stored in bitmap coordinates and
 * kept within the bitmap, so the clip test is also what keeps writes inside the pixel memory.
 * Lines go through PlotPen and fills through HLineBrush; the shapes are built on these, and text
 * and picture copies write their pixels directly after the same clip test. Pens, brushes and fonts
 * are borrowed pointers that must stay alive while selected.
 */
#include "platform/gui/canvas.h"

#include "platform/gui/backend.h"
#include "platform/gui/font_engine.h"
#include "platform/gui/syscolors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

TBitmap::TBitmap(int w, int h, std::uint32_t fill) { Resize(w, h, fill); }

// Drops the old picture: every pixel gets the fill value, even if the size stays the same.
// Negative sizes count as 0 and leave an empty bitmap.
void TBitmap::Resize(int w, int h, std::uint32_t fill) {
    width = std::max(0, w);
    height = std::max(0, h);
    pixels.assign(static_cast<std::size_t>(width) * height, fill);
}

HBitmap CreateBitmap(int width, int height, TColor fill) { return new TBitmap(width, height, ColorToPixel(fill)); }
void DeleteObject(HBitmap bitmap) { delete bitmap; }

// A width of 0 or less becomes 1, so PlotPen has at least one pixel to draw.
HPen CreatePen(int style, int width, TColor color) { return new TPen{style, std::max(1, width), color, false}; }
void DeleteObject(HPen pen) {
    // Stock pens are static objects that were not allocated with new, so deleting one is silently
    // ignored.
    if (pen && !pen->stock) delete pen;
}
HBrush CreateSolidBrush(TColor color) { return new TBrush{color, false, false}; }
void DeleteObject(HBrush brush) {
    if (brush && !brush->stock) delete brush;
}

HPen GetStockPen(TStockPen which) {
    static TPen black{PS_SOLID, 1, RGBColor(0, 0, 0), true};
    static TPen white{PS_SOLID, 1, RGBColor(255, 255, 255), true};
    static TPen null{PS_NULL, 1, 0, true};
    switch (which) {
    case TStockPen::Black: return &black;
    case TStockPen::White: return &white;
    default: return &null;
    }
}

HBrush GetStockBrush(TStockBrush which) {
    static TBrush black{RGBColor(0, 0, 0), false, true};
    static TBrush white{RGBColor(255, 255, 255), false, true};
    // The fill code tests the hollow flag, so the colour 0 given here does not paint black.
    static TBrush null{0, true, true};
    static TBrush light{RGBColor(192, 192, 192), false, true};
    static TBrush gray{RGBColor(128, 128, 128), false, true};
    switch (which) {
    case TStockBrush::Black: return &black;
    case TStockBrush::White: return &white;
    case TStockBrush::LightGray: return &light;
    case TStockBrush::Gray: return &gray;
    default: return &null;
    }
}

// A height of 0 stands for 13 pixels, and weights from 600 up select the bold file. The caller
// owns the result and frees it with DeleteObject.
HFont CreateFont(const std::string& face, int height, int weight, bool underline) {
    auto* font = new TFont{face, height == 0 ? 13 : height, weight, underline, false, nullptr};
    font->impl = TFontFace::Open(ResolveFontFile(face, weight >= 600, UsesFixedFonts()), font->height);
    return font;
}

void DeleteObject(HFont font) {
    if (font && !font->stock) delete font;
}

HFont GetDefaultGuiFont() {
    static TFont* font = [] {
        TFont* f = CreateFont("DejaVu Sans", 13);
        // The one default font is shared by all canvases; marking it as stock keeps DeleteObject
        // from freeing it.
        f->stock = true;
        return f;
    }();
    return font;
}

std::string FontFilePath(HFont font) { return font && font->impl ? font->impl->File() : std::string(); }

// ---------------------------------------------------------------------------

TCanvas::TCanvas(TBitmap* target) : TCanvas(target, {0, 0}, {0, 0, target ? target->width : 0, target ? target->height : 0}) {}

TCanvas::TCanvas(TBitmap* target, TPoint origin, TGuiRect clip)
    : target_(target), origin_(origin), pen_(GetStockPen(TStockPen::Black)), brush_(GetStockBrush(TStockBrush::White)),
      font_(GetDefaultGuiFont()) {
    // A null target gives empty bounds and so an empty clip, which stops the drawing code before
    // it reaches the pixels.
    TGuiRect bounds{0, 0, target ? target->width : 0, target ? target->height : 0};
    clip_ = clip.Intersect(bounds);
}

TCanvas::~TCanvas() = default;

// Returns the previous pen so that the caller can select it again when done. Null changes nothing
// and merely asks for the current pen; brushes and fonts work the same way.
HPen TCanvas::SelectPen(HPen pen) {
    HPen old = pen_;
    if (pen) pen_ = pen;
    return old;
}
HBrush TCanvas::SelectBrush(HBrush brush) {
    HBrush old = brush_;
    if (brush) brush_ = brush;
    return old;
}
HFont TCanvas::SelectFont(HFont font) {
    HFont old = font_;
    if (font) font_ = font;
    return old;
}
TColor TCanvas::SetTextColor(TColor c) { return std::exchange(textColor_, c); }
TColor TCanvas::SetBkColor(TColor c) { return std::exchange(bkColor_, c); }
int TCanvas::SetBkMode(int mode) { return std::exchange(bkMode_, mode); }
int TCanvas::SetRop2(int rop) { return std::exchange(rop_, rop); }

// Can only narrow the clip. The old clip comes back in canvas coordinates, ready to be handed to
// SetClip later.
TGuiRect TCanvas::IntersectClip(const TGuiRect& r) {
    TGuiRect old = Clip();
    clip_ = clip_.Intersect(r.Offset(origin_.x, origin_.y));
    return old;
}
// Replaces the clip and so may widen it, though not beyond the bitmap; dropping that intersection
// would let drawing write outside the pixel memory.
TGuiRect TCanvas::SetClip(const TGuiRect& r) {
    TGuiRect old = Clip();
    TGuiRect bounds{0, 0, Width(), Height()};
    clip_ = r.Offset(origin_.x, origin_.y).Intersect(bounds);
    return old;
}
TGuiRect TCanvas::Clip() const { return clip_.Offset(-origin_.x, -origin_.y); }

// Overwrites the pixel outright: nothing is mixed and the raster mode is ignored.
void TCanvas::Blend(int x, int y, std::uint32_t pixel) {
    x += origin_.x;
    y += origin_.y;
    if (!clip_.Contains({x, y})) return;
    target_->Row(y)[x] = pixel;
}

void TCanvas::SetPixel(int x, int y, TColor c) { Blend(x, y, ColorToPixel(c)); }

TColor TCanvas::GetPixel(int x, int y) const {
    x += origin_.x;
    y += origin_.y;
    // Reading is limited by the bitmap and not by the clip. Outside it the result is 0xFFFFFFFF,
    // which no 24-bit colour can equal.
    if (!target_ || x < 0 || y < 0 || x >= target_->width || y >= target_->height) return 0xFFFFFFFF;
    return PixelToColor(target_->At(x, y));
}

void TCanvas::PlotPen(int x, int y) {
    if (!pen_ || pen_->style == PS_NULL) return;
    int w = pen_->width;
    // The pen is a square around the point. Width 3 covers x - 1 to x + 1; an even width reaches
    // one further right and down, so width 2 covers x and x + 1.
    int x0 = x - (w - 1) / 2, y0 = y - (w - 1) / 2;
    for (int yy = y0; yy < y0 + w; ++yy)
        for (int xx = x0; xx < x0 + w; ++xx) {
            int tx = xx + origin_.x, ty = yy + origin_.y;
            if (!clip_.Contains({tx, ty})) continue;
            std::uint32_t& d = target_->Row(ty)[tx];
            // Both inverting modes flip colour bits, so drawing the same pixel a second time
            // restores it. R2_NOT ignores the pen colour.
            if (rop_ == R2_NOT) d ^= 0xFFFFFF;
            else if (rop_ == R2_XORPEN) d ^= ColorToPixel(pen_->color);
            else d = ColorToPixel(pen_->color);
        }
}

void TCanvas::MoveTo(int x, int y) { pos_ = {x, y}; }

// Draws from the current position up to, but not including, the end point. The position moves to
// the end even when nothing is visible, so a chain of lines stays connected.
void TCanvas::LineTo(int x, int y) {
    const TPoint from = pos_;
    pos_ = {x, y};
    if (!pen_ || pen_->style == PS_NULL || !target_) return;
    // Only the part that can reach the clip is walked: a line from far outside
    // (a ruler at a huge zoom) costs what its visible part costs. 64-bit steps,
    // so no coordinates overflow.
    const std::int64_t reach = pen_->width;
    // The clip is moved into canvas coordinates and widened by the pen width, because a thick line
    // just outside it can still touch visible pixels.
    const std::int64_t left = std::int64_t(clip_.left) - origin_.x - reach, right = std::int64_t(clip_.right) - origin_.x + reach;
    const std::int64_t top = std::int64_t(clip_.top) - origin_.y - reach, bottom = std::int64_t(clip_.bottom) - origin_.y + reach;
    std::int64_t x0 = from.x, y0 = from.y;
    const std::int64_t x1 = x, y1 = y;
    if (std::max(x0, x1) < left || std::min(x0, x1) >= right || std::max(y0, y1) < top || std::min(y0, y1) >= bottom)
        return;
    const bool dotted = pen_->style == PS_DOT;
    const std::int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    if (y0 == y1 || x0 == x1) {
        // Upright lines: the plotted points are the start up to, not including, the end.
        const bool across = y0 == y1;
        // Horizontal and vertical lines in both directions share one loop: a is the start, b the
        // excluded end and s the direction.
        const std::int64_t a = across ? x0 : y0, b = across ? x1 : y1, s = across ? sx : sy;
        const std::int64_t lo = across ? left : top, hi = across ? right : bottom;
        // The start is pulled to the edge of the visible range. A line from -1000 to 50 with lo =
        // -1 begins at -1, and one running backwards begins at hi - 1 at the latest.
        std::int64_t first = s > 0 ? std::max(a, lo) : std::min(a, hi - 1);
        const std::int64_t stop = s > 0 ? std::min(b, hi) : std::max(b, lo - 1);
        // The comparison is needed besides p != stop: after clamping, first may already lie beyond
        // stop, and the loop must then not run.
        for (std::int64_t p = first; p != stop && (s > 0 ? p < stop : p > stop); p += s) {
            // The dot pattern is counted from the true start and not the clamped one, so the dots
            // stay put when the clip changes.
            if (dotted && ((p - a) * s) % 2 == 1) continue;
            if (across) PlotPen(static_cast<int>(p), static_cast<int>(y0));
            else PlotPen(static_cast<int>(x0), static_cast<int>(p));
        }
        return;
    }
    // Integer Bresenham with dx positive and dy negative. err gains dy for each step in x and dx
    // for each step in y, which is what lets the skip below rebuild it from step counts.
    const std::int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = -(y1 > y0 ? y1 - y0 : y0 - y1);
    std::int64_t err = dx + dy;
    std::int64_t step = 0;
    // A line that starts far outside skips ahead in one go to where its major axis
    // enters the clip. The walk steps the major axis every time and the minor one
    // by the count below, so the state after n steps is exact.
    __extension__ using TWide = __int128;
    const bool xMajor = dx >= -dy;
    const std::int64_t major0 = xMajor ? x0 : y0, majorStep = xMajor ? sx : sy;
    const std::int64_t lo = xMajor ? left : top, hi = xMajor ? right : bottom;
    // The number of major steps from the start to the first visible position. With lo = -1 and a
    // start at -1000 it is 999; the skip takes 998 and leaves the last step to the normal walk.
    const std::int64_t outside = majorStep > 0 ? lo - major0 : major0 - (hi - 1);
    if (outside > 1) {
        const std::int64_t n = outside - 1;
        const TWide a = dx, b = -dy;
        if (xMajor) {
            // The minor steps made in n major ones, n × b / a rounded with halves going up, as the
            // walk does. For a = 10, b = 4, n = 3 that is (10 + 24) / 20 = 1. The product can pass
            // 64 bits, since both factors can come close to 2^32; hence the wide type.
            const auto k = static_cast<std::int64_t>((a + 2 * TWide(n) * b) / (2 * a));
            x0 += n * sx;
            y0 += k * sy;
            // The start value plus the change of all skipped steps. In the example above, 10 - 4 -
            // 12 + 10 = 4, the same as walking three steps gives.
            err = static_cast<std::int64_t>(TWide(dx) + dy + TWide(n) * dy + TWide(k) * dx);
        } else {
            const auto m = static_cast<std::int64_t>((2 * TWide(n) * a + b) / (2 * b));
            y0 += n * sy;
            x0 += m * sx;
            err = static_cast<std::int64_t>(TWide(dx) + dy + TWide(n) * dx + TWide(m) * dy);
        }
        // Keeps the dot pattern in phase, as if the skipped steps had been walked.
        step = n;
    }
    while (!(x0 == x1 && y0 == y1)) {
        // Past the clip in the direction of travel: nothing more can show.
        if ((sx > 0 ? x0 >= right : x0 < left) || (sy > 0 ? y0 >= bottom : y0 < top)) break;
        if (!(dotted && (step & 1)) && x0 >= left && x0 < right && y0 >= top && y0 < bottom)
            PlotPen(static_cast<int>(x0), static_cast<int>(y0));
        ++step;
        // Read once before either update, so that both tests judge the same error and a diagonal
        // step can move both axes.
        const std::int64_t e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

void TCanvas::Polyline(const TPoint* pts, int count) {
    if (count < 2) return;
    MoveTo(pts[0].x, pts[0].y);
    for (int i = 1; i < count; ++i) LineTo(pts[i].x, pts[i].y);
    // Each LineTo leaves out its end point, so the joints are drawn by the segment that starts
    // there and the very last point has to be added here.
    PlotPen(pts[count - 1].x, pts[count - 1].y);
}

// Fills x0 up to, but not including, x1. A null or hollow brush and an empty span draw nothing, so
// callers need no checks of their own.
void TCanvas::HLineBrush(int x0, int x1, int y, HBrush brush) {
    if (!brush || brush->hollow || x1 <= x0) return;
    int ty = y + origin_.y;
    if (ty < clip_.top || ty >= clip_.bottom) return;
    int a = std::max(x0 + origin_.x, clip_.left), b = std::min(x1 + origin_.x, clip_.right);
    if (a >= b) return;
    std::fill(target_->Row(ty) + a, target_->Row(ty) + b, ColorToPixel(brush->color));
}

void TCanvas::FillRect(const TGuiRect& r, HBrush brush) {
    // Rows outside the clip cannot show; a huge rectangle costs its visible rows.
    const int top = std::max(r.top, clip_.top - origin_.y), bottom = std::min(r.bottom, clip_.bottom - origin_.y);
    for (int y = top; y < bottom; ++y) HLineBrush(r.left, r.right, y, brush);
}

void TCanvas::FrameRect(const TGuiRect& r, HBrush brush) {
    if (r.IsEmpty()) return;
    // The frame lies inside the rectangle: right and bottom are exclusive, so the last column is
    // right - 1. Corners are filled twice, which does not show because fills overwrite.
    FillRect({r.left, r.top, r.right, r.top + 1}, brush);
    FillRect({r.left, r.bottom - 1, r.right, r.bottom}, brush);
    FillRect({r.left, r.top, r.left + 1, r.bottom}, brush);
    FillRect({r.right - 1, r.top, r.right, r.bottom}, brush);
}

void TCanvas::InvertRect(const TGuiRect& r) {
    // Clipping first lets the loops run without a test per pixel. Inverting the same area twice
    // restores it.
    TGuiRect t = r.Offset(origin_.x, origin_.y).Intersect(clip_);
    for (int y = t.top; y < t.bottom; ++y)
        for (int x = t.left; x < t.right; ++x) target_->Row(y)[x] ^= 0xFFFFFF;
}

namespace {
// A shape given row by row as inclusive spans; the outline is every span pixel
// that has no span pixel above or below it, plus the span ends.
struct TSpan {
    // The default is an empty span: with r below l, Has is false for every x.
    int l = 0, r = -1;
    bool Has(int x) const { return x >= l && x <= r; }
};
} // namespace

void TCanvas::Rectangle(int l, int t, int r, int b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    bool hasPen = pen_ && pen_->style != PS_NULL;
    if (!hasPen) {
        // Without a pen the shape is one pixel smaller to the right and below: for (0, 0, 10, 10)
        // the fill covers 0 to 8. With a pen it covers 1 to 8 and the outline runs along 0 and 9.
        FillRect({l, t, r - 1, b - 1}, brush_);
        return;
    }
    FillRect({l + 1, t + 1, r - 1, b - 1}, brush_);
    if (r <= l || b <= t) return;
    // Every side omits its end point, where the next side starts. In a box of at least two pixels
    // each way a one-pixel pen thus hits each corner once, which matters for the inverting modes.
    MoveTo(l, t);
    LineTo(r - 1, t);
    LineTo(r - 1, b - 1);
    LineTo(l, b - 1);
    LineTo(l, t);
}

namespace {
// Entry i of the list belongs to row top + i; PaintShape relies on this to find the rows above and
// below.
template <class SpanFn>
void ShapeRows(int top, int bottom, SpanFn span, std::vector<TSpan>& rows) {
    rows.clear();
    for (int y = top; y < bottom; ++y) rows.push_back(span(y));
}
} // namespace

static void PaintShape(TCanvas& canvas, int top, const std::vector<TSpan>& rows, HBrush brush, bool pen) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TSpan& s = rows[i];
        if (s.r < s.l) continue;
        // A missing neighbour counts as an empty span, so the whole first and last rows are
        // outline.
        const TSpan above = i > 0 ? rows[i - 1] : TSpan{};
        const TSpan below = i + 1 < rows.size() ? rows[i + 1] : TSpan{};
        int y = top + static_cast<int>(i);
        for (int x = s.l; x <= s.r; ++x) {
            bool border = x == s.l || x == s.r || !above.Has(x) || !below.Has(x);
            // Each outline pixel is a line of length 1, which brings in the pen's width and raster
            // mode. A dotted pen comes out solid here, since every such line begins with a drawn
            // dot. Without a pen the outline pixels are filled with the brush instead.
            if (border && pen) {
                canvas.MoveTo(x, y);
                canvas.LineTo(x + 1, y);
            } else if (brush && !brush->hollow) {
                canvas.FillRect({x, y, x + 1, y + 1}, brush);
            }
        }
    }
}

void TCanvas::Ellipse(int l, int t, int r, int b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    bool pen = pen_ && pen_->style != PS_NULL;
    // As in Rectangle, a shape without an outline loses its last column and row.
    if (!pen) { --r; --b; }
    if (r - l < 1 || b - t < 1) return;
    // The centre is given in pixel indices, so a box from 0 to 10 has its centre at 4.5 and a
    // radius of 5.
    double cx = (l + r - 1) / 2.0, cy = (t + b - 1) / 2.0;
    double rx = (r - l) / 2.0, ry = (b - t) / 2.0;
    std::vector<TSpan> rows;
    ShapeRows(t, b, [&](int y) {
        // For a 10 × 10 circle, row 0 gives dy = -0.9 and q = 0.19, so half is about 2.18 and the
        // span runs from 3 to 6.
        double dy = (y + 0.5 - (cy + 0.5)) / ry;
        double q = 1.0 - dy * dy;
        if (q < 0) return TSpan{};
        double half = rx * std::sqrt(q);
        // The small tolerance keeps a pixel that lies exactly on the curve from being lost to
        // rounding error.
        int xl = static_cast<int>(std::ceil(cx - half - 1e-9));
        int xr = static_cast<int>(std::floor(cx + half + 1e-9));
        xl = std::max(xl, l);
        xr = std::min(xr, r - 1);
        return TSpan{xl, xr};
    }, rows);
    PaintShape(*this, t, rows, brush_, pen);
}

void TCanvas::RoundRect(int l, int t, int r, int b, int ew, int eh) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    bool pen = pen_ && pen_->style != PS_NULL;
    if (!pen) { --r; --b; }
    if (r - l < 1 || b - t < 1) return;
    // The corner ellipse may not be larger than the box; at most, opposite corners meet in the
    // middle.
    double rx = std::min(ew, r - l) / 2.0, ry = std::min(eh, b - t) / 2.0;
    std::vector<TSpan> rows;
    ShapeRows(t, b, [&](int y) {
        double yc = y + 0.5;
        double inset = 0;
        // At most one of the two is positive, in the rows of the upper or lower corners. Between
        // them both are 0 or less and the row keeps its full width.
        double dyTop = (t + ry) - yc, dyBottom = yc - (b - ry);
        double dy = std::max(dyTop, dyBottom);
        if (dy > 0 && ry > 0) {
            double q = 1.0 - (dy / ry) * (dy / ry);
            // With radii of 4, the top row has dy = 3.5, so the inset is 4 - 4 × 0.484 = 2.06 and
            // rounds to 2 pixels on each side.
            inset = rx - rx * std::sqrt(std::max(0.0, q));
        }
        int xl = l + static_cast<int>(std::floor(inset + 0.5));
        int xr = r - 1 - static_cast<int>(std::floor(inset + 0.5));
        return TSpan{xl, xr};
    }, rows);
    PaintShape(*this, t, rows, brush_, pen);
}

// Fills by scanlines: for each row it collects where the edges cross the row's centre, sorts the
// crossings and fills between pairs. The pen outline is drawn afterwards, over the fill.
void TCanvas::Polygon(const TPoint* pts, int count) {
    if (count < 2) return;
    int top = pts[0].y, bottom = pts[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, pts[i].y);
        bottom = std::max(bottom, pts[i].y);
    }
    if (brush_ && !brush_->hollow) {
        std::vector<double> xs;
        // This can be the row just below the clip, which HLineBrush then drops.
        const int last = std::min(bottom, clip_.bottom - origin_.y);
        for (int y = std::max(top, clip_.top - origin_.y); y <= last; ++y) {
            double yc = y + 0.5;
            xs.clear();
            for (int i = 0; i < count; ++i) {
                TPoint a = pts[i], b = pts[(i + 1) % count];
                // An edge counts if exactly one of its ends lies at or above the row's centre. A
                // vertex shared by two edges is therefore not counted twice on the way through,
                // the number of crossings stays even, and horizontal edges drop out before they
                // could cause a division by zero.
                if ((a.y + 0.5 <= yc) == (b.y + 0.5 <= yc)) continue;
                double u = (yc - (a.y + 0.5)) / static_cast<double>(b.y - a.y);
                xs.push_back(a.x + 0.5 + u * (b.x - a.x));
            }
            std::sort(xs.begin(), xs.end());
            // Pairing the sorted crossings gives the even-odd rule: an area that the outline
            // encloses twice stays empty.
            for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
                // A pixel is filled if its centre lies from the left crossing up to, but not on,
                // the right one. Crossings at 2.5 and 6.5 fill columns 2 to 5, so polygons sharing
                // an edge do not overlap.
                int x0 = static_cast<int>(std::ceil(xs[k] - 0.5));
                int x1 = static_cast<int>(std::ceil(xs[k + 1] - 0.5));
                HLineBrush(x0, x1, y, brush_);
            }
        }
    }
    if (pen_ && pen_->style != PS_NULL) {
        MoveTo(pts[0].x, pts[0].y);
        // The index wraps at count, so the last line returns to the first point and closes the
        // outline.
        for (int i = 1; i <= count; ++i) LineTo(pts[i % count].x, pts[i % count].y);
    }
}

// Inverts every other pixel along the border, so a second call with the same rectangle erases it.
// Which pixels are hit depends on the distance from the top left corner, so the dots continue
// around the corners.
void TCanvas::DrawFocusRect(const TGuiRect& r) {
    if (r.IsEmpty()) return;
    auto flip = [&](int x, int y) {
        int tx = x + origin_.x, ty = y + origin_.y;
        if (clip_.Contains({tx, ty})) target_->Row(ty)[tx] ^= 0xFFFFFF;
    };
    for (int x = r.left; x < r.right; ++x) {
        if (((x - r.left) & 1) == 0) flip(x, r.top);
        // In a rectangle one row high, top and bottom coincide; flipping both would cancel the
        // dots out again. The sides below guard a single column in the same way.
        if (r.bottom - 1 != r.top && ((x - r.left + r.bottom - 1 - r.top) & 1) == 0) flip(x, r.bottom - 1);
    }
    // The corners belong to the horizontal runs, so the sides leave out the first and last rows.
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        if (((y - r.top) & 1) == 0) flip(r.left, y);
        if (r.right - 1 != r.left && ((r.right - 1 - r.left + y - r.top) & 1) == 0) flip(r.right - 1, y);
    }
}

void TCanvas::DrawEdge(TGuiRect r, unsigned edge, unsigned flags) {
    (void)flags;
    // Draws a one-pixel frame in two colours. The top and left strokes stop one pixel short, and
    // the top right and bottom left corners take the second colour.
    auto line = [&](TGuiRect rr, int outerTL, int outerBR) {
        TBrush tl{GetSysColor(outerTL)}, br{GetSysColor(outerBR)};
        FillRect({rr.left, rr.top, rr.right - 1, rr.top + 1}, &tl);
        FillRect({rr.left, rr.top, rr.left + 1, rr.bottom - 1}, &tl);
        FillRect({rr.left, rr.bottom - 1, rr.right, rr.bottom}, &br);
        FillRect({rr.right - 1, rr.top, rr.right, rr.bottom}, &br);
    };
    // The two-line edges draw an outer frame and a second one inset by a pixel; the BDR styles
    // draw just one. Other values draw nothing.
    if (edge == EDGE_RAISED) {
        line(r, COLOR_3DLIGHT, COLOR_3DDKSHADOW);
        line(r.Inflate(-1, -1), COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    } else if (edge == EDGE_SUNKEN) {
        line(r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        line(r.Inflate(-1, -1), COLOR_3DDKSHADOW, COLOR_3DLIGHT);
    } else if (edge == EDGE_ETCHED) {
        line(r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        line(r.Inflate(-1, -1), COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    } else if (edge == BDR_SUNKENOUTER) {
        line(r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
    } else if (edge == BDR_RAISEDINNER) {
        line(r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
    }
}

void TCanvas::DrawFrameControl(const TGuiRect& r, unsigned state) {
    // The face goes first because the frames are painted over its border. Pushed and checked
    // controls look the same here.
    FillRect(r, GetSysColorBrush(COLOR_BTNFACE));
    if (state & DFCS_FLAT) {
        FrameRect(r, GetSysColorBrush((state & (DFCS_PUSHED | DFCS_CHECKED)) ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW));
        return;
    }
    if (state & (DFCS_PUSHED | DFCS_CHECKED)) {
        FrameRect(r, GetSysColorBrush(COLOR_3DDKSHADOW));
        FrameRect(r.Inflate(-1, -1), GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
        DrawEdge(r, EDGE_RAISED, BF_RECT);
    }
}

// ---------------------------------------------------------------------------
// Text.

namespace {
struct TTextLine {
    std::u32string text;
    int underlineIndex = -1; // character drawn underlined (prefix "&")
};

// Removes the "&" marks and notes which character to underline: "&File" becomes "File" with index
// 0, while "A && B" becomes "A & B" without one. A single "&" at the very end is kept as text, and
// of several marks the last one counts.
TTextLine StripPrefix(const std::u32string& s, bool prefix) {
    TTextLine line;
    if (!prefix) {
        line.text = s;
        return line;
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == U'&' && i + 1 < s.size()) {
            ++i;
            if (s[i] != U'&') line.underlineIndex = static_cast<int>(line.text.size());
        }
        line.text.push_back(s[i]);
    }
    return line;
}
} // namespace

TSize TCanvas::GetTextExtent(const std::string& text) const {
    if (!font_ || !font_->impl) return {};
    auto& face = *font_->impl;
    return {face.TextWidth(DecodeUtf8(text)), face.Ascent() + face.Descent()};
}

TTextMetrics TCanvas::GetTextMetrics() const {
    TTextMetrics m;
    if (!font_ || !font_->impl) return m;
    auto& face = *font_->impl;
    m.ascent = face.Ascent();
    m.descent = face.Descent();
    m.height = m.ascent + m.descent;
    static const std::u32string alphabet = U"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The rounded mean width of the 52 letters: a total of 364 gives 364 / 26 = 14, and (14 + 1) /
    // 2 = 7.
    m.aveCharWidth = (face.TextWidth(alphabet) / 26 + 1) / 2;
    return m;
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    if (!font_ || !font_->impl || !target_) return;
    TFontFace& face = *font_->impl;
    std::u32string u = DecodeUtf8(text);
    int width = face.TextWidth(u);
    int height = face.Ascent() + face.Descent();
    // In opaque mode the text cell is filled beforehand, so the soft glyph edges blend into the
    // background colour and not into the old picture.
    if (bkMode_ == OPAQUE) {
        TBrush bk{bkColor_};
        FillRect({x, y, x + width, y + height}, &bk);
    }
    std::uint32_t color = ColorToPixel(textColor_);
    int baseline = y + face.Ascent();
    int penX = x;
    for (char32_t c : u) {
        const TGlyph& g = face.Glyph(c);
        for (int gy = 0; gy < g.height; ++gy) {
            // g.top is the height of the glyph's first row above the baseline, so letters of
            // different heights line up.
            int ty = baseline - g.top + gy + origin_.y;
            if (ty < clip_.top || ty >= clip_.bottom) continue;
            std::uint32_t* row = target_->Row(ty);
            for (int gx = 0; gx < g.width; ++gx) {
                int a = g.coverage[static_cast<std::size_t>(gy) * g.width + gx];
                if (a == 0) continue;
                int tx = penX + g.left + gx + origin_.x;
                if (tx < clip_.left || tx >= clip_.right) continue;
                std::uint32_t d = row[tx];
                std::uint32_t out = 0;
                // Mixes the three colour channels by coverage a. Black under white text at a = 128
                // gives (255 × 128 + 127) / 255 = 128. The top byte of the result stays 0.
                for (int shift = 0; shift <= 16; shift += 8) {
                    int dc = static_cast<int>((d >> shift) & 0xFF), sc = static_cast<int>((color >> shift) & 0xFF);
                    out |= static_cast<std::uint32_t>(dc + ((sc - dc) * a + 127) / 255) << shift;
                }
                row[tx] = out;
            }
        }
        penX += g.advance;
    }
    if (font_->underline) {
        TBrush ink{textColor_};
        int uy = baseline + face.UnderlineOffset();
        FillRect({x, uy, x + width, uy + 1}, &ink);
    }
}

// Works in stages: split into paragraphs, wrap them into lines, then align and draw each line.
// Returns the height of all lines; with DT_CALCRECT it stops after measuring.
int TCanvas::DrawText(const std::string& text, TGuiRect rect, unsigned flags) {
    if (!font_ || !font_->impl) return 0;
    TFontFace& face = *font_->impl;
    const int lineHeight = face.Ascent() + face.Descent();
    const bool prefix = !(flags & DT_NOPREFIX);
    std::u32string all = DecodeUtf8(text);
    std::vector<std::u32string> paragraphs;
    if (flags & DT_SINGLELINE) {
        // Line breaks are dropped and not replaced by a space, so "a\nb" is shown as "ab".
        std::u32string one;
        for (char32_t c : all)
            if (c != U'\n' && c != U'\r') one.push_back(c);
        paragraphs.push_back(one);
    } else {
        std::u32string cur;
        for (char32_t c : all) {
            if (c == U'\r') continue;
            if (c == U'\n') {
                paragraphs.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(c);
            }
        }
        paragraphs.push_back(cur);
    }
    std::vector<TTextLine> lines;
    for (auto& p : paragraphs) {
        TTextLine line = StripPrefix(p, prefix);
        if ((flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE) && rect.Width() > 0) {
            std::u32string rest = line.text;
            while (!rest.empty()) {
                if (face.TextWidth(rest) <= rect.Width()) {
                    lines.push_back({rest, -1});
                    break;
                }
                // Looks for the longest beginning that fits and remembers the last space in it. If
                // "one t" fits but "one tw" does not, cut is 5 and the space at 3 wins: the line
                // is "one" and "two" is left over.
                std::size_t cut = rest.size();
                std::size_t lastSpace = std::u32string::npos;
                for (std::size_t i = 1; i <= rest.size(); ++i) {
                    if (face.TextWidth(rest.substr(0, i)) > rect.Width()) {
                        cut = i - 1;
                        break;
                    }
                    if (rest[i - 1] == U' ') lastSpace = i - 1;
                }
                // A space at position 0 is no use as a break, since it would give an empty line;
                // the word is then split where the width ends.
                if (lastSpace != std::u32string::npos && lastSpace > 0) cut = lastSpace;
                // At least one character is taken per line, or a rectangle narrower than a single
                // glyph would loop for ever.
                if (cut == 0) cut = 1;
                lines.push_back({rest.substr(0, cut), -1});
                // Spaces at the break are swallowed, so that the next line does not start
                // indented.
                std::size_t next = cut;
                while (next < rest.size() && rest[next] == U' ') ++next;
                rest = rest.substr(next);
            }
        } else {
            lines.push_back(line);
        }
    }
    const int total = static_cast<int>(lines.size()) * lineHeight;
    if (flags & DT_CALCRECT) return total;
    int y = rect.top;
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER) y = rect.top + (rect.Height() - lineHeight) / 2;
        else if (flags & DT_BOTTOM) y = rect.bottom - lineHeight;
    }
    // Clip and SetClip both use canvas coordinates, so the saved value can be put back unchanged
    // after the last line.
    TGuiRect oldClip = Clip();
    if (!(flags & DT_NOCLIP)) IntersectClip(rect);
    for (TTextLine& line : lines) {
        std::u32string& s = line.text;
        if ((flags & DT_END_ELLIPSIS) && face.TextWidth(s) > rect.Width()) {
            const std::u32string dots = U"...";
            while (!s.empty() && face.TextWidth(s + dots) > rect.Width()) s.pop_back();
            s += dots;
        }
        // Measured after any shortening, so centring and right alignment go by what is really
        // shown.
        int w = face.TextWidth(s);
        int x = rect.left;
        if (flags & DT_CENTER) x = rect.left + (rect.Width() - w) / 2;
        else if (flags & DT_RIGHT) x = rect.right - w;
        // TextOut takes UTF-8, so the line is encoded again. U+00E9 becomes the two bytes C3 A9.
        std::string utf8;
        for (char32_t c : s) {
            if (c < 0x80) utf8.push_back(static_cast<char>(c));
            else if (c < 0x800) {
                utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
                utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
                utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        TextOut(x, y, utf8);
        // The ellipsis may have cut off the marked character, so the index is checked against the
        // shortened text before it is used.
        if (line.underlineIndex >= 0 && line.underlineIndex < static_cast<int>(s.size())) {
            int ux = x + face.TextWidth(s.substr(0, static_cast<std::size_t>(line.underlineIndex)));
            int uw = face.Glyph(s[static_cast<std::size_t>(line.underlineIndex)]).advance;
            TBrush ink{textColor_};
            int uy = y + face.Ascent() + face.UnderlineOffset();
            FillRect({ux, uy, ux + uw, uy + 1}, &ink);
        }
        y += lineHeight;
    }
    SetClip(oldClip);
    return total;
}

// ---------------------------------------------------------------------------
// Bitmaps.

void TCanvas::BitBlt(int x, int y, int w, int h, const TCanvas& src, int sx, int sy, TRop rop) {
    if (!target_) return;
    for (int j = 0; j < h; ++j) {
        int ty = y + j + origin_.y;
        if (ty < clip_.top || ty >= clip_.bottom) continue;
        int syy = sy + j + src.origin_.y;
        // Source coordinates are relative to the source canvas's own origin and are checked
        // against its bitmap; its clip plays no part.
        bool srcRowOk = src.target_ && syy >= 0 && syy < src.target_->height;
        for (int i = 0; i < w; ++i) {
            int tx = x + i + origin_.x;
            if (tx < clip_.left || tx >= clip_.right) continue;
            std::uint32_t& d = target_->Row(ty)[tx];
            // This mode and PatCopy do not read the source, so they are handled before the source
            // bounds are tested.
            if (rop == TRop::DstInvert) {
                d ^= 0xFFFFFF;
                continue;
            }
            if (rop == TRop::PatCopy) {
                if (brush_ && !brush_->hollow) d = ColorToPixel(brush_->color);
                continue;
            }
            int sxx = sx + i + src.origin_.x;
            // Where the source has no pixel, the destination keeps what it had.
            if (!srcRowOk || sxx < 0 || sxx >= src.target_->width) continue;
            std::uint32_t s = src.target_->At(sxx, syy);
            d = rop == TRop::SrcInvert ? (d ^ s) & 0xFFFFFF : s;
        }
    }
}

void TCanvas::DrawBitmap(int x, int y, const TBitmap& src, int sx, int sy, int w, int h) {
    // A negative width or height means everything from sx or sy to the edge of the source.
    if (w < 0) w = src.width - sx;
    if (h < 0) h = src.height - sy;
    for (int j = 0; j < h; ++j) {
        int syy = sy + j;
        int ty = y + j + origin_.y;
        if (syy < 0 || syy >= src.height || ty < clip_.top || ty >= clip_.bottom) continue;
        for (int i = 0; i < w; ++i) {
            int sxx = sx + i, tx = x + i + origin_.x;
            if (sxx < 0 || sxx >= src.width || tx < clip_.left || tx >= clip_.right) continue;
            target_->Row(ty)[tx] = src.At(sxx, syy) & 0xFFFFFF;
        }
    }
}

int TCanvas::SetDIBitsToDevice(int x, int y, const TBitmapInfoHeader& info, const void* bits) {
    // A negative height marks a picture stored from the top row down; its size is the absolute
    // value.
    int h = info.biHeight < 0 ? -info.biHeight : info.biHeight;
    return StretchDIBits(x, y, info.biWidth, h, 0, 0, info.biWidth, h, info, bits);
}

// Scales by picking the nearest earlier source pixel, without smoothing. Returns h even if the
// clip hides all of it, and 0 when the format or a size is not accepted.
int TCanvas::StretchDIBits(int x, int y, int w, int h, int sx, int sy, int sw, int sh, const TBitmapInfoHeader& info,
                           const void* bits) {
    if (!bits || !target_ || (info.biBitCount != 24 && info.biBitCount != 32) || info.biWidth <= 0 || w <= 0 || h <= 0 ||
        sw <= 0 || sh <= 0)
        return 0;
    const int bytesPerPixel = info.biBitCount / 8;
    const int srcH = info.biHeight < 0 ? -info.biHeight : info.biHeight;
    const bool topDown = info.biHeight < 0;
    // Rows of a device-independent bitmap are padded to 4 bytes: 5 pixels of 24 bits are 15 bytes
    // and take 16.
    const std::size_t stride = (static_cast<std::size_t>(info.biWidth) * bytesPerPixel + 3) & ~static_cast<std::size_t>(3);
    const auto* base = static_cast<const std::uint8_t*>(bits);
    for (int j = 0; j < h; ++j) {
        int ty = y + j + origin_.y;
        if (ty < clip_.top || ty >= clip_.bottom) continue;
        // Source rows are counted from the top of the picture.
        int srow = sy + static_cast<int>(static_cast<long long>(j) * sh / h);
        if (srow < 0 || srow >= srcH) continue;
        // With a positive height the bottom row comes first in memory, so picture row 0 is stored
        // last.
        int memRow = topDown ? srow : srcH - 1 - srow;
        const std::uint8_t* row = base + static_cast<std::size_t>(memRow) * stride;
        for (int i = 0; i < w; ++i) {
            int tx = x + i + origin_.x;
            if (tx < clip_.left || tx >= clip_.right) continue;
            int scol = sx + static_cast<int>(static_cast<long long>(i) * sw / w);
            if (scol < 0 || scol >= info.biWidth) continue;
            const std::uint8_t* p = row + static_cast<std::size_t>(scol) * bytesPerPixel;
            // The bytes lie in memory as blue, green, red. The fourth byte of a 32-bit pixel is
            // not used.
            target_->Row(ty)[tx] = static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
        }
    }
    return h;
}
