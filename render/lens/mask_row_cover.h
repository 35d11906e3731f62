#pragma once
// TMaskCover's answer for the narrow boxes that runs of a ring give: every row
// of such a box lies inside one eight-byte word of the mask, so a row costs one
// load, and the rows are and-ed together before the single test.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "render/lens/mask_cover.h"
#include "render/lens/primitives.h"

static_assert(std::endian::native == std::endian::little, "mask words are read little-endian");

class TMaskRowCover {
  public:
    explicit TMaskRowCover(const TMaskTarget& mask)
        : Wide(mask), Bits(mask.Bits), Stride(mask.Stride), RowOrigin(mask.RowOrigin),
          RowEnd(static_cast<long long>(mask.RowOrigin) + mask.Rows), ColumnOrigin(8LL * mask.ByteOrigin),
          ColumnEnd(8LL * (static_cast<long long>(mask.ByteOrigin) + mask.Stride)) {}

    /// As TMaskCover::Covered: rows row0 .. row1 and columns col0 .. col1 inclusive, bits
    /// beside the window counting as set.
    bool Covered(long long row0, long long row1, long long col0, long long col1) const {
        if (Bits == nullptr || Stride < 8) return Wide.Covered(row0, row1, col0, col1);
        const long long r0 = std::max(row0, RowOrigin), r1 = std::min(row1, RowEnd - 1);
        const long long c0 = std::max(col0, ColumnOrigin), c1 = std::min(col1, ColumnEnd - 1);
        if (r0 > r1 || c0 > c1) return true;
        // The word starts at the box's first byte, or earlier where that would read past the row.
        const long long start = std::min((c0 - ColumnOrigin) >> 3, Stride - 8);
        const long long bit0 = c0 - ColumnOrigin - 8 * start, bit1 = c1 - ColumnOrigin - 8 * start;
        if (bit1 > 63) return Wide.Covered(row0, row1, col0, col1);
        const std::uint64_t want = (~std::uint64_t{0} >> (63 - bit1)) & (~std::uint64_t{0} << bit0);
        const std::uint8_t* row = Bits + (r0 - RowOrigin) * Stride + start;
        std::uint64_t all = ~std::uint64_t{0};
        for (long long r = r0; r <= r1; ++r, row += Stride) {
            std::uint64_t word;
            std::memcpy(&word, row, sizeof word); // bit k of byte b is bit 8·b + k (little-endian)
            all &= word;
        }
        return (all & want) == want;
    }

  private:
    TMaskCover Wide;
    const std::uint8_t* Bits;
    long long Stride, RowOrigin, RowEnd, ColumnOrigin, ColumnEnd;
};
