#pragma once
// PlotMaskBit with its per-call set-up done once per walk: the depth-buffer
// offsets and the clipping bounds do not change while an outline is plotted.
#include <cstddef>
#include <cstdint>

#include "render/lens/pixel_math.h"
#include "render/lens/primitives.h"

/// Plots mask bits exactly as PlotMaskBit does. Build one after the renderer has set the
/// mask centre, origin and ring depth, and plot the points of one walk through it.
class TMaskPlotter {
  public:
    TMaskPlotter(TLensRenderState& state, const TMaskTarget& mask)
        : Literal(state.LiteralKernels), State(state), Mask(mask), ZBuffer(state.ZBuffer), ZRows(state.ZRows),
          ZColumns(state.ZColumns), Depth(state.CurrentDepth),
          ZRowShift(static_cast<long long>(TruncToInt(4 * state.MaskCenterY)) - state.MaskOriginY),
          ZColumnShift(static_cast<long long>(TruncToInt(4 * state.MaskCenterX)) - state.MaskOriginX) {}

    void Plot(int row, int col) const {
        if (Literal) {
            PlotMaskBit(State, row, col, Mask);
            return;
        }
        if (ZBuffer != nullptr) {
            const long long zr = row + ZRowShift, zc = col + ZColumnShift;
            if (zr < 0 || zc < 0 || zr >= ZRows || zc >= ZColumns) return;
            double& stored = ZBuffer[zr * ZColumns + zc];
            if (Depth < stored) return;
            stored = Depth;
        }
        // Columns left of the mask (negative) are outside, as their floored byte is.
        if (Mask.Bits == nullptr || col < 0 || col / 8 >= Mask.Stride || row < 0 || row >= Mask.Rows) return;
        Mask.Bits[static_cast<std::ptrdiff_t>(row) * Mask.Stride + col / 8] |=
            static_cast<std::uint8_t>(1u << (col & 7));
    }

  private:
    bool Literal;
    TLensRenderState& State;
    TMaskTarget Mask;
    double* ZBuffer;
    int ZRows, ZColumns;
    double Depth;
    long long ZRowShift, ZColumnShift;
};
