/*
 * Draws text, shapes, lines and bitmaps through a canvas into small in-memory bitmaps, then reads
 * the pixels back. Where ink is measured the bitmap starts out white, so drawing shows up as
 * whatever is no longer white, found by its bounding box or by counting one colour. Lines are
 * compared with a slow point-by-point walk kept here as a reference, using pseudo-random endpoints
 * that repeat from run to run. Other checks rest on pixel positions and colours worked out by
 * hand.
 */
#include "platform/gui/canvas.h"
#include "platform/gui/syscolors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr TColor kWhite = RGBColor(255, 255, 255);
constexpr TColor kBlack = RGBColor(0, 0, 0);

// Bounding box of every pixel that differs from white.
TGuiRect InkBounds(const TBitmap& b) {
    // The box starts inverted, so the first ink pixel sets all four edges through min and max. On
    // an all-white bitmap it stays inverted, with left at the width and right at 0.
    TGuiRect r{b.width, b.height, 0, 0};
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if ((b.At(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                // Right and bottom are exclusive: ink in column 24 alone gives left 24 and right
                // 25.
                r.right = std::max(r.right, x + 1);
                r.bottom = std::max(r.bottom, y + 1);
            }
    return r;
}

// The colour is converted to the bitmap's pixel form before comparing, and the mask ignores the
// top byte of each stored pixel.
int CountColor(const TBitmap& b, TColor c) {
    int n = 0;
    for (auto p : b.pixels) n += (p & 0xFFFFFF) == ColorToPixel(c);
    return n;
}

TEST(GuiCanvas, DialogFacesFallBackToDejaVuWithTheAskedCellHeight) {
    for (const char* face : {"Tahoma", "Helv", "MS Sans Serif"}) {
        HFont normal = CreateFont(face, 13);
        HFont bold = CreateFont(face, 13, FW_BOLD);
        EXPECT_NE(FontFilePath(normal).find("DejaVuSans.ttf"), std::string::npos) << face;
        EXPECT_NE(FontFilePath(bold).find("DejaVuSans-Bold.ttf"), std::string::npos) << face;
        TBitmap bm(1, 1);
        TCanvas c(&bm);
        c.SelectFont(normal);
        EXPECT_EQ(c.GetTextMetrics().height, 13) << face;
        // The width is measured while the normal font is still selected, because the extent
        // depends on the current font. The bold width is then compared against it.
        TSize plain = c.GetTextExtent("Preview Quality");
        c.SelectFont(bold);
        EXPECT_GT(c.GetTextExtent("Preview Quality").cx, plain.cx) << "bold is wider";
        DeleteObject(normal);
        DeleteObject(bold);
    }
}

TEST(GuiCanvas, TextAlignmentEllipsisAndPrefix) {
    HFont font = CreateFont("Tahoma", 13);
    struct TCase {
        const char* name;
        std::string text;
        unsigned flags;
    };
    const TCase cases[] = {
        {"left", "Hello", DT_LEFT | DT_SINGLELINE},
        {"centred", "Hello", DT_CENTER | DT_SINGLELINE | DT_VCENTER},
        {"ellipsis", "A rather long line of text", DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS},
    };
    // The box is 60 wide and 30 high inside a 100 x 40 bitmap, which leaves white margins where
    // stray ink would be seen.
    const TGuiRect box{10, 5, 70, 35};
    for (const TCase& tc : cases) {
        TBitmap bm(100, 40, 0xFFFFFF);
        TCanvas c(&bm);
        c.SelectFont(font);
        c.SetBkMode(TRANSPARENT);
        c.DrawText(tc.text, box, tc.flags);
        TGuiRect ink = InkBounds(bm);
        ASSERT_FALSE(ink.IsEmpty()) << tc.name;
        EXPECT_GE(ink.left, box.left) << tc.name;
        EXPECT_LE(ink.right, box.right) << tc.name << ": nothing drawn past the rectangle";
        if (tc.flags & DT_CENTER) {
            // Centring is judged by comparing the two side margins, then the top and bottom ones.
            // A few pixels of slack are allowed because the ink of a glyph need not fill its cell
            // evenly.
            EXPECT_LE(std::abs((ink.left - box.left) - (box.right - ink.right)), 2) << tc.name;
            EXPECT_LE(std::abs((ink.top - box.top) - (box.bottom - ink.bottom)), 3) << tc.name;
        } else {
            EXPECT_LE(ink.left, box.left + 1) << tc.name;
        }
        if (tc.flags & DT_END_ELLIPSIS) {
            // Ink must reach past column 60 of a box that ends at 70, so a result holding just a
            // few letters would fail.
            EXPECT_GT(ink.right, box.right - 10) << "the text is cut, not dropped";
        }
    }
    // "&" marks an underlined letter unless DT_NOPREFIX; the ampersand itself is not drawn.
    TBitmap a(100, 20, 0xFFFFFF), b(100, 20, 0xFFFFFF);
    TCanvas ca(&a), cb(&b);
    ca.SelectFont(font);
    cb.SelectFont(font);
    ca.DrawText("&File", {0, 0, 100, 20}, DT_SINGLELINE);
    cb.DrawText("&File", {0, 0, 100, 20}, DT_SINGLELINE | DT_NOPREFIX);
    // Without DT_NOPREFIX the ampersand takes no room, so the same string ends further left.
    EXPECT_LT(InkBounds(a).right, InkBounds(b).right);
    // The text starts at row 0, so the baseline lies at the ascent. No letter of "File" descends
    // below it, which leaves the underline as the ink found there.
    EXPECT_GT(InkBounds(a).bottom, ca.GetTextMetrics().ascent) << "the underline lies below the baseline";
    DeleteObject(font);
}

TEST(GuiCanvas, RectangleEllipseRoundRectAndPolygonStayInsideTheirBox) {
    for (int shape = 0; shape < 4; ++shape) {
        TBitmap bm(40, 40, 0xFFFFFF);
        TCanvas c(&bm);
        TPen pen{PS_SOLID, 1, kBlack};
        TBrush fill{RGBColor(255, 0, 0)};
        c.SelectPen(&pen);
        c.SelectBrush(&fill);
        // The triangle's upright side runs from (5, 5) to (5, 25), so it shares the left edge of
        // the other shapes and the probe at (5, 15) works for all four.
        TPoint tri[3] = {{5, 5}, {5, 25}, {15, 15}};
        switch (shape) {
        case 0: c.Rectangle(5, 5, 25, 25); break;
        case 1: c.Ellipse(5, 5, 25, 25); break;
        case 2: c.RoundRect(5, 5, 25, 25, 8, 8); break;
        default: c.Polygon(tri, 3); break;
        }
        TGuiRect ink = InkBounds(bm);
        EXPECT_EQ(ink.left, 5) << shape;
        EXPECT_EQ(ink.top, 5) << shape;
        // A polygon paints its own vertices, so a corner at x = 15 gives an exclusive bound of 16,
        // and y = 25 gives 26. The other shapes leave out their right and bottom coordinates and
        // end at 25.
        EXPECT_EQ(ink.right, shape == 3 ? 16 : 25) << shape;
        EXPECT_EQ(ink.bottom, shape == 3 ? 26 : 25) << shape;
        EXPECT_GT(CountColor(bm, RGBColor(255, 0, 0)), 0) << shape << ": interior filled";
        EXPECT_EQ(PixelToColor(bm.At(5, 15)), kBlack) << shape << ": outline drawn with the pen";
    }
    // A full rectangle: 20x20 outline, 18x18 interior.
    TBitmap bm(30, 30, 0xFFFFFF);
    TCanvas c(&bm);
    TBrush fill{RGBColor(255, 0, 0)};
    c.SelectBrush(&fill);
    c.Rectangle(0, 0, 20, 20);
    EXPECT_EQ(CountColor(bm, RGBColor(255, 0, 0)), 18 * 18);
    // No pen was selected, so this also pins the default one: black and one pixel wide. The
    // outline is 20 * 20 - 18 * 18 = 76 pixels, the same as 4 * 19.
    EXPECT_EQ(CountColor(bm, kBlack), 4 * 19);
}

TEST(GuiCanvas, FocusRectanglesAndInvertingLinesUndoThemselves) {
    TBitmap bm(30, 30, 0x336699);
    const TBitmap before = bm;
    TCanvas c(&bm);
    c.DrawFocusRect({2, 2, 20, 12});
    EXPECT_NE(bm.pixels, before.pixels);
    // Inverting flips all 24 colour bits, so a second identical call brings back the original
    // pixels. The grey-blue background makes a plain overwrite with black or white detectable.
    EXPECT_EQ(bm.At(2, 2), 0x336699u ^ 0xFFFFFFu);
    EXPECT_EQ(bm.At(3, 2), 0x336699u) << "dotted";
    c.DrawFocusRect({2, 2, 20, 12});
    EXPECT_EQ(bm.pixels, before.pixels);
    // R2_NOT makes a line invert what it crosses instead of using the pen colour. Column 25 lies
    // outside the focus rectangle drawn above.
    c.SetRop2(R2_NOT);
    c.MoveTo(25, 0);
    c.LineTo(25, 30);
    EXPECT_EQ(bm.At(25, 10), 0x336699u ^ 0xFFFFFFu);
    c.MoveTo(25, 0);
    c.LineTo(25, 30);
    EXPECT_EQ(bm.pixels, before.pixels);
}

TEST(GuiCanvas, DeviceIndependentBitmapsOf24And32Bits) {
    // 3 x 2 pixels, 24 bits, bottom-up: rows padded to 12 bytes.
    const std::uint8_t bits24[] = {
        255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0,     // bottom row: blue, green, red
        0, 0, 0, 255, 255, 255, 10, 20, 30, 0, 0, 0,  // top row: black, white, (30,20,10)
    };
    TBitmapInfoHeader h24;
    h24.biWidth = 3;
    h24.biHeight = 2;
    h24.biBitCount = 24;
    TBitmap bm(5, 4, 0xFFFFFF);
    TCanvas c(&bm);
    // The result counts the rows drawn. Rows are stored bottom first, so the second row of bytes
    // lands at y = 1 and the first at y = 2.
    EXPECT_EQ(c.SetDIBitsToDevice(1, 1, h24, bits24), 2);
    EXPECT_EQ(PixelToColor(bm.At(1, 1)), RGBColor(0, 0, 0));
    // Bytes come in the order blue, green, red: 10, 20, 30 reads back as RGB (30, 20, 10).
    EXPECT_EQ(PixelToColor(bm.At(3, 1)), RGBColor(30, 20, 10));
    EXPECT_EQ(PixelToColor(bm.At(1, 2)), RGBColor(0, 0, 255));
    EXPECT_EQ(PixelToColor(bm.At(3, 2)), RGBColor(255, 0, 0));
    // 32 bits, top-down, scaled up twice.
    const std::uint8_t bits32[] = {1, 2, 3, 0, 4, 5, 6, 0};
    TBitmapInfoHeader h32;
    h32.biWidth = 2;
    // A negative height marks the rows as stored top first.
    h32.biHeight = -1;
    h32.biBitCount = 32;
    TBitmap big(4, 2, 0);
    TCanvas cb(&big);
    // Each source pixel covers a 2 x 2 block, so columns 0 and 1 show the first and columns 2 and
    // 3 the second. The result of 2 matches the destination height, as the source has a single
    // row.
    EXPECT_EQ(cb.StretchDIBits(0, 0, 4, 2, 0, 0, 2, 1, h32, bits32), 2);
    EXPECT_EQ(PixelToColor(big.At(1, 1)), RGBColor(3, 2, 1));
    EXPECT_EQ(PixelToColor(big.At(2, 0)), RGBColor(6, 5, 4));
    TBitmapInfoHeader bad = h32;
    bad.biBitCount = 8;
    EXPECT_EQ(cb.SetDIBitsToDevice(0, 0, bad, bits32), 0) << "other depths draw nothing";
}

TEST(GuiCanvas, ClippingAndMemoryBlockCopy) {
    TBitmap src(10, 10, 0x00FF00), dst(20, 20, 0xFFFFFF);
    TCanvas cs(&src), cd(&dst);
    // The copy would cover 10 to 19 in both directions, but the clip ends at 15. That makes (14,
    // 14) the last pixel copied on the diagonal.
    cd.SetClip({0, 0, 15, 15});
    cd.BitBlt(10, 10, 10, 10, cs, 0, 0);
    EXPECT_EQ(dst.At(14, 14), 0x00FF00u);
    EXPECT_EQ(dst.At(15, 15), 0xFFFFFFu) << "outside the clip";
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), GetSysColorBrush(COLOR_BTNFACE)->color);
}

// The plain walk every line used to take, point by point, as the reference for
// the clipped one: each point is the pen's square.
void ReferenceLine(TCanvas& c, TPoint from, TPoint to, const TPen& pen) {
    TBrush ink{pen.color};
    long long x0 = from.x, y0 = from.y;
    // The sums run in long long because the difference of two int coordinates may not fit an int.
    // dy is kept negative, so a single error term serves both axes.
    const long long dx = std::llabs(to.x - x0), dy = -std::llabs(to.y - y0);
    const int sx = x0 < to.x ? 1 : -1, sy = y0 < to.y ? 1 : -1;
    long long err = dx + dy;
    // The end point is left out. From (0, 0) to (3, 1) the walk paints (0, 0), (1, 0) and (2, 1),
    // then stops on reaching (3, 1).
    for (long long step = 0; !(x0 == to.x && y0 == to.y); ++step) {
        // Dots follow the step count from the line's start, visible or not, so a line clipped at
        // its beginning must still keep the right phase.
        if (!(pen.style == PS_DOT && (step & 1))) {
            // The square is centred for odd widths: width 3 covers x - 1 to x + 1. Width 2 covers
            // x and x + 1.
            const int x = static_cast<int>(x0) - (pen.width - 1) / 2, y = static_cast<int>(y0) - (pen.width - 1) / 2;
            c.FillRect({x, y, x + pen.width, y + pen.width}, &ink);
        }
        // Both tests use the error from before the step, so one step may move along both axes.
        const long long e2 = 2 * err;
        if (e2 >= dy) { err += dy; x0 += sx; }
        if (e2 <= dx) { err += dx; y0 += sy; }
    }
}

TEST(GuiCanvas, LinesWalkOnlyTheirVisiblePartWithTheSamePixels) {
    // A fixed seed repeats the same 600 lines, so the index in a failure message is enough to find
    // the line again.
    std::uint32_t seed = 12345;
    const auto next = [&](int lo, int hi) {
        // Unsigned arithmetic wraps by definition. The shift drops the low bits, which vary least
        // in such a generator, and the result includes both lo and hi.
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(hi - lo + 1));
    };
    for (int i = 0; i < 600; ++i) {
        // Mostly far outside the small canvas, some upright, some tiny.
        const int reach = i % 3 == 0 ? 40 : 4000;
        // Braced initialisers are evaluated left to right, which fixes the order of the draws and
        // so the sequence itself.
        TPoint a{next(-reach, reach), next(-reach, reach)}, b{next(-reach, reach), next(-reach, reach)};
        if (i % 5 == 0) b.y = a.y;
        if (i % 5 == 1) b.x = a.x;
        TPen pen{i % 4 == 3 ? PS_DOT : PS_SOLID, 1 + i % 3, RGBColor(200, 20, 20)};
        TBitmap fast(60, 40, 0xFFFFFF), slow(60, 40, 0xFFFFFF);
        TCanvas f(&fast, {7, -3}, {5, 4, 50, 33}), r(&slow, {7, -3}, {5, 4, 50, 33});
        f.SelectPen(&pen);
        f.MoveTo(a.x, a.y);
        f.LineTo(b.x, b.y);
        ReferenceLine(r, a, b, pen);
        ASSERT_EQ(fast.pixels, slow.pixels) << "line " << i << ": " << a.x << "," << a.y << " to " << b.x << "," << b.y;
    }
}

TEST(GuiCanvas, ShapesReachingFarBeyondTheCanvasDrawTheirVisiblePartAtOnce) {
    // Positions a ruler reaches at the largest zoom of a long clip.
    constexpr int kFar = 1 << 30;
    TBitmap bitmap(50, 30, 0xFFFFFF);
    TCanvas c(&bitmap);
    TPen pen{PS_SOLID, 1, RGBColor(0, 0, 0)};
    TBrush fill{RGBColor(0, 0, 255)};
    c.SelectPen(&pen);
    c.SelectBrush(&fill);
    // From -2^30 to 2^30 the span is 2^31, one more than an int can hold, so the drawing code has
    // to use a wider type for the difference.
    c.MoveTo(-kFar, -kFar);
    c.LineTo(kFar, kFar);
    // The diagonal is read here, before the later shapes paint over parts of it.
    EXPECT_EQ(PixelToColor(bitmap.At(17, 17)), RGBColor(0, 0, 0));
    EXPECT_EQ(PixelToColor(bitmap.At(18, 17)), RGBColor(255, 255, 255));
    c.Rectangle(-kFar, 5, kFar, 15);
    // The triangle takes rows 20 to 28, clear of rows 1, 5 and 10, which are read below.
    const TPoint triangle[3] = {{-kFar, 20}, {kFar, 20}, {0, 28}};
    c.Polygon(triangle, 3);
    c.FillRect({-kFar, -kFar, kFar, 2}, &fill);
    for (int x = 0; x < 50; ++x) {
        // The rectangle covers rows 5 to 14: row 5 is its outline, row 10 its filling. Its upright
        // sides lie far outside the bitmap, so each row has one colour from end to end.
        EXPECT_EQ(PixelToColor(bitmap.At(x, 5)), RGBColor(0, 0, 0)) << x;
        EXPECT_EQ(PixelToColor(bitmap.At(x, 10)), RGBColor(0, 0, 255)) << x;
        EXPECT_EQ(PixelToColor(bitmap.At(x, 1)), RGBColor(0, 0, 255)) << x;
    }
}

} // namespace
