// Upright runs held back and set row by row leave the bits plotting them one by one leaves.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "render/lens/upright_mask_runs.h"

namespace {

struct TRunCase {
    long long Column, From, To;
};

std::vector<std::uint8_t> PlotDirectly(std::vector<std::uint8_t> bits, int stride, const std::vector<TRunCase>& runs) {
    for (const TRunCase& r : runs)
        for (long long y = r.From; y <= r.To; ++y)
            bits[static_cast<std::size_t>(y * stride + (r.Column >> 3))] |= static_cast<std::uint8_t>(1u << (r.Column & 7));
    return bits;
}

} // namespace

TEST(UprightMaskRuns, FlushSetsWhatPlottingEachRunSets) {
    constexpr int kStride = 40, kRows = 90;
    std::mt19937 random(515);
    const auto pick = [&](long long lo, long long hi) { return std::uniform_int_distribution<long long>(lo, hi)(random); };
    TUprightMaskRuns held;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Runs in a few clusters (some columns far apart, some sharing bytes and columns),
        // overlapping, nested, touching end to start, one row long, and empty.
        std::vector<TRunCase> runs;
        const int clusters = static_cast<int>(pick(1, 4)), count = static_cast<int>(pick(0, 40));
        std::vector<long long> centres;
        for (int c = 0; c < clusters; ++c)
            centres.push_back(pick(0, 8 * kStride - 1));
        for (int i = 0; i < count; ++i) {
            const long long column = std::clamp(centres[static_cast<std::size_t>(pick(0, clusters - 1))] + pick(-12, 12),
                                                0LL, 8LL * kStride - 1);
            const long long from = pick(0, kRows - 1);
            const long long to = pick(0, 3) == 0 ? from + pick(-1, 0) : std::min<long long>(kRows - 1, from + pick(0, 60));
            runs.push_back({column, from, to});
            if (pick(0, 5) == 0) runs.push_back({column, to + 1, std::min<long long>(kRows - 1, to + pick(1, 9))});
        }
        std::vector<std::uint8_t> start(kStride * kRows);
        for (std::uint8_t& b : start)
            b = pick(0, 9) == 0 ? static_cast<std::uint8_t>(pick(0, 255)) : 0; // bits set before stay set
        std::vector<std::uint8_t> bits = start;
        const TMaskTarget mask{bits.data(), kStride, kRows};
        for (const TRunCase& r : runs)
            held.Add(r.Column, r.From, r.To);
        held.Flush(mask);
        EXPECT_TRUE(held.Empty());
        EXPECT_TRUE(bits == PlotDirectly(start, kStride, runs));
    }
}
