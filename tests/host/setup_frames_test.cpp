// Frames for the setup dialog's player: any frame, in any order, at the size
// the player asks for.
#include <gtest/gtest.h>

#include <vector>

#include "host/setup_frames.h"
#include "tests/support/png_image.h"

namespace {

std::vector<std::uint8_t> FrameAt(TSetupFrames& frames, long index, int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4, 0xEE);
    TPixelBuffer buffer{TRect{0, 0, width, height}, width * 4, pixels.data(), false};
    EXPECT_TRUE(frames.Fill(index, buffer)) << "frame " << index;
    return pixels;
}

class SetupFrames : public ::testing::TestWithParam<bool> {};

TEST_P(SetupFrames, AnyOrderAnySizeSamePictures) {
    TSourceOptions options;
    options.Duration = 12;
    options.SampleWidth = 64;
    options.SampleHeight = 36;
    options.SampleChart = GetParam();
    options.SamplePictures = TestDataPath("pictures");
    TSetupFrames frames(options);
    ASSERT_EQ(frames.Source().FrameCount, 12);
    const auto forward = FrameAt(frames, 9, 32, 18);
    const auto back = FrameAt(frames, 2, 32, 18); // behind the reader: reopened
    EXPECT_NE(forward, back);
    EXPECT_EQ(FrameAt(frames, 9, 32, 18), forward);
    EXPECT_EQ(FrameAt(frames, 2, 32, 18), back);
    // Past the ends: the first and last frames.
    EXPECT_EQ(FrameAt(frames, -4, 32, 18), FrameAt(frames, 0, 32, 18));
    EXPECT_EQ(FrameAt(frames, 500, 32, 18), FrameAt(frames, 11, 32, 18));
    // Larger than the clip: every pixel written.
    const auto big = FrameAt(frames, 3, 100, 60);
    std::size_t untouched = 0;
    for (std::size_t i = 0; i + 4 <= big.size(); i += 4)
        untouched += big[i] == 0xEE && big[i + 1] == 0xEE && big[i + 2] == 0xEE && big[i + 3] == 0xEE;
    EXPECT_EQ(untouched, 0u);
}

// Both sample clips: the photographs and the chart.
INSTANTIATE_TEST_SUITE_P(SampleClips, SetupFrames, ::testing::Values(false, true));

} // namespace
