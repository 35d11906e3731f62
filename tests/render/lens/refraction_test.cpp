/*
 * Checks the per-pixel steps of a lens: weighted sampling, channel blending, adding the mirror and
 * window sprites, and refracting a lens or facet pixel. The source images encode their position in
 * their values, so an output byte tells which source column or row was read. Pixels are four
 * bytes, alpha first and then three colour channels. Each test fills a render state and an input,
 * makes the call and compares bytes with hand-worked numbers; the last one compares the composite
 * with a reference built from single-channel blends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "lens_test_image.h"
#include "render/lens/primitives.h"

namespace {

/// Every channel of pixel (x, y) holds 10·x + 60·y (kept below 256 by the sizes used).
TLensTestImage Ramp(int width, int height) {
    TLensTestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.At(x, y);
            const auto v = static_cast<std::uint8_t>(10 * x + 60 * y);
            // Alpha is the same everywhere, so the position shows in bytes 1 to 3 alone. For the
            // 3×3 images used here the largest value is 20 + 120 = 140.
            p[0] = 200, p[1] = v, p[2] = v, p[3] = v;
        }
    return image;
}

/// Every channel of pixel (x, y) holds 10·x.
TLensTestImage Columns(int width, int height) {
    TLensTestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.At(x, y);
            // Alpha encodes the column too, as 100 + x, which lets a test tell which pixel
            // supplied it. Up to 26 columns fit before 10·x passes 255.
            p[0] = static_cast<std::uint8_t>(100 + x), p[1] = p[2] = p[3] = static_cast<std::uint8_t>(10 * x);
        }
    return image;
}

} // namespace

TEST(SampleBilinear, ExactPixelCentresStillMixTheNeighbours) {
    TLensRenderState state;
    TLensTestImage image = Ramp(3, 3);
    std::uint8_t out[4] = {};
    // Weights 4/6, 1/6, 1/6, 0 over 70, 80, 130, 140.
    EXPECT_EQ(SampleBilinear(state, image.View(), 1, out, 0, false, 1, 1), image.View().Offset(1, 1));
    // The sum is (4·70 + 80 + 130) / 6 = 81.67, and the fraction is cut off, not rounded.
    EXPECT_EQ(out[1], 81);
    // The fifth argument is added to the sample: 81.67 + 5 ends as 86. With 300 the sum passes the
    // byte range and must stop at 255 instead of wrapping.
    SampleBilinear(state, image.View(), 2, out, 5, false, 1, 1);
    EXPECT_EQ(out[2], 86);
    SampleBilinear(state, image.View(), 3, out, 300, false, 1, 1);
    EXPECT_EQ(out[3], 255);
    // At the last pixel the neighbours clamp onto it.
    EXPECT_EQ(SampleBilinear(state, image.View(), 1, out, 0, false, 2, 2), image.View().Offset(2, 2));
    EXPECT_EQ(out[1], 140);
    // Far outside, the read clamps to the corner.
    EXPECT_EQ(SampleBilinear(state, image.View(), 1, out, 0, false, -40.25, 99), image.View().Offset(0, 2));
}

TEST(SampleBilinear, UsesItsOwnWeightsNotTheUsualProducts) {
    TLensRenderState state;
    TLensTestImage image(2, 2);
    image.At(1, 0)[1] = 200;
    std::uint8_t out[4] = {};
    // fx = 0.25, fy = 0: weights 3.0625, 1.5625, 0.5625, 0.0625 (sum 5.25); the usual ones would give 50.
    SampleBilinear(state, image.View(), 1, out, 0, false, 0.25, 0);
    // The lit pixel is the right neighbour, with weight 1.5625: 200 · 1.5625 / 5.25 = 59.5, cut to
    // 59.
    EXPECT_EQ(out[1], 59);
}

TEST(SampleBilinear, AccumulateReadsTheOriginalWhereTheBackgroundIsTransparent) {
    TLensRenderState state;
    TLensTestImage image = Ramp(3, 3), background = Ramp(3, 3), original(3, 3);
    original.Fill(255, 250, 250, 250);
    // Pixel (2, 1) is the right neighbour of the sampled (1, 1), so just one of the weighted reads
    // switches to the original, turning its 80 into 250.
    background.At(2, 1)[0] = 0;
    state.BackgroundCopy = background.View();
    state.OriginalFrame = original.View();
    std::uint8_t out[4] = {};
    SampleBilinear(state, image.View(), 1, out, 0, true, 1, 1);
    EXPECT_EQ(out[1], 110); // (4·70 + 250 + 130) / 6
    SampleBilinear(state, image.View(), 1, out, 0, false, 1, 1);
    EXPECT_EQ(out[1], 81); // without accumulate the original is ignored
    state.OriginalFrame = TImageView{};
    SampleBilinear(state, image.View(), 1, out, 0, true, 1, 1);
    EXPECT_EQ(out[1], 81); // and so it is when there is no original
}

TEST(BlendChannel, ModesAndTheHighQualitySample) {
    TLensRenderState state;
    state.QualityMode = 0;
    TLensTestImage sample(4, 4);
    sample.Fill(255, 40, 40, 40);
    const std::uint8_t src[4] = {0, 200, 200, 200};
    struct Case {
        // With weights 0.25 and 0.75, mode 0 gives 200·0.25 + 100·0.75 = 125. Mode 1 adds without
        // weights, 100 + 200, and stops at 255. Mode 2 leaves the channel alone. At quality 1 the
        // sampled 40 replaces the source's 200: 10 + 75 = 85 and 100 + 40 = 140.
        int Mode, Quality, Expected;
    } cases[] = {{0, 0, 125}, {1, 0, 255}, {2, 0, 100}, {0, 1, 85}, {1, 1, 140}};
    for (const Case& c : cases) {
        state.QualityMode = c.Quality;
        std::uint8_t dest[4] = {0, 100, 100, 100};
        BlendChannel(state, dest, 2, src, c.Mode, 0.25, 0.75, sample.View(), 1.5, 1.5);
        EXPECT_EQ(dest[2], c.Expected) << "mode " << c.Mode << " quality " << c.Quality;
        // A neighbouring channel must stay as it was, since the call handles one channel at a
        // time.
        EXPECT_EQ(dest[1], 100);
    }
}

namespace {

// A ready-made scene whose State and Input hold views of the fixture's own images. Writing to
// Mirror or Window later therefore shows in the next call without setting the views again.
struct MirrorFixture {
    TLensRenderState State;
    TLensTestImage Mirror{8, 8};
    TLensTestImage Output{4, 4};
    TLensTestImage Window{4, 4};
    TMirrorInput Input;

    MirrorFixture() {
        State.QualityMode = 0;
        Mirror.Fill(255, 200, 100, 50);
        // Zero colour with a low alpha of 10 makes a result easy to read: colour equals what was
        // added, and an alpha still at 10 means the pixel was skipped.
        Output.Fill(10, 0, 0, 0);
        Window.Fill(90, 7, 7, 7);
        Input.Image = Mirror.View();
        Input.Blend = 1;
        // A window sprite over the whole output, looked up at the centre plus the offset.
        State.WindowImage = Window.View();
        State.WindowSize = 4;
        State.WindowRect = TWindowRect{0, 0, 4, 4};
    }
};

} // namespace

TEST(ApplyMirrorAndWindows, MirrorWeightsByModelTessellationAndBorder) {
    struct Case {
        const char* Name;
        int Model;
        bool Tessellate;
        double OffsetX;
        double Thickness;
        int Red;
    } cases[] = {
        {"interior, simple", 0, false, 0, 1, 200},
        {"screen mode", 1, false, 0, 1, 138},       // wgt = (200/255)^1.5 = 0.6946
        {"thickness", 2, false, 0, 0.5, 100},       // wgt = 0.5
        {"first column", 0, false, 3.5, 1, 62},     // mx = 0.5: wgt = (0.25 + 1) / 4
        {"tessellated wrap", 0, true, 4.5, 1, 200}, // mx = -0.5 wraps to 7.5, no attenuation
        {"outside without tessellation", 0, false, 4.5, 1, 0},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps the output at zero colour, so Red is simply 200 times
        // the weight: 200 · 0.6946 = 138.9 becomes 138, and 200 · 0.3125 = 62.5 becomes 62.
        MirrorFixture f;
        f.State.WindowImage = TImageView{}; // mirror only
        f.State.MirrorModel = c.Model;
        f.State.ScreenExponent = 1.5;
        f.State.ThicknessWeight = c.Thickness;
        f.State.Tessellate = c.Tessellate;
        // The mirror is 8 wide with its centre at 4, and the offset is taken off: 4 - 3.5 = 0.5
        // lands in the first column, 4 - 4.5 = -0.5 falls outside.
        f.Input.OffsetX = c.OffsetX;
        ApplyMirrorAndWindows(f.State, 1, 1, f.Output.View(), 0, 0, 1, 1, f.Input);
        EXPECT_EQ(f.Output.At(1, 1)[1], c.Red) << c.Name;
        // Where the mirror is hit, the larger alpha wins, 255 over 10. A miss leaves the pixel's
        // alpha as it was.
        EXPECT_EQ(f.Output.At(1, 1)[0], c.Red == 0 ? 10 : 255) << c.Name;
    }
}

TEST(ApplyMirrorAndWindows, AWeightedAlphaOfZeroSkipsMirrorAndWindow) {
    MirrorFixture f;
    f.Mirror.Fill(1, 200, 100, 50);
    f.Input.Blend = 0.5; // trunc(1 · 0.5) = 0
    ApplyMirrorAndWindows(f.State, 1, 1, f.Output.View(), 0, 0, 1, 1, f.Input);
    const std::uint8_t* p = f.Output.At(1, 1);
    EXPECT_EQ(p[0], 10);
    // Still 0, so the window's 7 was not added either: the skipped mirror ends the work on this
    // pixel.
    EXPECT_EQ(p[1], 0);
    // Without a mirror source the window alone is added.
    f.Input.Image = TImageView{};
    ApplyMirrorAndWindows(f.State, 1, 1, f.Output.View(), 0, 0, 1, 1, f.Input);
    EXPECT_EQ(p[1], 7);
    // Alpha is the larger of the two, 90 from the window over the 10 already there.
    EXPECT_EQ(p[0], 90);
}

TEST(ApplyMirrorAndWindows, WindowLookUpFollowsHighlightScaleAndFacetShift) {
    MirrorFixture f;
    f.Input.Image = TImageView{};
    f.Window.Fill(0, 0, 0, 0);
    // The window is blank except for this pixel, so reading 50 proves that the look-up landed on
    // (3, 2).
    f.Window.At(3, 2)[1] = 50;
    f.State.WindowRect = TWindowRect{0, 0, 4, 4};
    f.State.HighlightScale = 2; // (1 + 2·1, 1 + 2·0.5) = (3, 2)
    ApplyMirrorAndWindows(f.State, 0, 0, f.Output.View(), 1, 0.5, 1, 1, f.Input);
    EXPECT_EQ(f.Output.At(0, 0)[1], 50);
    // HighlightScale is still 2. In facet mode the shift takes its place; with both applied the
    // column would be 1 + 2 + 1 = 4, off the window.
    f.State.FacetMode = true; // (1 + 1 + 1, 1 + 0.5 + 0.5)
    f.State.FacetShiftX = 1, f.State.FacetShiftY = 0.5;
    ApplyMirrorAndWindows(f.State, 2, 2, f.Output.View(), 1, 0.5, 1, 1, f.Input);
    EXPECT_EQ(f.Output.At(2, 2)[1], 50);
    // A second placement adds again when enabled.
    f.State.FacetMode = false;
    f.State.SecondWindow = true;
    f.State.WindowRect2 = f.State.WindowRect;
    // Both placements use the same rectangle, so 50 is added twice. Each call here writes to a
    // different output pixel, because the window adds to whatever is already there.
    ApplyMirrorAndWindows(f.State, 3, 3, f.Output.View(), 1, 0.5, 1, 1, f.Input);
    EXPECT_EQ(f.Output.At(3, 3)[1], 100);
    // Outside the output nothing happens.
    ApplyMirrorAndWindows(f.State, 4, 0, f.Output.View(), 1, 0.5, 1, 1, f.Input);
}

namespace {

// Sets up the views and the centre; magnification and tint are left to the caller. The images must
// outlive the returned input.
TRefractInput LensInput(TLensTestImage& output, TLensTestImage& input) {
    TRefractInput r;
    r.Output = output.View();
    r.Input = input.View();
    r.CenterX = 10.75; // truncated to 10; the fraction comes from the state
    r.CenterY = 10.25;
    return r;
}

} // namespace

TEST(RefractLensPixel, DraftSamplesEachChannelAtItsOwnMagnification) {
    TLensRenderState state;
    state.QualityMode = 0;
    TLensTestImage input = Columns(24, 24), output(24, 24);
    TRefractInput r = LensInput(output, input);
    r.Magnification[0] = 0.5; // blue: 10 + 0.5·4 -> column 12
    r.Magnification[1] = 1;   // red: column 14
    r.Magnification[2] = 2;   // green: 10 + 2·4 -> column 18
    r.Tint[0] = -5, r.Tint[1] = 0, r.Tint[2] = 20;
    RefractLensPixel(state, r, 14, 10);
    const std::uint8_t* p = output.At(14, 10);
    // Magnification runs blue, red, green while Tint follows the byte order 1, 2, 3. Red is column
    // 14 with tint -5, 140 - 5 = 135; green is column 18 with tint 0; blue is column 12 with tint
    // 20, 120 + 20 = 140.
    EXPECT_EQ(p[1], 135);
    EXPECT_EQ(p[2], 180);
    EXPECT_EQ(p[3], 140);
    EXPECT_EQ(p[0], 118 + 20); // largest source alpha plus the largest |tint|
}

TEST(RefractLensPixel, HighQualityUsesTheFractionalCentre) {
    TLensRenderState state;
    state.QualityMode = 1;
    // The centre becomes 10 + 0.5 here. The .75 in CenterX must not be used, as it would move the
    // sample from 12.25 to 12.375.
    state.CenterFracX = 0.5, state.CenterFracY = 0;
    TLensTestImage input = Columns(24, 24), output(24, 24);
    TRefractInput r = LensInput(output, input);
    r.Magnification[0] = r.Magnification[1] = r.Magnification[2] = 0.5;
    RefractLensPixel(state, r, 14, 10);
    // x = 10.5 + 0.5·3.5 = 12.25: weights over columns 12, 13 of (1.75², 1.25², 0.75², 0.25²) / 5.25.
    EXPECT_EQ(output.At(14, 10)[1], 123);
    EXPECT_EQ(output.At(14, 10)[0], 112); // the top-left neighbour's alpha
}

TEST(RefractLensPixel, ContourAndNoRefractionModes) {
    TLensRenderState state;
    TLensTestImage input = Columns(24, 24), output(24, 24);
    TRefractInput r = LensInput(output, input);
    // Refraction would read column 9 for x = 3, as 10 - 0.1·7 = 9.3. The values near 30 expected
    // further down show that mode -2 reads the pixel's own column.
    r.Magnification[0] = r.Magnification[1] = r.Magnification[2] = 0.1;
    r.Tint[0] = 0xC8, r.Tint[1] = 0xC9, r.Tint[2] = 0xCA;
    state.QualityMode = -1;
    output.At(3, 3)[0] = 250;
    RefractLensPixel(state, r, 3, 3);
    EXPECT_EQ(output.At(3, 3)[1], 0xC8);
    EXPECT_EQ(output.At(3, 3)[3], 0xCA);
    // Contour mode writes colour alone and keeps the alpha set beforehand.
    EXPECT_EQ(output.At(3, 3)[0], 250);
    state.QualityMode = -2;
    r.Tint[0] = 1, r.Tint[1] = -2, r.Tint[2] = 3;
    RefractLensPixel(state, r, 3, 3);
    EXPECT_EQ(output.At(3, 3)[1], 31);
    EXPECT_EQ(output.At(3, 3)[2], 28);
    // The new alpha replaces the earlier 250: 103 from column 3 plus the largest absolute tint, 3.
    EXPECT_EQ(output.At(3, 3)[0], 103 + 3);
    // Pixels outside the output are skipped.
    RefractLensPixel(state, r, -1, 3);
    RefractLensPixel(state, r, 3, 24);
}

TEST(RefractLensPixel, AccumulateAlphaTakesTheOriginalIntoAccount) {
    TLensRenderState state;
    state.QualityMode = -2;
    TLensTestImage input = Columns(24, 24), output(24, 24), background(24, 24), original(24, 24);
    background.Fill(255, 0, 0, 0);
    original.Fill(240, 1, 1, 1);
    state.BackgroundCopy = background.View();
    state.OriginalFrame = original.View();
    TRefractInput r = LensInput(output, input);
    r.Accumulate = true;
    RefractLensPixel(state, r, 5, 5);
    EXPECT_EQ(output.At(5, 5)[0], 240); // max(trunc((105·3)/3), 240)
    EXPECT_EQ(output.At(5, 5)[1], 50);  // colour from the input where the background is opaque
    // The state's view shares this image's memory, so the change takes effect without assigning
    // BackgroundCopy again.
    background.At(5, 5)[0] = 0;
    RefractLensPixel(state, r, 5, 5);
    EXPECT_EQ(output.At(5, 5)[1], 1); // and from the original where it is transparent
}

TEST(RefractFacetPixel, WritesTheOutputPositionAndSamplesTheShiftedFramePosition) {
    TLensRenderState state;
    state.QualityMode = 0;
    state.FacetMode = true;
    TLensTestImage input = Columns(24, 24), canvas(4, 4);
    TRefractInput r;
    r.Output = canvas.View();
    r.Input = input.View();
    r.CenterX = 10, r.CenterY = 10;
    r.Magnification[0] = r.Magnification[1] = r.Magnification[2] = 1;
    // The output position (1, 2) and the frame position (14, 10) are separate arguments: the first
    // picks the byte to write, the second gives the distance 4 from the centre.
    RefractFacetPixel(state, r, 1, 2, 14, 10, 2, 0); // source column 10 + 2 + 4 = 16
    EXPECT_EQ(canvas.At(1, 2)[1], 160);
    EXPECT_EQ(canvas.At(1, 2)[3], 160);
    RefractFacetPixel(state, r, 4, 0, 14, 10, 2, 0); // outside the canvas: nothing
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(canvas.At(x, 0)[1], 0);
}

TEST(ApplyMirrorAndWindows, SameResultAsBlendingEachChannelOnItsOwn) {
    // The composite weighs a neighbourhood once for all three channels; it must match
    // BlendChannel channel by channel, in both sampling modes.
    std::mt19937 random(11);
    // The distribution is over int because the standard does not allow a byte-sized type there;
    // values are cast when stored.
    std::uniform_int_distribution<int> byte(0, 255);
    // Within ±3.9 the look-up around 4 stays between 0.1 and 7.9, so the reference below can index
    // the 8×8 images without wrapping or clamping.
    std::uniform_real_distribution<double> offset(-3.9, 3.9);
    for (int trial = 0; trial < 500; ++trial) {
        TLensRenderState state;
        state.QualityMode = trial % 2;
        // Tessellation turns off the weakening near the mirror's border, which leaves alpha / 255
        // as the whole weight.
        state.Tessellate = true;
        TLensTestImage mirror(8, 8), window(8, 8), output(1, 1);
        for (auto* image : {&mirror, &window, &output})
            for (auto& b : image->Bytes)
                b = static_cast<std::uint8_t>(byte(random));
        state.WindowImage = window.View();
        state.WindowSize = 8;
        state.WindowRect = TWindowRect{-4, -4, 4, 4};
        TMirrorInput input;
        input.Image = mirror.View();
        input.Blend = 1;
        const double dx = offset(random), dy = offset(random);
        std::uint8_t expected[4];
        // The starting pixel has to be copied before the call, because both blends build on what
        // the output already holds.
        std::copy(output.Bytes.begin(), output.Bytes.end(), expected);
        const double mx = 4 + dx, my = 4 + dy;
        const std::uint8_t* s = mirror.At(static_cast<int>(mx), static_cast<int>(my));
        // A mirror alpha of 0 skips the window as well, so the window step sits inside this
        // branch.
        if (s[0] != 0) {
            const double w = s[0] / 255.0;
            expected[0] = std::max(expected[0], s[0]);
            for (int ch = 1; ch <= 3; ++ch)
                BlendChannel(state, expected, ch, s, 0, w, 1 - w, mirror.View(), mx, my);
            // The window rectangle starts at -4, hence the + 4. The window comes after the mirror
            // because it adds to the blended colour and may saturate.
            const double u = dx + 4, v = dy + 4;
            const std::uint8_t* w0 = window.At(static_cast<int>(u), static_cast<int>(v));
            for (int ch = 1; ch <= 3; ++ch)
                BlendChannel(state, expected, ch, w0, 1, 0, 0, window.View(), u, v);
            expected[0] = std::max(expected[0], w0[0]);
        }
        ApplyMirrorAndWindows(state, 0, 0, output.View(), dx, dy, 0, 0, input);
        for (int k = 0; k < 4; ++k)
            ASSERT_EQ(output.Bytes[k], expected[k]) << "trial " << trial << " byte " << k;
    }
}
