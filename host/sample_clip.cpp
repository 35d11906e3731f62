/*
 * Draws the frames of two built-in clips into four-byte pixels. The chart is computed from the
 * frame number: a hue table supplies the background, a scrolling grid is laid over it and four
 * shaded balls are painted last. The photographic clip takes pictures loaded beforehand, divides
 * the frames among them as shots and resamples a moving view of the current one; near a shot's end
 * the next is drawn into a second image and blended in. Apart from the constant hue table nothing
 * is kept between calls, so frames can be drawn in any order.
 */
#include "host/sample_clip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <dirent.h>

#include "host/file_names.h"
#include "host/host_error.h"
#include "host/png_io.h"

namespace {

// Members run red, green, blue, but pixels are stored blue first, so code that writes a colour has
// to swap the order.
struct TColour {
    std::uint8_t R, G, B;
};

// Fully saturated colour wheel, 1536 steps, so that the background's hue can
// be looked up instead of computed per pixel.
const std::array<TColour, 1536>& HueWheel() {
    static const std::array<TColour, 1536> wheel = [] {
        std::array<TColour, 1536> w{};
        for (int i = 0; i < 1536; ++i) {
            // Six sectors of 256 steps, each moving one channel while the other two stay put. Step
            // 300 is sector 1, offset 44: red 211, green 255, blue 0, which the softening below
            // turns into 221, 255, 60.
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
    // The box is cut to the image, so a disc may hang over an edge. The extra 1 at the far side
    // makes up for the cast's truncation.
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
            // The factor falls from 1 at the centre to 0.55 at the rim, so the product still fits
            // a byte: 200 becomes 177 halfway out.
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
    // The shorter side sets the scale: 720 gives 1, 360 gives 0.5, which halves cells, balls and
    // scroll speed alike.
    const double unit = std::min(w, h) / 720.0; // scene scale
    const double phase = frameCount > 0 ? double(frame) / double(frameCount) : 0.0;
    const auto& wheel = HueWheel();
    // The cell size is a divisor below. The minimum of 2 keeps it from being zero when the shorter
    // side is under 15 pixels and 48 * unit truncates to 0.
    const int cell = std::max(2, int(48 * unit));
    const int shift = int(frame * 3 * unit);
    // A full turn of 1536 steps takes 128 frames, whatever the clip's length.
    const int hueShift = int(frame * 12);
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = image.Row(y);
        for (int x = 0; x < w; ++x) {
            // At width 1280 and frame 0, pixel (640, 0) gets 640 * 1536 / 3840 = step 256. The
            // remainder wraps the sum back into the table, provided frame numbers start at 0.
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
        // The balls start a quarter turn apart. The multipliers 1 and 2 are whole numbers, so
        // phase 1 would put a ball back where phase 0 has it and its path closes over the clip.
        const double a = tau * (phase + i * 0.25);
        const double cx = w * (0.5 + 0.36 * std::cos(a * (1 + i % 2)));
        const double cy = h * (0.5 + 0.32 * std::sin(a * (2 - i % 2) + i));
        FillDisc(image, cx, cy, (40 + 12 * i) * unit, balls[i]);
    }
}

namespace {

// Each picture's slow move: the view's centre (fractions of the picture) and
// zoom (1: the picture just covers the frame) at the start and at the end.
struct TShotPath {
    double X0, Y0, Zoom0, X1, Y1, Zoom1;
};
// DrawPhotoShot picks a row by the shot number modulo a literal 3, so that number has to change
// with the number of rows. Zooms must stay at 1 or above, or the view outgrows the picture.
constexpr TShotPath kShotPaths[] = {
    {0.50, 0.36, 1.00, 0.47, 0.30, 1.40}, // push in
    {0.36, 0.52, 1.15, 0.62, 0.46, 1.20}, // pan across
    {0.56, 0.42, 1.50, 0.50, 0.50, 1.05}, // pull out
};

// Catmull-Rom taps of one output coordinate: the four source indices and their weights.
struct TTaps {
    int Index[4];
    double Weight[4];
};

TTaps TapsAt(double source, int size) {
    TTaps taps{};
    // Floor rather than a cast, because enlarging gives slightly negative coordinates at the edge:
    // -0.25 must split into -1 and 0.75 for the weights to hold.
    const double base = std::floor(source);
    const double f = source - base;
    const double f2 = f * f, f3 = f2 * f;
    // The weights add up to 1 and the outer two are zero or negative. At 10.5 the taps 9 to 12 get
    // -0.0625, 0.5625, 0.5625, -0.0625; a whole coordinate gives 0, 1, 0, 0, the source pixel
    // unchanged.
    taps.Weight[0] = 0.5 * (-f3 + 2 * f2 - f);
    taps.Weight[1] = 0.5 * (3 * f3 - 5 * f2 + 2);
    taps.Weight[2] = 0.5 * (-3 * f3 + 4 * f2 + f);
    taps.Weight[3] = 0.5 * (f3 - f2);
    for (int k = 0; k < 4; ++k)
        taps.Index[k] = std::clamp(int(base) - 1 + k, 0, size - 1);
    return taps;
}

// Rounds to nearest, then clamps: the negative weights can push a sum below 0 or above 255 beside
// a hard edge, and a bare cast would wrap it.
std::uint8_t ToByte(double v) {
    return std::uint8_t(std::clamp(int(v + 0.5), 0, 255));
}

} // namespace

std::vector<THostImage> LoadSamplePictures(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened leaves the list empty and so ends in the same failure as one
    // without pictures.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name[0] != '.' && LowerExtension(name) == "png") names.push_back(name);
        }
        ::closedir(dir);
    }
    if (names.empty())
        Failure("the sample clip's pictures are missing from '" + folder + "' (--sample chart needs none)");
    // The directory's own order is unspecified; sorting fixes which picture each shot shows. Names
    // compare by character, so "10.png" comes before "2.png".
    std::sort(names.begin(), names.end());
    std::vector<THostImage> pictures;
    for (const std::string& name : names)
        pictures.push_back(ReadPngFile(folder + "/" + name));
    return pictures;
}

void DrawPhotoShot(THostImage& image, const std::vector<THostImage>& pictures, long shot, double progress) {
    const int w = image.Width, h = image.Height;
    if (w <= 0 || h <= 0 || pictures.empty()) return;
    const long count = long(pictures.size());
    // The second remainder handles negative shots: with 4 pictures, shot -1 gives -1, then 3, the
    // last picture.
    const THostImage& picture = pictures[std::size_t(((shot % count) + count) % count)];
    const TShotPath& path = kShotPaths[std::size_t(((shot % 3) + 3) % 3)];
    const double t = std::clamp(progress, 0.0, 1.0);
    // Smooth start and stop: the move has no speed at either end, and a quarter of the way through
    // it has covered only 0.156 of its path.
    const double ease = t * t * (3 - 2 * t);
    const double zoom = path.Zoom0 + (path.Zoom1 - path.Zoom0) * ease;
    // Source pixels per output pixel, so that the view covers the frame at zoom 1.
    const double step = std::min(double(picture.Width) / w, double(picture.Height) / h) / zoom;
    // A 1920 by 1280 picture in a 1280 by 720 frame has ratios 1.5 and 1.78. The smaller wins, so
    // at zoom 1 the view is 1920 by 1080, and at zoom 1.2 it is 1600 by 900.
    const double viewW = step * w, viewH = step * h;
    // Keeps the view inside the picture. In the example above at zoom 1.2 the centre is held
    // between 800 and 1120, so a path point at 0.36 (691) is moved to 800.
    const double cx = std::clamp(picture.Width * (path.X0 + (path.X1 - path.X0) * ease), viewW / 2,
                                 picture.Width - viewW / 2);
    const double cy = std::clamp(picture.Height * (path.Y0 + (path.Y1 - path.Y0) * ease), viewH / 2,
                                 picture.Height - viewH / 2);
    std::vector<TTaps> columns(static_cast<std::size_t>(w));
    // Column taps are the same for each row, so they are worked out once. The two halves convert
    // between pixel centres and indices: at step 1 with the view at the left edge, output 0 reads
    // source 0 exactly.
    for (int x = 0; x < w; ++x)
        columns[std::size_t(x)] = TapsAt(cx - viewW / 2 + (x + 0.5) * step - 0.5, picture.Width);
    for (int y = 0; y < h; ++y) {
        const TTaps row = TapsAt(cy - viewH / 2 + (y + 0.5) * step - 0.5, picture.Height);
        std::uint8_t* out = image.Row(y);
        for (int x = 0; x < w; ++x) {
            const TTaps& column = columns[std::size_t(x)];
            // Sixteen source pixels make one output pixel: four are blended along each of four
            // rows, then the row results are blended. Sums stay in double until the end so that
            // overshoot is clamped just once.
            double sum[3] = {0, 0, 0};
            for (int j = 0; j < 4; ++j) {
                const std::uint8_t* in = picture.Row(row.Index[j]);
                double line[3] = {0, 0, 0};
                for (int i = 0; i < 4; ++i) {
                    const std::uint8_t* p = in + column.Index[i] * 4;
                    for (int c = 0; c < 3; ++c)
                        line[c] += column.Weight[i] * p[c];
                }
                for (int c = 0; c < 3; ++c)
                    sum[c] += row.Weight[j] * line[c];
            }
            std::uint8_t* p = out + x * 4;
            p[0] = ToByte(sum[0]), p[1] = ToByte(sum[1]), p[2] = ToByte(sum[2]), p[3] = 255;
        }
    }
}

void DrawPhotoFrame(THostImage& image, const std::vector<THostImage>& pictures, long frame, long frameCount) {
    if (pictures.empty() || frameCount <= 0) return;
    // With more pictures than frames the surplus is dropped, so that a shot has at least one
    // frame.
    const long shots = std::min(long(pictures.size()), frameCount);
    const long shot = std::min(shots - 1, frame * shots / frameCount);
    const long start = shot * frameCount / shots, end = (shot + 1) * frameCount / shots;
    const long length = std::max(1L, end - start);
    DrawPhotoShot(image, pictures, shot, double(frame - start) / double(length));
    // The last frames of a shot dissolve into the first of the next.
    const long dissolve = std::min(8L, length / 6);
    // The last shot has nothing to dissolve into, and shots shorter than 6 frames cut hard because
    // length / 6 is 0.
    if (shot + 1 >= shots || dissolve < 1 || frame < end - dissolve) return;
    // The second image must match the first in size, as the blend walks both by one index. The
    // next shot is held at progress 0, where its own frames take over.
    THostImage next(image.Width, image.Height);
    DrawPhotoShot(next, pictures, shot + 1, 0.0);
    // Four pictures in 96 frames give shots of 24 and a dissolve of 4: frames 20 to 23 mix at 51,
    // 102, 153 and 204 of 256. With five pictures, frame 19 still counts as shot 0 although its
    // end is 19; the mix is then 256, the next picture alone.
    const int mix = int(256 * (frame - (end - dissolve) + 1) / (dissolve + 1));
    for (std::size_t i = 0; i < image.Pixels.size(); ++i)
        image.Pixels[i] = std::uint8_t((image.Pixels[i] * (256 - mix) + next.Pixels[i] * mix) >> 8);
}
