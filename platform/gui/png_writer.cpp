/*
 * Encodes a bitmap row by row through libpng, dropping the top byte of each pixel. Failures inside
 * the library jump back to the setjmp point, after which the shared clean-up runs and false is
 * returned.
 */
#include "platform/gui/png_writer.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <vector>

bool WritePngFile(const std::string& path, const TBitmap& image) {
    if (image.width <= 0 || image.height <= 0) return false;
    // A failure to create folders is not reported here; it shows up when the file cannot be
    // opened.
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Volatile because it changes after setjmp, and a plain local changed there has no defined
    // value once longjmp returns.
    volatile bool ok = false;
    // Allocated before setjmp so that an error jump does not bypass its destructor.
    std::vector<png_byte> row(static_cast<std::size_t>(image.width) * 3);
    if (png && info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < image.height; ++y) {
            const std::uint32_t* src = image.Row(y);
            for (int x = 0; x < image.width; ++x) {
                // Red comes from bits 16-23, so the pixel 0x00336699 is written as the bytes 33,
                // 66, 99 in hexadecimal.
                row[static_cast<std::size_t>(x) * 3 + 0] = static_cast<png_byte>((src[x] >> 16) & 0xFF);
                row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<png_byte>((src[x] >> 8) & 0xFF);
                row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<png_byte>(src[x] & 0xFF);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered data, so a failure there also counts as a failed write.
    return std::fclose(file) == 0 && ok;
}

bool SaveBitmapPng(const std::string& path, const TBitmap& bitmap) { return WritePngFile(path, bitmap); }
