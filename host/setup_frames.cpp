/*
 * Serves clip frames in any order from a forward-only source by keeping the last decoded frame,
 * then scaling that copy into the caller's buffer.
 */
#include "host/setup_frames.h"

#include <algorithm>
#include <cstring>

TSetupFrames::TSetupFrames(TSourceOptions options) : Options(std::move(options)) {
    Source_ = OpenFrameSource(Options);
}

bool TSetupFrames::Fill(long index, TPixelBuffer& buffer) {
    index = std::clamp(index, 0L, std::max(0L, Source_->FrameCount - 1));
    if (index != Cached) {
        // After frame 9, Next is 10, so asking for frame 5 reopens the input and reads from the
        // start.
        if (index < Next) {
            Source_ = OpenFrameSource(Options);
            Next = 0;
        }
        // Cleared first, so a failed read cannot leave Frame passing for the old index.
        Cached = -1;
        if (!Source_->ReadFrame(index, Frame)) return false;
        Next = index + 1;
        Cached = index;
    }
    const int w = buffer.Bounds.Right - buffer.Bounds.Left, h = buffer.Bounds.Bottom - buffer.Bounds.Top;
    if (w <= 0 || h <= 0 || !buffer.Pixels || Frame.Width <= 0 || Frame.Height <= 0) return false;
    if (w <= Frame.Width && h <= Frame.Height) {
        const THostImage small = ScaleImageDown(Frame, w, h);
        for (int y = 0; y < h; ++y)
            std::memcpy(buffer.Pixels + std::size_t(y) * buffer.RowBytes, small.Row(y), std::size_t(w) * 4);
        return true;
    }
    // Larger than the clip: nearest pixel.
    for (int y = 0; y < h; ++y) {
        // With 100 source rows and h = 250, row 249 reads 24900 / 250 = 99, the last one.
        const std::uint8_t* from = Frame.Row(int(std::int64_t(y) * Frame.Height / h));
        std::uint8_t* to = buffer.Pixels + std::size_t(y) * buffer.RowBytes;
        for (int x = 0; x < w; ++x) std::memcpy(to + x * 4, from + std::int64_t(x) * Frame.Width / w * 4, 4);
    }
    return true;
}
