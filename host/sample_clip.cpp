#include "host/sample_clip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

struct TColour {
    std::uint8_t R, G, B;
};

// Fully saturated colour wheel, 1536 steps, so that the background's hue can
// be looked up instead of computed per pixel.
const std::array<TColour, 1536>& HueWheel() {
    static const std::array<TColour, 1536> wheel = [] {
        std::array<TColour, 1536> w{};
        for (int i = 0; i < 1536; ++i) {
            const int s = i / 256, v = i % 256;
            int r = 0, g = 0, b = 0;
            switch (s) {
            case 0:
                r = 255, g = v;
                break;
            case 1:
                r = 255 - v, g = 255;
                break;
            case 2:
                g = 255, b = v;
                break;
            case 3:
                g = 255 - v, b = 255;
                break;
            case 4:
                r = v, b = 255;
                break;
            default:
                r = 255, b = 255 - v;
                break;
            }
            // Soften towards pastel so refraction edges stay visible.
            w[std::size_t(i)] = TColour{std::uint8_t(60 + r * 195 / 255), std::uint8_t(60 + g * 195 / 255),
                                        std::uint8_t(60 + b * 195 / 255)};
        }
        return w;
    }();
    return wheel;
}

void FillDisc(THostImage& image, double cx, double cy, double radius, TColour colour) {
    const int x0 = std::max(0, int(cx - radius)), x1 = std::min(image.Width - 1, int(cx + radius) + 1);
    const int y0 = std::max(0, int(cy - radius)), y1 = std::min(image.Height - 1, int(cy + radius) + 1);
    for (int y = y0; y <= y1; ++y) {
        std::uint8_t* row = image.Row(y);
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > radius) continue;
            // A light rim and a soft shade make the discs read as balls.
            const double shade = 1.0 - 0.45 * (d / radius) * (d / radius);
            std::uint8_t* p = row + x * 4;
            p[0] = std::uint8_t(colour.B * shade);
            p[1] = std::uint8_t(colour.G * shade);
            p[2] = std::uint8_t(colour.R * shade);
            p[3] = 255;
        }
    }
}

} // namespace

void DrawSampleFrame(THostImage& image, long frame, long frameCount) {
    const int w = image.Width, h = image.Height;
    if (w <= 0 || h <= 0) return;
    const double unit = std::min(w, h) / 720.0; // scene scale
    const double phase = frameCount > 0 ? double(frame) / double(frameCount) : 0.0;
    const auto& wheel = HueWheel();
    const int cell = std::max(2, int(48 * unit));
    const int shift = int(frame * 3 * unit);
    const int hueShift = int(frame * 12);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.Row(y);
        for (int x = 0; x < w; ++x) {
            const int hue = ((x + 2 * y) * 1536 / (3 * std::max(w, 1)) + hueShift) % 1536;
            TColour c = wheel[std::size_t(hue)];
            // Scrolling checkerboard: straight edges show the glass's distortion best.
            if ((((x + shift) / cell) + (y / cell)) & 1)
                c = TColour{std::uint8_t(c.R * 3 / 4), std::uint8_t(c.G * 3 / 4), std::uint8_t(c.B * 3 / 4)};
            // Thin white grid lines every fourth cell.
            if ((x + shift) % (cell * 4) == 0 || y % (cell * 4) == 0) c = TColour{245, 245, 245};
            std::uint8_t* p = row + x * 4;
            p[0] = c.B, p[1] = c.G, p[2] = c.R, p[3] = 255;
        }
    }
    const double tau = 6.283185307179586;
    const TColour balls[] = {{250, 70, 60}, {40, 200, 90}, {60, 110, 250}, {250, 210, 40}};
    for (int i = 0; i < 4; ++i) {
        const double a = tau * (phase + i * 0.25);
        const double cx = w * (0.5 + 0.36 * std::cos(a * (1 + i % 2)));
        const double cy = h * (0.5 + 0.32 * std::sin(a * (2 - i % 2) + i));
        FillDisc(image, cx, cy, (40 + 12 * i) * unit, balls[i]);
    }
}
