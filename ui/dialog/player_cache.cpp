/*
 * Turns host frame buffers into pictures the player owns and paints them back onto a canvas. A
 * rendered frame goes both into its numbered slot and into LastRendered, so painting has something
 * to fall back on when the slot is empty; a source frame is kept apart and given up by its first
 * drawing. The store functions copy the pixels before taking the mutex and compare sizes under it,
 * so a resize in between turns a late frame away. Filled and the ticks change together with the
 * pictures, and DropOldest relies on both.
 */
#include "ui/dialog/player_cache.h"

#include <algorithm>
#include <cstring>

namespace {

// Host pixels are blue, green, red, alpha; the player keeps blue, green, red, 0.
bool CopyPicture(TPlayerPicture& into, const std::uint8_t* pixels, int width, int height, int rowBytes) {
    // A row may be longer than its pixels: at width 100 a rowBytes of 416 passes and the last 16
    // bytes of each row are skipped, while 396 is refused. On refusal the target is left
    // untouched.
    if (!pixels || width <= 0 || height <= 0 || rowBytes < width * 4) return false;
    into.Width = width;
    into.Height = height;
    into.Pixels.assign(std::size_t(width) * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = pixels + std::size_t(y) * std::size_t(rowBytes);
        std::uint32_t* out = into.Pixels.data() + std::size_t(y) * std::size_t(width);
        // Bytes 0x10, 0x20, 0x30, 0xFF become 0x00302010; the fourth byte is not read.
        for (int x = 0; x < width; ++x)
            out[x] = std::uint32_t(row[4 * x]) | std::uint32_t(row[4 * x + 1]) << 8 | std::uint32_t(row[4 * x + 2]) << 16;
    }
    return true;
}

// Shown as a 32-bit device-independent bitmap of the picture's size. The host's
// rows here run top to bottom, hence the negative height.
void DrawPicture(TCanvas& canvas, int x, int y, const TPlayerPicture& picture) {
    TBitmapInfoHeader info;
    info.biWidth = picture.Width;
    info.biHeight = -picture.Height;
    info.biBitCount = 32;
    canvas.SetDIBitsToDevice(x, y, info, picture.Pixels.data());
}

} // namespace

// Every slot exists from the start, so a frame number is its index and the vector is never
// resized.
TPlayerFrameCache::TPlayerFrameCache() : Slots(std::size_t(kPlayerCacheSlots)) {}

void TPlayerFrameCache::SetDisplaySize(std::int32_t width, std::int32_t height) {
    std::lock_guard lock(Mutex);
    // LayoutPlayer calls this on every frame step, so an unchanged size must leave the cache
    // alone.
    if (width == Width && height == Height) return;
    Width = width;
    Height = height;
    for (TSlot& slot : Slots) {
        if (slot.Picture.Empty()) continue;
        // Assigning a fresh picture gives up the pixel buffer; clearing the vector would keep its
        // capacity.
        slot.Picture = TPlayerPicture{};
        slot.LastUse = 0;
    }
    Filled = 0;
    LastRendered = TPlayerPicture{};
    Source = TPlayerPicture{};
}

void TPlayerFrameCache::DisplaySize(std::int32_t& width, std::int32_t& height) const {
    std::lock_guard lock(Mutex);
    width = Width;
    height = Height;
}

bool TPlayerFrameCache::StoreRendered(std::int32_t frame, const std::uint8_t* pixels, int width, int height,
                                      int rowBytes, std::uint64_t tick) {
    TPlayerPicture picture;
    if (!CopyPicture(picture, pixels, width, height, rowBytes)) return false;
    std::lock_guard lock(Mutex);
    if (width != Width || height != Height) return false;
    // A frame number without a slot is not an error: the picture still becomes the last rendered
    // one.
    if (frame >= 0 && frame < kPlayerCacheSlots) {
        TSlot& slot = Slots[std::size_t(frame)];
        // Only an empty slot raises the count; storing the same frame again replaces its picture.
        if (slot.Picture.Empty()) ++Filled;
        slot.Picture = picture;
        // Tick 0 is reserved for empty slots, so a filled one gets at least 1.
        slot.LastUse = std::max<std::uint64_t>(tick, 1);
    }
    LastRendered = std::move(picture);
    return true;
}

bool TPlayerFrameCache::StoreSource(const std::uint8_t* pixels, int width, int height, int rowBytes) {
    TPlayerPicture picture;
    if (!CopyPicture(picture, pixels, width, height, rowBytes)) return false;
    std::lock_guard lock(Mutex);
    if (width != Width || height != Height) return false;
    Source = std::move(picture);
    return true;
}

bool TPlayerFrameCache::DrawRendered(TCanvas& canvas, int x, int y, std::int32_t frame, std::uint64_t tick) {
    std::lock_guard lock(Mutex);
    if (frame >= 0 && frame < kPlayerCacheSlots) {
        TSlot& slot = Slots[std::size_t(frame)];
        if (!slot.Picture.Empty()) {
            slot.LastUse = std::max<std::uint64_t>(tick, 1);
            DrawPicture(canvas, x, y, slot.Picture);
            return true;
        }
    }
    // The fallback may be another frame's picture, and the caller still gets true.
    if (LastRendered.Empty()) return false;
    DrawPicture(canvas, x, y, LastRendered);
    return true;
}

bool TPlayerFrameCache::DrawSource(TCanvas& canvas, int x, int y) {
    std::lock_guard lock(Mutex);
    if (Source.Empty()) return false;
    DrawPicture(canvas, x, y, Source);
    Source = TPlayerPicture{};
    return true;
}

bool TPlayerFrameCache::Has(std::int32_t frame) const {
    std::lock_guard lock(Mutex);
    return frame >= 0 && frame < kPlayerCacheSlots && !Slots[std::size_t(frame)].Picture.Empty();
}

std::int32_t TPlayerFrameCache::FilledCount() const {
    std::lock_guard lock(Mutex);
    return Filled;
}

std::uint64_t TPlayerFrameCache::LastUse(std::int32_t frame) const {
    std::lock_guard lock(Mutex);
    return frame >= 0 && frame < kPlayerCacheSlots ? Slots[std::size_t(frame)].LastUse : 0;
}

TPlayerPicture TPlayerFrameCache::Slot(std::int32_t frame) const {
    std::lock_guard lock(Mutex);
    if (frame < 0 || frame >= kPlayerCacheSlots) return {};
    return Slots[std::size_t(frame)].Picture;
}

void TPlayerFrameCache::DropRange(std::int32_t first, std::int32_t last, std::int32_t clipLength) {
    // Frames run from 0 to clipLength inclusive. With clipLength 100, a call for 120 .. 50 is
    // clamped to 100 .. 50 and then swapped to 50 .. 100.
    const std::int32_t top = std::clamp(clipLength, 0, kPlayerCacheSlots - 1);
    first = std::clamp(first, 0, top);
    last = std::clamp(last, 0, top);
    if (first > last) std::swap(first, last);
    std::lock_guard lock(Mutex);
    for (std::int32_t f = first; f <= last; ++f) {
        TSlot& slot = Slots[std::size_t(f)];
        if (slot.Picture.Empty()) continue;
        slot.Picture = TPlayerPicture{};
        slot.LastUse = 0;
        --Filled;
    }
}

void TPlayerFrameCache::DropAll() {
    std::lock_guard lock(Mutex);
    // Slots past the clip length may hold frames from before the clip was shortened.
    for (TSlot& slot : Slots) {
        if (slot.Picture.Empty()) continue;
        slot.Picture = TPlayerPicture{};
        slot.LastUse = 0;
    }
    Filled = 0;
}

bool TPlayerFrameCache::DropOldest(std::int32_t keep) {
    std::lock_guard lock(Mutex);
    if (Filled == 0) return false;
    TSlot* oldest = nullptr;
    for (std::int32_t f = 0; f < kPlayerCacheSlots; ++f) {
        TSlot& slot = Slots[std::size_t(f)];
        // A keep value outside the slot range, such as -1, protects nothing.
        if (f == keep || slot.Picture.Empty()) continue;
        // The strict comparison lets the lower frame number go first when two ticks are equal.
        if (!oldest || slot.LastUse < oldest->LastUse) oldest = &slot;
    }
    if (!oldest) return false;
    oldest->Picture = TPlayerPicture{};
    oldest->LastUse = 0;
    --Filled;
    return true;
}

void TPlayerFrameCache::Clear() {
    // DropAll locks the mutex itself, and std::mutex is not recursive, so the lock below must come
    // after this call.
    DropAll();
    std::lock_guard lock(Mutex);
    Source = TPlayerPicture{};
    LastRendered = TPlayerPicture{};
}
