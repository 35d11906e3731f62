// TMaskCover against a bit-by-bit reading of the mask: boxes across byte edges,
// beside and across a window's edges, on masks with a few clear bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "render/lens/mask_cover.h"

namespace {

/// Every bit of the box inside the window is set, read one bit at a time.
bool CoveredByBits(const TMaskTarget& mask, long long row0, long long row1, long long col0, long long col1) {
    for (long long r = row0; r <= row1; ++r)
        for (long long c = col0; c <= col1; ++c) {
            const long long wr = r - mask.RowOrigin, wc = c - 8LL * mask.ByteOrigin;
            if (wr < 0 || wc < 0 || wr >= mask.Rows || wc >= 8LL * mask.Stride) continue;
            if ((mask.Bits[wr * mask.Stride + (wc >> 3)] >> (wc & 7) & 1) == 0) return false;
        }
    return true;
}

TEST(MaskCover, AgreesWithTheBitsOverRandomBoxesAndWindows) {
    std::mt19937 random(7);
    struct TWindow {
        int Rows, Stride, RowOrigin, ByteOrigin;
    };
    for (const TWindow w : {TWindow{13, 5, 0, 0}, TWindow{9, 3, 7, 2}, TWindow{1, 1, 0, 4}, TWindow{20, 9, 3, 0}}) {
        for (const int clear : {0, 1, 6}) {
            std::vector<std::uint8_t> bits(static_cast<std::size_t>(w.Rows) * w.Stride, 0xFF);
            for (int k = 0; k < clear; ++k) {
                const std::size_t at = random() % bits.size();
                bits[at] = static_cast<std::uint8_t>(bits[at] & ~(1u << (random() % 8)));
            }
            const TMaskTarget mask{bits.data(), w.Stride, w.Rows, w.RowOrigin, w.ByteOrigin};
            const TMaskCover cover(mask);
            const int rowSpan = w.RowOrigin + w.Rows + 6, colSpan = 8 * (w.ByteOrigin + w.Stride) + 12;
            int covered = 0, open = 0;
            for (int k = 0; k < 4000; ++k) {
                const long long row0 = static_cast<long long>(random() % rowSpan) - 3;
                const long long col0 = static_cast<long long>(random() % colSpan) - 6;
                const long long row1 = row0 + static_cast<long long>(random() % 6) - 1;
                const long long col1 = col0 + static_cast<long long>(random() % 24) - 1;
                const bool expected = CoveredByBits(mask, row0, row1, col0, col1);
                ASSERT_EQ(cover.Covered(row0, row1, col0, col1), expected)
                    << "rows " << row0 << ".." << row1 << " cols " << col0 << ".." << col1 << " window " << w.RowOrigin
                    << "+" << w.Rows << ", byte " << w.ByteOrigin << "+" << w.Stride;
                (expected ? covered : open) += 1;
            }
            EXPECT_GT(covered, 0);
            if (clear > 0) {
                EXPECT_GT(open, 0);
            }
        }
    }
}

TEST(MaskCover, EveryBoxOfAMissingMaskIsCovered) {
    const TMaskCover cover(TMaskTarget{});
    EXPECT_TRUE(cover.Covered(0, 100, -5, 5000));
}

} // namespace
