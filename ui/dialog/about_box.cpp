/*
 * Shows the About box and draws its picture in code. RunAboutBox opens the template modally with
 * AboutBoxProc; painting turns the picture's dialog units into pixels, and DrawAboutPicture fills
 * a bitmap of that size, which is kept for later repaints. The picture is computed sample by
 * sample, with the glass reading the same backdrop at shifted points, and the text is laid over it
 * last.
 */
#include "ui/dialog/about_box.h"

#include <algorithm>
#include <cmath>

#include "platform/gui/controls.h"
#include "ui/dialog/setup_help.h"

namespace {

// Size in dialog units. The template and the painting both use these two numbers, so the buttons
// stay below the picture.
constexpr int kPictureWidthDu = 314;
constexpr int kPictureHeightDu = 244;

// The backdrop behind the glass: a night-blue to teal gradient crossed by a
// fine grid, so that the lens visibly bends it.
void Backdrop(double x, double y, int width, int height, double rgb[3]) {
    // The divisor is held at 1 or more, so a picture one pixel high or wide does not divide by
    // zero.
    const double v = y / std::max(1, height - 1);
    const double u = x / std::max(1, width - 1);
    rgb[0] = 12 + 20 * u;
    rgb[1] = 28 + 90 * v + 20 * u;
    rgb[2] = 70 + 80 * v;
    const double cell = 18.0;
    const double gx = std::fabs(std::fmod(x + 1000 * cell, cell) - cell / 2);
    const double gy = std::fabs(std::fmod(y + 1000 * cell, cell) - cell / 2);
    if (gx > cell / 2 - 0.8 || gy > cell / 2 - 0.8) {
        rgb[0] += 40;
        rgb[1] += 60;
        rgb[2] += 70;
    }
}

std::uint32_t Pack(const double rgb[3]) {
    // Clamping matters because the highlight can push a channel past 255, which would spill into
    // the next colour's bits.
    auto c = [](double v) { return std::uint32_t(std::clamp(v, 0.0, 255.0)); };
    return c(rgb[0]) << 16 | c(rgb[1]) << 8 | c(rgb[2]);
}

} // namespace

TBitmap DrawAboutPicture(int width, int height) {
    TBitmap picture(std::max(1, width), std::max(1, height));
    // At 600 x 400 the glass is centred at 420, 184 with a radius of 120.
    const double cx = width * 0.70, cy = height * 0.46, radius = std::min(width, height) * 0.30;
    // Four samples per pixel keep the lens rim smooth.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            double sum[3] = {0, 0, 0};
            for (int s = 0; s < 4; ++s) {
                // Bit 0 of s picks the left or right half of the pixel and bit 1 the upper or
                // lower, giving offsets of 0.25 and 0.75.
                const double px = x + 0.25 + 0.5 * (s & 1), py = y + 0.25 + 0.5 * (s >> 1);
                const double dx = px - cx, dy = py - cy, r = std::hypot(dx, dy) / radius;
                double rgb[3];
                if (r < 1.0) {
                    // Magnified towards the centre, with a cool tint, a dark rim and a highlight.
                    const double k = 0.45 + 0.55 * r * r;
                    // k runs from 0.45 in the centre to 1 at the rim, so the middle looks about
                    // 2.2 times larger and the grid meets the outside without a jump. Halfway out
                    // k is 0.5875.
                    Backdrop(cx + dx * k, cy + dy * k, width, height, rgb);
                    // The eighth power holds the darkening near the edge: 0.004 at half the
                    // radius, 0.43 at 0.9 and 1 at the rim.
                    const double rim = std::pow(r, 8.0);
                    // The highlight sits up and left of the centre, opposite the shadow.
                    const double hx = dx / radius + 0.38, hy = dy / radius + 0.42;
                    const double highlight = std::exp(-(hx * hx + hy * hy) * 28.0);
                    for (int c = 0; c < 3; ++c) rgb[c] = rgb[c] * (1.0 - 0.55 * rim) + 255 * 0.75 * highlight;
                    rgb[2] += 18;
                } else {
                    Backdrop(px, py, width, height, rgb);
                    // A soft shadow below and right of the glass.
                    const double sx = px - cx - radius * 0.10, sy = py - cy - radius * 0.12;
                    const double sr = std::hypot(sx, sy) / radius;
                    if (sr < 1.15) {
                        // Full shadow up to 0.95 radii, fading to none at 1.15; at 1.05 the colour
                        // is multiplied by 0.775.
                        const double shade = 1.0 - 0.45 * std::clamp((1.15 - sr) / 0.2, 0.0, 1.0);
                        for (double& c : rgb) c *= shade;
                    }
                }
                for (int c = 0; c < 3; ++c) sum[c] += rgb[c];
            }
            for (double& c : sum) c /= 4;
            picture.Row(y)[x] = Pack(sum);
        }

    TCanvas canvas(&picture);
    canvas.SetBkMode(TRANSPARENT);
    HFont title = CreateFont("Tahoma", std::max(12, height / 8), FW_BOLD);
    HFont text = CreateFont("Tahoma", std::max(10, height / 22));
    const int left = width / 16;
    canvas.SelectFont(title);
    canvas.SetTextColor(RGBColor(255, 255, 255));
    canvas.TextOut(left, height / 8, "Vitrelle 3.7");
    // Measured while the title font is still selected, since the metrics follow the current font.
    const int titleBottom = height / 8 + canvas.GetTextMetrics().height;
    canvas.SelectFont(text);
    canvas.SetTextColor(RGBColor(200, 228, 255));
    const int line = canvas.GetTextMetrics().height + 2;
    canvas.TextOut(left, titleBottom + line / 2, "Refractive glass for video");
    canvas.SetTextColor(RGBColor(215, 232, 250));
    canvas.TextOut(left, height - 3 * line, "Orvanne Effects");
    canvas.TextOut(left, height - 2 * line, "Lenses, crystals, models and particles");
    // The canvas has to let go of both fonts before they are deleted.
    canvas.SelectFont(GetDefaultGuiFont());
    DeleteObject(title);
    DeleteObject(text);
    return picture;
}

const TDialogTemplate& AboutBoxTemplate() {
    static const TDialogTemplate tmpl = [] {
        TDialogTemplate t;
        t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT;
        t.cx = kPictureWidthDu;
        // The 22 units below the picture hold a button 14 high with 4 units above and below it.
        t.cy = kPictureHeightDu + 22;
        t.caption = "About Vitrelle";
        t.fontFace = "Helv";
        t.pointSize = 8;
        TDialogItem web;
        web.className = kButtonClass;
        web.text = "Visit Web Site";
        web.id = kAboutWebButtonId;
        web.x = 6;
        web.y = kPictureHeightDu + 4;
        web.cx = 70;
        web.cy = 14;
        web.style = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
        // Copied so that both buttons share class, height and row; only what differs is set again.
        TDialogItem ok = web;
        ok.text = "OK";
        ok.id = IDOK;
        ok.x = kPictureWidthDu - 6 - 50;
        ok.cx = 50;
        ok.style = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
        // OK comes first, which puts it first in the tab order.
        t.items = {ok, web};
        return t;
    }();
    return tmpl;
}

LResult AboutBoxProc(HWindow dialog, unsigned message, WParam wParam, LParam) {
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas canvas = BeginPaint(dialog, &ps);
        TGuiRect area{0, 0, kPictureWidthDu, kPictureHeightDu};
        MapDialogRect(dialog, &area);
        // Drawn once per size: repaints only copy it.
        static TBitmap picture;
        if (picture.width != area.Width() || picture.height != area.Height())
            picture = DrawAboutPicture(area.Width(), area.Height());
        // Without a canvas the drawing is skipped, but EndPaint below still has to close
        // BeginPaint.
        if (canvas) canvas->DrawBitmap(0, 0, picture);
        EndPaint(dialog, &ps);
        return 1;
    }
    case WM_COMMAND:
        // IDCANCEL arrives from Escape and the caption's close button.
        if (LoWord(wParam) == IDOK || LoWord(wParam) == IDCANCEL) {
            EndDialog(dialog, 1);
        } else if (LoWord(wParam) == kAboutWebButtonId) {
            ShellOpenHandler()(kProductWebAddress);
        }
        return 1;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        EndDialog(dialog, 1);
        return 1;
    default:
        return 0;
    }
}

void RunAboutBox(HWindow owner) {
    DialogBoxIndirectParam(AboutBoxTemplate(), owner, AboutBoxProc);
}
