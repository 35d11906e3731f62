/*
 * Checks FormatTimecode and ParseTimecode against fixed tables, then against each other. Format
 * cases expect text; parse cases expect a frame number held between Lo and Hi. The last test feeds
 * formatted text back to the parser, so both must agree on the layout.
 */
#include <gtest/gtest.h>

#include "params/timecode.h"

namespace {

// At rate 29.97, frame 100 lies 3 whole seconds (89.91 frames) in, and the remaining 10.09 shows
// as frame 10.
TEST(Timecode, Format) {
    const struct {
        int32_t Frame;
        double Fps;
        int Style;
        const char* Text;
    } cases[] = {
        {3725, 25, kTimecodeHMSF, "0:02:29:00"},
        {3907, 30, kTimecodeHMSF, "0:02:10:07"},
        {91528, 25, kTimecodeHMSF, "1:01:01:03"},
        {3725, 25, kTimecodeMSF, "2:29:00"},
        {3725, 25, kTimecodeSF, "29:00"}, // seconds within the minute
        {3726, 25, kTimecodeF, "1"},
        {100, 29.97, kTimecodeHMSF, "0:00:03:10"},
        {0, 25, kTimecodeHMSF, "0:00:00:00"},
        {3907, 30, 9, "0:02:10:07"},  // unknown style: the full form
        {42, 0, kTimecodeHMSF, "42"}, // no usable rate: the frame number
        {42, -25, kTimecodeHMSF, "42"},
        {42, 1e-300, kTimecodeHMSF, "42"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatTimecode(c.Frame, c.Fps, c.Style), c.Text)
            << c.Frame << " @" << c.Fps << " style " << c.Style;
}

TEST(Timecode, Parse) {
    const struct {
        const char* Text;
        double Fps;
        // True reads Text as a plain frame number, false as time fields; one second at 29.97 then
        // gives 29, the fraction dropped.
        bool Frames;
        int32_t Lo, Hi, Expected;
    } cases[] = {
        {"0:00:02:05", 25, false, 0, 1000, 55},
        {"0:02:10:07", 30, false, 0, 10000, 3907},
        {"1:01:01:03", 25, false, 0, 1000000, 91528},
        {"0:00:01:00", 29.97, false, 0, 1000, 29},
        {"9:59:59:99", 25, false, 0, 500, 500}, // clamped
        {"0:0", 25, false, 0, 100, 0},          // short text: missing digits are 0
        {"x:ab:cd:ef", 25, false, 3, 100, 3},   // non-digits are 0, then clamped
        {"123abc", 25, true, 0, 1000, 123},
        {"  77", 25, true, 0, 1000, 77},
        {"abc", 25, true, 5, 1000, 5},
        {"-12", 25, true, -100, 1000, -12},
        {"99999999999999999999", 25, true, 0, 1000, 1000},
        {"", 25, true, 0, 1000, 0},
        {"", 25, false, 0, 1000, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseTimecode(c.Text, c.Fps, c.Frames, c.Lo, c.Hi), c.Expected) << c.Text;
}

TEST(Timecode, FormatThenParseRoundTrips) {
    // 997 leaves remainder 22 when divided by 25, so the samples run through all 25 frame values
    // while seconds, minutes and hours carry.
    for (int32_t f = 0; f < 3 * 3600 * 25; f += 997)
        EXPECT_EQ(ParseTimecode(FormatTimecode(f, 25, kTimecodeHMSF), 25, false, 0, INT32_MAX), f) << f;
}

} // namespace
