#pragma once
// PNG files in and out of the host's pixel order. Any PNG is accepted
// (palette, grey, 16-bit are converted); the alpha channel is kept both ways.
#include <string>

#include "host/host_image.h"

/// Throws THostError (failure) naming the file when it cannot be read.
THostImage ReadPngFile(const std::string& path);
/// Writes `path` directly (callers wanting atomic output write a temporary name).
/// Throws THostError naming the file on failure.
void WritePngFile(const std::string& path, const THostImage& image);
