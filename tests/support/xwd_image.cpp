/*
 * The loader reads a whole dump into memory, decodes the 25 big-endian words at its start, and
 * turns the pixels into four bytes each in the order alpha, red, green, blue. All checks come
 * before the first write to the caller's image, so a rejected dump leaves it as it was.
 */
#include "tests/support/xwd_image.h"

#include <bit>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::uint32_t BigEndian32(const std::vector<std::uint8_t>& data, std::size_t at) {
    return std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 | std::uint32_t(data[at + 2]) << 8 |
           std::uint32_t(data[at + 3]);
}

// The byte of a pixel under `mask`, whatever the mask's width.
std::uint8_t Channel(std::uint32_t pixel, std::uint32_t mask) {
    // A zero mask has no lowest set bit: the shift would be 32 and the division below would be by
    // zero.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t max = mask >> shift;
    // Scales the field to the full byte range. Mask 0xF800 gives shift 11 and max 31, so a field
    // of 16 becomes 16 * 255 / 31 = 131, and 31 becomes 255.
    return std::uint8_t(((pixel & mask) >> shift) * 255u / max);
}

} // namespace

bool LoadXwdImage(const std::string& path, TTestImage& image) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    constexpr std::size_t kFields = 25;
    // A file that cannot be opened gives an empty vector and ends here too.
    if (data.size() < kFields * 4) return false;
    std::uint32_t field[kFields];
    for (std::size_t i = 0; i < kFields; ++i) field[i] = BigEndian32(data, i * 4);
    const std::uint32_t headerSize = field[0], version = field[1], format = field[2];
    const std::uint32_t width = field[4], height = field[5], byteOrder = field[7], bitsPerPixel = field[11];
    const std::uint32_t bytesPerLine = field[12], visualClass = field[13], colours = field[19];
    const std::uint32_t red = field[14], green = field[15], blue = field[16];
    constexpr std::uint32_t kZPixmap = 2, kTrueColor = 4, kDirectColor = 5;
    if (version != 7 || format != kZPixmap || (visualClass != kTrueColor && visualClass != kDirectColor)) return false;
    if ((bitsPerPixel != 32 && bitsPerPixel != 24) || width == 0 || height == 0 || width > 16384 || height > 16384)
        return false;
    const std::size_t bytes = bitsPerPixel / 8;
    // Pixels follow the header and a colour table of 12 bytes per entry.
    const std::size_t start = std::size_t(headerSize) + std::size_t(colours) * 12;
    if (bytesPerLine < width * bytes || data.size() < start + std::size_t(bytesPerLine) * height) return false;

    image.Width = int(width);
    image.Height = int(height);
    image.Pixels.assign(std::size_t(width) * height * 4, 0);
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint8_t* p = &data[start + y * bytesPerLine + x * bytes];
            std::uint32_t pixel = 0;
            // With byte order 0 the first byte is the lowest: 11 22 33 gives 0x332211, otherwise
            // 0x112233.
            for (std::size_t b = 0; b < bytes; ++b)
                pixel |= std::uint32_t(p[b]) << (8 * (byteOrder == 0 ? b : bytes - 1 - b));
            std::uint8_t* out = &image.Pixels[(y * width + x) * 4];
            out[0] = 255, out[1] = Channel(pixel, red), out[2] = Channel(pixel, green), out[3] = Channel(pixel, blue);
        }
    return true;
}
