// A circle's rim mask with its middle rings skipped and their pixels filled
// whole against the mask every ring walks: the same bits, for filled discs and
// bands, whole and fractional ring positions and centres, small and large.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "render/lens/circle_mask_shortcut.h"
#include "render/lens/primitives.h"
#include "render/lens/worker_pool.h"

namespace {

/// The mask of `rings` about the mask centre (mx, my) in sub-pixels, as the lens walks it.
std::vector<std::uint8_t> WalkRings(const std::vector<double>& rings, int mx, int my, int stride, int rows,
                                    std::vector<std::uint8_t> bits) {
    TLensRenderState state;
    TRefractInput unused;
    const TMaskTarget mask{bits.data(), stride, rows};
    for (double rho : rings)
        DrawEllipseOutline(state, kOutlineMask, unused, mask, mx, my, rho, rho, 0, 1);
    return bits;
}

} // namespace

TEST(CircleMaskShortcut, SkippedRingsLeaveTheSameMask) {
    std::mt19937 random(77);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    int skipped = 0;
    TWorkerPool pool(3);
    for (int round = 0; round < 60; ++round) {
        // A lens of measure M (in half pixels) as the concentric walk lays out its rim mask.
        const double M = round < 6 ? 12 + round * 3 : uniform(10, round % 5 == 0 ? 700 : 260);
        const bool band = round % 3 == 2;
        const double inner = band ? uniform(0.1, 0.8) * M : 0;
        const int L = static_cast<int>(M + 1), stride = 2 * L, rows = 4 * L;
        const int mx = static_cast<int>(uniform(0, 4)) + 4 * static_cast<int>(M / 2);
        const int my = static_cast<int>(uniform(0, 4)) + 4 * static_cast<int>(M / 2);
        const double start = 4 * (M - 4) - 3, stop = band ? 4 * (inner + 1) : 0;
        std::vector<double> rings;
        for (long i = 0;; ++i) {
            const double rho = start - static_cast<double>(i);
            if (band ? !(rho > stop) : rho < stop) break;
            rings.push_back(rho);
        }
        if (rings.empty()) continue;
        SCOPED_TRACE("round " + std::to_string(round) + ", M " + std::to_string(M) +
                     (band ? ", band from " + std::to_string(inner) : ""));

        const std::vector<std::uint8_t> empty(static_cast<std::size_t>(stride) * rows, 0);
        const std::vector<std::uint8_t> every = WalkRings(rings, mx, my, stride, rows, empty);
        const TCircleMaskShortcut shortcut(rings.front(), rings.back());
        std::vector<std::uint8_t> filled = empty;
        shortcut.FillFullPixels(TMaskTarget{filled.data(), stride, rows}, 2LL * mx, 2LL * my,
                                round % 2 == 0 ? &pool : nullptr);
        const std::vector<double> kept = RingsOutsideShortcut(rings, shortcut);
        skipped += static_cast<int>(rings.size() - kept.size());
        EXPECT_TRUE(WalkRings(kept, mx, my, stride, rows, filled) == every);
    }
    EXPECT_GT(skipped, 0); // the shortcut was taken
}

TEST(CircleMaskShortcut, RowRunsFillTheBitsThePixelTestFills) {
    // Discs and bands whose centre lies anywhere on, beside or far off the mask, over masks
    // that already hold bits: filling each row's run at once sets the bits testing every pixel
    // sets.
    std::mt19937 random(4242);
    const auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    for (int round = 0; round < 200; ++round) {
        const int stride = 1 + static_cast<int>(uniform(0, 40)), rows = 4 + 4 * static_cast<int>(uniform(0, 60));
        const double outer = uniform(0, 700), inner = round % 3 == 0 ? uniform(0, outer) : 0;
        const long long cx = static_cast<long long>(uniform(-200, 16 * stride + 200));
        const long long cy = static_cast<long long>(uniform(-200, 2 * rows + 200));
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::uint8_t> literal(static_cast<std::size_t>(stride) * rows);
        for (std::uint8_t& b : literal)
            b = uniform(0, 1) < 0.1 ? static_cast<std::uint8_t>(uniform(0, 256)) : 0;
        std::vector<std::uint8_t> runs = literal;
        const TCircleMaskShortcut shortcut(outer, inner);
        shortcut.FillFullPixels(TMaskTarget{literal.data(), stride, rows}, cx, cy, nullptr, true);
        shortcut.FillFullPixels(TMaskTarget{runs.data(), stride, rows}, cx, cy, nullptr, false);
        EXPECT_TRUE(runs == literal);
    }
}
