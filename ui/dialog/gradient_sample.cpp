#include "ui/dialog/gradient_sample.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "pipeline/gradient_bitmap.h"

namespace {

struct TBitmapHeaders {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::uint16_t BitsPerPixel = 0;
};

// The 14-byte file header and the 40-byte information header after it.
bool ReadHeaders(const std::string& path, TBitmapHeaders& headers) {
    std::ifstream in(path, std::ios::binary);
    std::uint8_t bytes[54];
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return false;
    std::memcpy(&headers.Width, bytes + 14 + 4, 4);
    std::memcpy(&headers.Height, bytes + 14 + 8, 4);
    std::memcpy(&headers.BitsPerPixel, bytes + 14 + 14, 2);
    return true;
}

} // namespace

int GradientReductionFactor(const std::string& path, int containerWidth, int containerHeight) {
    TBitmapHeaders headers;
    if (!ReadHeaders(path, headers) || headers.Width == 0 || headers.Height == 0) return 1;
    const int k = std::max(headers.Width / std::max(containerWidth, 1), headers.Height / std::max(containerHeight, 1));
    return std::max(k, 1);
}

TGradientSample ReadGradientSample(const std::string& path, int factor) {
    TGradientSample sample;
    TBitmapHeaders headers;
    if (!ReadHeaders(path, headers) || (headers.BitsPerPixel != 24 && headers.BitsPerPixel != 8)) return sample;
    // The renderer's own reader: a bitmap previewed here is one it can draw.
    const TGradientPicture picture = LoadGradientBitmap(path.c_str());
    if (!picture) return sample;
    const int k = std::max(factor, 1);
    sample.SourceWidth = picture.Width;
    sample.SourceHeight = picture.Height;
    sample.Width = picture.Width / k;
    sample.Height = picture.Height / k;
    if (sample.Width == 0 || sample.Height == 0) return sample;
    sample.Rgb.resize(static_cast<std::size_t>(sample.Width) * sample.Height * 3);
    // The picture keeps the file's row order: its row k·j is file row k·j from the bottom.
    for (int j = 0; j < sample.Height; ++j) {
        const std::uint8_t* row = picture.Pixels.get() + static_cast<std::size_t>(k) * j * picture.Width * 4;
        std::uint8_t* out = sample.Rgb.data() + static_cast<std::size_t>(sample.Height - 1 - j) * sample.Width * 3;
        for (int i = 0; i < sample.Width; ++i, out += 3) {
            const std::uint8_t* pixel = row + static_cast<std::size_t>(k) * i * 4;
            out[0] = pixel[1], out[1] = pixel[2], out[2] = pixel[3];
            sample.Levels = std::max({sample.Levels, int{out[0]}, int{out[1]}, int{out[2]}});
        }
    }
    return sample;
}
