#pragma once
// Frames for the setup dialog's player: any frame of the input, on demand and
// in any order, scaled to the size the player asks for.
#include <memory>

#include "host/frame_source.h"
#include "platform/host/host_session.h"

class TSetupFrames {
  public:
    explicit TSetupFrames(TSourceOptions options);

    TFrameSource& Source() { return *Source_; }
    /// Fills `buffer` with frame `index` (clamped to the clip) scaled to its
    /// bounds. False when the input gives no frame.
    bool Fill(long index, TPixelBuffer& buffer);

  private:
    TSourceOptions Options;
    std::unique_ptr<TFrameSource> Source_;
    long Next = 0; // the source reads forward only; going back reopens it
    long Cached = -1;
    THostImage Frame;
};
