#pragma once
// Which boxes of a rim mask are set already. Mask plots only or bits in, so a
// walk may pass over any part of a ring whose every possible bit is set: the
// mask comes out the same. Rings close enough together set nearly all of each
// other's bits, which lets every other ring skip most of its work.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/lens/primitives.h"

class TMaskCover {
  public:
    explicit TMaskCover(const TMaskTarget& mask)
        : Bits(mask.Bits), Stride(mask.Stride), RowOrigin(mask.RowOrigin),
          RowEnd(static_cast<long long>(mask.RowOrigin) + mask.Rows), ColumnOrigin(8LL * mask.ByteOrigin),
          ColumnEnd(8LL * (static_cast<long long>(mask.ByteOrigin) + mask.Stride)) {}

    /// Every bit of rows row0 .. row1 and columns col0 .. col1 (inclusive, in the coordinates
    /// the plotters take) is set. Bits beside the mask's window count as set, since a plot
    /// there is dropped; an empty box is covered.
    bool Covered(long long row0, long long row1, long long col0, long long col1) const {
        if (Bits == nullptr) return true;
        row0 = std::max(row0, RowOrigin), row1 = std::min(row1, RowEnd - 1);
        col0 = std::max(col0, ColumnOrigin), col1 = std::min(col1, ColumnEnd - 1);
        if (row0 > row1 || col0 > col1) return true;
        col0 -= ColumnOrigin, col1 -= ColumnOrigin;
        const std::ptrdiff_t b0 = static_cast<std::ptrdiff_t>(col0 >> 3), b1 = static_cast<std::ptrdiff_t>(col1 >> 3);
        const unsigned first = 0xFFu << (col0 & 7) & 0xFFu, last = 0xFFu >> (7 - (col1 & 7));
        for (long long r = row0 - RowOrigin; r <= row1 - RowOrigin; ++r) {
            const std::uint8_t* row = Bits + static_cast<std::ptrdiff_t>(r) * Stride;
            if (b0 == b1) {
                if ((row[b0] & (first & last)) != (first & last)) return false;
                continue;
            }
            if ((row[b0] & first) != first || (row[b1] & last) != last) return false;
            std::ptrdiff_t b = b0 + 1;
            for (; b + 8 <= b1; b += 8) {
                std::uint64_t word;
                std::memcpy(&word, row + b, sizeof word);
                if (word != ~std::uint64_t{0}) return false;
            }
            for (; b < b1; ++b)
                if (row[b] != 0xFF) return false;
        }
        return true;
    }

  private:
    const std::uint8_t* Bits;
    std::ptrdiff_t Stride;
    long long RowOrigin, RowEnd, ColumnOrigin, ColumnEnd;
};
