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
