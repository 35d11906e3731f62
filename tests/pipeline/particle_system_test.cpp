/*
 * Tests particle drawing with a recording callback in place of the object renderer, so that
 * schedule, random draws, motion and work pictures can be checked without drawing a shape.
 * ParticleRun::Draw seeds the generator, takes the frame's first number, evaluates the common
 * parameters and calls DrawParticles with Recorder::Visit. Visit stores what each call receives,
 * in drawing order, and marks the first destination byte so that the next particle's input shows
 * where it came from. Some tests replay the draws in a second generator and compare exact values,
 * so the order of the draws matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "driver_test_support.h"
#include "pipeline/frame_params.h"
#include "params/round_value.h"
#include "pipeline/particle_system.h"
#include "pipeline/render_dispatch.h"
#include "platform/sys/page_alloc.h"

namespace {

/// What one particle call saw.
struct Seen {
    TObjectParams Object;
    // Holds copies of the buffer pointers, not of the pixels; later particles reuse the memory, so
    // contents are compared through Input and Original.
    TFrameBuffers Frame;
    double Depth;
    bool HasOriginal;
    std::vector<std::uint8_t> Input, Original;
    double DepthSample;
    int ZColumns, ZRows;
};

// Reaches Visit as an untyped pointer, so it must outlive the DrawParticles call. Bytes must match
// the frame's size, since Visit copies that many.
struct Recorder {
    std::vector<Seen> Calls;
    bool CopyPictures = false;
    int Bytes = 0;

    static void Visit(void* self, TLensRenderState& state, const TFrameBuffers& frame,
                      const TObjectParams& o) {
        auto& r = *static_cast<Recorder*>(self);
        // The initialiser is positional and must follow the field order of Seen; the empty braces
        // are the pixel copies, filled below on request.
        Seen seen{o, frame,          state.ObjectDepth, !state.OriginalFrame.Empty(), {}, {},
                  0, state.ZColumns, state.ZRows};
        if (r.CopyPictures) {
            seen.Input.assign(frame.Input, frame.Input + r.Bytes);
            if (seen.HasOriginal)
                seen.Original.assign(state.OriginalFrame.Pixels, state.OriginalFrame.Pixels + r.Bytes);
            if (state.ZBuffer) seen.DepthSample = state.ZBuffer[state.ZColumns * state.ZRows - 1];
        }
        // Draw something so that the composite changes from particle to particle.
        frame.Destination[0] = static_cast<std::uint8_t>(r.Calls.size() + 1);
        // Pushed after the mark is written, so particle k, counted from 0, leaves k + 1 in the
        // first byte and particle k + 1 finds its own index there.
        r.Calls.push_back(std::move(seen));
    }
};

struct ParticleRun {
    std::unique_ptr<TLensSettings> Settings = DefaultedSettings(100);
    TRenderContext Context;
    std::vector<std::uint8_t> Source = PatternFrame(16, 8),
                              Destination = std::vector<std::uint8_t>(16 * 8 * 4);
    Recorder Record;
    int Width = 16, Height = 8;
    // Seeds the generator directly; Draw does not read the kSeedOfRandom setting, so tests that
    // change the seed set both.
    int Seed = 0;

    ParticleRun() {
        SetParam(*Settings, kParticles, 1);
        // Must be updated by hand when a test swaps in a smaller Source, or Visit would read past
        // its end.
        Record.Bytes = static_cast<int>(Source.size());
    }
    /// Draws the particles at t as the driver does after its first draw; false when abandoned.
    bool Draw(int t, int quality = 1) {
        Context.State.QualityMode = quality;
        Context.State.CutAlpha = EvaluateParam(*Settings, kCutAlphaChannel, t) != 0;
        // Seed first, then drop one number: the driver spends it on the noise phase, and without
        // this the particles' numbers would shift by one.
        Context.Random.Seed(static_cast<std::uint32_t>(Seed));
        Context.Random.Next();
        TParticleFrame frame;
        frame.Settings = Settings.get();
        frame.CurrentFrame = t;
        frame.ClipLength = 100;
        frame.Single = EvaluateObjectParams(*Settings, t, Width, Height, Width, Height, quality);
        frame.Frame.Destination = Destination.data();
        frame.Frame.Input = Source.data();
        frame.Frame.Width = Width, frame.Frame.Height = Height, frame.Frame.Stride = Width * 4;
        return DrawParticles(Context, frame, &Recorder::Visit, &Record);
    }
};

} // namespace

// A particle counts from its birth frame on. At t = 12 there are (12 + 30) / 5 = 8 whole intervals
// plus the first particle, 9 in all, while t = -26 still gives 1.
TEST(ParticleSchedule, BirthTimeStartsEmissionBeforeTheClip) {
    // Birth Time -0.3 over 100 frames: the first particle leaves at frame -30, then one every
    // (1 - 0.5) · 100 · 0.1 = 5 frames.
    struct Case {
        int T;
        std::size_t Count;
    } cases[] = {{-31, 0}, {-30, 1}, {-26, 1}, {-25, 2}, {0, 7}, {12, 9}};
    for (const Case& c : cases) {
        ParticleRun run;
        ASSERT_TRUE(run.Draw(c.T));
        EXPECT_EQ(run.Record.Calls.size(), c.Count) << "t = " << c.T;
    }
    // The oldest is drawn first: at t = 0 its age is 30, which the loft time scales the size by.
    ParticleRun run;
    // Without size dispersion the size depends on age alone, and a loft time of 60 keeps the
    // oldest, aged 30, still growing: 225, then 187.5, down to 0.
    SetParam(*run.Settings, kSizeDispersion, 0);
    SetParam(*run.Settings, kLoftTime, 60);
    ASSERT_TRUE(run.Draw(0));
    EXPECT_EQ(run.Record.Calls[0].Object.Size, 450 * (30.0 / 60));
    EXPECT_EQ(run.Record.Calls[1].Object.Size, 450 * (25.0 / 60));
    EXPECT_EQ(run.Record.Calls[6].Object.Size, 0);
}

// From frame -30 to 0 this means a birth about every 0.1 frame. The bounds allow one either way,
// because such a step is inexact in binary.
TEST(ParticleSchedule, DensityOneDrawsAboutThreeHundredAtFrameZero) {
    ParticleRun run;
    SetParam(*run.Settings, kDensity, 1);
    ASSERT_TRUE(run.Draw(0));
    EXPECT_GE(run.Record.Calls.size(), 299u);
    EXPECT_LE(run.Record.Calls.size(), 301u);
}

// Density 1 supplies enough particles for each type in the range to turn up. Smallest, largest and
// number of distinct types together prove there is no gap: dispersion 3 needs 21 - 7 + 1 = 15.
TEST(ParticleTypes, DispersionChoosesFromItsRange) {
    struct Case {
        int Dispersion, Low, High;
    } cases[] = {{0, 17, 17}, {1, 1, 5}, {2, 1, 5}, {3, 7, 21}, {4, 9, 11}, {5, 13, 15}};
    for (const Case& c : cases) {
        ParticleRun run;
        SetParam(*run.Settings, kObjectType, 17);
        SetParam(*run.Settings, kObjectTypeDispersion, c.Dispersion);
        SetParam(*run.Settings, kDensity, 1);
        ASSERT_TRUE(run.Draw(20));
        std::set<int> types;
        for (const Seen& s : run.Record.Calls)
            types.insert(s.Object.ObjectType);
        EXPECT_EQ(*types.begin(), c.Low) << "dispersion " << c.Dispersion;
        EXPECT_EQ(*types.rbegin(), c.High) << "dispersion " << c.Dispersion;
        EXPECT_EQ(types.size(), std::size_t(c.High - c.Low + 1)) << "dispersion " << c.Dispersion;
    }
}

// Derives the first three particles from a replay of the generator. Each particle starts where the
// previous one stopped, so a draw added, dropped or moved would shift the values after it.
TEST(ParticleDraws, FixedOrderOfRandomNumbers) {
    // With Skew Type 2 a particle takes 20 numbers: type, 12 phases, base, bevel, position,
    // vertex count, zigzag, cubature, amplitude; Skew Types 0 and 1 take one more before the position.
    for (int skewType : {2, 0}) {
        ParticleRun run;
        TLensSettings& s = *run.Settings;
        run.Seed = 321;
        SetParam(s, kSeedOfRandom, 321);
        SetParam(s, kSkewType, skewType);
        SetParam(s, kSkewAmplitude, 0.5);
        SetParam(s, kObjectTypeDispersion, 3);
        SetParam(s, kBase, 500), SetParam(s, kBaseDispersion, 1);
        SetParam(s, kBevel, 500), SetParam(s, kBevelDispersion, 1);
        SetParam(s, kVertexCount, 20), SetParam(s, kVertexCountDispersion, 1);
        SetParam(s, kCubature, 500), SetParam(s, kCubatureDispersion, 0.25);
        SetParam(s, kZigZag, 500), SetParam(s, kZigZagDispersion, 1);
        SetParam(s, kAmplitude, 50), SetParam(s, kAmplitudeDispersion, 1);
        SetParam(s, kColorDispersion, 1), SetParam(s, kColorChangeSpeed, 0);
        ASSERT_TRUE(run.Draw(0));
        ASSERT_GE(run.Record.Calls.size(), 3u);

        TRandomGenerator g;
        g.Seed(321);
        g.Next(); // the frame's noise phase
        const int per = skewType == 2 ? 20 : 21;
        std::vector<int> r(per * 3);
        for (int& v : r)
            v = g.Next();
        for (int k = 0; k < 3; ++k) {
            const int* d = &r[k * per];
            const TObjectParams& o = run.Record.Calls[k].Object;
            // The skew draw sits at index 15 for Skew Type 0 and pushes the position and the four
            // numbers behind it back by one.
            const int at = skewType == 2 ? 15 : 16; // the position draw
            EXPECT_EQ(o.ObjectType, d[0] % 15 + 7) << k;
            // Exact comparison needs the same order of operations as the tested code. For a draw
            // of 1700, 0.7 + 0.5 = 1.2 is clamped to 1.
            EXPECT_EQ(o.Base, std::clamp((d[13] % 2000 - 1000) * 1.0 * 0.001 + 500 * 0.001, 0.0, 1.0)) << k;
            EXPECT_EQ(o.Bevel, std::clamp((d[14] % 2000 - 1000) * 1.0 * 0.001 + 500 * 0.001, 0.0, 1.0)) << k;
            if (skewType == 0) {
                EXPECT_EQ(o.Skew, (d[15] % 2000 - 1000) * 0.5 + 0) << k;
            }
            EXPECT_EQ(o.VertexCount, (d[at + 1] % 200 - 100) * 1.0 * 0.1 + 20) << k;
            EXPECT_EQ(o.ZigZag, std::clamp((d[at + 2] % 2000 - 1000) * 1.0 * 0.001 + 500 * 0.001, 0.0, 1.0))
                << k;
            EXPECT_EQ(o.Cubature, std::clamp((d[at + 3] % 2000 - 1000) * 0.25 + 500, 0.0, 1000.0)) << k;
            EXPECT_EQ(o.Amplitude, std::clamp((d[at + 4] % 2000 - 1000) * 1.0 * 0.001 + 50 * 0.01, 0.0, 1.0))
                << k;
            // Colour phases are draws 7, 8, 9; with no change speed they stay as drawn.
            for (int c = 0; c < 3; ++c) {
                // Whole degrees from -360 to 359. Phase 0 gives (2 - 1) * 128 * 0.5 = 64; channel
                // 0 is the low byte of LensColor.
                const double phase = d[7 + c] % 720 - 360;
                const int expected =
                    static_cast<int>((2 - 1.0 * (std::sin(phase * 0.01745328888888889) + 1)) * 128 * 0.5);
                EXPECT_EQ(static_cast<int>((o.LensColor >> (8 * c)) & 0xFF), expected & 0xFF)
                    << k << " channel " << c;
            }
        }
    }
}

TEST(ParticleDraws, DispersedVertexCountsReachTheRenderersRounded) {
    // With the default dispersion a particle's count is Vertex Count ± up to 2 in steps of 0.02:
    // the Clam (kept type) and the crystals (dispersed types) get the nearest whole number.
    for (int typeDispersion : {0, 3}) {
        ParticleRun run;
        TLensSettings& s = *run.Settings;
        run.Seed = 4242;
        SetParam(s, kSeedOfRandom, 4242);
        SetParam(s, kObjectType, 5);
        SetParam(s, kObjectTypeDispersion, typeDispersion);
        // Counts between 7 and 11 stay clear of the limits that ApplyShapeTransform also imposes,
        // so plain rounding is all that is compared.
        SetParam(s, kVertexCount, 9);
        ASSERT_TRUE(run.Draw(60));
        ASSERT_GE(run.Record.Calls.size(), 10u);
        int roundedUp = 0;
        for (const Seen& seen : run.Record.Calls) {
            const TObjectParams& o = seen.Object;
            const double whole = RoundValue(o.VertexCount);
            EXPECT_EQ(ApplyShapeTransform(o).VertexCount, whole) << o.VertexCount << " type " << o.ObjectType;
            if (whole > o.VertexCount) ++roundedUp;
        }
        EXPECT_GT(roundedUp, 2); // where truncation lost a rib or a facet
    }
}

// Splits each offset from the emitter centre into a forward part and a part along the line.
// Forward must equal age times speed: at 0.4 pixels per frame the first particle, aged 70, is 28
// pixels out.
TEST(ParticleMotion, WithoutSwingParticlesMoveStraightAwayFromTheEmitterLine) {
    ParticleRun run;
    TLensSettings& s = *run.Settings;
    SetParam(s, kEmitterDirection, 30);
    SetParam(s, kSpeed, 0.8);
    SetParam(s, kEmitterSwing, 0);
    ASSERT_TRUE(run.Draw(40));
    const double theta = (30 + 90) * 0.01745328888888889;
    const double ex = 0.5 * 16, ey = 0.5 * 8, v = 0.8 * 16 / 32;
    const double length = 0.4 * (16 + 8) * 0.5; // 4.8 pixels: positions 0..4, centred by trunc(2.4)
    double e = -30;
    for (const Seen& seen : run.Record.Calls) {
        const double dx = seen.Object.CenterX - ex, dy = seen.Object.CenterY - ey;
        const double forward = -dx * std::sin(theta) + dy * std::cos(theta);
        const double along = dx * std::cos(theta) + dy * std::sin(theta);
        EXPECT_NEAR(forward, (40 - e) * v, 1e-9);
        EXPECT_NEAR(along, std::round(along), 1e-9);
        EXPECT_GE(std::round(along), -2);
        // There are trunc(4.8 + 0.5) = 5 positions; less the centring 2 they run from -2 to 2.
        EXPECT_LE(std::round(along), std::trunc(length + 0.5) - 1 - 2);
        e += 5;
    }
}

// The number of positions, trunc(0.08 + 0.5), is 0 here, so there is none to choose from and a
// remainder by it would be undefined.
TEST(ParticleMotion, AnEmitterShorterThanHalfAPixelPlacesEveryParticleOnItsCentre) {
    ParticleRun run;
    run.Width = 4, run.Height = 4;
    run.Source = PatternFrame(4, 4), run.Destination.assign(64, 0), run.Record.Bytes = 64;
    SetParam(*run.Settings, kEmitterWidth, 0.02); // 0.02 · 8 · 0.5 = 0.08 pixels
    SetParam(*run.Settings, kSpeed, 0.1);
    ASSERT_TRUE(run.Draw(10));
    ASSERT_FALSE(run.Record.Calls.empty());
    const double theta = 90 * 0.01745328888888889;
    for (const Seen& seen : run.Record.Calls) {
        const double along =
            (seen.Object.CenterX - 2) * std::cos(theta) + (seen.Object.CenterY - 2) * std::sin(theta);
        EXPECT_NEAR(along, 0, 1e-9);
    }
}

TEST(ParticlePictures, InputsOriginalFrameAndDepthBufferOverTheFrame) {
    ParticleRun run;
    run.Record.CopyPictures = true;
    SetParam(*run.Settings, kCutAlphaChannel, 1);
    SetParam(*run.Settings, kZBuffer, 1);
    const long before = PageAllocLiveBlocks();
    ASSERT_TRUE(run.Draw(0));
    const auto& calls = run.Record.Calls;
    ASSERT_EQ(calls.size(), 7u);
    // The first particle refracts a copy of the source; later ones a copy of the composite, in
    // the same picture.
    EXPECT_NE(calls[0].Frame.Input, run.Source.data());
    EXPECT_NE(calls[0].Frame.Input, run.Destination.data());
    EXPECT_EQ(calls[0].Input, run.Source);
    EXPECT_EQ(calls[0].Frame.FirstObject, 1);
    EXPECT_FALSE(calls[0].HasOriginal);
    for (std::size_t k = 1; k < calls.size(); ++k) {
        EXPECT_EQ(calls[k].Frame.FirstObject, 0);
        EXPECT_EQ(calls[k].Frame.Input, calls[1].Frame.Input);
        EXPECT_EQ(calls[k].Frame.Input, calls[0].Frame.Input);
        EXPECT_EQ(calls[k].Input[0], k); // the composite as the previous particle left it
        EXPECT_TRUE(calls[k].HasOriginal);
        EXPECT_EQ(calls[k].Original, run.Source);
    }
    EXPECT_EQ(calls[0].ZColumns, 64);
    EXPECT_EQ(calls[0].ZRows, 32);
    EXPECT_EQ(calls[0].DepthSample, -1e38);
    // Checked after Draw returned: the blocks are given back and the state no longer points at
    // them, so a later frame cannot reach freed memory.
    EXPECT_EQ(PageAllocLiveBlocks(), before);
    EXPECT_EQ(run.Context.State.ZBuffer, nullptr);
    EXPECT_TRUE(run.Context.State.OriginalFrame.Empty());

    // Contour preview draws later particles straight over the destination, without a depth buffer.
    ParticleRun contour;
    SetParam(*contour.Settings, kZBuffer, 1);
    ASSERT_TRUE(contour.Draw(0, -1));
    EXPECT_EQ(contour.Record.Calls[1].Frame.Input, contour.Destination.data());
    EXPECT_EQ(contour.Record.Calls[0].ZColumns, 0);
}

// The swing h is cos(phase) times 0.5 * 450 * 16 * 0.002 = 7.2, its phase frozen by speed 0.
// Crystals use h * 16, so h = -2 gives -32; lenses square h but keep its sign, giving -64.
TEST(ParticleDepth, LensesSquareTheSwingCrystalsKeepIt) {
    for (int type : {1, 9}) {
        ParticleRun run;
        SetParam(*run.Settings, kObjectType, type);
        SetParam(*run.Settings, kDepthSwingAmplitude, 0.5);
        SetParam(*run.Settings, kDepthSwingSpeed, 0);
        ASSERT_TRUE(run.Draw(0));
        TRandomGenerator g;
        g.Seed(0);
        g.Next();
        for (std::size_t k = 0; k < run.Record.Calls.size(); ++k) {
            // The default Skew Type takes the longer sequence of 21 numbers; reading fewer would
            // misalign the second particle and those after it.
            int d[21];
            for (int& v : d)
                v = g.Next();
            const double h = std::cos((d[2] % 720 - 360) * 0.01745328888888889) * (0.5 * 450 * 16 * 0.002);
            const double expected = type >= 7 ? h * 16 : (h < 0 ? -(h * h * 16) : h * h * 16);
            EXPECT_EQ(run.Record.Calls[k].Depth, expected) << "type " << type << " particle " << k;
        }
    }
}

// Lets the given number of allocations through and fails the next. No particle may have been drawn
// in any case, so the work pictures must all be obtained before the first call.
TEST(ParticlePictures, AbandonedWhenAWorkPictureCannotBeHad) {
    for (long successes = 0; successes < 3; ++successes) { // the copy, OriginalFrame, the depth buffer
        ParticleRun run;
        SetParam(*run.Settings, kCutAlphaChannel, 1);
        SetParam(*run.Settings, kZBuffer, 1);
        const long before = PageAllocLiveBlocks();
        PageAllocFailAfter(successes);
        const bool drawn = run.Draw(0);
        PageAllocResetFailure();
        EXPECT_FALSE(drawn) << successes;
        EXPECT_TRUE(run.Record.Calls.empty()) << successes;
        EXPECT_EQ(PageAllocLiveBlocks(), before) << successes;
        EXPECT_EQ(run.Context.State.ZBuffer, nullptr);
    }
}
