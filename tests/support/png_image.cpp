/*
 * Moves pictures between PNG files and 8-bit ARGB memory through libpng's simplified API, and
 * resolves test data paths against an environment variable, with tests/data as the fallback.
 */
#include "tests/support/png_image.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <png.h>

bool LoadPngImage(const std::string& path, TTestImage& image) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    // Replaces the format found in the header, so libpng converts on reading. It must be set
    // before PNG_IMAGE_SIZE, which depends on it: 3 by 2 pixels take 24 bytes.
    png.format = PNG_FORMAT_ARGB;
    image.Width = static_cast<int>(png.width);
    image.Height = static_cast<int>(png.height);
    image.Pixels.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.Pixels.data(), 0, nullptr)) {
        png_image_free(&png);
        return false;
    }
    return true;
}

bool SavePngImage(const std::string& path, const std::uint8_t* pixels, int width, int height, int stride) {
    // Folder errors land here instead of throwing; a folder still absent makes the write below
    // return false.
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_ARGB;
    return png_image_write_to_file(&png, path.c_str(), 0, pixels, stride, nullptr) != 0;
}

std::string TestDataPath(const std::string& relative) {
    const char* root = std::getenv("VITRELLE_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/" + relative;
}
