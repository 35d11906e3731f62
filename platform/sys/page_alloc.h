#pragma once
// Page allocation for per-frame work pictures, masks and meshes.
// Blocks come straight from the operating system (mmap, frame-sized ones in
// huge pages where the system allows) and go back at once (munmap), so a frame
// leaves nothing behind; within a TPageReuseScope freed blocks are kept for the
// scope's later requests. A failed allocation returns nullptr; callers skip
// their stage rather than crash.
#include <cstddef>

/// Allocates `bytes` zero-filled bytes, 64-byte aligned. nullptr on failure or for 0 bytes.
void* PageAlloc(std::size_t bytes);
/// As PageAlloc, for blocks the caller fills whole before reading: the contents are unspecified.
void* PageAllocForOverwrite(std::size_t bytes);
/// Releases a block from PageAlloc. nullptr is ignored.
void PageFree(void* block);

/// While one lives on a thread, the large blocks that thread frees are kept (a bounded
/// number and size) instead of going back to the system, and its later requests take a kept
/// block that holds them, zeroed where PageAlloc promises zeros. Everything kept goes to the
/// enclosing scope, or back to the system, when the scope ends. For loops that take and
/// release the same work pictures object after object (the particles of one frame): no page
/// faults and no unmapping in between. Blocks freed on other threads go back to the system
/// as usual.
class TPageReuseScope {
  public:
    /// Keeps at most `keptBytes` (mapped sizes) at a time.
    explicit TPageReuseScope(std::size_t keptBytes = std::size_t{160} << 20);
    ~TPageReuseScope();
    TPageReuseScope(const TPageReuseScope&) = delete;
    TPageReuseScope& operator=(const TPageReuseScope&) = delete;

    /// A kept block of at least `mapped` bytes (header included), or nullptr.
    char* Take(std::size_t mapped);
    /// Keeps a freed block; false when it is not worth keeping or there is no room.
    bool Keep(char* base, std::size_t mapped);

  private:
    static constexpr int kSlots = 16;
    TPageReuseScope* Outer;
    char* Blocks[kSlots] = {};
    int Count = 0;
    std::size_t Kept = 0;
    std::size_t Budget;
};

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
    /// A block the caller fills whole before reading (see PageAllocForOverwrite).
    static TPageBuffer ForOverwrite(std::size_t count) {
        TPageBuffer b;
        b.Data = static_cast<T*>(PageAllocForOverwrite(count * sizeof(T)));
        b.Count = b.Data ? count : 0;
        return b;
    }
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
