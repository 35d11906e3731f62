#pragma once
// The rim mask of a circular lens without its middle rings. The mask is the
// union of concentric circle outlines one grid unit apart, every one walked
// column by column where it is flat and row by row where it is steep. Away
// from the centre the outlines of neighbouring rings lie less than two grid
// units apart within every walked column and row (the step is at most
// 1 / 0.7 times the ring step, rounding adds less than one), so every
// sub-pixel between the first and the last ring is set: a pixel there has all
// sixteen bits. The middle rings only set bits in such pixels; filling those
// pixels whole and skipping the middle rings gives the same mask bit for bit.
// Only for the plain bit mask: with a depth buffer every plot writes a depth.
#include <vector>

#include "render/lens/primitives.h"

class TWorkerPool;

/// The rings of a circle walk (grid units, from outer to inner, one unit apart) whose
/// points all land in pixels the whole walk covers completely.
struct TCircleMaskShortcut {
    /// Grid radii between which every pixel of the mask is filled.
    double FullFrom = 0, FullTo = -1;
    /// Rings in [SkipFrom, SkipTo] need not be walked.
    double SkipFrom = 0, SkipTo = -1;

    /// For rings `outer`, outer - 1, ... down to `inner` (inclusive, at least 0).
    TCircleMaskShortcut(double outer, double inner);
    bool Skips(double ring) const { return ring >= SkipFrom && ring <= SkipTo; }
    /// Sets every bit of each mask pixel (4 x 4 sub-pixels) that lies wholly between FullFrom
    /// and FullTo from the centre; `doubledX`, `doubledY` are the centre on the half
    /// sub-pixel grid, as the outline walk places it.
    /// Rows of pixels are filled on `workers` when given; `literal` tests every pixel on its
    /// own instead of filling each row's run of them at once.
    void FillFullPixels(const TMaskTarget& mask, long long doubledX, long long doubledY,
                        TWorkerPool* workers = nullptr, bool literal = false) const;
};

/// The ring list without the rings the shortcut skips.
std::vector<double> RingsOutsideShortcut(const std::vector<double>& rings, const TCircleMaskShortcut& shortcut);
