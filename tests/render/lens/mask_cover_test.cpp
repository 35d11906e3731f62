// TMaskCover against a bit-by-bit reading of the mask: boxes across byte edges,
// beside and across a window's edges, on masks with a few clear bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "render/lens/mask_cover.h"
#include "render/lens/rect_outline_walk.h"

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
    for (const TWindow w : {TWindow{13, 5, 0, 0}, TWindow{9, 3, 7, 2}, TWindow{1, 1, 0, 4}, TWindow{20, 9, 3, 0},
                            TWindow{45, 27, 5, 3}}) {
        // A few clear bits in a set mask, or blocks of 8 rows by 8 bytes set, clear or mixed.
        for (const int clear : {0, 1, 6, -1}) {
            std::vector<std::uint8_t> bits(static_cast<std::size_t>(w.Rows) * w.Stride, 0xFF);
            for (int k = 0; k < clear; ++k) {
                const std::size_t at = random() % bits.size();
                bits[at] = static_cast<std::uint8_t>(bits[at] & ~(1u << (random() % 8)));
            }
            if (clear < 0)
                for (int br = 0; br < w.Rows; br += 8)
                    for (int bc = 0; bc < w.Stride; bc += 8) {
                        const unsigned kind = random() % 3;
                        for (int r = br; r < std::min(w.Rows, br + 8); ++r)
                            for (int c = bc; c < std::min(w.Stride, bc + 8); ++c)
                                bits[static_cast<std::size_t>(r) * w.Stride + c] =
                                    kind == 0 ? 0xFF : kind == 1 ? 0 : static_cast<std::uint8_t>(0xFF & ~(random() % 2 << (random() % 8)));
                    }
            const TMaskTarget mask{bits.data(), w.Stride, w.Rows, w.RowOrigin, w.ByteOrigin};
            const TMaskCover cover(mask);
            // The same bits split, overlapping, between a mask and a thread's mask not merged yet.
            std::vector<std::uint8_t> part(bits.size()), rest(bits.size());
            for (std::size_t i = 0; i < bits.size(); ++i) {
                const auto keep = static_cast<std::uint8_t>(random());
                part[i] = bits[i] & keep;
                rest[i] = bits[i] & static_cast<std::uint8_t>(~keep | random());
            }
            const TMaskCover split(TMaskTarget{part.data(), w.Stride, w.Rows, w.RowOrigin, w.ByteOrigin}, nullptr,
                                   {rest.data()});
            const int rowSpan = w.RowOrigin + w.Rows + 6, colSpan = 8 * (w.ByteOrigin + w.Stride) + 12;
            int covered = 0, open = 0;
            for (int k = 0; k < 4000; ++k) {
                const long long row0 = static_cast<long long>(random() % rowSpan) - 3;
                const long long col0 = static_cast<long long>(random() % colSpan) - 6;
                const long long row1 = row0 + static_cast<long long>(random() % 6) - 1;
                const long long col1 = col0 + static_cast<long long>(random() % (clear < 0 ? 90 : 24)) - 1;
                const bool expected = CoveredByBits(mask, row0, row1, col0, col1);
                ASSERT_EQ(cover.Covered(row0, row1, col0, col1), expected)
                    << "rows " << row0 << ".." << row1 << " cols " << col0 << ".." << col1 << " window " << w.RowOrigin
                    << "+" << w.Rows << ", byte " << w.ByteOrigin << "+" << w.Stride;
                ASSERT_EQ(split.Covered(row0, row1, col0, col1), expected) << "split between two masks";
                (expected ? covered : open) += 1;
            }
            EXPECT_GT(covered, 0);
            if (std::count(bits.begin(), bits.end(), 0xFF) != static_cast<long>(bits.size())) {
                EXPECT_GT(open, 0);
            }
        }
    }
}

TEST(MaskCover, KeepsWhatTheMaskHeldWhenItWasTaken) {
    std::vector<std::uint8_t> bits(24 * 16, 0xFF);
    bits[5] = 0x7F;            // a mixed block
    std::fill_n(bits.begin() + 8 * 16 + 8, 8, 0); // a row of a block cleared
    const TMaskTarget mask{bits.data(), 16, 24, 0, 0};
    const TMaskCover cover(mask);
    EXPECT_FALSE(cover.Covered(0, 0, 40, 47));
    EXPECT_TRUE(cover.Covered(1, 7, 0, 127));
    EXPECT_TRUE(cover.Covered(16, 23, 0, 127));
    bits[5] = 0xFF; // plotted later: not seen
    EXPECT_FALSE(cover.Covered(0, 0, 40, 47));
    std::fill(bits.begin(), bits.end(), 0); // the mask is not read again
    EXPECT_TRUE(cover.Covered(16, 23, 0, 127));
    EXPECT_FALSE(cover.Covered(8, 8, 64, 64));
    EXPECT_TRUE(cover.Covered(9, 15, 64, 127));
}

TEST(MaskCover, EveryBoxOfAMissingMaskIsCovered) {
    const TMaskCover cover(TMaskTarget{});
    EXPECT_TRUE(cover.Covered(0, 100, -5, 5000));
}

} // namespace

// A rectangle ring counts as covered only if no point its thick sides plot is clear: clear one
// plotted bit of an otherwise full mask at a time and the ring must be open.
TEST(RectRingCover, EveryPlottedPointLiesInACheckedBox) {
    std::mt19937 random(11);
    constexpr int kRows = 160, kStride = 20; // 160 columns
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(kRows) * kStride);
    const TMaskTarget mask{bits.data(), kStride, kRows, 0, 0};
    for (int k = 0; k < 60; ++k) {
        std::uniform_real_distribution<double> unit(0, 1);
        const double turn = unit(random) * 6.283185307179586;
        const double ring = 2 + unit(random) * 60, scaleX = 0.3 + 0.7 * unit(random), scaleY = 0.3 + 0.7 * unit(random);
        const TRectCorners corners =
            RectOutlineCorners(ring, scaleX, scaleY, std::sin(turn), std::cos(turn), 80 + unit(random), 80 + unit(random));
        std::vector<std::pair<int, int>> points;
        WalkRectOutline(corners, [&](int x, int y) { points.emplace_back(x, y); });
        std::fill(bits.begin(), bits.end(), 0xFF);
        ASSERT_TRUE(RectRingCovered(TMaskCover(mask), corners));
        for (std::size_t p = 0; p < points.size(); p += 1 + random() % 5) {
            const auto [x, y] = points[p];
            if (x < 0 || y < 0 || x >= 8 * kStride || y >= kRows) continue;
            std::uint8_t& byte = bits[static_cast<std::size_t>(y) * kStride + static_cast<std::size_t>(x >> 3)];
            byte = static_cast<std::uint8_t>(byte & ~(1u << (x & 7)));
            ASSERT_FALSE(RectRingCovered(TMaskCover(mask), corners)) << "point " << x << "," << y << " ring " << ring;
            byte = 0xFF;
        }
    }
}
