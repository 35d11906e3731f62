/*
 * Draws the dialog's button pictures and cursors in code. DrawButtonImage picks a drawing
 * function, which starts a TPictureBuilder filled with the key colour, lays shapes over each other
 * in order and takes the finished bitmap out. MonochromeImage turns such a picture into a grey
 * relief and relies on the key colour to tell background from shape. The cursors are built from
 * rows of characters plus a hot spot.
 */
#include "ui/dialog/button_images.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// A picture drawn shape by shape: each shape is sampled at the pixel centres,
// so edges are crisp (no blending into the key colour) and symmetric.
class TPictureBuilder {
  public:
    // Pixels that no shape covers keep the key colour, which stands for see-through. A shape
    // filled with that colour would therefore read as a hole.
    TPictureBuilder(int width, int height) : image_(new TBitmap(width, height, ColorToPixel(kImageKeyColor))) {}

    int Width() const { return image_->width; }
    int Height() const { return image_->height; }

    /// Fills the pixels whose centre satisfies `inside` with `fill` and gives the
    /// shape a one-pixel outline in `edge` where it borders pixels outside it.
    void Shape(const std::function<bool(double, double)>& inside, TColor fill, TColor edge) {
        const int w = Width(), h = Height();
        // The whole shape is worked out before painting, because a pixel's outline depends on
        // neighbours to the right and below that have not been visited yet.
        std::vector<char> mask(std::size_t(w) * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) mask[std::size_t(y) * w + x] = inside(x + 0.5, y + 0.5) ? 1 : 0;
        // Positions outside the picture count as outside the shape, so a shape cut off by the
        // picture's edge still gets an outline there.
        auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && mask[std::size_t(y) * w + x]; };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (!in(x, y)) continue;
                // Only the four direct neighbours count; a pixel that touches the outside just at
                // a corner gets the fill.
                const bool border = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
                image_->Row(y)[x] = ColorToPixel(border ? edge : fill);
            }
    }
    // Right and bottom are exclusive: left 6 and right 18 cover the centres 6.5 to 17.5, that is
    // columns 6 to 17.
    void Box(int left, int top, int right, int bottom, TColor fill, TColor edge) {
        Shape([=](double x, double y) { return x > left && x < right && y > top && y < bottom; }, fill, edge);
    }
    // Points outside the picture are dropped, so HLine may run over the edge.
    void Pixel(int x, int y, TColor c) {
        if (x >= 0 && y >= 0 && x < Width() && y < Height()) image_->Row(y)[x] = ColorToPixel(c);
    }
    void HLine(int x0, int x1, int y, TColor c) {
        for (int x = x0; x < x1; ++x) Pixel(x, y, c);
    }
    // Hands the bitmap to the caller. The builder has no destructor that frees it, so a picture
    // that is never taken would leak.
    HBitmap Take() { return image_; }

  private:
    HBitmap image_;
};

struct TPt {
    double x, y;
};

// Counts how many edges a ray to the right of the point crosses; an odd count means inside. The
// order of the corners, clockwise or not, makes no difference. An empty polygon holds no point:
// the loop ends before the wrapped index j is used.
bool InPolygon(const std::vector<TPt>& poly, double px, double py) {
    bool inside = false;
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const TPt& a = poly[i];
        const TPt& b = poly[j];
        // Comparing both ends with > counts a corner shared by two edges properly and skips level
        // edges, so the division never meets b.y - a.y = 0.
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

std::function<bool(double, double)> Polygon(std::vector<TPt> poly) {
    // The test keeps its own copy of the corners, so it does not depend on the argument's
    // lifetime.
    return [poly = std::move(poly)](double x, double y) { return InPolygon(poly, x, y); };
}

constexpr TColor kInk = RGBColor(32, 32, 32);
constexpr TColor kArrowFill = RGBColor(46, 110, 200);
constexpr TColor kArrowEdge = RGBColor(20, 58, 128);

// The order matters: the label and the shutter cover parts of the body, and the lines and the
// window cover those in turn.
HBitmap DrawSave() {
    TPictureBuilder p(24, 23);
    // Disk body with its clipped corner.
    p.Shape(Polygon({{3, 2}, {19, 2}, {21, 4}, {21, 21}, {3, 21}}), RGBColor(62, 104, 178), RGBColor(24, 48, 104));
    // Label, with two written lines.
    p.Box(6, 2, 18, 11, RGBColor(250, 250, 250), RGBColor(24, 48, 104));
    p.HLine(8, 16, 5, RGBColor(150, 160, 180));
    p.HLine(8, 16, 7, RGBColor(150, 160, 180));
    // Metal shutter with its window.
    p.Box(7, 13, 17, 21, RGBColor(208, 212, 222), RGBColor(24, 48, 104));
    // Fill and edge are both the body's blue, so the window looks like a hole and has no outline.
    p.Box(12, 14, 15, 20, RGBColor(62, 104, 178), RGBColor(62, 104, 178));
    return p.Take();
}

HBitmap DrawLoad() {
    TPictureBuilder p(24, 23);
    const TColor edge = RGBColor(140, 96, 16);
    // Back of the folder with its tab.
    p.Shape(Polygon({{2, 4}, {9, 4}, {11, 6}, {19, 6}, {19, 19}, {2, 19}}), RGBColor(232, 182, 58), edge);
    // Front flap, opened towards the viewer.
    p.Shape(Polygon({{6, 10}, {23, 10}, {19, 20}, {2, 20}}), RGBColor(255, 218, 112), edge);
    return p.Take();
}

// A stroke turning back over the top and an arrow head pointing down at its
// left end; mirrored for Redo.
HBitmap DrawTurnArrow(bool mirrored) {
    TPictureBuilder p(24, 23);
    // A ring around 12, 12 between the radii 4.6 and 8, so the stroke is 3.4 pixels thick.
    const double cx = 12, cy = 12, outer = 8, inner = 4.6;
    // Mirrors about x = 12, the middle of the 24-pixel width. Pixel centres map onto pixel
    // centres, 0.5 to 23.5, so Redo is an exact mirror image of Undo.
    auto flip = [&](double x) { return mirrored ? 24 - x : x; };
    p.Shape(
        [&](double x, double y) {
            x = flip(x);
            const double d = std::hypot(x - cx, y - cy);
            // y grows downwards, so y <= cy keeps the upper half of the ring.
            const bool arc = y <= cy && d >= inner && d <= outer;
            // The right end of the stroke runs straight down for 5 more pixels.
            const bool tail = x >= cx + inner && x <= cx + outer && y > cy && y <= cy + 5;
            // The head's base runs from x = 0.8 to 10.6, wider than the stroke on both sides, and
            // its tip is at 5.7, 18.
            const bool head = InPolygon({{cx - outer - 3.2, cy}, {cx - inner + 3.2, cy}, {cx - (outer + inner) / 2, cy + 6}},
                                        x, y);
            return arc || tail || head;
        },
        kArrowFill, kArrowEdge);
    return p.Take();
}

HBitmap DrawColorDrop() {
    TPictureBuilder p(19, 10);
    // An eyedropper lying down: tip on the left, glass tube, rubber bulb.
    p.HLine(1, 6, 6, kInk);
    p.HLine(2, 6, 5, kInk);
    p.Box(5, 2, 12, 9, RGBColor(190, 220, 250), kInk);
    // A solid ink collar over the right end of the tube, drawn before the bulb overlaps it.
    p.Box(10, 3, 12, 8, kInk, kInk);
    // A circle of radius 4 around 14.5, 5; it spans x 10.5 to 18.5 and fits the 19-pixel width.
    p.Shape([](double x, double y) { return std::hypot((x - 14.5) / 4.0, (y - 5.0) / 4.0) <= 1.0; }, RGBColor(64, 64, 64),
            kInk);
    return p.Take();
}

// Player glyphs: one ink, bars and triangles.
HBitmap DrawPlayerGlyph(int width, int height, const std::vector<std::vector<TPt>>& triangles,
                        const std::vector<TGuiRect>& bars) {
    TPictureBuilder p(width, height);
    // Fill and outline are the same ink, so the outline test leaves no visible edge.
    for (const auto& t : triangles) p.Shape(Polygon(t), kInk, kInk);
    // Bars cover the pixel columns left .. right - 1 and rows top .. bottom - 1.
    for (const TGuiRect& b : bars) p.Box(b.left, b.top, b.right, b.bottom, kInk, kInk);
    return p.Take();
}

HBitmap DrawShowSource() {
    TPictureBuilder p(16, 11);
    p.Box(0, 0, 16, 11, RGBColor(186, 222, 250), kInk);
    p.Shape(Polygon({{1, 10}, {6, 4}, {9, 7}, {11, 5}, {15, 10}}), RGBColor(70, 150, 70), RGBColor(70, 150, 70));
    p.Shape([](double x, double y) { return std::hypot(x - 12, y - 3) <= 1.6; }, RGBColor(250, 200, 40),
            RGBColor(250, 200, 40));
    // The frame stays on top of the landscape.
    p.HLine(0, 16, 0, kInk);
    p.HLine(0, 16, 10, kInk);
    for (int y = 0; y < 11; ++y) {
        p.Pixel(0, y, kInk);
        p.Pixel(15, y, kInk);
    }
    return p.Take();
}

} // namespace

HBitmap DrawButtonImage(TButtonImage which) {
    switch (which) {
    case TButtonImage::Save:
        return DrawSave();
    case TButtonImage::Load:
        return DrawLoad();
    case TButtonImage::Undo:
        return DrawTurnArrow(false);
    case TButtonImage::Redo:
        return DrawTurnArrow(true);
    case TButtonImage::ColorDrop:
        return DrawColorDrop();
    case TButtonImage::FirstFrame:
        // Both triangles point left: the first has its tip at x = 4, and the second has its tip on
        // the base of the first at x = 9. The bar covers columns 1 and 2.
        return DrawPlayerGlyph(15, 14, {{{9, 2}, {9, 12}, {4, 7}}, {{14, 2}, {14, 12}, {9, 7}}}, {{1, 2, 3, 12}});
    case TButtonImage::PrevFrame:
        return DrawPlayerGlyph(14, 14, {{{9, 2}, {9, 12}, {3, 7}}}, {{10, 2, 12, 12}});
    case TButtonImage::Play:
        return DrawPlayerGlyph(14, 14, {{{3, 1}, {3, 13}, {12, 7}}}, {});
    case TButtonImage::Stop:
        // A square of 8 x 8 pixels, columns and rows 3 to 10.
        return DrawPlayerGlyph(14, 14, {}, {{3, 3, 11, 11}});
    case TButtonImage::NextFrame:
        return DrawPlayerGlyph(14, 14, {{{5, 2}, {5, 12}, {11, 7}}}, {{2, 2, 4, 12}});
    case TButtonImage::LastFrame:
        return DrawPlayerGlyph(15, 14, {{{1, 2}, {1, 12}, {6, 7}}, {{6, 2}, {6, 12}, {11, 7}}}, {{12, 2, 14, 12}});
    case TButtonImage::ShowSource:
        return DrawShowSource();
    }
    // Reached only by a value outside the enumeration; the caller gets null instead of a picture.
    return nullptr;
}

// Builds a new bitmap and leaves the source unchanged. The colours of the source do not matter,
// only whether a pixel differs from the key colour, so every shape in it becomes one flat grey.
HBitmap MonochromeImage(const TBitmap& image) {
    const std::uint32_t key = ColorToPixel(kImageKeyColor);
    auto* out = new TBitmap(image.width, image.height, key);
    const std::uint32_t shade = ColorToPixel(RGBColor(128, 128, 128));
    const std::uint32_t light = ColorToPixel(RGBColor(255, 255, 255));
    // Light relief first, one pixel down and right, then the grey shape over it.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y) != key && x + 1 < image.width && y + 1 < image.height) out->Row(y + 1)[x + 1] = light;
    // Grey overwrites the light copy wherever both fall, so light remains only along lower right
    // edges. A single pixel at 3, 3 gives grey there and light at 4, 4. With the passes swapped,
    // light would cover most of the grey.
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.At(x, y) != key) out->Row(y)[x] = shade;
    // A picture may cover its own corner: the frame of ShowSource does, and without this line grey
    // would be taken as see-through.
    out->Row(0)[0] = key; // the corner pixel names the see-through colour
    return out;
}

// The hot spot is column 0, row 13, the tip at the lower left, so the colour is picked where the
// tip points.
HCursor CreateEyedropperCursor() {
    return CreateCursorFromArt({"............XXX.",
                                "...........XoooX",
                                "..........XooooX",
                                "........XXXoooX.",
                                ".......XoXXXXX..",
                                "......XoooXX....",
                                ".....XoooX.X....",
                                "....XoooX.......",
                                "...XoooX........",
                                "..XoooX.........",
                                ".XoooX..........",
                                ".XooX...........",
                                "X.XX............",
                                "X...............",
                                "................",
                                "................"},
                               {0, 13});
}

// The hot spot lies on the long middle row 7. The art is an even 16 columns wide, so column 8 is
// the right one of its two middle columns.
HCursor CreateHorzDragCursor() {
    return CreateCursorFromArt({"................",
                                "......XXXX......",
                                "......XooX......",
                                "......XooX......",
                                "...X..XooX..X...",
                                "..XX..XooX..XX..",
                                ".XoXXXXooXXXXoX.",
                                "XooooooooooooooX",
                                ".XoXXXXooXXXXoX.",
                                "..XX..XooX..XX..",
                                "...X..XooX..X...",
                                "......XooX......",
                                "......XooX......",
                                "......XXXX......",
                                "................",
                                "................"},
                               {8, 7});
}

// The drawing uses 15 of the 16 rows and columns, which gives it a true centre at 7, 7 for the hot
// spot. Shifting the art means moving the hot spot with it.
HCursor CreateRowResizeCursor() {
    return CreateCursorFromArt({".......X........",
                                "......XoX.......",
                                ".....XoooX......",
                                "....XoooooX.....",
                                "....XXXoXXX.....",
                                "......XoX.......",
                                "XXXXXXXoXXXXXXX.",
                                "XoooooooooooooX.",
                                "XXXXXXXoXXXXXXX.",
                                "......XoX.......",
                                "....XXXoXXX.....",
                                "....XoooooX.....",
                                ".....XoooX......",
                                "......XoX.......",
                                ".......X........",
                                "................"},
                               {7, 7});
}
