#pragma once
// A gradient bitmap read for the chooser's preview: every k-th pixel of every
// k-th row, so that a large bitmap fits the preview container.
#include <cstdint>
#include <string>
#include <vector>

struct TGradientSample {
    int Width = 0;  ///< bitmap width / k
    int Height = 0; ///< bitmap height / k
    int Levels = 0; ///< the largest channel value among the pixels read
    int SourceWidth = 0, SourceHeight = 0; ///< the bitmap's own size
    std::vector<std::uint8_t> Rgb; ///< Width × Height pixels, red, green, blue, top row first; empty: none read
};

/// The reduction factor k for a container of the given client size:
/// max(width / container width, height / container height), truncated; 1 when
/// that is below 1, the file cannot be opened or a dimension is 0.
int GradientReductionFactor(const std::string& path, int containerWidth, int containerHeight);

/// Reads the bitmap at `path` at factor `factor`: the pixel at column k·i of
/// file row k·j (file rows are bottom-up) becomes pixel (i, j) counted from the
/// bottom (from the top in top-down files). Only 24- and 8-bit bitmaps that hold
/// every pixel their header promises give pixels.
TGradientSample ReadGradientSample(const std::string& path, int factor);
