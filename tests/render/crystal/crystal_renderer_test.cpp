/*
 * Renders small scenes with RenderCrystalObject and checks the pixels, then tests the stages
 * beneath it (pass merging, canvas reduction, facet fill, outline) on tiny buffers. A scene holds
 * the source picture, input, output, object and render state, and its Frame ties them together for
 * one render. A render may draw into the input, so several tests compare it with the source
 * afterwards. Pixels are four bytes, alpha or coverage first and the colours after it. QualityMode
 * picks the path: 1 is the fine one, 0 is draft and -1 draws contours.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "params/settings.h"
#include "platform/sys/page_alloc.h"
#include "render/crystal/crystal_renderer.h"
#include "render/crystal/facet_fill.h"
#include "render/object_renderer.h"
#include "tests/render/crystal/crystal_scene.h"

namespace {
// A crystal that changes nothing: no tint, no light, no shadow, no shift.
void MakeNeutral(TCrystalScene& scene) {
    // 0x7F7F7F is the tint that leaves colours as they are. The light's size and intensity are
    // cleared as well, so a test that wants a light has to set it after this call.
    scene.Object.LensColor = 0x7F7F7F;
    scene.Object.FacetLightType = 0;
    scene.Object.LightIntensity = 0;
    scene.Object.LightSize = 0;
    scene.State.HighlightIntensity = 0;
    scene.Object.Curvature = 0;
    scene.Object.Aberration = 0;
    scene.Object.Refraction = 0;
}

std::vector<std::uint8_t> Render(TCrystalScene& scene) {
    // The result is a copy of the output, so a later render into the same scene does not change a
    // picture already returned.
    TFrameBuffers frame = scene.Frame();
    RenderCrystalObject(scene.State, frame, scene.Object);
    return scene.Output;
}
} // namespace

TEST(CrystalRenderer, MagnificationAndAberration) {
    // The pairs follow 1 - r / 50 below zero and 1 - r / 110 above it: -50 gives 2 and 55 gives
    // 0.5.
    const std::pair<double, double> magnification[] = {{0, 1}, {-50, 2}, {-100, 3}, {110, 0}, {55, 0.5}};
    for (const auto& [refraction, expected] : magnification)
        EXPECT_DOUBLE_EQ(expected, CrystalMagnification(refraction)) << refraction;
    EXPECT_EQ(1, CrystalAberrationFactor(0));
    EXPECT_DOUBLE_EQ(1.5 * 0.75, CrystalAberrationFactor(0.5));
}

TEST(CrystalRenderer, NeutralGlassAtRefractionZeroShowsTheFrameUnchanged) {
    // Draft sampling at magnification 1 without shift reads each pixel itself.
    for (int type = 7; type <= 21; ++type) {
        TCrystalScene scene;
        scene.Tilt();
        scene.State.QualityMode = 0;
        scene.Object.ObjectType = type;
        MakeNeutral(scene);
        // An object drawn nowhere would pass this comparison too, so the tinted render after it
        // shows that the type does cover pixels.
        EXPECT_EQ(scene.Source.Pixels, Render(scene)) << type;
        // With a tint the same object shows where it is.
        scene.Object.LensColor = 0x9F9F9F;
        Render(scene);
        EXPECT_GT(scene.ChangedPixels(), 100) << type;
    }
}

TEST(CrystalRenderer, ObjectsOutOfReachAreSkipped) {
    for (int quality : {1, 0}) {
        TCrystalScene scene;
        scene.State.QualityMode = quality;
        scene.Object.ObjectType = 7;
        // The object's measure, taken four times as large at quality 1. A centre 2a to the left of
        // the frame is out of reach; one at 0.1a is inside and has to draw.
        const double a = scene.Width() * scene.Object.Size * 0.001 * (quality == 1 ? 4 : 1);
        scene.Object.CenterX = -2 * a;
        EXPECT_EQ(scene.Source.Pixels, Render(scene)) << quality;
        EXPECT_EQ(scene.Source.Pixels, scene.Input);
        scene.Object.CenterX = a * 0.1;
        Render(scene);
        EXPECT_GT(scene.ChangedPixels(), 0) << quality;
    }
}

TEST(CrystalRenderer, InputAndMemoryAreRestoredEvenWhenAllocationsFail) {
    for (int quality : {1, 0, -1}) {
        // The count is the number of page allocations let through before they fail, so the render
        // can break off at a different stage each round. The output is not checked, only that the
        // blocks are released and the input is back as it was.
        for (long successes = 0; successes < 12; ++successes) {
            TCrystalScene scene;
            scene.Tilt();
            scene.State.QualityMode = quality;
            scene.Object.ObjectType = 12;
            const long live = PageAllocLiveBlocks();
            PageAllocFailAfter(successes);
            Render(scene);
            PageAllocResetFailure();
            EXPECT_EQ(live, PageAllocLiveBlocks()) << quality << " " << successes;
            EXPECT_EQ(scene.Source.Pixels, scene.Input) << quality << " " << successes;
        }
    }
}

TEST(CrystalRenderer, CutAlphaFirstObjectLeavesTheRestTransparent) {
    TCrystalScene scene;
    scene.State.CutAlpha = true;
    scene.State.QualityMode = 0;
    scene.Object.ObjectType = 7;
    Render(scene);
    const std::uint8_t* corner = &scene.Output[0];
    // The OR is 0 only if the four bytes are, so the colours have to be cleared along with alpha.
    EXPECT_EQ(0, corner[0] | corner[1] | corner[2] | corner[3]);
    // Offset of the alpha byte of the pixel in the middle of the frame.
    const std::size_t centre = (std::size_t(scene.Height() / 2) * scene.Width() + scene.Width() / 2) * 4;
    EXPECT_EQ(255, scene.Output[centre]);
}

TEST(CrystalRenderer, LaterObjectsDrawOverTheComposite) {
    TCrystalScene scene;
    scene.State.QualityMode = 1;
    scene.Object.ObjectType = 19;
    scene.Tilt();
    TFrameBuffers first = scene.Frame(true);
    RenderCrystalObject(scene.State, first, scene.Object);
    const std::vector<std::uint8_t> composite = scene.Output;
    // The next particle refracts the composite, to the side of the first one.
    std::vector<std::uint8_t> input = composite;
    // The copy still points at scene.Output, so the second object lands on top of the first. Its
    // input is a separate vector, which leaves composite as the reference for the comparisons
    // below.
    TFrameBuffers next = first;
    next.Input = input.data();
    next.FirstObject = 0;
    scene.Object.CenterX += 40;
    RenderCrystalObject(scene.State, next, scene.Object);
    EXPECT_EQ(composite, input);
    EXPECT_NE(composite, scene.Output);
    // Far from both objects the frame is untouched.
    EXPECT_EQ(0, std::memcmp(&composite[0], &scene.Output[0], 4));
}

TEST(CrystalRenderer, BackFacesShowOnlyWhereFrontFacesLetThemThrough) {
    // A closed convex solid: the front pass covers every back-pass pixel at draft quality.
    for (int type : {7, 10, 13}) {
        std::vector<std::uint8_t> outputs[2];
        for (int back = 0; back < 2; ++back) {
            TCrystalScene scene;
            scene.Tilt();
            scene.State.QualityMode = 0;
            scene.Object.ObjectType = type;
            scene.Object.LightIntensity = 0; // the shadow and sprites are laid once per pass
            scene.Object.LightSize = 0;
            scene.Object.LensColor = 0x30A0F0;
            scene.Object.ShowBackFaces = back;
            outputs[back] = Render(scene);
        }
        // Equal pictures mean that the front pass hid whatever the back pass drew.
        EXPECT_EQ(outputs[0], outputs[1]) << type;
    }
    // In Lens Contour mode the hidden edges are added in their darker colour.
    int changed[2];
    for (int back = 0; back < 2; ++back) {
        TCrystalScene scene;
        scene.Tilt();
        scene.State.QualityMode = -1;
        scene.Object.ObjectType = 7;
        scene.Object.LensColor = 0xCAC9C8;
        scene.Object.ShowBackFaces = back;
        Render(scene);
        changed[back] = scene.ChangedPixels();
    }
    // Outlines leave the hidden edges in view, so showing back faces has to change over 50 pixels
    // more.
    EXPECT_GT(changed[1], changed[0] + 50);
}

TEST(CrystalRenderer, FacetLightTypes) {
    // "Highlight" and "Colored Shadow" differ only by the sign of the light term.
    auto render = [](int type, double intensity) {
        TCrystalScene scene;
        scene.Tilt();
        scene.State.QualityMode = 0;
        scene.Object.ObjectType = 10;
        scene.Object.FacetLightType = type;
        scene.Object.FacetLightIntensity = intensity;
        return Render(scene);
    };
    // At intensity 0 the light term vanishes and its sign no longer matters, so types 2 and 3
    // agree.
    EXPECT_EQ(render(2, 0), render(3, 0));
    EXPECT_NE(render(2, 0.75), render(3, 0.75));
    EXPECT_NE(render(0, 0.75), render(1, 0.75));
    // Type 0 ignores the intensity: 0.75 and 2 give the same picture.
    EXPECT_EQ(render(0, 0.75), render(0, 2));
}

TEST(CrystalRenderer, ModelFacesPastItsPointsAreSkipped) {
    auto handle = [](bool withBadFaces) {
        const int faces = withBadFaces ? 6 : 4;
        // 64-bit words align the buffer for the settings struct placed at its start. Adding 7
        // before the division rounds the size up to a whole word.
        std::vector<std::uint64_t> words((kSettingsSize + 4 * 12 + faces * 12 + 7) / 8, 0);
        auto* s = reinterpret_cast<TLensSettings*>(words.data());
        s->ModelLoaded = 1;
        s->ModelPointCount = 4;
        s->ModelFaceCount = faces;
        const float points[12] = {0, 80, 0, -80, -40, -40, 80, -40, -40, 0, -40, 90};
        const std::int32_t good[12] = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
        // 400000 is past the last point and -7 below the first. These faces go in front of the
        // good ones, so a renderer that stopped at a bad face would draw nothing.
        const std::int32_t bad[6] = {0, 1, 400000, -7, 2, 3};
        auto* bytes = reinterpret_cast<unsigned char*>(words.data());
        std::memcpy(bytes + kSettingsSize, points, sizeof points);
        std::memcpy(bytes + kSettingsSize + sizeof points, bad, withBadFaces ? sizeof bad : 0);
        std::memcpy(bytes + kSettingsSize + sizeof points + (withBadFaces ? sizeof bad : 0), good,
                    sizeof good);
        return words;
    };
    std::vector<std::uint8_t> outputs[2];
    for (int bad = 0; bad < 2; ++bad) {
        // words has to outlive the render, since frame.Settings points into it.
        auto words = handle(bad == 1);
        TCrystalScene scene;
        scene.Tilt();
        scene.Object.ObjectType = 22;
        scene.Object.VertexNoise = 0.05;
        TFrameBuffers frame = scene.Frame();
        frame.Settings = reinterpret_cast<const TLensSettings*>(words.data());
        RenderCrystalObject(scene.State, frame, scene.Object);
        outputs[bad] = scene.Output;
        EXPECT_GT(scene.ChangedPixels(), 100);
    }
    // Noise moves vertices face by face, so compare only that both drew; without noise they match.
    for (int bad = 0; bad < 2; ++bad) {
        auto words = handle(bad == 1);
        TCrystalScene scene;
        scene.Tilt();
        scene.Object.ObjectType = 22;
        TFrameBuffers frame = scene.Frame();
        frame.Settings = reinterpret_cast<const TLensSettings*>(words.data());
        RenderCrystalObject(scene.State, frame, scene.Object);
        outputs[bad] = scene.Output;
    }
    EXPECT_EQ(outputs[0], outputs[1]);
}

TEST(CrystalRenderer, ShadowAndLightSpritesSpreadOverTheSpriteMeasure) {
    // A model pane far larger than the frame, clear glass at draft quality: the output shows
    // the input as the pass prepared it. Grey 100 picture, shadow -20, hot spots of white.
    std::vector<std::uint64_t> words((kSettingsSize + 4 * 12 + 4 * 12 + 7) / 8, 0);
    auto* settings = reinterpret_cast<TLensSettings*>(words.data());
    settings->ModelLoaded = 1;
    settings->ModelPointCount = 4;
    settings->ModelFaceCount = 4;
    const float points[12] = {-3000, -3000, 0, 3000, -3000, 0, 3000, 3000, 0, -3000, 3000, 0};
    // With back faces off, one of the two windings of each triangle still faces the viewer.
    const std::int32_t faces[12] = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}; // both windings
    auto* bytes = reinterpret_cast<unsigned char*>(words.data());
    std::memcpy(bytes + kSettingsSize, points, sizeof points);
    std::memcpy(bytes + kSettingsSize + sizeof points, faces, sizeof faces);

    constexpr double kQuarterTurn = 90 * 0.017453292519943295;
    struct TCase {
        double Direction;
        int FarX, FarY;   // toward the direction + pi: reach s, half the light's intensity
        int NearX, NearY; // toward the direction: reach s / 2, full intensity
    };
    // Size 50 on a 200-pixel frame: a = 10 pixels, sprite measure s = 40.
    const TCase cases[] = {{0, 60, 100, 120, 100}, {kQuarterTurn, 100, 60, 100, 120}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Direction);
        TCrystalScene scene(200, 200);
        for (std::size_t i = 0; i < scene.Source.Pixels.size(); i += 4)
            scene.Source.Pixels[i + 1] = scene.Source.Pixels[i + 2] = scene.Source.Pixels[i + 3] = 100;
        // Has to come before the light is set up below, because it clears LightSize and
        // LightIntensity.
        MakeNeutral(scene);
        scene.State.QualityMode = 0;
        scene.Object.ObjectType = 22;
        scene.Object.ShowBackFaces = 0;
        scene.Object.Size = 50;
        scene.Object.LightKind = 1;
        scene.Object.LightDeclination = 0;
        scene.Object.LightDirection = c.Direction;
        scene.Object.LightSize = 25;
        scene.Object.LightIntensity = 60;
        TFrameBuffers frame = scene.Frame();
        frame.Settings = settings;
        RenderCrystalObject(scene.State, frame, scene.Object);
        auto red = [&](int x, int y) { return scene.Output[(std::size_t(y) * 200 + x) * 4 + 1]; };
        // The picture's 100 less the shadow's 20.
        EXPECT_EQ(80, red(100, 100)) << "shadow only at the centre";
        // The square reaches 1.5 * 40 = 60 from the centre, so pixel 40 is still shaded and 39
        // keeps its 100.
        EXPECT_EQ(80, red(40, 40)) << "shadow square reaches 1.5 s";
        EXPECT_EQ(100, red(39, 39)) << "and no farther";
        // Both spots start from the shaded 80. The near one has to come out brighter, since it
        // gets the full intensity and the far one half.
        EXPECT_GT(red(c.FarX, c.FarY), 140) << "far sprite";
        EXPECT_GT(red(c.NearX, c.NearY), 200) << "near sprite";
        EXPECT_EQ(scene.Source.Pixels, scene.Input) << "input restored";
    }
}

TEST(MergePassBuffer, CoverageCases) {
    struct TCase {
        std::array<int, 4> Pass, Dest, Expect;
    };
    // The pass weighs 51 / 255 = 0.2, so the colours become 200 * 0.8 + 100 * 0.2 = 180, 200 * 0.2
    // = 40 and 100 * 0.8 = 80. Coverages add up to at most 255: 51 + 100 gives 151 in the last
    // row, with the colour weight still 0.2. Over an empty pixel there is nothing to mix with, and
    // the pass pixel is taken over whole.
    const TCase cases[] = {
        {{0, 10, 20, 30}, {200, 1, 2, 3}, {200, 1, 2, 3}},           // nothing covered
        {{255, 10, 20, 30}, {17, 1, 2, 3}, {255, 10, 20, 30}},       // full cover
        {{100, 10, 20, 30}, {0, 1, 2, 3}, {100, 10, 20, 30}},        // partial over empty
        {{51, 100, 200, 0}, {255, 200, 0, 100}, {255, 180, 40, 80}}, // partial over opaque: w = 0.2
        {{51, 100, 200, 0}, {100, 200, 0, 100}, {151, 180, 40, 80}},
    };
    for (const auto& c : cases) {
        std::uint8_t pass[4], dest[4];
        for (int i = 0; i < 4; ++i)
            pass[i] = static_cast<std::uint8_t>(c.Pass[i]), dest[i] = static_cast<std::uint8_t>(c.Dest[i]);
        MergePassBuffer(MakeImageView(pass, 1, 1), MakeImageView(dest, 1, 1));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.Expect[i], dest[i]) << i;
    }
}

TEST(ReduceCanvas, FullBlocksAverageAndPartlyCoveredTakeTheBrightest) {
    // One 4 × 4 block per target pixel; target is 3 × 1 at origin (1, 0): block j → pixel 1 + j.
    std::vector<std::uint8_t> canvas(12 * 4 * 4, 0);
    auto element = [&](int x, int y) { return &canvas[(std::size_t(y) * 12 + x) * 4]; };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Red runs from 4 * 0 to 4 * 15, with a mean of 4 * 7.5 = 30.
            std::uint8_t* e = element(x, y); // block 0: fully covered, red 0..60
            e[0] = 255, e[1] = static_cast<std::uint8_t>(4 * (4 * y + x)), e[2] = 100, e[3] = 7;
        }
    for (int x = 4; x < 8; ++x) { // block 1: one row covered
        std::uint8_t* e = element(x, 0);
        e[0] = 255, e[1] = static_cast<std::uint8_t>(50 * (x - 4)), e[2] = 10, e[3] = 20;
    }
    std::uint8_t target[4 * 4] = {9, 9, 9, 9, 9, 9, 9, 9, 0, 1, 1, 1, 200, 0, 0, 0};
    ReduceCanvas(MakeImageView(canvas.data(), 12, 4), MakeImageView(target, 4, 1), 1, 0);
    // Block 1 has 4 of its 16 elements covered: 4 * 255 / 16 = 63.75, cut to 63. Its colours are
    // not averaged, so red is the largest value, 50 * 3 = 150.
    const int expect[16] = {9,   9,   9,   9,  // left of the origin: untouched
                            255, 30,  100, 7,  // average of the full block
                            63,  150, 10,  20, // empty target: coverage and the brightest colours
                            200, 0,   0,   0}; // block 2 empty
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expect[i], target[i]) << i;
}

namespace {
// Paints a facet into a 40 × 30 picture without refraction and returns the painted positions.
std::set<std::pair<int, int>> PaintedPositions(const TProjectedVertex (&p)[3], TLensRenderState& state,
                                               bool highQuality = false) {
    // A position counts as painted when its alpha is no longer zero, so the output starts at zero
    // and the input is opaque.
    std::vector<std::uint8_t> input(40 * 30 * 4, 255), output(40 * 30 * 4, 0);
    TFacetPaint paint;
    // The caller's state goes in by pointer, so a depth buffer set there is both tested and
    // updated by the fill.
    paint.State = &state;
    paint.Refract.Output = MakeImageView(output.data(), 40, 30);
    paint.Refract.Input = MakeImageView(input.data(), 40, 30);
    paint.HighQuality = highQuality;
    paint.WalkWidth = paint.ClipX1 = 40;
    paint.WalkHeight = paint.ClipY1 = 30;
    FillFacet(paint, p);
    std::set<std::pair<int, int>> painted;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (output[(std::size_t(y) * 40 + x) * 4] != 0) painted.insert({x, y});
    return painted;
}
} // namespace

TEST(FillFacet, EveryWindingIsFilled) {
    TLensRenderState state;
    state.QualityMode = -2;
    const TProjectedVertex corners[3] = {{3.3f, 2.6f, 0}, {35.7f, 11.2f, 1}, {12.4f, 27.9f, 2}};
    // next_permutation visits all six orders only when it starts from the sorted one.
    int order[3] = {0, 1, 2};
    std::set<std::pair<int, int>> reference;
    do {
        const TProjectedVertex p[3] = {corners[order[0]], corners[order[1]], corners[order[2]]};
        const auto painted = PaintedPositions(p, state);
        // The first result becomes the reference. If nothing were painted it would stay empty, and
        // the size check after the loop would fail.
        if (reference.empty()) reference = painted;
        EXPECT_EQ(reference, painted) << order[0] << order[1] << order[2];
    } while (std::next_permutation(order, order + 3));
    // About the triangle's area (370 pixels), its inside included and row 0 never painted.
    EXPECT_NEAR(static_cast<double>(reference.size()), 370, 50);
    // Next to the centroid, (51.4 / 3, 41.7 / 3) or about (17.1, 13.9).
    EXPECT_TRUE(reference.count({17, 14}));
    for (const auto& position : reference)
        EXPECT_GT(position.second, 0);
}

TEST(FillFacet, DepthTestPaintsTiesAndSkipsCellsOutsideTheBuffer) {
    const TProjectedVertex p[3] = {{2.5f, 1.5f, 5}, {30.5f, 3.5f, 5}, {6.5f, 25.5f, 5}};
    TLensRenderState state;
    state.QualityMode = -2;
    // Has to be taken before the state gets a depth buffer, so that it holds the facet's whole
    // cover.
    const auto all = PaintedPositions(p, state, true); // no depth buffer yet
    ASSERT_FALSE(all.empty());

    // The buffer covers only columns 0..19; a flat facet at z = 5 has depth 5.
    std::vector<double> z(20 * 30);
    state.ZBuffer = z.data();
    state.ZColumns = 20;
    state.ZRows = 30;
    struct TCase {
        double Stored;
        bool Painted;
    };
    for (const TCase c : {TCase{5.0, true}, TCase{4.0, true}, TCase{5.000001, false}}) {
        // Painting stores the facet's depth, so the buffer is refilled for each case. The larger
        // value wins: a stored 4 or an equal 5 lets the facet through, 5.000001 blocks it.
        std::fill(z.begin(), z.end(), c.Stored);
        const auto painted = PaintedPositions(p, state, true);
        for (const auto& [x, y] : all) {
            // Columns from 20 on have no cell in the buffer and stay unpainted whatever is stored.
            const bool expected = c.Painted && x < 20;
            EXPECT_EQ(expected, painted.count({x, y}) == 1) << c.Stored << " at " << x << "," << y;
            if (expected) {
                EXPECT_EQ(5.0, z[std::size_t(y) * 20 + x]);
            }
        }
    }
}

TEST(FacetOutline, LinesCarryTheColourAndShareAlphaWithTheirNeighbours) {
    std::vector<std::uint8_t> picture(20 * 20 * 4, 0);
    const TProjectedVertex p[3] = {{2, 2, 0}, {17, 6, 0}, {5, 16, 0}};
    const int colour[3] = {10, 20, 30};
    DrawFacetOutline(MakeImageView(picture.data(), 20, 20), p, colour);
    auto at = [&](int x, int y) { return &picture[(std::size_t(y) * 20 + x) * 4]; };
    for (const auto& v : p) {
        const std::uint8_t* q = at(static_cast<int>(v.X), static_cast<int>(v.Y));
        EXPECT_EQ(10, q[1]);
        EXPECT_EQ(30, q[3]);
    }
    EXPECT_EQ(255, at(2, 2)[0]);
    // Along a shallow edge the two rows share the coverage.
    int total = 0;
    // Two of the three edges cross column 10, at about y = 4.13 and y = 11.83. Each shares 255
    // between the rows on either side of it, 510 together, with 2 left for rounding. Row 10 lies
    // between the two and stays empty.
    for (int y = 0; y < 20; ++y)
        total += at(10, y)[0];
    EXPECT_NEAR(total, 2 * 255, 2);
    EXPECT_EQ(0, at(10, 10)[0]); // inside stays empty
}
