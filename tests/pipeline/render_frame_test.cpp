/*
 * Checks whole frames from settings to finished pixels, and the steps beneath them. Render builds
 * a patterned source and a request for a 100-frame clip; RenderFrame then seeds the generator,
 * draws the object or the particles and leaves the pixels in the byte order they came in. The
 * caller supplies the context, because what one frame leaves in it must not influence the next.
 * Other tests call byte reversal, quality choice, parameter conversion and the frame-wide state
 * directly. Some count live page blocks to show that no picture is kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "driver_test_support.h"
#include "pipeline/frame_params.h"
#include "pipeline/render_frame.h"
#include "platform/sys/page_alloc.h"

// Bytes 0, 1, 2, 3 of a pixel become 3, 2, 1, 0. Applying it twice restores the frame, so one
// function converts in both directions.
TEST(ReversePixelBytes, ReversesEveryPixelIncludingTheLastRow) {
    std::vector<std::uint8_t> frame = PatternFrame(3, 2);
    const std::vector<std::uint8_t> original = frame;
    ReversePixelBytes(frame.data(), 3, 2);
    for (std::size_t i = 0; i < frame.size(); i += 4)
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(frame[i + k], original[i + 3 - k]) << "pixel " << i / 4;
    ReversePixelBytes(frame.data(), 3, 2);
    EXPECT_EQ(frame, original);
}

namespace {

struct FrameRun {
    std::vector<std::uint8_t> Destination, Source;
};

FrameRun Render(TRenderContext& context, const TLensSettings& s, int t, int width, int height,
                bool preview = false, std::uint8_t destinationFill = 0) {
    FrameRun run;
    run.Source = PatternFrame(width, height);
    run.Destination.assign(run.Source.size(), destinationFill);
    TRenderRequest request;
    request.Settings = &s;
    request.CurrentFrame = t;
    request.ClipLength = 100;
    request.Preview = preview;
    RenderFrame(context, request, run.Destination.data(), run.Source.data(), width, height, width * 4);
    return run;
}

} // namespace

// The first context is used twice and the second is fresh, so the three pictures agree only if
// neither leftover state nor an unseeded random number reaches the output.
TEST(RenderFrame, SameFrameTwiceGivesIdenticalOutput) {
    struct Case {
        const char* Name;
        int Type, Particles, Source;
    } cases[] = {{"ellipse", 0, 0, 0}, {"prism over the clip", 9, 0, 1}, {"particles", 0, 1, 1}};
    for (const Case& c : cases) {
        auto s = DefaultedSettings();
        SetParam(*s, kSize, 150);
        SetParam(*s, kObjectType, c.Type);
        SetParam(*s, kParticles, c.Particles);
        SetParam(*s, kObjectTypeDispersion, 2);
        SetParam(*s, kSource, c.Source);
        TRenderContext first, second;
        const FrameRun a = Render(first, *s, 12, 48, 32);
        const FrameRun b = Render(first, *s, 12, 48, 32);
        const FrameRun d = Render(second, *s, 12, 48, 32);
        EXPECT_EQ(a.Destination, b.Destination) << c.Name;
        EXPECT_EQ(a.Destination, d.Destination) << c.Name;
    }
}

TEST(RenderFrame, AFrameWithNothingDrawnComesBackByteForByte) {
    auto s = DefaultedSettings();
    // 1000 moves the centre a full frame width from the middle: 1000 * 0.001 * 37 + 18 = 55,
    // outside the 37 columns.
    SetParam(*s, kCenterX, 1000); // the lens lies far to the right of the frame
    SetParam(*s, kSize, 0);
    for (int quality : {0, 1}) {
        TRenderContext context;
        const FrameRun run = Render(context, *s, 0, 37, 11, quality == 1);
        EXPECT_EQ(run.Destination, PatternFrame(37, 11)) << "preview " << quality;
    }
}

// The plug-in entry hands the source over already turned, lets the object keep what it
// paints into it, and has the finished frame written straight into its own buffer.
TEST(RenderFrame, EntryShortcutsGiveTheSamePictures) {
    struct Case {
        const char* Name;
        int Type, Particles, Source, CutAlpha, CenterX;
    } cases[] = {{"ellipse", 0, 0, 0, 0, 50}, {"ellipse, cut alpha", 0, 0, 0, 1, 50},
                 {"droplet over the clip", 4, 0, 1, 0, 50}, {"star", 18, 0, 0, 0, 50},
                 {"particles", 0, 1, 1, 0, 50}, {"lens beside the frame", 0, 0, 0, 0, 5000}};
    // 61 pixels take 244 bytes, so a pitch of 280 leaves 36 bytes between rows that must stay
    // untouched.
    constexpr int width = 61, height = 40, pitch = 70 * 4;
    for (const Case& c : cases) {
        auto s = DefaultedSettings();
        SetParam(*s, kSize, 200);
        SetParam(*s, kObjectType, c.Type);
        SetParam(*s, kParticles, c.Particles);
        SetParam(*s, kSource, c.Source);
        SetParam(*s, kCutAlphaChannel, c.CutAlpha);
        SetParam(*s, kCenterX, c.CenterX);
        TRenderContext plain, entry;
        const FrameRun expected = Render(plain, *s, 7, width, height);

        std::vector<std::uint8_t> source = PatternFrame(width, height);
        // Copied before the reversal, so the destination starts with the picture in the host's
        // byte order while the source is already turned.
        std::vector<std::uint8_t> destination = source;
        ReversePixelBytes(source.data(), width, height);
        std::vector<std::uint8_t> out(std::size_t(pitch) * height, 0xA5);
        TRenderRequest request;
        request.Settings = s.get();
        request.CurrentFrame = 7;
        request.ClipLength = 100;
        request.SourceDiscarded = true;
        request.SourceInInternalOrder = true;
        request.CopyOut = out.data();
        request.CopyOutPitch = pitch;
        request.CopyOutRows = height - 1; // as in field mode: one row fewer
        // The return value tells where the finished frame is: true means it went to CopyOut with
        // its own pitch, false that it is in the destination as usual.
        const bool copied = RenderFrame(entry, request, destination.data(), source.data(), width, height, width * 4);
        const std::uint8_t* result = copied ? out.data() : destination.data();
        const std::size_t resultPitch = copied ? pitch : width * 4;
        for (int y = 0; y < height - 1; ++y)
            ASSERT_TRUE(std::equal(result + y * resultPitch, result + y * resultPitch + width * 4,
                                   expected.Destination.data() + y * width * 4))
                << c.Name << ", row " << y;
        if (copied) {
            EXPECT_EQ(out[std::size_t(pitch) * (height - 1)], 0xA5) << c.Name << ": wrote past its rows";
            EXPECT_EQ(out[width * 4], 0xA5) << c.Name << ": wrote between its rows";
        }
    }
}

// The setting 417.9 is cut to 417 and replaces the seed 5 already in the context. Without
// particles the frame takes a single number, so comparing the generator's state also shows that
// nothing else drew from it.
TEST(RenderFrame, ReseedsEveryFrameAndDrawsTheNoisePhaseFirst) {
    auto s = DefaultedSettings();
    SetParam(*s, kSeedOfRandom, 417.9);
    TRenderContext context;
    context.Random.Seed(5);
    Render(context, *s, 3, 8, 8);
    TRandomGenerator expected;
    expected.Seed(417);
    expected.Next();
    EXPECT_EQ(context.Random.State, expected.State);
}

TEST(RenderFrame, ReleasesEveryPictureAndAbandonsTheFrameWhenMemoryRunsOut) {
    auto s = DefaultedSettings();
    SetParam(*s, kParticles, 1);
    SetParam(*s, kZBuffer, 1);
    SetParam(*s, kCutAlphaChannel, 1);
    SetParam(*s, kSource, 2); // no gradient chosen: a blank mirror picture
    // By the particle schedule this density means a birth every (1 - 0.9) * 100 * 0.1 = 1 frame,
    // so about 71 particles share the pictures at frame 40.
    SetParam(*s, kDensity, 0.9);
    const long before = PageAllocLiveBlocks();
    {
        TRenderContext context;
        Render(context, *s, 40, 20, 10);
        EXPECT_EQ(PageAllocLiveBlocks(), before);
        EXPECT_EQ(context.State.ZBuffer, nullptr);
        EXPECT_TRUE(context.State.OriginalFrame.Empty());
    }
    // Fails each allocation in turn. Whichever is refused, the destination must keep its 0x5A
    // fill, so the frame has to be given up before anything is written there, and pictures
    // obtained earlier must be released.
    for (long successes = 0; successes < 4; ++successes) { // mirror, particle copy, OriginalFrame, depth
        PageAllocFailAfter(successes);
        TRenderContext context;
        const FrameRun run = Render(context, *s, 40, 20, 10, false, 0x5A);
        PageAllocResetFailure();
        EXPECT_EQ(run.Destination, std::vector<std::uint8_t>(run.Destination.size(), 0x5A)) << successes;
        EXPECT_EQ(PageAllocLiveBlocks(), before) << successes;
    }
}

TEST(RenderFrame, IgnoresMissingSettingsAndBadSizes) {
    TRenderContext context;
    std::vector<std::uint8_t> destination(64, 7), source = PatternFrame(4, 4);
    TRenderRequest request;
    // No Settings have been assigned yet. The three calls share their buffers, so one check at the
    // end covers them; four pixels need 16 bytes, which the stride of 8 below cannot hold.
    RenderFrame(context, request, destination.data(), source.data(), 4, 4, 16);
    auto s = DefaultedSettings();
    request.Settings = s.get();
    RenderFrame(context, request, destination.data(), source.data(), 4, 4, 8); // stride too small
    RenderFrame(context, request, destination.data(), source.data(), 0, 4, 16);
    EXPECT_EQ(destination, std::vector<std::uint8_t>(64, 7));
    EXPECT_EQ(source, PatternFrame(4, 4));
}

TEST(FrameQualityMode, PreviewFollowsPreviewQualityHostFramesAreHighQuality) {
    auto s = DefaultedSettings();
    // Each step in the preview setting lowers the mode by one, 1 - q; a host frame ignores the
    // setting.
    const int expected[4] = {1, 0, -1, -2};
    for (int q = 0; q < 4; ++q) {
        SetParam(*s, kPreviewQuality, q);
        EXPECT_EQ(FrameQualityMode(*s, 0, true), expected[q]);
        EXPECT_EQ(FrameQualityMode(*s, 0, false), 1);
    }
}

TEST(EvaluateObjectParams, ConvertsEveryKindOfField) {
    auto s = DefaultedSettings();
    struct Case {
        int Index;
        double Value;
        double (*Field)(const TObjectParams&);
        double Expected;
    } cases[] = {
        {kCenterX, 250, [](const TObjectParams& o) { return o.CenterX; }, 250 * 0.001 * 101 + 50},
        {kCenterY, -500, [](const TObjectParams& o) { return o.CenterY; }, -500 * 0.001 * 61 + 30},
        {kHeight, 300, [](const TObjectParams& o) { return o.HeightFactor; }, 300 * 0.001},
        {kSideHeight, -200, [](const TObjectParams& o) { return o.SideHeight; }, -200 * 0.001},
        {kAmplitude, 40, [](const TObjectParams& o) { return o.Amplitude; }, 40 * 0.01},
        {kVertexNoise, 0.5, [](const TObjectParams& o) { return o.VertexNoise; }, 0.5 * 0.1},
        {kLightType, 7, [](const TObjectParams& o) { return double(o.LightKind); }, 8},
        {kLightDirection, 35, [](const TObjectParams& o) { return o.LightDirection; }, 35 * kDegreeExact},
        {kHighlightRotation, 30, [](const TObjectParams& o) { return o.HighlightRotation; },
         30 * -kDegreeExact},
        {kFacetLightDirection, 45, [](const TObjectParams& o) { return o.FacetLightDirection; },
         (45.0 - 90) * -kDegreeExact},
        {kDirectionX, 20, [](const TObjectParams& o) { return o.RotationX; }, 290},
        {kDirectionY, 30, [](const TObjectParams& o) { return o.RotationY; },
         (30.0 + 180) * 0.01745328888888889},
        {kDirectionZ, -45, [](const TObjectParams& o) { return o.RotationZ; }, -45 * 0.01745328888888889},
        {kBlend, 800, [](const TObjectParams& o) { return o.Blend; }, 800 * 0.001},
        {kSourceCurvature, 300, [](const TObjectParams& o) { return o.SourceCurvature; }, 300.0 / 150},
        {kOffsetX, 100, [](const TObjectParams& o) { return o.OffsetX; }, 100 * 0.001 * 64},
        {kOffsetY, -100, [](const TObjectParams& o) { return o.OffsetY; }, -100 * 0.001 * 16},
    };
    for (const Case& c : cases) {
        auto local = DefaultedSettings();
        // Fresh defaults per case, so one setting alone differs. The four sizes are distinct to
        // expose a mix-up: centres scale with 101 by 61 and offsets with 64 by 16, and the
        // centre's 50 is 101 / 2 cut to a whole number.
        SetParam(*local, c.Index, c.Value);
        const TObjectParams o = EvaluateObjectParams(*local, 0, 101, 61, 64, 16, 1);
        EXPECT_EQ(c.Field(o), c.Expected) << ParamInfo(c.Index).Name;
    }
}

TEST(EvaluateObjectParams, ContourColourAndRoseVertexHalving) {
    auto s = DefaultedSettings();
    SetParam(*s, kLensColor, 0x123456);
    EXPECT_EQ(EvaluateObjectParams(*s, 0, 10, 10, 10, 10, 1).LensColor, 0x123456u);
    // In the contour mode, -1, a fixed colour replaces the chosen one.
    EXPECT_EQ(EvaluateObjectParams(*s, 0, 10, 10, 10, 10, -1).LensColor, 0xCAC9C8u);
    SetParam(*s, kVertexCount, 7);
    SetParam(*s, kRoseType2, 1);
    // kRoseType2 alone changes nothing; the count is halved only for the rose, and 7 becomes 3.5
    // without rounding.
    EXPECT_EQ(EvaluateObjectParams(*s, 0, 10, 10, 10, 10, 1).VertexCount, 7);
    SetParam(*s, kObjectType, kObjRose);
    EXPECT_EQ(EvaluateObjectParams(*s, 0, 10, 10, 10, 10, 1).VertexCount, 3.5);
}

TEST(SetFrameRenderState, FrameWideFields) {
    auto s = DefaultedSettings();
    SetParam(*s, kHighlightSize, 2);
    SetParam(*s, kLightSize, 50);
    SetParam(*s, kShineCorrection, 3);
    SetParam(*s, kLightIntensity, 120);
    SetParam(*s, kBlendInScreenMode, 250);
    SetParam(*s, kPerspective, -40);
    TLensRenderState state;
    // Preset to a nonzero value to prove that the call resets it, so a depth left by an earlier
    // object does not carry over.
    state.ObjectDepth = 9;
    TObjectParams single;
    single.CenterX = 12.5, single.CenterY = 7.25;
    SetFrameRenderState(state, *s, 0, 1, single);
    EXPECT_EQ(state.HighlightSize, 2 * 50 * 0.01);
    EXPECT_EQ(state.CorrectedShine, 3 * 120.0);
    EXPECT_EQ(state.ScreenExponent, 250 * 0.01 + 1);
    EXPECT_EQ(state.HighlightCurvature, 500.0 / 150);
    EXPECT_TRUE(state.PerspectiveOn);
    EXPECT_EQ(state.PerspectiveFactor, -0.4);
    EXPECT_EQ(state.PerspectiveCenterX, 12.5);
    EXPECT_EQ(state.ObjectDepth, 0);
    EXPECT_TRUE(state.CoverageAntialias);
    // The entry packs two counts into one number, 256 apart: the eight set bits of 0xFF count as 4
    // and 4, giving 1028.
    EXPECT_EQ(state.BitCountTable[0xFF], 4 * 256 + 4);
    SetParam(*s, kPerspective, 0);
    // The same state is used again, so the centre of 12.5 must be cleared actively once
    // perspective is off.
    SetFrameRenderState(state, *s, 0, 0, single);
    EXPECT_FALSE(state.PerspectiveOn);
    EXPECT_EQ(state.PerspectiveCenterX, 0);
    EXPECT_FALSE(state.CoverageAntialias);
}

// The generator has a fixed seed, so a failing trial can be repeated; the assertion stops there
// and names it. Pixels are not compared: surviving the call and returning the blocks is the whole
// demand.
TEST(RenderFrame, RandomSettingsNeverFaultAndReleaseEveryPicture) {
    std::mt19937 random(99);
    const long before = PageAllocLiveBlocks();
    for (int trial = 0; trial < 80; ++trial) {
        auto s = DefaultedSettings();
        for (int i = 0; i < kParamCount; ++i) {
            const TParamInfo& info = ParamInfo(i);
            // Angles are not clamped by evaluation: let them run far out of their range.
            const double spread = info.Kind == kKindAngle ? 30 : 1;
            std::uniform_real_distribution<double> value(info.Min * spread, info.Max * spread);
            if (random() % 2) SetParam(*s, i, value(random));
        }
        // Set after the random pass to override it: trials alternate between one object and
        // particles, and density stays between 0.3 and 0.795, which bounds the number of
        // particles.
        SetParam(*s, kParticles, trial % 2);
        SetParam(*s, kDensity, 0.3 + 0.5 * (random() % 100) / 100.0);
        const int width = 8 + random() % 40, height = 6 + random() % 30;
        std::vector<std::uint8_t> source = PatternFrame(width, height, trial), destination(source.size());
        TRenderContext context;
        TRenderRequest request;
        request.Settings = s.get();
        // Up to 59 with a clip length of 50, so times past the clip's length are covered too.
        request.CurrentFrame = static_cast<int>(random() % 60);
        request.ClipLength = 50;
        request.Preview = random() % 2;
        RenderFrame(context, request, destination.data(), source.data(), width, height, width * 4);
        ASSERT_EQ(PageAllocLiveBlocks(), before) << "trial " << trial;
    }
}
