#include "ui/dialog/gradient_sample.h"

#include <algorithm>
#include <cstring>
#include <fstream>

#include "pipeline/bmp_headers.h"
#include "pipeline/gradient_bitmap.h"

namespace {

struct TBitmapHeaders : TBmpHeaders {
    std::uint64_t FileSize = 0;
};

// Both headers must be there in full.
bool ReadHeaders(const std::string& path, TBitmapHeaders& headers) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto size = in.tellg();
    std::uint8_t bytes[kBmpHeadersSize];
    if (!in || size < static_cast<std::streamoff>(sizeof bytes) || !in.seekg(0) ||
        !in.read(reinterpret_cast<char*>(bytes), sizeof bytes))
        return false;
    static_cast<TBmpHeaders&>(headers) = ReadBmpHeaders(bytes, sizeof bytes);
    headers.FileSize = static_cast<std::uint64_t>(size);
    return true;
}

// The renderer draws what a short file holds; the chooser calls such a file
// damaged, so that the user hears of it before choosing it.
bool HoldsEveryPixel(const TBitmapHeaders& h) {
    if (h.Width <= 0 || h.Height == 0) return false;
    const std::uint64_t rows = h.Height < 0 ? 0 - static_cast<std::uint64_t>(std::int64_t{h.Height})
                                            : static_cast<std::uint64_t>(h.Height);
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(h.Width) * (h.BitsPerPixel / 8);
    const std::uint64_t padded = (rowBytes + 3) & ~std::uint64_t{3};
    if (h.BitsPerPixel == 8 && h.FileSize < 54 + 1024) return false;
    return h.DataOffset + padded * (rows - 1) + rowBytes <= h.FileSize;
}

} // namespace

int GradientReductionFactor(const std::string& path, int containerWidth, int containerHeight) {
    TBitmapHeaders headers;
    if (!ReadHeaders(path, headers) || headers.Width == 0 || headers.Height == 0) return 1;
    // Top-down files give their height negative.
    const std::int64_t height = headers.Height < 0 ? -std::int64_t{headers.Height} : headers.Height;
    const std::int64_t k = std::max<std::int64_t>(headers.Width / std::max(containerWidth, 1), height / std::max(containerHeight, 1));
    return static_cast<int>(std::clamp<std::int64_t>(k, 1, 1 << 30));
}

TGradientSample ReadGradientSample(const std::string& path, int factor) {
    TGradientSample sample;
    TBitmapHeaders headers;
    if (!ReadHeaders(path, headers) || (headers.BitsPerPixel != 24 && headers.BitsPerPixel != 8) ||
        !HoldsEveryPixel(headers))
        return sample;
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
    // The picture keeps the file's row order: its row k·j is file row k·j, from
    // the bottom in the usual bottom-up files, from the top in top-down ones.
    const bool bottomUp = headers.Height > 0;
    for (int j = 0; j < sample.Height; ++j) {
        const std::uint8_t* row = picture.Pixels.get() + static_cast<std::size_t>(k) * j * picture.Width * 4;
        const int outRow = bottomUp ? sample.Height - 1 - j : j;
        std::uint8_t* out = sample.Rgb.data() + static_cast<std::size_t>(outRow) * sample.Width * 3;
        for (int i = 0; i < sample.Width; ++i, out += 3) {
            const std::uint8_t* pixel = row + static_cast<std::size_t>(k) * i * 4;
            out[0] = pixel[1], out[1] = pixel[2], out[2] = pixel[3];
            sample.Levels = std::max({sample.Levels, int{out[0]}, int{out[1]}, int{out[2]}});
        }
    }
    return sample;
}
