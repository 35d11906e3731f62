#pragma once
// The fields of a Windows bitmap's two headers (the 14-byte file header and the
// 40-byte information header after it) that the gradient readers use, taken
// byte by byte from whatever part of the headers a file holds.
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kBmpHeadersSize = 54;
/// Width, height and depth are the least a picture can be made from.
inline constexpr std::size_t kBmpDepthEnd = 30;

struct TBmpHeaders {
    bool Magic = false; ///< the file starts with "BM"
    std::uint32_t DataOffset = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0; ///< negative: rows stored top-down
    std::uint16_t BitsPerPixel = 0;
};

/// The header fields that lie within `size` bytes of `data`; the others stay zero.
inline TBmpHeaders ReadBmpHeaders(const std::uint8_t* data, std::size_t size) {
    const auto field = [&](std::size_t at, int bytes) {
        std::uint32_t value = 0;
        if (data && at + std::size_t(bytes) <= size)
            for (int i = bytes - 1; i >= 0; --i) value = value << 8 | data[at + std::size_t(i)];
        return value;
    };
    TBmpHeaders h;
    h.Magic = data && size >= 2 && data[0] == 'B' && data[1] == 'M';
    h.DataOffset = field(10, 4);
    h.Width = static_cast<std::int32_t>(field(18, 4));
    h.Height = static_cast<std::int32_t>(field(22, 4));
    h.BitsPerPixel = static_cast<std::uint16_t>(field(28, 2));
    return h;
}
