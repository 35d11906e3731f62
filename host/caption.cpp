/*
 * Draws a caption in two stages: the text is rendered once into a coverage mask, and that mask is
 * then blended twice into the host frame, first as a black shadow and then in white. The width
 * query goes through the same mask stage, so it agrees with the width DrawCaption returns whenever
 * that call draws something.
 */
#include "host/caption.h"

#include <algorithm>

#include "platform/gui/canvas.h"

namespace {

// The text's coverage, 0..255 a pixel, drawn white on black by the platform's canvas (FreeType).
struct TCoverage {
    TBitmap Mask;
    int Width = 0;
};

TCoverage TextCoverage(const std::string& text, int height, bool bold) {
    TCoverage coverage;
    HFont font = CreateFont("DejaVu Sans", -height, bold ? FW_BOLD : FW_NORMAL);
    {
        // The mask cannot be sized until the text is measured, so a 1 x 1 bitmap carries a canvas
        // just for that.
        TBitmap probe(1, 1);
        TCanvas canvas(&probe);
        canvas.SelectFont(font);
        coverage.Width = canvas.GetTextExtent(text).cx;
    }
    // Half the height again leaves room below the baseline: height 28 gives 44 rows.
    const int rows = height * 3 / 2 + 2;
    coverage.Mask = TBitmap(std::max(1, coverage.Width + 2), rows, 0);
    {
        TCanvas canvas(&coverage.Mask);
        canvas.SelectFont(font);
        canvas.SetBkMode(TRANSPARENT);
        canvas.SetTextColor(RGBColor(255, 255, 255));
        canvas.TextOut(0, 0, text);
    }
    DeleteObject(font);
    return coverage;
}

void Blend(THostImage& image, const TBitmap& mask, int x0, int y0, int shade, double opacity) {
    for (int my = 0; my < mask.height; ++my) {
        const int y = y0 + my;
        if (y < 0 || y >= image.Height) continue;
        for (int mx = 0; mx < mask.width; ++mx) {
            const int x = x0 + mx;
            if (x < 0 || x >= image.Width) continue;
            // White on black makes the colour channels equal, so red alone serves as coverage.
            // Coverage 128 at opacity 0.7 gives 90.
            const int a = int(((mask.At(mx, my) >> 16) & 0xFF) * opacity + 0.5);
            if (a == 0) continue;
            std::uint8_t* p = image.Row(y) + x * 4;
            // Adding 127 rounds the division; alpha, the fourth byte, stays as it was.
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t((p[c] * (255 - a) + shade * a + 127) / 255);
        }
    }
}

} // namespace

int CaptionWidth(const std::string& text, int height, bool bold) {
    return TextCoverage(text, height, bold).Width;
}

int DrawCaption(THostImage& image, const std::string& text, int x, int y, int height, double opacity, bool bold) {
    if (text.empty() || height < 4) return 0;
    const TCoverage coverage = TextCoverage(text, height, bold);
    const double o = std::clamp(opacity, 0.0, 1.0);
    // A shadow a few pixels down and right keeps the text readable on any picture.
    const int offset = std::max(1, height / 14);
    // The shadow goes first so that the white text covers it.
    Blend(image, coverage.Mask, x + offset, y + offset, 0, o * 0.7);
    Blend(image, coverage.Mask, x, y, 255, o);
    return coverage.Width;
}
