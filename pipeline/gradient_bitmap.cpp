// Reading gradient bitmaps. The file comes from the user's disk, so every
// header field is checked against the file size before a byte is read.
#include "pipeline/gradient_bitmap.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

#pragma pack(push, 1)
struct TBmpFileHeader {
    std::uint8_t Magic[2];
    std::uint32_t FileSize;
    std::uint16_t Reserved1, Reserved2;
    std::uint32_t DataOffset;
};
struct TBmpInfoHeader {
    std::uint32_t HeaderSize;
    std::int32_t Width;
    std::int32_t Height;
    std::uint16_t Planes;
    std::uint16_t BitsPerPixel;
    std::uint32_t Compression;
    std::uint32_t ImageSize;
    std::int32_t XPixelsPerMeter, YPixelsPerMeter;
    std::uint32_t ColoursUsed, ColoursImportant;
};
#pragma pack(pop)
static_assert(sizeof(TBmpFileHeader) == 14);
static_assert(offsetof(TBmpFileHeader, DataOffset) == 10);
static_assert(sizeof(TBmpInfoHeader) == 40);
static_assert(offsetof(TBmpInfoHeader, Width) == 4);
static_assert(offsetof(TBmpInfoHeader, Height) == 8);
static_assert(offsetof(TBmpInfoHeader, BitsPerPixel) == 14);

constexpr std::size_t kPaletteOffset = sizeof(TBmpFileHeader) + sizeof(TBmpInfoHeader);
constexpr std::size_t kPaletteBytes = 256 * 4;
// Larger pictures are not gradients but broken or hostile headers.
constexpr std::int64_t kMaxSide = 32768;
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 26;
// Files beyond this size cannot hold a picture within the limits above.
constexpr long kMaxFileBytes = 14 + 40 + 1024 + kMaxSide * 4 + 3 * kMaxPixels;

/// True when rows of rowBytes (padded to 4) starting at offset fit the file.
bool RowsFit(std::size_t size, std::uint32_t offset, std::int64_t rowBytes, std::int64_t rows) {
    const std::int64_t padded = (rowBytes + 3) & ~std::int64_t(3);
    const std::int64_t end = std::int64_t(offset) + padded * (rows - 1) + rowBytes;
    return end <= std::int64_t(size);
}

} // namespace

TGradientPicture DecodeGradientBitmap(const std::uint8_t* data, std::size_t size) {
    TGradientPicture picture;
    if (data == nullptr || size < kPaletteOffset) return picture;
    TBmpFileHeader file;
    TBmpInfoHeader info;
    std::memcpy(&file, data, sizeof file);
    std::memcpy(&info, data + sizeof file, sizeof info);
    const std::int64_t width = info.Width, height = info.Height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return picture;

    const int depth = info.BitsPerPixel;
    if (depth == 24 && !RowsFit(size, file.DataOffset, width * 3, height)) return picture;
    if (depth == 8 &&
        (size < kPaletteOffset + kPaletteBytes || !RowsFit(size, file.DataOffset, width, height)))
        return picture;

    TPageBuffer<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
    if (!pixels) return picture;
    std::uint8_t* out = pixels.get();
    if (depth == 24) {
        const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
        for (std::int64_t y = 0; y < height; ++y) {
            const std::uint8_t* in = data + file.DataOffset + static_cast<std::size_t>(y) * rowBytes;
            for (std::int64_t x = 0; x < width; ++x, in += 3, out += 4)
                out[0] = 255, out[1] = in[2], out[2] = in[1], out[3] = in[0];
        }
    } else if (depth == 8) {
        const std::uint8_t* palette = data + kPaletteOffset;
        const std::size_t rowBytes = (static_cast<std::size_t>(width) + 3) & ~std::size_t(3);
        for (std::int64_t y = 0; y < height; ++y) {
            const std::uint8_t* in = data + file.DataOffset + static_cast<std::size_t>(y) * rowBytes;
            for (std::int64_t x = 0; x < width; ++x, ++in, out += 4) {
                const std::uint8_t* entry = palette + std::size_t(*in) * 4;
                out[0] = 255, out[1] = entry[2], out[2] = entry[1], out[3] = entry[0];
            }
        }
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
    std::vector<std::uint8_t> bytes;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long length = std::ftell(f);
        if (length > 0 && length <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0) {
            bytes.resize(static_cast<std::size_t>(length));
            if (std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
        }
    }
    std::fclose(f);
    return DecodeGradientBitmap(bytes.data(), bytes.size());
}
