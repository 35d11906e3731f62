#include "render/lens/upright_mask_runs.h"

#include <algorithm>

namespace {

/// Runs further apart than this many columns go to separate groups, so that a group's rows
/// stay short (a ring's left and right sides never share one).
constexpr long long kGroupGap = 64;

} // namespace

void TUprightMaskRuns::Flush(const TMaskTarget& mask) {
    if (Runs.empty()) return;
    std::sort(Runs.begin(), Runs.end(), [](const TRun& a, const TRun& b) { return a.Column < b.Column; });
    std::size_t first = 0;
    for (std::size_t i = 1; i <= Runs.size(); ++i)
        if (i == Runs.size() || Runs[i].Column > Runs[i - 1].Column + kGroupGap) {
            FlushGroup(mask, first, i);
            first = i;
        }
    Runs.clear();
}

void TUprightMaskRuns::FlushGroup(const TMaskTarget& mask, std::size_t first, std::size_t last) {
    const long long firstByte = Runs[first].Column >> 3, lastByte = Runs[last - 1].Column >> 3;
    const auto bytes = static_cast<std::size_t>(lastByte - firstByte + 1);
    Events.clear();
    for (std::size_t i = first; i < last; ++i) {
        const int bit = static_cast<int>(Runs[i].Column - 8 * firstByte);
        Events.push_back(TEvent{Runs[i].From, bit, 1});
        Events.push_back(TEvent{Runs[i].To + 1, bit, -1});
    }
    std::sort(Events.begin(), Events.end(), [](const TEvent& a, const TEvent& b) { return a.Row < b.Row; });
    // A column's count is how many of its runs cover the current row; its bit is set while
    // the count is above 0.
    Counts.assign(8 * bytes, 0);
    Pattern.assign(bytes, 0);
    int covering = 0; // columns with a count above 0
    std::size_t e = 0;
    while (e < Events.size()) {
        const long long row = Events[e].Row;
        for (; e < Events.size() && Events[e].Row == row; ++e) {
            const TEvent& event = Events[e];
            int& count = Counts[static_cast<std::size_t>(event.Bit)];
            const bool wasSet = count > 0;
            count += event.Delta;
            if (wasSet != (count > 0)) {
                Pattern[static_cast<std::size_t>(event.Bit >> 3)] ^= static_cast<std::uint8_t>(1u << (event.Bit & 7));
                covering += count > 0 ? 1 : -1;
            }
        }
        if (covering == 0 || e == Events.size()) continue;
        const long long end = Events[e].Row;
        for (long long y = row; y < end; ++y) {
            std::uint8_t* bits = mask.Bits + static_cast<std::ptrdiff_t>(y) * mask.Stride + firstByte;
            for (std::size_t b = 0; b < bytes; ++b)
                bits[b] |= Pattern[b];
        }
    }
}
