// The Clam mask ring in lanes against the literal ring: a whole ring, and a ring
// between two plotted ones that passes over the runs the mask already holds (on a
// mask that holds the rings around it with holes punched in). The same bits come out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "render/lens/clam_mask_lanes.h"
#include "render/lens/mask_plotter.h"

namespace {

#ifdef VT_LANES_AVX2
// Both tests fill this by position, so the order of the fields must match their initialiser lists.
struct TShell {
    double Ring, Cubature, Zigzag;
    int Ribs;
    double ScaleX, ScaleY, Turn;
};

/// The literal ring's bits: WalkClamRing and TClamRibs::Position into TMaskBits.
void PlotLiteralRing(const TShell& c, double ring, const TClamRibs& ribs, double cosSector,
                     const TMaskTarget& mask) {
    // The walk yields one (u, v) per step, and each rib turns it into its own row and column. The
    // radius comes from the ring argument, not c.Ring, so that one shell can plot many rings; c
    // supplies only Cubature and Zigzag.
    const TMaskBits bits(mask);
    WalkClamRing(ring, cosSector, c.Cubature, c.Zigzag, [&](double u, double v) {
        for (int i = 0; i < ribs.Count; ++i) {
            int row, col;
            ribs.Position(i, u, v, row, col);
            bits.Plot(row, col);
        }
    });
}

/// The lane counts this processor offers: four, and eight where it has AVX-512.
std::vector<bool> LaneCounts() {
    // Four lanes are listed unconditionally, so callers check for AVX2 first. Eight lanes need
    // both a build that has them and a processor that reports AVX-512.
    std::vector<bool> octets = {false};
#ifdef VT_LANES_AVX512
    if (avx512::HasAvx512()) octets.push_back(true);
#endif
    return octets;
}

TEST(ClamMaskLanes, RingSetsTheLiteralRingsBitsInAnyWindow) {
    if (!avx2::HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(29);
    const auto draw = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    for (int round = 0; round < 40; ++round) {
        // Braced initialisers are evaluated left to right, so the fixed seed gives the same shells
        // on each run; reordering the draws changes the cases. The rib count runs from 4 to 53.
        const TShell c{draw(0, 700),  draw(-0.5, 1.5), draw(-0.5, 1.2), 4 + static_cast<int>(random() % 50),
                       draw(0.05, 1), draw(0.05, 1),   draw(-10, 10)};
        // The constant is a little under a full turn, and 4 ribs give a sector of 1.570796. The
        // literal and lane walks must share this cosSector, or their bits could differ for reasons
        // unrelated to the lanes.
        const double sector = 6.283184 / c.Ribs, cosSector = std::cos(sector);
        std::vector<double> cosines(c.Ribs), sines(c.Ribs);
        for (int i = 0; i < c.Ribs; ++i)
            cosines[i] = std::cos(sector * i + c.Turn), sines[i] = std::sin(sector * i + c.Turn);
        // Windows of every size, the centre in or beside them: the ring crosses their edges.
        const int stride = 1 + static_cast<int>(random() % 60), rows = 1 + static_cast<int>(random() % 400);
        const int rowOrigin = static_cast<int>(random() % 200), byteOrigin = static_cast<int>(random() % 25);
        // The centre is in whole-mask coordinates, where byteOrigin counts bytes of 8 columns.
        // With byteOrigin 2 and stride 10 the window spans columns 16 to 95, and centerX falls
        // between -8 and 120.
        const double centerX = 8 * byteOrigin + draw(-0.3, 1.3) * 8 * stride;
        const double centerY = rowOrigin + draw(-0.3, 1.3) * rows;
        const TClamRibs ribs{cosines.data(), sines.data(), c.Ribs, centerX, centerY, c.ScaleX, c.ScaleY};
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(stride) * rows, 0);
        PlotLiteralRing(c, c.Ring, ribs, cosSector,
                        TMaskTarget{expected.data(), stride, rows, rowOrigin, byteOrigin});
        for (const bool octets : LaneCounts()) {
            SCOPED_TRACE("round " + std::to_string(round) + (octets ? " eight lanes" : " four lanes"));
            // Each lane count starts from its own empty mask; bits left by the four-lane run could
            // hide ones the eight-lane run misses.
            std::vector<std::uint8_t> bits(expected.size(), 0);
            const TMaskTarget mask{bits.data(), stride, rows, rowOrigin, byteOrigin};
            TClamRingPoints points;
            // Traces the ring's points once; the plotter below then places them for all ribs, so
            // this has to come first.
            points.Trace(c.Ring, cosSector, c.Cubature, c.Zigzag);
            PlotRibBitsLanes(ribs, points, TFourBitPlotter(mask), octets);
            EXPECT_TRUE(bits == expected);
        }
    }
}

TEST(ClamMaskLanes, CoveredRingSetsTheLiteralRingsBitsOverAnyHoles) {
    if (!avx2::HasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 random(17);
    const auto draw = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    // Values follow TShell's order: ring, cubature, zigzag, ribs, the two scales and the turn.
    const TShell shells[] = {
        {401.3, 0.4, 1, 5, 1, 1, M_PI},   {333.7, 0, 1, 5, 1, 1, 0.2},       {377.9, 1.2, 0, 4, 1, 0.5, -1},
        {290.2, 0.9, 0.5, 50, 0.8, 1, 2}, {360.6, 1.2, 1, 5, 0.3, 0.9, 4.4}, {2.6, 0.4, 1, 5, 1, 1, 0},
    };
    for (const TShell& c : shells)
        for (const double holes : {0.0, 0.002, 0.05})
            for (const bool octets : LaneCounts()) {
                SCOPED_TRACE("ring " + std::to_string(c.Ring) + " ribs " + std::to_string(c.Ribs) +
                             " holes " + std::to_string(holes) + (octets ? " eight lanes" : " four lanes"));
                const double sector = 6.283184 / c.Ribs, cosSector = std::cos(sector);
                std::vector<double> cosines(c.Ribs), sines(c.Ribs);
                for (int i = 0; i < c.Ribs; ++i)
                    cosines[i] = std::cos(sector * i + c.Turn), sines[i] = std::sin(sector * i + c.Turn);
                const int half = static_cast<int>(c.Ring) / 2 + 4;
                const TClamRibs ribs{cosines.data(), sines.data(), c.Ribs,  half + 0.25,
                                     half + 0.75,    c.ScaleX,     c.ScaleY};
                // A window that cuts the shell on two sides.
                const int stride = (2 * half) / 8 - 3, rows = 2 * half - 11;
                std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) * rows, 0);
                // The window starts at row 7 and at byte 2, which is column 16. The first pass
                // begins at c.Ring + 7 and steps by 2, so it plots c.Ring + 1, c.Ring - 1 and so
                // on, leaving out the rings the second pass adds. For 401.3 these are 408.3, 406.3
                // down past 402.3 and 400.3.
                const TMaskTarget mask{bits.data(), stride, rows, 7, 2};
                // Every other ring as the first pass plots them, then holes punched at random.
                for (double ring = c.Ring + 7; ring >= 0; ring -= 2)
                    PlotLiteralRing(c, ring, ribs, cosSector, mask);
                // One draw per bit: a rate of 0.0 clears nothing, while 0.05 clears about one bit
                // in twenty, breaking up the covered runs.
                for (std::uint8_t& byte : bits)
                    for (int b = 0; b < 8; ++b)
                        if (draw(0, 1) < holes) byte = static_cast<std::uint8_t>(byte & ~(1u << b));
                // Copied after the holes are punched, so the literal and the covered pass start
                // from identical bits.
                std::vector<std::uint8_t> expected = bits;
                const TMaskTarget expectedMask{expected.data(), stride, rows, 7, 2};
                // Plots c.Ring, c.Ring - 2 and so on, each ring midway between two from the first
                // pass. The lane loop below must visit the same radii.
                for (double ring = c.Ring; ring >= 0; ring -= 2)
                    PlotLiteralRing(c, ring, ribs, cosSector, expectedMask);
                // Built from the mask once the holes are in it and before the second pass, then
                // shared by all rings of that pass. Passing over a run is right only where its
                // bits are already set, so a hole wrongly taken as covered would stay clear here
                // and fail the comparison.
                const TMaskCover cover(mask);
                // Shared by all rings of the pass. There is no Trace call here, unlike in the
                // whole-ring test: the covered plotter receives the radius and shape values
                // itself.
                TClamRingPoints points;
                for (double ring = c.Ring; ring >= 0; ring -= 2)
                    PlotCoveredRibBitsLanes(ribs, points, ring, cosSector, c.Cubature, c.Zigzag,
                                            TFourBitPlotter(mask), cover, octets);
                EXPECT_TRUE(bits == expected);
            }
}
#endif

} // namespace
