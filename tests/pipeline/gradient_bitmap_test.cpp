/*
 * Builds small uncompressed bitmaps byte by byte and checks what the decoder makes of them when
 * they are intact, patched or cut short. One colour table feeds both a 24-bit and an 8-bit
 * builder, so the two decoded pictures can be compared with the table and with each other. Further
 * tests change single header fields of those bitmaps or trim their ends, and some go through a
 * temporary file to cover loading by path. The last test checks which pixels, size and stride the
 * mirror step hands out for each source choice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "driver_test_support.h"
#include "pipeline/gradient_bitmap.h"
#include "pipeline/mirror_source.h"

namespace {

// A 3 × 2 picture as stored in the file (bottom row first), red, green, blue.
const std::uint8_t kColours[2][3][3] = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}},
                                        {{10, 20, 30}, {200, 100, 50}, {7, 8, 9}}};

// Stores v low byte first, the byte order of bitmap headers, so 54 becomes 36 00 00 00 in hex. The
// vector must already reach at + 4 bytes, because nothing here grows it.
void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// Fills in the 14-byte file header and the 40-byte info header of a 3 by 2 picture. size must be
// at least 54. Fields that are not written stay zero, and for the compression field zero means
// uncompressed.
std::vector<std::uint8_t> Header(int bits, std::uint32_t dataOffset, std::size_t size) {
    std::vector<std::uint8_t> b(size, 0);
    b[0] = 'B', b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(size));
    Put32(b, 10, dataOffset);
    Put32(b, 14, 40);
    Put32(b, 18, 3);
    Put32(b, 22, 2);
    b[26] = 1;
    b[28] = static_cast<std::uint8_t>(bits);
    return b;
}

std::vector<std::uint8_t> Bitmap24() {
    const std::uint32_t offset = 54;
    std::vector<std::uint8_t> b = Header(24, offset, offset + 2 * 12); // rows of 9 bytes padded to 12
    // Files hold blue first, hence the 2 - c: the first pixel, pure red, is stored as 0, 0, 255.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            for (int c = 0; c < 3; ++c)
                b[offset + y * 12 + x * 3 + c] = kColours[y][x][2 - c];
    return b;
}

std::vector<std::uint8_t> Bitmap8() {
    const std::uint32_t offset = 54 + 1024;
    std::vector<std::uint8_t> b = Header(8, offset, offset + 2 * 4); // rows of 3 bytes padded to 4
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Runs from 200 for the first pixel down to 195 for the last, so the first colour sits
            // at byte 54 + 200 * 4 = 854.
            const int index = 200 - (y * 3 + x); // palette entries away from the row bytes' order
            for (int c = 0; c < 3; ++c)
                b[54 + index * 4 + c] = kColours[y][x][2 - c];
            b[offset + y * 4 + x] = static_cast<std::uint8_t>(index);
        }
    return b;
}

// mkstemp replaces the X characters in place, so the name has to be a writable array. The file
// outlives this call, and the caller removes it.
std::string WriteTemp(const std::vector<std::uint8_t>& bytes) {
    char name[] = "/tmp/vt-gradient-XXXXXX";
    const int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    return name;
}

} // namespace

TEST(LoadGradientBitmap, TwentyFourAndEightBitGiveTheSamePictureInFileRowOrder) {
    const auto b24 = Bitmap24(), b8 = Bitmap8();
    const TGradientPicture p24 = DecodeGradientBitmap(b24.data(), b24.size());
    const TGradientPicture p8 = DecodeGradientBitmap(b8.data(), b8.size());
    ASSERT_TRUE(p24);
    ASSERT_TRUE(p8);
    EXPECT_EQ(p24.Width, 3);
    EXPECT_EQ(p24.Height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            // Decoded pixels take four bytes with no row padding, so the last one starts at (1 * 3
            // + 2) * 4 = 20.
            const std::uint8_t* p = p24.Pixels.get() + (y * 3 + x) * 4;
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], kColours[y][x][0]);
            EXPECT_EQ(p[2], kColours[y][x][1]);
            EXPECT_EQ(p[3], kColours[y][x][2]);
        }
    EXPECT_EQ(std::memcmp(p24.Pixels.get(), p8.Pixels.get(), 3 * 2 * 4), 0);

    const std::string path = WriteTemp(b8);
    const TGradientPicture fromFile = LoadGradientBitmap(path.c_str());
    // Removed before the assertion, since a failing ASSERT leaves the test at once and would leave
    // the file behind.
    std::remove(path.c_str());
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(std::memcmp(fromFile.Pixels.get(), p24.Pixels.get(), 3 * 2 * 4), 0);
    EXPECT_FALSE(LoadGradientBitmap("/nonexistent/vt-gradient.bmp"));
}

// Works on its own copy, so the caller's bitmap stays intact and calls can be nested to patch two
// fields.
std::vector<std::uint8_t> With(std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
    Put32(b, at, v);
    return b;
}

/// The picture's pixels as bytes (Width × Height × 4).
std::vector<std::uint8_t> PixelsOf(const TGradientPicture& p) {
    return {p.Pixels.get(), p.Pixels.get() + std::size_t(p.Width) * p.Height * 4};
}

TEST(LoadGradientBitmap, AbsurdOrMissingSizesGiveNoPicture) {
    const auto b24 = Bitmap24();
    // A height of -2^31 has no positive counterpart in 32 bits, so it cannot simply be negated.
    // 30000 by 30000 pixels at four bytes each are 3,600,000,000 bytes, more than a signed 32-bit
    // size can hold. The 29-byte cut ends in the middle of the two-byte depth field at offset 28.
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    } cases[] = {
        {"zero width", With(b24, 18, 0)},
        {"negative width", With(b24, 18, static_cast<std::uint32_t>(-3))},
        {"zero height", With(b24, 22, 0)},
        {"height of -2^31", With(b24, 22, 0x80000000u)},
        {"absurd width", With(b24, 18, 0x7FFFFFFF)},
        {"absurd top-down height", With(b24, 22, static_cast<std::uint32_t>(-40000))},
        {"absurd area", With(With(b24, 18, 30000), 22, 30000)},
        {"cut before the depth", {b24.begin(), b24.begin() + 29}},
        {"empty", {}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(DecodeGradientBitmap(c.Bytes.data(), c.Bytes.size())) << c.Name;
}

TEST(LoadGradientBitmap, TopDownFilesKeepTheirRowsInFileOrder) {
    const auto bottomUp = Bitmap24();
    // A negative height marks a top-down file. The sign must vanish from Height, and the rows must
    // not be swapped to make up for it.
    const auto topDown = With(bottomUp, 22, static_cast<std::uint32_t>(-2));
    const TGradientPicture a = DecodeGradientBitmap(bottomUp.data(), bottomUp.size());
    const TGradientPicture b = DecodeGradientBitmap(topDown.data(), topDown.size());
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(b.Width, 3);
    EXPECT_EQ(b.Height, 2);
    EXPECT_EQ(PixelsOf(b), PixelsOf(a));
}

TEST(LoadGradientBitmap, ShortFilesGiveThePartOfThePictureTheyHold) {
    // Every cut of both depths: a pixel is there when its bytes are, else all zero. The cut
    // copies are exactly as long as the cut, so the sanitizer sees any read past the end.
    for (const auto& full : {Bitmap24(), Bitmap8()}) {
        const int bytesPerPixel = full[28] / 8;
        // Two bytes of the offset field are enough here: the offsets are 54 and 1078, both below
        // 65536.
        const std::size_t rowBytes = bytesPerPixel == 3 ? 12 : 4, offset = full[10] | full[11] << 8;
        const TGradientPicture whole = DecodeGradientBitmap(full.data(), full.size());
        ASSERT_TRUE(whole);
        // 30 bytes is the shortest length that holds the whole depth field; one byte less gives no
        // picture at all.
        for (std::size_t n = 30; n <= full.size(); ++n) {
            const std::vector<std::uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(n));
            const TGradientPicture p = DecodeGradientBitmap(cut.data(), cut.size());
            ASSERT_TRUE(p) << n;
            ASSERT_EQ(p.Width * p.Height, 6) << n;
            for (int i = 0; i < 6; ++i) {
                // One past the pixel's last byte. For 24 bits, pixel 4 is row 1, column 1: 54 + 12
                // + 2 * 3 = 72, so a cut of 72 bytes has it and one of 71 does not.
                const std::size_t end =
                    offset + std::size_t(i / 3) * rowBytes + std::size_t(i % 3 + 1) * bytesPerPixel;
                std::uint8_t expected[4] = {};
                if (end <= n) std::memcpy(expected, whole.Pixels.get() + i * 4, 4);
                EXPECT_EQ(std::memcmp(p.Pixels.get() + i * 4, expected, 4), 0)
                    << "cut " << n << " pixel " << i;
            }
        }
    }
    // Rows the file does not reach at all stay zero, the rows before them are read.
    const auto taller = With(Bitmap8(), 22, 3);
    // The third row would start at 1078 + 2 * 4 = 1086, exactly where the file ends.
    const TGradientPicture p = DecodeGradientBitmap(taller.data(), taller.size());
    ASSERT_TRUE(p);
    EXPECT_EQ(p.Height, 3);
    const auto b8 = Bitmap8();
    const std::vector<std::uint8_t> pixels = PixelsOf(p),
                                    twoRows = PixelsOf(DecodeGradientBitmap(b8.data(), b8.size()));
    EXPECT_TRUE(std::equal(twoRows.begin(), twoRows.end(), pixels.begin()));
    EXPECT_TRUE(std::all_of(pixels.begin() + 24, pixels.end(), [](std::uint8_t v) { return v == 0; }));
    // 1000 lies beyond the 78-byte file. With 0xFFFFFFF0, 32-bit sums would wrap: the end of the
    // second row, 21 bytes further on, would come out as 5 and look as if it were inside the file.
    for (std::uint32_t offset : {1000u, 0xFFFFFFF0u}) {
        const auto far = With(Bitmap24(), 10, offset);
        const TGradientPicture blank = DecodeGradientBitmap(far.data(), far.size());
        ASSERT_TRUE(blank) << offset;
        const std::vector<std::uint8_t> bytes = PixelsOf(blank);
        EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t v) { return v == 0; })) << offset;
    }
}

TEST(LoadGradientBitmap, AnEightBitFileWithAShortPaletteReadsThePaletteThatIsThere) {
    // Two palette entries and the rows right after them: the 256-entry palette the reader
    // takes from after the header runs into the rows and past the end of the file.
    const std::uint32_t offset = 54 + 8;
    std::vector<std::uint8_t> b = Header(8, offset, offset + 2 * 4);
    const std::uint8_t entries[2][4] = {{30, 20, 10, 0}, {90, 80, 70, 0}}; // blue, green, red
    std::memcpy(b.data() + 54, entries, sizeof entries);
    const std::uint8_t indexes[2][4] = {{0, 1, 0, 0}, {1, 1, 9, 0}};
    std::memcpy(b.data() + offset, indexes, sizeof indexes);
    const TGradientPicture p = DecodeGradientBitmap(b.data(), b.size());
    ASSERT_TRUE(p);
    // Index 9 would be at byte 54 + 36 = 90, past the 70 bytes of the file. Its pixel is there but
    // its colour is not, so it turns out opaque black, unlike a missing pixel, which is all zero.
    const std::uint8_t expected[6][4] = {{255, 10, 20, 30}, {255, 70, 80, 90}, {255, 10, 20, 30},
                                         {255, 70, 80, 90}, {255, 70, 80, 90}, {255, 0, 0, 0}};
    EXPECT_EQ(std::memcmp(p.Pixels.get(), expected, sizeof expected), 0);
    // From a file as well: read up to its end, never past it.
    const std::string path = WriteTemp(b);
    const TGradientPicture fromFile = LoadGradientBitmap(path.c_str());
    std::remove(path.c_str());
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(std::memcmp(fromFile.Pixels.get(), expected, sizeof expected), 0);
}

TEST(LoadGradientBitmap, OtherDepthsGiveAnOpaqueBlackPictureOfTheHeaderSize) {
    auto b = Bitmap24();
    b[28] = 16;
    const TGradientPicture p = DecodeGradientBitmap(b.data(), b.size());
    ASSERT_TRUE(p);
    EXPECT_EQ(p.Width, 3);
    EXPECT_EQ(p.Height, 2);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(p.Pixels[i * 4], 255);
        EXPECT_EQ(p.Pixels[i * 4 + 1] | p.Pixels[i * 4 + 2] | p.Pixels[i * 4 + 3], 0);
    }
}

TEST(PrepareMirror, NoneClipGradientAndItsBlankStandIn) {
    auto s = DefaultedSettings();
    std::vector<std::uint8_t> source = PatternFrame(5, 4);
    const std::string path = WriteTemp(Bitmap24());
    std::strcpy(s->GradientPath, path.c_str());

    // No mirror still reports the frame's size, only without pixels.
    SetParam(*s, kSource, 0);
    TMirrorSource none = PrepareMirror(*s, 0, source.data(), 5, 4, 24);
    EXPECT_EQ(none.Pixels, nullptr);
    EXPECT_EQ(none.Width, 5);
    EXPECT_EQ(none.Height, 4);

    SetParam(*s, kSource, 1);
    // The clip itself is used in place, with the caller's stride of 24 kept although five pixels
    // need just 20.
    TMirrorSource clip = PrepareMirror(*s, 0, source.data(), 5, 4, 24);
    EXPECT_EQ(clip.Pixels, source.data());
    EXPECT_EQ(clip.Stride, 24);

    SetParam(*s, kSource, 2);
    TMirrorSource unchosen = PrepareMirror(*s, 0, source.data(), 5, 4, 24); // GradientLoaded is 0
    ASSERT_NE(unchosen.Pixels, nullptr);
    EXPECT_EQ(unchosen.Width, 5);
    EXPECT_EQ(unchosen.Stride, 20);
    EXPECT_EQ(std::vector<std::uint8_t>(unchosen.Pixels, unchosen.Pixels + 80),
              std::vector<std::uint8_t>(80, 0));

    s->GradientLoaded = 1;
    TMirrorSource gradient = PrepareMirror(*s, 0, source.data(), 5, 4, 24);
    EXPECT_EQ(gradient.Width, 3);
    EXPECT_EQ(gradient.Height, 2);
    EXPECT_EQ(gradient.Stride, 12);
    ASSERT_NE(gradient.Pixels, nullptr);
    EXPECT_EQ(gradient.Pixels[1], 255);

    std::remove(path.c_str());
    std::memset(s->GradientPath, 'x', sizeof s->GradientPath); // unterminated: read as a bounded name
    // A gradient that cannot be loaded still leaves a ready source, with the frame's width in
    // place of the picture's 3.
    TMirrorSource missing = PrepareMirror(*s, 0, source.data(), 5, 4, 24);
    EXPECT_TRUE(missing.Ready);
    EXPECT_EQ(missing.Width, 5);
}
