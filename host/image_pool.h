#pragma once
// Frame buffers handed back by the encoder and reused by the decoder and the
// renderer: a render job then stops allocating (and page-faulting in) a fresh
// 8 MB buffer for every 1080p frame it decodes and every copy it renders into.
#include <mutex>
#include <utility>
#include <vector>

#include "host/host_image.h"

class TImagePool {
  public:
    /// A spare buffer, or an empty image when none is left. Its pixels are stale:
    /// whoever takes it overwrites them all.
    THostImage Take() {
        std::lock_guard guard(Lock);
        if (Spare.empty()) return {};
        THostImage image = std::move(Spare.back());
        Spare.pop_back();
        return image;
    }
    void Give(THostImage&& image) {
        if (image.Pixels.empty()) return;
        std::lock_guard guard(Lock);
        Spare.push_back(std::move(image));
    }

  private:
    std::mutex Lock;
    std::vector<THostImage> Spare;
};
