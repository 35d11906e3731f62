#include "render/lens/circle_mask_shortcut.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "render/lens/worker_pool.h"

namespace {

// Near the centre a point may lie in neither walk's passing range (both walks leave a
// band of about 1.75 units at the octant boundaries uncovered within 13.3 units of the
// centre, where the walks' ranges do not yet overlap); 20 keeps clear of it.
constexpr double kCentreHole = 20;
// Distance from the first and the last ring within which a sub-pixel may still miss.
constexpr double kEdgeMargin = 5;
// A ring's points lie within half a unit of it; a pixel spans 8 grid units (a diagonal of
// under 12.8 with the point left of the mask's first sub-pixel counted in), so 14 keeps the pixel clear.
constexpr double kPixelReach = 14;

} // namespace

TCircleMaskShortcut::TCircleMaskShortcut(double outer, double inner) {
    if (!(outer >= 0) || !(inner >= 0) || !std::isfinite(outer)) return;
    FullFrom = std::max(kCentreHole, inner + kEdgeMargin);
    FullTo = outer - kEdgeMargin;
    SkipFrom = FullFrom + kPixelReach;
    SkipTo = FullTo - kPixelReach;
}

void TCircleMaskShortcut::FillFullPixels(const TMaskTarget& mask, long long doubledX, long long doubledY,
                                         TWorkerPool* workers, bool literal) const {
    if (mask.Bits == nullptr || mask.Stride <= 0 || mask.Rows < 4 || !(SkipFrom <= SkipTo)) return;
    const double from2 = FullFrom * FullFrom, to2 = FullTo * FullTo;
    // Squared distance range over the grid points g in [g0, g1] on one axis.
    const auto range = [](long long g0, long long g1, double& lo, double& hi) {
        const double a = static_cast<double>(g0), b = static_cast<double>(g1);
        hi = std::max(a * a, b * b);
        lo = g0 <= 0 && g1 >= 0 ? 0 : std::min(a * a, b * b);
    };
    // Pixel p covers grid points 8p .. 8p + 7 about the mask origin; pixel 0 also takes -1
    // (truncating division puts it in sub-pixel 0).
    const auto pixelRange = [&](int p, long long doubled, double& lo, double& hi) {
        range(8LL * p - (p == 0) - doubled, 8LL * p + 7 - doubled, lo, hi);
    };
    const int pixelRows = mask.Rows / 4, pixelColumns = 2 * mask.Stride;
    std::vector<double> columnLow(static_cast<std::size_t>(pixelColumns)),
        columnHigh(static_cast<std::size_t>(pixelColumns));
    for (int px = 0; px < pixelColumns; ++px)
        pixelRange(px, doubledX, columnLow[px], columnHigh[px]);
    // Each pixel row sets bits of its own four mask rows only.
    constexpr int kBandRows = 32;
    RunTasks(workers, (pixelRows + kBandRows - 1) / kBandRows, [&](int band) {
        const int bandEnd = std::min(pixelRows, (band + 1) * kBandRows);
        for (int py = band * kBandRows; py < bandEnd; ++py) {
            double ylo, yhi;
            pixelRange(py, doubledY, ylo, yhi);
            if (yhi > to2) continue;
            // Only columns within the outer radius can qualify; each is still tested whole.
            const long long reach = static_cast<long long>(std::sqrt(to2 - yhi)) + 1;
            const long long first = std::max<long long>(0, (doubledX - reach) / 8 - 1);
            const long long last = std::min<long long>(pixelColumns - 1, (doubledX + reach) / 8 + 1);
            std::uint8_t* rows[4];
            for (int r = 0; r < 4; ++r)
                rows[r] = mask.Bits + static_cast<std::ptrdiff_t>(4 * py + r) * mask.Stride;
            if (!literal && ylo >= from2) {
                // Clear of the inner radius every column passes that test. The squared distances
                // are exact integers, and the largest over a pixel's span falls and then rises
                // along the row, so the columns within the outer radius are one run: found from
                // both ends, filled a byte (two pixels) at a time.
                const auto inside = [&](long long px) { return columnHigh[px] + yhi <= to2; };
                long long a = first, b = last;
                while (a <= b && !inside(a))
                    ++a;
                while (b >= a && !inside(b))
                    --b;
                if (a > b) continue;
                for (std::uint8_t* row : rows) {
                    long long from = a, to = b;
                    if (from % 2 == 1) row[from++ / 2] |= 0xF0;
                    if (to % 2 == 0 && to >= from) row[to-- / 2] |= 0x0F;
                    if (to > from)
                        std::memset(row + from / 2, 0xFF, static_cast<std::size_t>((to - from + 1) / 2));
                }
                continue;
            }
            for (int px = static_cast<int>(first); px <= last; ++px) {
                if (columnLow[px] + ylo < from2 || columnHigh[px] + yhi > to2) continue;
                const std::uint8_t nibble = px % 2 == 0 ? 0x0F : 0xF0;
                for (std::uint8_t* row : rows)
                    row[px / 2] |= nibble;
            }
        }
    });
}

std::vector<double> RingsOutsideShortcut(const std::vector<double>& rings,
                                         const TCircleMaskShortcut& shortcut) {
    std::vector<double> kept;
    kept.reserve(rings.size());
    for (double ring : rings)
        if (!shortcut.Skips(ring)) kept.push_back(ring);
    return kept;
}
