#pragma once
// The player's frame cache: one slot per frame number below 500,000, each a
// picture at the display size with its last-use tick (0 = empty), plus the
// last source frame and a copy of the last rendered frame. The play worker
// fills it while the window thread paints from it, so every member function
// takes the cache's own mutex; none calls out while holding it.
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/gui/canvas.h"

inline constexpr std::int32_t kPlayerCacheSlots = 500000;

/// Pixels as the player keeps them: blue, green, red and a zero byte, rows
/// in the order of the host's buffer.
struct TPlayerPicture {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint32_t> Pixels;
    bool Empty() const { return Pixels.empty(); }
};

class TPlayerFrameCache {
  public:
    TPlayerFrameCache();

    /// The display size new frames must have; a change drops every picture.
    void SetDisplaySize(std::int32_t width, std::int32_t height);
    /// The display size new frames must have, as one consistent pair.
    void DisplaySize(std::int32_t& width, std::int32_t& height) const;
    /// Stores a rendered frame (host pixels, blue-green-red-alpha) as slot `frame`
    /// (when below the slot count) and as the last rendered frame. A picture of
    /// another size than the display size is refused (rendered before a resize).
    bool StoreRendered(std::int32_t frame, const std::uint8_t* pixels, int width, int height, int rowBytes,
                       std::uint64_t tick);
    /// Stores the source frame, shown once.
    bool StoreSource(const std::uint8_t* pixels, int width, int height, int rowBytes);

    /// Draws slot `frame` (its last use becomes `tick`), else the last rendered
    /// frame, at (x, y). False when there is neither.
    bool DrawRendered(TCanvas& canvas, int x, int y, std::int32_t frame, std::uint64_t tick);
    /// Draws the source frame and releases it. False when there is none.
    bool DrawSource(TCanvas& canvas, int x, int y);

    bool Has(std::int32_t frame) const;
    std::int32_t FilledCount() const;
    std::uint64_t LastUse(std::int32_t frame) const;
    /// Copy of slot `frame` (empty when not cached).
    TPlayerPicture Slot(std::int32_t frame) const;

    /// Empties slots first .. last after clamping both to 0 .. clipLength and ordering them.
    void DropRange(std::int32_t first, std::int32_t last, std::int32_t clipLength);
    /// Empties every slot (0 .. clipLength and any other), keeps the last rendered frame.
    void DropAll();
    /// Empties the least recently used filled slot other than `keep`; false when there is none.
    bool DropOldest(std::int32_t keep);
    /// Frees the slots, the source and the last rendered frame.
    void Clear();

  private:
    struct TSlot {
        TPlayerPicture Picture;
        std::uint64_t LastUse = 0; ///< 64-bit milliseconds: 32 bits wrap after 49.7 days and would reverse the order
    };
    mutable std::mutex Mutex;
    std::vector<TSlot> Slots;
    std::int32_t Filled = 0;
    std::int32_t Width = 0, Height = 0;
    TPlayerPicture Source;
    TPlayerPicture LastRendered;
};
