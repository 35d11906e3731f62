/*
 * Holds a small, mutex-guarded set of freed blocks: Keep takes ownership when it returns true, and
 * Take hands it back to the caller.
 */
#include "platform/host/spare_blocks.h"

#include <cstdlib>
#include <malloc.h>
#include <mutex>

namespace spare_blocks {
namespace {

struct TKept {
    void* Block = nullptr;
    std::size_t Usable = 0;
};

std::mutex gLock;
TKept gKept[kMaxKept];

} // namespace

// The first fit wins. A block with 10 MiB usable serves a request for 8 MiB (2 spare, 2 allowed)
// but not one for 7 MiB.
void* Take(std::size_t bytes) {
    if (bytes < kMinBytes) return nullptr;
    std::lock_guard guard(gLock);
    for (TKept& kept : gKept) {
        // A block much larger than asked for would hold memory the caller never uses.
        if (kept.Block && kept.Usable >= bytes && kept.Usable - bytes <= bytes / 4) {
            void* block = kept.Block;
            kept = TKept{};
            return block;
        }
    }
    return nullptr;
}

bool Keep(void* block) {
    if (!block) return false;
    // Measures what the heap really gave, which may exceed the size requested.
    const std::size_t usable = malloc_usable_size(block);
    if (usable < kMinBytes) return false;
    std::lock_guard guard(gLock);
    for (TKept& kept : gKept) {
        if (!kept.Block) {
            kept = TKept{block, usable};
            return true;
        }
    }
    return false;
}

void Release() {
    std::lock_guard guard(gLock);
    for (TKept& kept : gKept) {
        std::free(kept.Block);
        kept = TKept{};
    }
}

} // namespace spare_blocks
