#pragma once
// Pixels inside a rotated-rectangle lens that no ring of its walk reaches.
// Rings every half pixel with two-pixel outlines still leave pinholes where
// the truncated corners of neighbouring rings pull their edges apart; the gap
// search finds them, so that the renderer can refract each with the ring that
// should have covered it. The pixels the rings draw are not touched.
#include <cstdint>

#include "platform/sys/page_alloc.h"

/// A rectangular lens's ring walk: rings First, First - Step, ... (Count of them), each the
/// outline of ±ring·ScaleX, ±ring·ScaleY rotated by (SinT, CosT) about the centre.
struct TRectRingWalk {
    double First = 0, Step = 0.5;
    long Count = 0;
    double ScaleX = 1, ScaleY = 1, SinT = 0, CosT = 1;
    double CenterX = 0, CenterY = 0;
    /// A band (Frame): the opening around the centre is not a gap.
    bool Band = false;

    double Ring(long i) const { return First - static_cast<double>(i) * Step; }
};

class TRectRingGaps {
  public:
    /// Marks the walk's pixels over the part of a width × height frame the lens covers (with a
    /// one-pixel margin), and finds the missed pixels that the drawn ones enclose: unreachable
    /// from outside the lens (and, for a band, from its opening) through missed pixels, four
    /// neighbours at a time. Finds none when its map cannot be allocated.
    TRectRingGaps(const TRectRingWalk& walk, int width, int height);

    /// fill(x, y, ring) for every gap, row by row; `ring` is the ring of the walk whose
    /// outline passes nearest to the pixel's centre.
    template <class Fill> void ForEach(Fill&& fill) const {
        if (Gaps == 0) return;
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c)
                if (Cells[static_cast<std::size_t>(r) * Columns + c] == kGap)
                    fill(X0 + c, Y0 + r, RingNearest(X0 + c, Y0 + r));
    }
    long Count() const { return Gaps; }

  private:
    static constexpr std::uint8_t kMissed = 0, kDrawn = 1, kOutside = 2, kGap = 3;
    double RingNearest(int x, int y) const;

    TRectRingWalk Walk;
    int X0 = 0, Y0 = 0, Columns = 0, Rows = 0;
    long Gaps = 0;
    TPageBuffer<std::uint8_t> Cells;
};
