/*
 * Supplies the crystal render tests with a picture, a render state, object parameters and the
 * buffers a frame points at. Both constructors fill the source picture first and then apply the
 * defaults, because the object's centre is derived from the picture size. A test then adjusts the
 * state and object, asks for a frame, renders, and counts the pixels that differ from the
 * untouched source. The frame holds bare pointers into the scene's vectors, so the scene must
 * outlive it.
 */
#pragma once
// A single crystal over a picture, set up as the frame driver sets up the
// default settings (the dispatch's unit changes already applied).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/lens/primitives.h"
#include "render/lens/render_state.h"
#include "render/object_params.h"
#include "tests/support/png_image.h"

struct TCrystalScene {
    TTestImage Source;
    std::vector<std::uint8_t> Input, Output;
    TLensRenderState State;
    TObjectParams Object;

    explicit TCrystalScene(int width = 160, int height = 120) {
        Source.Width = width;
        Source.Height = height;
        Source.Pixels.resize(std::size_t(width) * height * 4);
        // A smooth, fully opaque test pattern: colour ramps and a checker.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = &Source.Pixels[(std::size_t(y) * width + x) * 4];
                p[0] = 255;
                p[1] = static_cast<std::uint8_t>(x * 255 / width);
                p[2] = static_cast<std::uint8_t>(y * 255 / height);
                // The squares are 8 pixels wide: at y = 0, x = 0 to 7 gives 40, and x = 8 gives an
                // odd sum and so 200.
                p[3] = ((x / 8 + y / 8) % 2) ? 200 : 40;
            }
        Defaults();
    }
    explicit TCrystalScene(const std::string& picture) {
        LoadPngImage(TestDataPath("pictures/" + picture), Source);
        // Byte 0 of each pixel is the alpha; forcing it to 255 makes a loaded picture as opaque as
        // the generated pattern.
        for (std::size_t i = 0; i < Source.Pixels.size(); i += 4)
            Source.Pixels[i] = 255;
        Defaults();
    }

    int Width() const { return Source.Width; }
    int Height() const { return Source.Height; }

    // Overwrites only the fields listed here, so it undoes Tilt and any earlier change to them;
    // call it before a test's own settings.
    void Defaults() {
        // kRough is 3.141592 / 180, slightly below kDeg, so swapping the two changes the low bits
        // of the angles.
        constexpr double kDeg = 0.017453292519943295, kRough = 0.01745328888888889;
        TLensRenderState& s = State;
        s.QualityMode = 1;
        s.CoverageAntialias = true;
        s.MirrorModel = 0;
        s.ScreenExponent = 6;
        s.ThicknessExponent = 6;
        s.HighlightCurvature = 500.0 / 150;
        s.HighlightDeclination = 1.5;
        s.DeclinationCorrection = 1.5;
        s.HighlightSize = 1 * 65 * 0.01;
        s.HighlightIntensity = 100;
        s.CorrectedSize = 0.65;
        s.CorrectedShine = 100;
        BuildBitCountTable(s);

        TObjectParams& o = Object;
        o.ObjectType = 10;
        o.CenterX = Width() / 2;
        o.CenterY = Height() / 2;
        o.Size = 250;
        o.Height = 400;
        o.HeightFactor = 0.4;
        o.SideHeight = 0;
        o.BackHeight = 0.5;
        o.Base = 0.3;
        o.BackBase = 0.2;
        o.Bevel = 0.1;
        o.VertexCount = 5;
        o.ShowBackFaces = 1;
        o.Refraction = 0;
        o.Curvature = -1 * 0.1;
        o.Aberration = 30.0 / 255;
        o.LensColor = 0x808080;
        o.LightColor = 0xFFFFFF;
        o.LightKind = 3;
        o.LightDirection = 35 * kDeg;
        o.LightDeclination = 75 * kDeg;
        o.LightSize = 65;
        o.LightIntensity = 100;
        o.FacetLightColor = 0xFFFFFF;
        o.FacetLightType = 1;
        o.FacetLightIntensity = 0.75;
        // The two minus signs cancel: (45 - 90) * -kDeg is +45 degrees, about 0.785.
        o.FacetLightDirection = (45 - 90) * -kDeg;
        o.FacetLightDeclination = 45 * kDeg;
        o.RotationX = (0 + 270) * kDeg;
        o.RotationY = (0 + 180) * kRough;
        o.RotationZ = 0;
        o.Blend = 0.5;
        o.SourceCurvature = 500.0 / 150;
    }

    /// A pleasant three-quarter view instead of the straight default.
    void Tilt(double directionY = 35, double directionZ = 25) {
        constexpr double kRough = 0.01745328888888889;
        // The half turn matches Defaults, so directionY = 35 gives 215 * kRough, about 3.7525.
        // RotationX keeps its value.
        Object.RotationY = (directionY + 180) * kRough;
        Object.RotationZ = directionZ * kRough;
    }

    // Input is copied afresh on each call, but Output is sized and filled only when first is true.
    // A call with false therefore needs an earlier one with true, and keeps what was drawn.
    TFrameBuffers Frame(bool first = true) {
        Input.assign(Source.Pixels.begin(), Source.Pixels.end());
        if (first) Output.assign(Input.size(), 0xEE);
        TFrameBuffers f;
        f.Destination = Output.data();
        f.Input = Input.data();
        f.Width = Width();
        f.Height = Height();
        f.Stride = Width() * 4;
        f.FirstObject = first ? 1 : 0;
        return f;
    }

    /// Number of pixels whose colour differs from the source.
    int ChangedPixels() const {
        int changed = 0;
        // Skips byte 0, so a difference in alpha alone does not count.
        for (std::size_t i = 0; i < Output.size(); i += 4)
            if (std::memcmp(&Output[i + 1], &Source.Pixels[i + 1], 3) != 0) ++changed;
        return changed;
    }
};
