#include "platform/sys/page_alloc.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <sys/mman.h>

namespace {
// The block's mapped size sits in front of the pointer handed out, so PageFree needs
// no size argument (munmap does).
constexpr std::size_t kHeader = 64;
std::atomic<long> gFailAfter{-1};
std::atomic<long> gLive{0};
// Blocks from 4 MiB to 16 MiB are mostly frame copies and rim masks written whole: in 2 MiB
// pages they take a fraction of the page faults, of the page-table locking between the render
// threads and of the TLB flushes when they go back. Larger blocks (supersampled canvases, depth
// buffers) are touched sparsely and keep small pages, so their untouched pages cost nothing.
constexpr std::size_t kHugeFrom = std::size_t{4} << 20, kHugeTo = std::size_t{16} << 20;

// Blocks a reuse scope keeps: smaller ones cost few page faults, and the kept ones stay
// within a few objects' worth of work pictures.
constexpr std::size_t kKeepFrom = std::size_t{256} << 10;
constexpr std::size_t kKeptBytes = std::size_t{160} << 20;

thread_local TPageReuseScope* gScope = nullptr;

std::size_t& MappedSize(char* base) {
    return *reinterpret_cast<std::size_t*>(base);
}

bool TakeBudget() {
    long budget = gFailAfter.load();
    while (budget >= 0) {
        if (budget == 0) return false;
        if (gFailAfter.compare_exchange_weak(budget, budget - 1)) break;
    }
    return true;
}

/// Within a reuse scope blocks worth keeping are mapped in size steps of a quarter of their
/// power of two, so the next object's slightly larger mask or copy still fits the kept block.
/// Pages past the request are never touched, so they cost nothing.
std::size_t MappedFor(std::size_t bytes) {
    const std::size_t size = bytes + kHeader;
    if (gScope == nullptr || size < kKeepFrom || size > kKeptBytes) return size;
    std::size_t step = kKeepFrom;
    while (step * 8 <= size)
        step *= 2;
    return (size + step - 1) / step * step;
}

void* Map(std::size_t bytes) {
    const std::size_t mapped = MappedFor(bytes);
    void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    if (bytes + kHeader >= kHugeFrom && bytes + kHeader < kHugeTo)
        madvise(base, mapped, MADV_HUGEPAGE); // a hint: where it fails, small pages serve
    MappedSize(static_cast<char*>(base)) = mapped;
    return base;
}

void* Allocate(std::size_t bytes, bool zeroed) {
    if (bytes == 0 || bytes > SIZE_MAX - kHeader) return nullptr;
    if (!TakeBudget()) return nullptr;
    char* base = gScope != nullptr ? gScope->Take(bytes + kHeader) : nullptr;
    if (base != nullptr) {
        if (zeroed) std::memset(base + kHeader, 0, bytes);
    } else {
        base = static_cast<char*>(Map(bytes));
        if (base == nullptr) return nullptr;
    }
    ++gLive;
    return base + kHeader;
}
} // namespace

void* PageAlloc(std::size_t bytes) {
    return Allocate(bytes, true);
}

void* PageAllocForOverwrite(std::size_t bytes) {
    return Allocate(bytes, false);
}

void PageFree(void* block) {
    if (!block) return;
    char* base = static_cast<char*>(block) - kHeader;
    --gLive;
    if (gScope != nullptr && gScope->Keep(base, MappedSize(base))) return;
    munmap(base, MappedSize(base));
}

TPageReuseScope::TPageReuseScope(std::size_t keptBytes) : Outer(gScope), Budget(std::min(keptBytes, kKeptBytes)) {
    gScope = this;
}

TPageReuseScope::~TPageReuseScope() {
    // An enclosing scope (a render job's frames around one frame's particles) takes what it can.
    for (int i = 0; i < Count; ++i)
        if (Outer == nullptr || !Outer->Keep(Blocks[i], MappedSize(Blocks[i])))
            munmap(Blocks[i], MappedSize(Blocks[i]));
    gScope = Outer;
}

char* TPageReuseScope::Take(std::size_t mapped) {
    // The smallest kept block that holds the request, unless it is far larger (a mask's
    // block should not serve a map and leave the next mask unserved).
    int best = -1;
    for (int i = 0; i < Count; ++i) {
        const std::size_t size = MappedSize(Blocks[i]);
        if (size >= mapped && size / 3 * 2 <= mapped && (best < 0 || size < MappedSize(Blocks[best])))
            best = i;
    }
    if (best < 0) return nullptr;
    char* base = Blocks[best];
    Kept -= MappedSize(base);
    Blocks[best] = Blocks[--Count];
    return base;
}

bool TPageReuseScope::Keep(char* base, std::size_t mapped) {
    if (mapped < kKeepFrom || mapped > Budget) return false;
    // Make room by letting the smallest kept blocks go, as long as they are smaller than this one.
    while (Count == kSlots || Kept + mapped > Budget) {
        int smallest = -1;
        for (int i = 0; i < Count; ++i)
            if (smallest < 0 || MappedSize(Blocks[i]) < MappedSize(Blocks[smallest])) smallest = i;
        if (smallest < 0 || MappedSize(Blocks[smallest]) >= mapped) return false;
        char* gone = Blocks[smallest];
        Kept -= MappedSize(gone);
        Blocks[smallest] = Blocks[--Count];
        munmap(gone, MappedSize(gone));
    }
    Blocks[Count++] = base;
    Kept += mapped;
    return true;
}

void PageAllocFailAfter(long successes) {
    gFailAfter = successes < 0 ? -1 : successes;
}
void PageAllocResetFailure() {
    gFailAfter = -1;
}
long PageAllocLiveBlocks() {
    return gLive.load();
}
