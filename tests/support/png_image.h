#pragma once
// PNG in and out for tests and screenshots, in the renderer's pixel order
// (byte 0 alpha, 1 red, 2 green, 3 blue).
#include <cstdint>
#include <string>
#include <vector>

struct TTestImage {
    int Width = 0;
    int Height = 0;
    std::vector<std::uint8_t> Pixels; // Width * Height * 4 bytes, stride Width * 4
    int Stride() const { return Width * 4; }
};

/// Reads any PNG (grey, palette, RGB, RGBA, 16-bit) as 8-bit ARGB; false on error.
bool LoadPngImage(const std::string& path, TTestImage& image);
/// Writes ARGB pixels with the given row stride as an RGBA PNG, creating parent folders.
bool SavePngImage(const std::string& path, const std::uint8_t* pixels, int width, int height, int stride);
inline bool SavePngImage(const std::string& path, const TTestImage& image) {
    return SavePngImage(path, image.Pixels.data(), image.Width, image.Height, image.Stride());
}
/// Path of a file under tests/data (from VITRELLE_TEST_DATA).
std::string TestDataPath(const std::string& relative);
