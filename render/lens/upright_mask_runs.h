#pragma once
// Upright runs of rim-mask bits gathered from many rings and set row by row.
// A rectangle ring's upright sides set one or two columns down hundreds of
// mask rows: plotted as they come, every bit lands on a cache line of its own.
// The rings of a run lie side by side, so their columns share bytes: held
// back and set a row at a time, they cost a few byte ors per row. Mask bits
// are only or-ed, so the mask comes out the same.
#include <cstdint>
#include <vector>

#include "render/lens/primitives.h"

class TUprightMaskRuns {
  public:
    /// Column `column` of rows from .. to (inclusive), already inside the mask they go to.
    void Add(long long column, long long from, long long to) {
        if (from <= to) Runs.push_back(TRun{column, from, to});
    }
    /// Sets the bits of every run held into `mask` and forgets them.
    void Flush(const TMaskTarget& mask);
    bool Empty() const { return Runs.empty(); }

  private:
    struct TRun {
        long long Column, From, To;
    };
    struct TEvent {
        long long Row;
        int Bit;   ///< column less the group's first byte's column
        int Delta; ///< +1 where a run starts, -1 after it ends
    };
    /// Sets the runs [first, last) of Runs (sorted by column) in the bytes they span.
    void FlushGroup(const TMaskTarget& mask, std::size_t first, std::size_t last);

    std::vector<TRun> Runs;
    std::vector<TEvent> Events;
    std::vector<int> Counts;
    std::vector<std::uint8_t> Pattern;
};
