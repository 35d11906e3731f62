#pragma once
// Page allocation for per-frame work pictures, masks and meshes.
// Blocks come straight from the operating system (mmap, frame-sized ones in
// huge pages where the system allows) and go back at once (munmap), so a frame
// leaves nothing behind. A failed allocation returns
// nullptr; callers skip their stage rather than crash.
#include <cstddef>

/// Allocates `bytes` zero-filled bytes, 64-byte aligned. nullptr on failure or for 0 bytes.
void* PageAlloc(std::size_t bytes);
/// Releases a block from PageAlloc. nullptr is ignored.
void PageFree(void* block);

/// Test hook: the next `successes` allocations succeed, every later one fails,
/// until PageAllocResetFailure(). Negative means never fail.
void PageAllocFailAfter(long successes);
void PageAllocResetFailure();
/// Number of blocks handed out and not yet freed (leak checks in tests).
long PageAllocLiveBlocks();

/// Owning handle for a PageAlloc block of T, released on scope exit.
template <class T> class TPageBuffer {
  public:
    TPageBuffer() = default;
    explicit TPageBuffer(std::size_t count)
        : Data(static_cast<T*>(PageAlloc(count * sizeof(T)))), Count(Data ? count : 0) {}
    TPageBuffer(const TPageBuffer&) = delete;
    TPageBuffer& operator=(const TPageBuffer&) = delete;
    TPageBuffer(TPageBuffer&& o) noexcept : Data(o.Data), Count(o.Count) { o.Data = nullptr, o.Count = 0; }
    TPageBuffer& operator=(TPageBuffer&& o) noexcept {
        if (this != &o) {
            PageFree(Data);
            Data = o.Data, Count = o.Count;
            o.Data = nullptr, o.Count = 0;
        }
        return *this;
    }
    ~TPageBuffer() { PageFree(Data); }
    T* get() const { return Data; }
    std::size_t size() const { return Count; }
    explicit operator bool() const { return Data != nullptr; }
    T& operator[](std::size_t i) const { return Data[i]; }

  private:
    T* Data = nullptr;
    std::size_t Count = 0;
};
