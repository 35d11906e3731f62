#pragma once
// Which boxes of a rim mask are set already. Mask plots only or bits in, so a
// walk may pass over any part of a ring whose every possible bit is set: the
// mask comes out the same. Rings close enough together set nearly all of each
// other's bits, which lets every other ring skip most of its work.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "render/lens/primitives.h"

class TMaskCover {
  public:
    /// Reads the mask as it is now: bits set later may or may not count, bits set now always do.
    explicit TMaskCover(const TMaskTarget& mask)
        : Bits(mask.Bits), Stride(mask.Stride), Rows(mask.Rows), RowOrigin(mask.RowOrigin),
          RowEnd(static_cast<long long>(mask.RowOrigin) + mask.Rows), ColumnOrigin(8LL * mask.ByteOrigin),
          ColumnEnd(8LL * (static_cast<long long>(mask.ByteOrigin) + mask.Stride)) {
        if (Bits == nullptr || Rows <= 0 || Stride <= 0) return;
        // Most boxes asked about lie in the filled inside: a flag per block of kBlockRows rows
        // by kBlockBytes bytes answers them without reading their rows.
        BlockRows = (Rows + kBlockRows - 1) / kBlockRows;
        BlockColumns = (Stride + kBlockBytes - 1) / kBlockBytes;
        Full.assign(static_cast<std::size_t>(BlockRows) * static_cast<std::size_t>(BlockColumns), 1);
        const std::ptrdiff_t wholeBlocks = Stride / kBlockBytes;
        for (std::ptrdiff_t r = 0; r < Rows; ++r) {
            const std::uint8_t* row = Bits + r * Stride;
            std::uint8_t* full = Full.data() + (r / kBlockRows) * BlockColumns;
            for (std::ptrdiff_t bc = 0; bc < wholeBlocks; ++bc) {
                std::uint64_t word;
                std::memcpy(&word, row + bc * kBlockBytes, sizeof word);
                full[bc] &= word == ~std::uint64_t{0};
            }
            for (std::ptrdiff_t c = wholeBlocks * kBlockBytes; c < Stride; ++c)
                full[wholeBlocks] &= row[c] == 0xFF;
        }
    }

    /// Every bit of rows row0 .. row1 and columns col0 .. col1 (inclusive, in the coordinates
    /// the plotters take) is set. Bits beside the mask's window count as set, since a plot
    /// there is dropped; an empty box is covered.
    bool Covered(long long row0, long long row1, long long col0, long long col1) const {
        if (Bits == nullptr) return true;
        row0 = std::max(row0, RowOrigin), row1 = std::min(row1, RowEnd - 1);
        col0 = std::max(col0, ColumnOrigin), col1 = std::min(col1, ColumnEnd - 1);
        if (row0 > row1 || col0 > col1) return true;
        row0 -= RowOrigin, row1 -= RowOrigin, col0 -= ColumnOrigin, col1 -= ColumnOrigin;
        // Block by block: a full block is covered, the part of the box in any other is read.
        constexpr long long kBlockBits = 8 * kBlockBytes;
        for (long long br = row0 / kBlockRows; br <= row1 / kBlockRows; ++br)
            for (long long bc = col0 / kBlockBits; bc <= col1 / kBlockBits; ++bc) {
                if (Full[static_cast<std::size_t>(br * BlockColumns + bc)]) continue;
                if (!BitsSet(std::max(row0, br * kBlockRows), std::min(row1, br * kBlockRows + kBlockRows - 1),
                             std::max(col0, bc * kBlockBits), std::min(col1, bc * kBlockBits + kBlockBits - 1)))
                    return false;
            }
        return true;
    }

  private:
    static constexpr int kBlockRows = 8, kBlockBytes = 8;

    /// Every bit of the box (window rows and columns, inside the window) is set.
    bool BitsSet(long long row0, long long row1, long long col0, long long col1) const {
        const std::ptrdiff_t b0 = static_cast<std::ptrdiff_t>(col0 >> 3), b1 = static_cast<std::ptrdiff_t>(col1 >> 3);
        const unsigned first = 0xFFu << (col0 & 7) & 0xFFu, last = 0xFFu >> (7 - (col1 & 7));
        for (long long r = row0; r <= row1; ++r) {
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

    const std::uint8_t* Bits;
    std::ptrdiff_t Stride, Rows;
    long long RowOrigin, RowEnd, ColumnOrigin, ColumnEnd;
    std::ptrdiff_t BlockRows = 0, BlockColumns = 0;
    std::vector<std::uint8_t> Full; ///< per block: every bit set
};
