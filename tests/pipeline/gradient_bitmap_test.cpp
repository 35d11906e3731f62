#include <gtest/gtest.h>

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

void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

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
            const int index = 200 - (y * 3 + x); // palette entries away from the row bytes' order
            for (int c = 0; c < 3; ++c)
                b[54 + index * 4 + c] = kColours[y][x][2 - c];
            b[offset + y * 4 + x] = static_cast<std::uint8_t>(index);
        }
    return b;
}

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
            const std::uint8_t* p = p24.Pixels.get() + (y * 3 + x) * 4;
            EXPECT_EQ(p[0], 255);
            EXPECT_EQ(p[1], kColours[y][x][0]);
            EXPECT_EQ(p[2], kColours[y][x][1]);
            EXPECT_EQ(p[3], kColours[y][x][2]);
        }
    EXPECT_EQ(std::memcmp(p24.Pixels.get(), p8.Pixels.get(), 3 * 2 * 4), 0);

    const std::string path = WriteTemp(b8);
    const TGradientPicture fromFile = LoadGradientBitmap(path.c_str());
    std::remove(path.c_str());
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(std::memcmp(fromFile.Pixels.get(), p24.Pixels.get(), 3 * 2 * 4), 0);
    EXPECT_FALSE(LoadGradientBitmap("/nonexistent/vt-gradient.bmp"));
}

TEST(LoadGradientBitmap, MalformedFilesGiveNoPicture) {
    struct Case {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
    };
    std::vector<Case> cases;
    auto with = [](std::vector<std::uint8_t> b, std::size_t at, std::uint32_t v) {
        Put32(b, at, v);
        return b;
    };
    const auto b24 = Bitmap24(), b8 = Bitmap8();
    cases.push_back({"last row cut short", {b24.begin(), b24.end() - 4}});
    cases.push_back({"data offset beyond the file", with(b24, 10, 1000)});
    cases.push_back({"data offset near 4 GiB", with(b24, 10, 0xFFFFFFF0u)});
    cases.push_back({"zero width", with(b24, 18, 0)});
    cases.push_back({"negative height", with(b24, 22, static_cast<std::uint32_t>(-2))});
    cases.push_back({"absurd width", with(b24, 18, 0x7FFFFFFF)});
    cases.push_back({"absurd area", with(with(b24, 18, 30000), 22, 30000)});
    cases.push_back({"palette cut short", {b8.begin(), b8.begin() + 600}});
    cases.push_back({"8-bit rows beyond the file", with(b8, 22, 3)});
    cases.push_back({"headers cut short", {b24.begin(), b24.begin() + 53}});
    cases.push_back({"empty", {}});
    for (const Case& c : cases)
        EXPECT_FALSE(DecodeGradientBitmap(c.Bytes.data(), c.Bytes.size())) << c.Name;
    // Every truncation that cuts into the pixels is rejected; the last row's padding may be missing.
    EXPECT_TRUE(DecodeGradientBitmap(b8.data(), b8.size() - 1));
    for (std::size_t n = 0; n + 1 < b8.size(); ++n) {
        std::vector<std::uint8_t> cut(b8.begin(), b8.begin() + n);
        EXPECT_FALSE(DecodeGradientBitmap(cut.data(), cut.size())) << n;
    }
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

    SetParam(*s, kSource, 0);
    TMirrorSource none = PrepareMirror(*s, 0, source.data(), 5, 4, 24);
    EXPECT_EQ(none.Pixels, nullptr);
    EXPECT_EQ(none.Width, 5);
    EXPECT_EQ(none.Height, 4);

    SetParam(*s, kSource, 1);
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
    TMirrorSource missing = PrepareMirror(*s, 0, source.data(), 5, 4, 24);
    EXPECT_TRUE(missing.Ready);
    EXPECT_EQ(missing.Width, 5);
}
