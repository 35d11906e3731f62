#pragma once
// The mirror source of a frame: none, the clip frame itself, or the gradient
// bitmap (a blank frame-sized picture when the bitmap cannot be read).
#include <cstdint>

#include "pipeline/gradient_bitmap.h"
#include "platform/sys/page_alloc.h"

struct TLensSettings;

struct TMirrorSource {
    std::uint8_t* Pixels = nullptr; ///< nullptr: no mirror
    int Width = 0, Height = 0, Stride = 0;
    bool Ready = true;               ///< false when the blank picture could not be allocated
    TGradientPicture Gradient;       ///< owns a loaded bitmap
    TPageBuffer<std::uint8_t> Blank; ///< owns the blank stand-in
};

/// The mirror for Source at time t over a frame of width × height. Without a
/// picture of its own the mirror's size is the frame size.
TMirrorSource PrepareMirror(const TLensSettings& settings, double t, std::uint8_t* source, int width,
                            int height, int stride);
