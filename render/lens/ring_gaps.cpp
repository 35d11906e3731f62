/*
 * Finds the pixels that a rectangular lens's rings leave undrawn yet enclosed. The constructor
 * replays each ring's outline into a byte map, floods inward from the map's border (and a band's
 * opening) through undrawn cells, and turns the undrawn cells the flood cannot reach into gaps.
 * ForEach later reads that map and asks RingNearest which ring fills each one.
 */
#include "render/lens/ring_gaps.h"

#include <algorithm>
#include <cmath>

#include "render/lens/pixel_math.h"
#include "render/lens/rect_outline_walk.h"

TRectRingGaps::TRectRingGaps(const TRectRingWalk& walk, int width, int height) : Walk(walk) {
    if (walk.Count <= 0 || width <= 0 || height <= 0) return;
    // The first (largest) ring's box, with room for the two-pixel lines and the truncation.
    const double reach =
        (std::fabs(walk.First) + 2) * (std::fabs(walk.SinT) + std::fabs(walk.CosT)) + 3;
    // Written as negated comparisons so that NaN fails too; the limits keep the integer casts
    // below in range.
    if (!(reach < 1e8) || !(std::fabs(walk.CenterX) < 1e8) || !(std::fabs(walk.CenterY) < 1e8)) return;
    const long long cx = static_cast<long long>(walk.CenterX), cy = static_cast<long long>(walk.CenterY);
    const long long r = static_cast<long long>(reach);
    // The box runs one pixel past the frame, so an undrawn area cut by the frame's edge can still
    // join the outside. With centre 50, reach 20 and width 60 the columns are 30 to 60.
    const long long x0 = std::max<long long>(-1, cx - r), x1 = std::min<long long>(width, cx + r);
    const long long y0 = std::max<long long>(-1, cy - r), y1 = std::min<long long>(height, cy + r);
    if (x1 < x0 || y1 < y0) return;
    const long long cells = (x1 - x0 + 1) * (y1 - y0 + 1);
    // The stack holds cell indices as 32-bit integers. reach4 marks a cell before pushing it, so
    // no cell enters twice and one slot per cell is enough.
    if (cells > 0x7FFFFFFF) return;
    TPageBuffer<std::uint8_t> map(static_cast<std::size_t>(cells));
    TPageBuffer<std::int32_t> stack(static_cast<std::size_t>(cells));
    if (!map || !stack) return;
    X0 = static_cast<int>(x0), Y0 = static_cast<int>(y0);
    Columns = static_cast<int>(x1 - x0 + 1), Rows = static_cast<int>(y1 - y0 + 1);
    std::uint8_t* m = map.get();

    for (long i = 0; i < walk.Count; ++i) {
        const TRectCorners corners = RectOutlineCorners(walk.Ring(i), walk.ScaleX, walk.ScaleY, walk.SinT,
                                                        walk.CosT, walk.CenterX, walk.CenterY);
        WalkRectOutline(corners, [&](int x, int y) {
            const long long c = static_cast<long long>(x) - X0, row = static_cast<long long>(y) - Y0;
            if (c >= 0 && row >= 0 && c < Columns && row < Rows) m[row * Columns + c] = kDrawn;
        });
    }

    // Missed pixels reachable from the box's border, or from a band's opening, are not gaps.
    std::int32_t* top = stack.get();
    std::size_t depth = 0;
    auto reach4 = [&](long long c, long long row) {
        if (c < 0 || row < 0 || c >= Columns || row >= Rows) return;
        const std::size_t at = static_cast<std::size_t>(row * Columns + c);
        if (m[at] != kMissed) return;
        m[at] = kOutside;
        top[depth++] = static_cast<std::int32_t>(at);
    };
    for (int c = 0; c < Columns; ++c)
        reach4(c, 0), reach4(c, Rows - 1);
    for (int row = 0; row < Rows; ++row)
        reach4(0, row), reach4(Columns - 1, row);
    if (walk.Band)
        reach4(static_cast<long long>(std::floor(walk.CenterX)) - X0,
               static_cast<long long>(std::floor(walk.CenterY)) - Y0);
    while (depth > 0) {
        const std::int32_t at = top[--depth];
        const long long c = at % Columns, row = at / Columns;
        reach4(c - 1, row), reach4(c + 1, row), reach4(c, row - 1), reach4(c, row + 1);
    }

    for (int row = 0; row < Rows; ++row)
        for (int c = 0; c < Columns; ++c) {
            std::uint8_t& cell = m[static_cast<std::size_t>(row) * Columns + c];
            const int x = X0 + c, y = Y0 + row;
            if (cell == kMissed && x >= 0 && y >= 0 && x < width && y < height) cell = kGap, ++Gaps;
        }
    Cells = std::move(map);
}

double TRectRingGaps::RingNearest(int x, int y) const {
    // The pixel's centre in the lens's own axes, measured in the rings' unit.
    const double dx = x + 0.5 - Walk.CenterX, dy = y + 0.5 - Walk.CenterY;
    // Rotates the offset back by the lens angle, so that both scaled distances compare with an
    // axis-aligned ring.
    const double u = dx * Walk.CosT + dy * Walk.SinT, v = dy * Walk.CosT - dx * Walk.SinT;
    const double ring = std::max(std::fabs(u) / Walk.ScaleX, std::fabs(v) / Walk.ScaleY);
    // With First 100, Step 0.5 and ring 97.2 the index is 5.6, rounded to 6, which is ring 97;
    // pixels beyond either end take the first or last ring.
    const double index = std::round((Walk.First - ring) / Walk.Step);
    const long last = Walk.Count - 1;
    return Walk.Ring(index < 0 ? 0 : (index > static_cast<double>(last) ? last : static_cast<long>(index)));
}
