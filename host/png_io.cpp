/*
 * Converts between PNG files and 8-bit blue-green-red-alpha images with libpng's simplified API.
 * Reading takes two steps, header first and pixels second, so the size is checked before any pixel
 * memory is allocated.
 */
#include "host/png_io.h"

#include <png.h>

#include "host/host_error.h"

THostImage ReadPngFile(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        Failure("cannot read PNG '" + path + "': " + png.message);
    // Set after the header read, which stores the file's own format here; libpng then converts to
    // this one.
    png.format = PNG_FORMAT_BGRA;
    if (png.width == 0 || png.height == 0 || png.width > 32768 || png.height > 32768) {
        // Stopping between the two steps leaves libpng's read state allocated; finish_read frees
        // it itself, even on failure.
        png_image_free(&png);
        Failure("cannot read PNG '" + path + "': unsupported size " + std::to_string(png.width) + "x" +
                std::to_string(png.height));
    }
    THostImage image(static_cast<int>(png.width), static_cast<int>(png.height));
    if (!png_image_finish_read(&png, nullptr, image.Pixels.data(), image.Stride(), nullptr))
        Failure("cannot read PNG '" + path + "': " + png.message);
    return image;
}

void WritePngFile(const std::string& path, const THostImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.Width);
    png.height = static_cast<png_uint_32>(image.Height);
    png.format = PNG_FORMAT_BGRA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.Pixels.data(), image.Stride(), nullptr))
        Failure("cannot write PNG '" + path + "': " + png.message);
}
