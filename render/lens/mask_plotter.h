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
        // Columns left of the mask (negative) are outside, as their floored byte is; a window
        // starts on a byte, so a column's bit is the same in it.
        const unsigned r = static_cast<unsigned>(row) - static_cast<unsigned>(Mask.RowOrigin);
        const unsigned c = static_cast<unsigned>(col) - 8u * static_cast<unsigned>(Mask.ByteOrigin);
        if (Mask.Bits == nullptr || col < 0 || row < 0 || r >= static_cast<unsigned>(Mask.Rows) ||
            c >= 8u * static_cast<unsigned>(Mask.Stride))
            return;
        Mask.Bits[static_cast<std::ptrdiff_t>(r) * Mask.Stride + (c >> 3)] |=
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

/// The mask without a depth buffer: a plot is then a bounds test and an OR, as in TMaskPlotter.
class TMaskBits {
  public:
    explicit TMaskBits(const TMaskTarget& mask)
        : Bits(mask.Bits), Stride(mask.Stride),
          Columns(mask.Bits != nullptr && mask.Stride > 0 && mask.Rows > 0 ? 8u * static_cast<unsigned>(mask.Stride)
                                                                            : 0u),
          Rows(Columns != 0 ? static_cast<unsigned>(mask.Rows) : 0u), RowOrigin(static_cast<unsigned>(mask.RowOrigin)),
          ColumnOrigin(8u * static_cast<unsigned>(mask.ByteOrigin)) {}

    /// A window of a mask lies inside it (origin + size below 2^31), so a negative row or
    /// column wraps far beyond the window's size.
    void Plot(int row, int col) const {
        const unsigned r = static_cast<unsigned>(row) - RowOrigin, c = static_cast<unsigned>(col) - ColumnOrigin;
        if (c >= Columns || r >= Rows) return;
        Bits[static_cast<std::ptrdiff_t>(r) * Stride + (c >> 3)] |= static_cast<std::uint8_t>(1u << (c & 7));
    }

    /// Plot(rows[i], cols[i]) for i < count, with the mask's fields held in locals.
    void PlotMany(const int* rows, const int* cols, int count) const {
        std::uint8_t* __restrict bits = Bits;
        const std::ptrdiff_t stride = Stride;
        const unsigned columns = Columns, rowCount = Rows, rowOrigin = RowOrigin, columnOrigin = ColumnOrigin;
        for (int i = 0; i < count; ++i) {
            const unsigned r = static_cast<unsigned>(rows[i]) - rowOrigin, c = static_cast<unsigned>(cols[i]) - columnOrigin;
            if (c >= columns || r >= rowCount) continue;
            bits[static_cast<std::ptrdiff_t>(r) * stride + (c >> 3)] |= static_cast<std::uint8_t>(1u << (c & 7));
        }
    }

    /// The fields Plot works with, for walks that place their points in lanes.
    struct TFields {
        std::uint8_t* Bits;
        std::ptrdiff_t Stride;
        unsigned Columns, Rows, RowOrigin, ColumnOrigin;
    };
    TFields Fields() const { return TFields{Bits, Stride, Columns, Rows, RowOrigin, ColumnOrigin}; }

  private:
    std::uint8_t* Bits;
    std::ptrdiff_t Stride;
    unsigned Columns, Rows;
    unsigned RowOrigin, ColumnOrigin;
};

/// walk(plot) with plot(row, col) setting mask bits as PlotMaskBit does: straight into the bits
/// when there is no depth buffer to test (and the literal kernels are not asked for).
template <class Walk> void WithMaskPlot(TLensRenderState& state, const TMaskTarget& mask, Walk&& walk) {
    if (state.ZBuffer == nullptr && !state.LiteralKernels) {
        const TMaskBits bits(mask);
        walk([&](int row, int col) { bits.Plot(row, col); });
    } else {
        const TMaskPlotter plotter(state, mask);
        walk([&](int row, int col) { plotter.Plot(row, col); });
    }
}
