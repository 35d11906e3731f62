// Every flat lens over the test photographs in High Quality with the default
// parameters. With VITRELLE_SCREENS set the results are written there as PNGs
// to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lens_fixture.h"
#include "tests/support/png_image.h"

namespace {

// Rows of the variants table may stop early: {"_draft_stars", 0, false, 2} leaves the direction
// and proportion at 0, LightKind at 3 and the mirror off.
struct TPictureVariant {
    const char* Suffix;
    int Quality;
    bool CutAlpha;
    int HighlightType;
    double DirectionX = 0, Proportion = 0;
    int LightKind = 3;
    bool Mirror = false;
};

} // namespace

TEST(FlatLensPictures, EveryShapeRefractsEveryPhotograph) {
    const char* screens = std::getenv("VITRELLE_SCREENS");
    const TPictureVariant variants[] = {
        {"", 1, false, 0},
        {"_draft_stars", 0, false, 2},
        {"_contour", -1, false, 0},
        {"_cut", 1, true, 1},
        {"_turned_window", 1, false, 0, 30, 500, 14},
        {"_mirror", 1, false, 3, -20, -400, 10, true},
    };
    // The first picture gets all six variants, the other two only the four with Quality 1. Adding
    // a row with another quality therefore costs one picture, not three.
    for (const char* name : {"chelsea", "astronaut", "coffee"}) {
        TTestImage picture;
        ASSERT_TRUE(LoadPngImage(TestDataPath(std::string("pictures/") + name + ".png"), picture)) << name;
        for (const TLensCase& c : kLensCases)
            for (const TPictureVariant& v : variants) {
                // The other modes once, over the first picture; High Quality over every one.
                if (v.Quality != 1 && std::string(name) != "chelsea") continue;
                SCOPED_TRACE(std::string(name) + " " + c.Name + v.Suffix);
                // Fresh copies for each draw keep one lens out of the next. The untouched picture
                // stays behind as the reference for both comparisons below.
                TTestImage input = picture, output = picture;
                TFrameBuffers frame;
                frame.Destination = output.Pixels.data(), frame.Input = input.Pixels.data();
                frame.Width = picture.Width, frame.Height = picture.Height, frame.Stride = picture.Stride();
                TLensRenderState s = DefaultState(v.Quality);
                s.CutAlpha = v.CutAlpha, s.HighlightType = v.HighlightType;
                TObjectParams o = DefaultObject(c.Type, picture.Width, picture.Height);
                // Type 5 takes the direction with the opposite sign: the turned window adds 30 to
                // the default RotationX of the other lenses and subtracts 30 here.
                o.RotationX += c.Type == 5 ? -v.DirectionX : v.DirectionX;
                o.Proportion = v.Proportion, o.LightKind = v.LightKind;
                // Declared outside the if because the frame keeps a raw pointer to these pixels,
                // which must stay valid until Render returns.
                TTestImage mirror = picture;
                if (v.Mirror) {
                    frame.Mirror = mirror.Pixels.data(), frame.MirrorWidth = mirror.Width;
                    frame.MirrorHeight = mirror.Height, frame.MirrorStride = mirror.Stride();
                    s.MirrorModel = 1;
                }
                // Three different bytes, so the contour pictures would show a swapped channel
                // order.
                if (v.Quality == -1) o.LensColor = 0xCAC9C8;
                c.Render(s, frame, o);
                EXPECT_EQ(input.Pixels, picture.Pixels);
                EXPECT_NE(output.Pixels, picture.Pixels);
                if (screens != nullptr) {
                    EXPECT_TRUE(SavePngImage(
                        std::string(screens) + "/" + name + "_" + c.Name + v.Suffix + ".png", output));
                }
            }
    }
}
