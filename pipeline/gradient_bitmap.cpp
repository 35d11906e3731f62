// Reading gradient bitmaps. The file comes from the user's disk, so nothing is
// read past its end: a short file gives the part of the picture it holds.
#include "pipeline/gradient_bitmap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pipeline/bmp_headers.h"

namespace {

constexpr std::size_t kPaletteOffset = kBmpHeadersSize;
constexpr std::size_t kPaletteBytes = 256 * 4;
// Larger pictures are not gradients but broken or hostile headers.
constexpr std::int64_t kMaxSide = 32768;
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 26;
// No picture within the limits above needs more of a file than this.
constexpr long kMaxFileBytes = 14 + 40 + 1024 + kMaxSide * 4 + 3 * kMaxPixels;

/// Converts the rows of a 24-bit (bytesPerPixel 3) or 8-bit (1, through `palette`) file in file
/// order, every pixel whose bytes lie in the file; the rest of the picture stays zero.
void ConvertRows(const std::uint8_t* data, std::size_t size, std::uint32_t offset, std::int64_t width,
                 std::int64_t height, int bytesPerPixel, const std::uint8_t* palette, std::uint8_t* out) {
    const std::uint64_t rowBytes =
        (static_cast<std::uint64_t>(width) * bytesPerPixel + 3) & ~std::uint64_t(3);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint64_t start = offset + static_cast<std::uint64_t>(y) * rowBytes;
        if (start >= size) break;
        const std::int64_t complete = static_cast<std::int64_t>((size - start) / bytesPerPixel);
        const std::int64_t count = complete < width ? complete : width;
        const std::uint8_t* in = data + start;
        std::uint8_t* row = out + static_cast<std::size_t>(y * width) * 4;
        for (std::int64_t x = 0; x < count; ++x, in += bytesPerPixel, row += 4) {
            const std::uint8_t* bgr = palette ? palette + std::size_t(*in) * 4 : in;
            row[0] = 255, row[1] = bgr[2], row[2] = bgr[1], row[3] = bgr[0];
        }
    }
}

} // namespace

TGradientPicture DecodeGradientBitmap(const std::uint8_t* data, std::size_t size) {
    TGradientPicture picture;
    if (data == nullptr || size < kBmpDepthEnd) return picture;
    const TBmpHeaders info = ReadBmpHeaders(data, size);
    // A negative height marks a top-down file; either way the rows keep the file's order.
    const std::int64_t width = info.Width,
                       height = info.Height < 0 ? -std::int64_t(info.Height) : info.Height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return picture;

    TPageBuffer<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
    if (!pixels) return picture;
    std::uint8_t* out = pixels.get();
    const int depth = info.BitsPerPixel;
    if (depth == 24) {
        ConvertRows(data, size, info.DataOffset, width, height, 3, nullptr, out);
    } else if (depth == 8) {
        // Palette entries the file does not hold are black.
        std::uint8_t palette[kPaletteBytes] = {};
        if (size > kPaletteOffset)
            std::memcpy(palette, data + kPaletteOffset, std::min(kPaletteBytes, size - kPaletteOffset));
        ConvertRows(data, size, info.DataOffset, width, height, 1, palette, out);
    } else { // unsupported depth: opaque black of the header's size
        for (std::int64_t i = 0; i < width * height; ++i)
            out[i * 4] = 255;
    }
    picture.Pixels = std::move(pixels);
    picture.Width = static_cast<int>(width);
    picture.Height = static_cast<int>(height);
    return picture;
}

TGradientPicture LoadGradientBitmap(const char* path) {
    if (path == nullptr || *path == '\0') return {};
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return {};
    // Read up to the end of the file, or as far as any picture within the limits can reach.
    std::vector<std::uint8_t> bytes;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long length = std::ftell(f);
        if (length > 0 && std::fseek(f, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<std::size_t>(length < kMaxFileBytes ? length : kMaxFileBytes));
            bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        }
    }
    std::fclose(f);
    return DecodeGradientBitmap(bytes.data(), bytes.size());
}
