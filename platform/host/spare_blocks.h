#pragma once
// A few large freed blocks kept for the next allocation of about their size.
// A filter asks the host for two frame-sized work buffers on every frame and
// gives them back at its end; from the C heap each pair would be mapped anew
// (or trimmed off the heap) and page-faulted in again on every frame.
#include <cstddef>

namespace spare_blocks {
/// Blocks below this many bytes are left to the heap.
constexpr std::size_t kMinBytes = std::size_t{1} << 20;
/// How many blocks are kept at most.
constexpr int kMaxKept = 2;

/// A kept block of at least `bytes` (and not much more), or nullptr. Its contents are stale.
void* Take(std::size_t bytes);
/// Keeps `block` (from malloc) for a later Take; false when it is too small or no room is left,
/// and the caller frees it.
bool Keep(void* block);
/// Frees every kept block.
void Release();
} // namespace spare_blocks
