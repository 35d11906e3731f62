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
#include "render/lens/worker_pool.h"

class TMaskCover {
  public:
    /// Takes what the mask holds now, or-ed with `extra` masks of its size (threads' masks not
    /// merged yet), in blocks of 8 rows by 8 bytes: a block every bit of which is set or clear
    /// is kept as a flag, any other is copied. The masks are never read again, so threads may go
    /// on plotting into them while others ask. Blocks are looked at on `workers` when given.
    explicit TMaskCover(const TMaskTarget& mask, TWorkerPool* workers = nullptr,
                        const std::vector<const std::uint8_t*>& extra = {})
        : Stride(mask.Stride), RowOrigin(mask.RowOrigin), RowEnd(static_cast<long long>(mask.RowOrigin) + mask.Rows),
          ColumnOrigin(8LL * mask.ByteOrigin), ColumnEnd(8LL * (static_cast<long long>(mask.ByteOrigin) + mask.Stride)),
          Present(mask.Bits != nullptr) {
        if (mask.Bits == nullptr || mask.Rows <= 0 || mask.Stride <= 0) return;
        const std::ptrdiff_t rows = mask.Rows;
        BlockRows = (rows + kBlock - 1) / kBlock;
        BlockColumns = (Stride + kBlock - 1) / kBlock;
        Kind.assign(static_cast<std::size_t>(BlockRows * BlockColumns), kMixed);
        // A block's 64 bytes, bytes beyond the mask's rows or stride taken as set: boxes are
        // cut to the window before they are looked up.
        const auto blockBytes = [&](std::ptrdiff_t br, std::ptrdiff_t bc, std::uint8_t* out) {
            const auto byteAt = [&](std::ptrdiff_t at) {
                std::uint8_t b = mask.Bits[at];
                for (const std::uint8_t* more : extra)
                    b |= more[at];
                return b;
            };
            if ((br + 1) * kBlock <= rows && (bc + 1) * kBlock <= Stride) {
                for (std::ptrdiff_t r = 0; r < kBlock; ++r) {
                    const std::ptrdiff_t at = (br * kBlock + r) * Stride + bc * kBlock;
                    if (extra.empty()) {
                        std::memcpy(out + r * kBlock, mask.Bits + at, kBlock);
                        continue;
                    }
                    for (std::ptrdiff_t c = 0; c < kBlock; ++c)
                        out[r * kBlock + c] = byteAt(at + c);
                }
                return;
            }
            for (std::ptrdiff_t r = 0; r < kBlock; ++r)
                for (std::ptrdiff_t c = 0; c < kBlock; ++c) {
                    const std::ptrdiff_t row = br * kBlock + r, col = bc * kBlock + c;
                    out[r * kBlock + c] = row < rows && col < Stride ? byteAt(row * Stride + col) : 0xFF;
                }
        };
        const int bands = static_cast<int>((BlockRows + kBandBlocks - 1) / kBandBlocks);
        RunTasks(workers, bands, [&](int band) {
            for (std::ptrdiff_t br = band * kBandBlocks; br < std::min<std::ptrdiff_t>(BlockRows, (band + 1) * kBandBlocks); ++br)
                for (std::ptrdiff_t bc = 0; bc < BlockColumns; ++bc) {
                    std::uint8_t bytes[kBlock * kBlock];
                    blockBytes(br, bc, bytes);
                    std::uint8_t all = 0xFF, any = 0;
                    for (const std::uint8_t b : bytes)
                        all &= b, any |= b;
                    Kind[static_cast<std::size_t>(br * BlockColumns + bc)] = all == 0xFF ? kFull : (any == 0 ? kClear : kMixed);
                }
        });
        // The mixed blocks are copied in block order.
        Slot.assign(Kind.size(), -1);
        std::int32_t mixed = 0;
        for (std::size_t b = 0; b < Kind.size(); ++b)
            if (Kind[b] == kMixed) Slot[b] = mixed++;
        Copies.resize(static_cast<std::size_t>(mixed) * kBlock * kBlock);
        RunTasks(workers, bands, [&](int band) {
            for (std::ptrdiff_t br = band * kBandBlocks; br < std::min<std::ptrdiff_t>(BlockRows, (band + 1) * kBandBlocks); ++br)
                for (std::ptrdiff_t bc = 0; bc < BlockColumns; ++bc) {
                    const std::int32_t slot = Slot[static_cast<std::size_t>(br * BlockColumns + bc)];
                    if (slot >= 0) blockBytes(br, bc, Copies.data() + static_cast<std::size_t>(slot) * kBlock * kBlock);
                }
        });
    }
    TMaskCover(const TMaskCover&) = delete;
    TMaskCover& operator=(const TMaskCover&) = delete;

    /// Every bit of rows row0 .. row1 and columns col0 .. col1 (inclusive, in the coordinates
    /// the plotters take) was set. Bits beside the mask's window count as set, since a plot
    /// there is dropped; an empty box is covered.
    bool Covered(long long row0, long long row1, long long col0, long long col1) const {
        if (!Present) return true;
        row0 = std::max(row0, RowOrigin), row1 = std::min(row1, RowEnd - 1);
        col0 = std::max(col0, ColumnOrigin), col1 = std::min(col1, ColumnEnd - 1);
        if (row0 > row1 || col0 > col1) return true;
        row0 -= RowOrigin, row1 -= RowOrigin, col0 -= ColumnOrigin, col1 -= ColumnOrigin;
        constexpr long long kBlockBits = 8 * kBlock;
        for (long long br = row0 / kBlock; br <= row1 / kBlock; ++br)
            for (long long bc = col0 / kBlockBits; bc <= col1 / kBlockBits; ++bc) {
                const std::size_t block = static_cast<std::size_t>(br * BlockColumns + bc);
                if (Kind[block] == kFull) continue;
                if (Kind[block] == kClear) return false;
                // The part of the box in this block, one 64-bit row of the copy at a time.
                const long long r0 = std::max(row0, br * kBlock) - br * kBlock;
                const long long r1 = std::min(row1, br * kBlock + kBlock - 1) - br * kBlock;
                const long long c0 = std::max(col0, bc * kBlockBits) - bc * kBlockBits;
                const long long c1 = std::min(col1, bc * kBlockBits + kBlockBits - 1) - bc * kBlockBits;
                const std::uint64_t want = (~std::uint64_t{0} >> (63 - c1)) & (~std::uint64_t{0} << c0);
                const std::uint8_t* copy = Copies.data() + static_cast<std::size_t>(Slot[block]) * kBlock * kBlock;
                for (long long r = r0; r <= r1; ++r) {
                    std::uint64_t row = 0;
                    for (int b = 0; b < kBlock; ++b) // bit k of byte b is column 8·b + k
                        row |= static_cast<std::uint64_t>(copy[r * kBlock + b]) << (8 * b);
                    if ((row & want) != want) return false;
                }
            }
        return true;
    }

  private:
    static constexpr int kBlock = 8;         ///< rows, and bytes, of a block
    static constexpr int kBandBlocks = 16;   ///< block rows a task looks at
    static constexpr std::uint8_t kFull = 0, kClear = 1, kMixed = 2;

    std::ptrdiff_t Stride;
    long long RowOrigin, RowEnd, ColumnOrigin, ColumnEnd;
    bool Present;
    std::ptrdiff_t BlockRows = 0, BlockColumns = 0;
    std::vector<std::uint8_t> Kind;    ///< per block: kFull, kClear or kMixed
    std::vector<std::int32_t> Slot;    ///< per block: its copy's place among Copies, or -1
    std::vector<std::uint8_t> Copies;  ///< 64 bytes per mixed block
};
