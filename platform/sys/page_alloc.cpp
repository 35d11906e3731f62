#include "platform/sys/page_alloc.h"

#include <atomic>
#include <cstdint>
#include <sys/mman.h>

namespace {
// The block's size sits in front of the pointer handed out, so PageFree needs
// no size argument (munmap does).
constexpr std::size_t kHeader = 64;
std::atomic<long> gFailAfter{-1};
std::atomic<long> gLive{0};
// Blocks from 4 MiB to 16 MiB are mostly frame copies and rim masks written whole: in 2 MiB
// pages they take a fraction of the page faults, of the page-table locking between the render
// threads and of the TLB flushes when they go back. Larger blocks (supersampled canvases, depth
// buffers) are touched sparsely and keep small pages, so their untouched pages cost nothing.
constexpr std::size_t kHugeFrom = std::size_t{4} << 20, kHugeTo = std::size_t{16} << 20;
} // namespace

void* PageAlloc(std::size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - kHeader) return nullptr;
    long budget = gFailAfter.load();
    while (budget >= 0) {
        if (budget == 0) return nullptr;
        if (gFailAfter.compare_exchange_weak(budget, budget - 1)) break;
    }
    void* base = mmap(nullptr, bytes + kHeader, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    if (bytes + kHeader >= kHugeFrom && bytes + kHeader < kHugeTo)
        madvise(base, bytes + kHeader, MADV_HUGEPAGE); // a hint: where it fails, small pages serve
    *static_cast<std::size_t*>(base) = bytes + kHeader;
    ++gLive;
    return static_cast<char*>(base) + kHeader;
}

void PageFree(void* block) {
    if (!block) return;
    char* base = static_cast<char*>(block) - kHeader;
    munmap(base, *reinterpret_cast<std::size_t*>(base));
    --gLive;
}

void PageAllocFailAfter(long successes) { gFailAfter = successes < 0 ? -1 : successes; }
void PageAllocResetFailure() { gFailAfter = -1; }
long PageAllocLiveBlocks() { return gLive.load(); }
