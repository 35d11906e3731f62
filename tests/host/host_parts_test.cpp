// The pieces of the vitrelle program: parameter names and values as the
// command line spells them, numbered file patterns, and video that goes out
// and comes back unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

#include "host/cli.h"
#include "host/file_names.h"
#include "host/frame_queue.h"
#include "host/host_error.h"
#include "host/looks.h"
#include "host/param_edit.h"
#include "host/video_reader.h"
#include "host/video_writer.h"
#include "params/catalogue.h"

namespace {

// Gives the exit code carried by a THostError, or 0 when the call returns normally. It is not
// limited to usage errors: the odd-size video test expects kExitFailure from it.
int UsageStatusOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const THostError& e) {
        return e.ExitCode;
    }
    return 0;
}

// Case and extra spaces in a name do not matter, and a path may leave out an outer group:
// Highlighting/Size and Lighting/Highlighting/Size reach the same parameter, while Lighting/Size
// is a different one.
TEST(HostParameters, NamesIndexesAndGroupPathsFindTheParameter) {
    struct {
        const char* Text;
        int Index;
    } const found[] = {
        {"34", 34},
        {"0", 0},
        {"Refraction", kRefraction},
        {"  object   TYPE ", kObjectType},
        {"Blend Depending on Thickness", kBlendDependingOnThickness},
        {"Optics/Color", kLensColor},
        {"Lighting/Color", kLightColor},
        {"Lighting/Size", kLightSize},
        {"Highlighting/Size", kHighlightSize},
        {"Lighting/Highlighting/Size", kHighlightSize},
        {"Geometry/Size", kSize},
        {"Position/Center X", kCenterX},
        {"Particle System/Center X", kEmitterCenterX},
        {"Facet Light Type", kFacetLightType},
    };
    for (const auto& c : found)
        EXPECT_EQ(FindParameter(c.Text), c.Index) << c.Text;
    // Size and Color occur in more than one group, so the bare name is refused instead of picking
    // one. Group order counts too: Highlighting/Lighting/Size fails.
    for (const char* bad :
         {"Size", "Color", "Direction", "111", "-1", "Nope", "Optics/Size", "Highlighting/Lighting/Size", ""})
        EXPECT_EQ(UsageStatusOf([&] { FindParameter(bad); }), kExitUsage) << bad;
}

TEST(HostParameters, ValuesAreReadInTheParametersOwnTerms) {
    // The # form is written red first but stored with red in the low byte: #FF8000 becomes
    // 0x0080FF. A plain or 0x number is taken as the stored value, so 255 is full red. A direction
    // of 725 is not wrapped into one turn.
    struct {
        int Index;
        const char* Text;
        double Value;
    } const good[] = {
        {kObjectType, "Diamond", 17},
        {kObjectType, "3d object", 22},
        {kObjectType, "17", 17},
        {kSource, "2", 2},
        {kSource, "current clip", 1},
        {kParticles, "on", 1},
        {kParticles, "0", 0},
        {kRoseType2, "Yes", 1},
        {kLensColor, "#FF8000", 0x0080FF},
        {kLightColor, "0x00FF00", 0xFF00},
        {kLightColor, "255", 255},
        {kSize, "1e3", 1000},
        {kRefraction, "-12.5", -12.5},
        {kVertexCount, "7", 7},
        {kLightDirection, "725", 725},
    };
    for (const auto& c : good)
        EXPECT_EQ(ParseParameterValue(c.Index, c.Text), c.Value) << c.Text;
    // Object type 22 is accepted above but 23 is not, and 16777216 is 0x1000000, one more than 24
    // bits hold. #0x1234 has six characters after the #, so checking the length alone would let it
    // through.
    struct {
        int Index;
        const char* Text;
    } const bad[] = {
        {kObjectType, "Diamant"},
        {kObjectType, "23"},
        {kObjectType, "1.5"},
        {kParticles, "2"},
        {kLensColor, "#GG0000"},
        {kLensColor, "#12345"},
        {kLensColor, "#0x1234"},
        {kLensColor, "16777216"},
        {kSize, "nan"},
        {kSize, "inf"},
        {kSize, ""},
        {kSize, " 5"},
        {kSize, "5px"},
    };
    for (const auto& c : bad)
        EXPECT_EQ(UsageStatusOf([&] { ParseParameterValue(c.Index, c.Text); }), kExitUsage) << c.Text;
}

TEST(HostParameters, EditsParseAndRefuseMalformedArguments) {
    TParameterEdit key = ParseEdit("Lighting/Color@12=#FFFFFF", true);
    EXPECT_EQ(key.Name, "Lighting/Color");
    EXPECT_EQ(key.Frame, 12);
    EXPECT_EQ(key.Value, "#FFFFFF");
    // The split is at the first equals sign, so a later one stays in the value.
    TParameterEdit set = ParseEdit("Object Type=Star=x", false);
    EXPECT_EQ(set.Name, "Object Type");
    EXPECT_EQ(set.Value, "Star=x");
    for (const char* bad : {"Size", "=3", "Size@=3", "Size@x=3", "@3=1"})
        EXPECT_EQ(UsageStatusOf([&] { ParseEdit(bad, true); }), kExitUsage) << bad;
    // Formatting undoes the colour byte order, so 0x0080FF comes back as the #FF8000 that the
    // value test reads.
    EXPECT_EQ(FormatParameterValue(kObjectType, 17), "17 (Diamond)");
    EXPECT_EQ(FormatParameterValue(kLensColor, 0x0080FF), "#FF8000");
    EXPECT_EQ(FormatParameterValue(kFacetLightIntensity, 0.75), "0.75");
    EXPECT_EQ(FormatParameterValue(kSize, 450), "450");
}

TEST(HostCommandLine, HelpAnywhereAndVersionWinOverEverythingElse) {
    // Help outranks version, and both outrank an unknown command, an unknown option or a reversed
    // frame range, so such errors must not be reported before the remaining arguments have been
    // searched.
    struct {
        std::vector<const char*> Args;
        const char* Command;
    } const cases[] = {
        {{"--help"}, "help"},
        {{"-h"}, "help"},
        {{"help"}, "help"},
        {{"render", "clip.mp4", "-o", "out.mp4", "--help"}, "help"},
        {{"params", "--json", "-h"}, "help"},
        {{"frobnicate", "--help"}, "help"},
        {{"render", "--colour", "red", "--help"}, "help"},
        {{"render", "--frames", "9:1", "-h"}, "help"},
        {{"--version", "--help"}, "help"},
        {{"--version"}, "version"},
        {{"-V"}, "version"},
        {{"info", "-V"}, "version"},
        {{"render", "--bogus", "--version"}, "version"},
        {{"params", "help"}, ""}, // a stray word after the command is an error, not a request for help
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv{"vitrelle"};
        argv.insert(argv.end(), c.Args.begin(), c.Args.end());
        // If parsing throws, the assignment never happens and this stays empty, as the stray-word
        // case expects; its empty Command also selects kExitUsage as the expected status.
        std::string command;
        const int status = UsageStatusOf([&] { command = ParseCommandLine(int(argv.size()), argv.data()).Command; });
        EXPECT_EQ(command, c.Command) << c.Args.front() << " ... " << c.Args.back();
        EXPECT_EQ(status, *c.Command ? 0 : kExitUsage) << c.Args.front() << " ... " << c.Args.back();
    }
    EXPECT_EQ(VersionLine(), std::string("vitrelle ") + VITRELLE_VERSION);
}

TEST(HostLooks, CloseNamesForgiveSlipsButNotStrangers) {
    // Whole vectors are compared, so order and extra names count: Bubble Cube must give Bubbles
    // before Ice Cube, as in this list.
    const std::vector<std::string> names = {"Magnifier", "Crystal Ball", "Spinning Diamond", "Bubbles", "Ice Cube"};
    struct {
        const char* Given;
        std::vector<std::string> Close;
    } const cases[] = {
        {"Crystl Ball", {"Crystal Ball"}},      // a letter missing
        {"magnifyer", {"Magnifier"}},           // a letter wrong, any case
        {"diamond", {"Spinning Diamond"}},      // one word of the name
        {"ice", {"Ice Cube"}},                  // the start of it
        {"Bubble Cube", {"Bubbles", "Ice Cube"}}, // words of two names
        {"Teapot", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CloseNames(names, c.Given), c.Close) << c.Given;
}

TEST(HostFileNames, NumberPatterns) {
    // A percent sign in the folder part is left alone, so 50%off/a.png is a plain path, whereas
    // a_%x.png below is refused. A doubled %% gives one percent sign, and %04d pads 7 to 0007.
    struct {
        const char* Path;
        bool Numbered;
        const char* Formatted; // number 7
    } const cases[] = {
        {"out/shot_%04d.png", true, "out/shot_0007.png"},
        {"f%d.png", true, "f7.png"},
        {"100%%_%02d.png", true, "100%_07.png"},
        {"50%off/a.png", false, ""},
        {"plain.png", false, ""},
    };
    for (const auto& c : cases) {
        TNumberPattern p;
        EXPECT_EQ(ParseNumberPattern(c.Path, p), c.Numbered) << c.Path;
        if (c.Numbered) {
            EXPECT_EQ(p.Format(7), c.Formatted);
        }
    }
    for (const char* bad : {"a_%x.png", "a_%d_%d.png", "a_%00d.png", "a_%4d.png", "a_%"}) {
        TNumberPattern p;
        EXPECT_EQ(UsageStatusOf([&] { ParseNumberPattern(bad, p); }), kExitUsage) << bad;
    }
}

TEST(HostVideo, LosslessVideoComesBackBitForBitWithAlphaRateAndCount) {
    char folder[] = "/tmp/vitrelle-video-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/clip.mkv";
    std::vector<THostImage> frames;
    for (int f = 0; f < 3; ++f) {
        THostImage image(18, 10);
        // The bytes vary within a frame and shift by 71 from one frame to the next, so swapped
        // frames or a lost alpha byte would show. Byte 20 of frame 0 is 260, stored as 4.
        for (std::size_t i = 0; i < image.Pixels.size(); ++i)
            image.Pixels[i] = std::uint8_t(i * 13 + f * 71);
        frames.push_back(image);
    }
    {
        // The writer has its own scope, so it is finished and destroyed before the reader opens
        // the same path.
        TVideoWriter writer(path, path, 18, 10, 30000, 1001);
        EXPECT_EQ(writer.CodecName(), "ffv1");
        for (const auto& image : frames)
            writer.WriteFrame(image);
        writer.Finish();
    }
    TVideoReader reader(path);
    EXPECT_EQ(reader.Width(), 18);
    EXPECT_EQ(reader.Height(), 10);
    EXPECT_EQ(reader.RateNum(), 30000);
    EXPECT_EQ(reader.RateDen(), 1001);
    EXPECT_EQ(reader.FrameCount(), 3);
    EXPECT_TRUE(reader.HasAlpha());
    THostImage image;
    for (const auto& expected : frames) {
        ASSERT_TRUE(reader.ReadFrame(image));
        EXPECT_EQ(image.Pixels, expected.Pixels);
    }
    EXPECT_FALSE(reader.ReadFrame(image));
    std::remove(path.c_str());
    rmdir(folder);
}

TEST(HostVideo, OddSizesAreRefusedBeforeAnythingIsWrittenForSubsampledCodecs) {
    char folder[] = "/tmp/vitrelle-video-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/odd.mp4";
    // The constructor itself must throw, and with kExitFailure, not kExitUsage. One odd side is
    // enough: the width is 17 but the height is 10.
    EXPECT_EQ(UsageStatusOf([&] { TVideoWriter writer(path, path, 17, 10, 25, 1); }), kExitFailure);
    rmdir(folder);
}

} // namespace

TEST(HostFrameQueue, FramesRenderedAtOnceLeaveInOrderAndRunAtMostAWindowAhead) {
    // The first frame out is 10 and the window is 2, so 10 and 11 fit together and 11 may arrive
    // first.
    TOrderedFrameQueue<long> queue(10, 2);
    // Out of order in, in order out.
    ASSERT_TRUE(queue.Push(11, 110));
    ASSERT_TRUE(queue.Push(10, 100));
    long item = 0;
    ASSERT_TRUE(queue.Pop(item));
    EXPECT_EQ(item, 100);
    // Frame 13 is two ahead of the next one out (11): it waits until 11 has left.
    std::atomic<bool> pushed{false};
    std::thread ahead([&] {
        EXPECT_TRUE(queue.Push(13, 130));
        pushed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(pushed);
    ASSERT_TRUE(queue.Pop(item));
    EXPECT_EQ(item, 110);
    // Popping 11 makes 12 the next frame out, so 13 now fits the window and the push can return.
    // Joining first makes the flag check below certain.
    ahead.join();
    EXPECT_TRUE(pushed);
    // 12 is missing: after a close, what follows the gap is dropped, and a late push refused.
    queue.Close();
    EXPECT_FALSE(queue.Pop(item));
    EXPECT_FALSE(queue.Push(12, 120));
}

TEST(HostFrameQueue, ManyRenderersHandEveryFrameOnceInOrder) {
    constexpr long kFrames = 400;
    TOrderedFrameQueue<long> queue(0, 3);
    std::atomic<long> next{0};
    std::vector<std::thread> renderers;
    for (int r = 0; r < 3; ++r)
        renderers.emplace_back([&] {
            // The atomic increment hands each frame number to one thread, and a thread stops at
            // its first number of 400 or more.
            for (long frame; (frame = next++) < kFrames;)
                queue.Push(frame, frame * 3);
        });
    std::vector<long> out;
    // The size is tested first, so after 400 items Pop is not called again on a queue that this
    // test never closes.
    for (long item; out.size() < std::size_t(kFrames) && queue.Pop(item);)
        out.push_back(item);
    // Joining has to follow the draining: with a window of 3, renderers that get ahead wait in
    // Push until frames are popped.
    for (std::thread& t : renderers)
        t.join();
    ASSERT_EQ(out.size(), std::size_t(kFrames));
    // Each item is three times its frame number, so a lost, repeated or misplaced frame breaks the
    // match at its position.
    for (long i = 0; i < kFrames; ++i) ASSERT_EQ(out[std::size_t(i)], i * 3);
}
