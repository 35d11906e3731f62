/*
 * The test changes one system colour, remakes the shared brushes and reads two pixels from a
 * picture of the parent. One control paints with the light face and the other with the plain face,
 * so both a derived and a direct colour are covered.
 */
#include "tests/ui/controls_fixture.h"

#include "platform/gui/syscolors.h"

namespace {

using ControlColours = ValueControls;

// A system colour change remakes the shared pens and brushes; the controls
// hold those handles in their states and paint on with the new colours.
TEST_F(ControlColours, SystemColourChangeRepaintsWithTheNewColours) {
    HWindow rotor = Make(kRotorClass, {10, 10, 64, 64}, 43);
    HWindow slider = Make(kSliderClass, {10, 80, 210, 96}, 40);
    HBrush held = GetRotorState(rotor)->BackgroundBrush;
    ASSERT_EQ(held, DrawResources().LightFaceBrush);
    const TColor oldFace = GetSysColor(COLOR_BTNFACE);
    const int index = COLOR_BTNFACE;
    const TColor newFace = RGBColor(200, 100, 0);
    SetSysColors(1, &index, &newFace);
    RecreatePensAndBrushes();
    RedrawWindow(parent, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages();
    EXPECT_EQ(DrawResources().LightFaceBrush, held) << "the handle a control holds stays valid";
    // Light face lies halfway from the face colour to white, rounded down: (200 + 255) / 2 = 227,
    // (100 + 255) / 2 = 177, 255 / 2 = 127.
    EXPECT_EQ(DrawResources().LightFaceColor, RGBColor(227, 177, 127));
    const TBitmap shot = CaptureWindowImage(parent);
    TPoint corner{0, 0};
    MapWindowPoints(rotor, nullptr, &corner, 1);
    TGuiRect frame;
    GetWindowRect(parent, &frame);
    // The picture starts at the window's outer corner, so the frame's position is taken off the
    // screen point.
    EXPECT_EQ(PixelToColor(shot.At(corner.x - frame.left, corner.y - frame.top)), RGBColor(227, 177, 127))
        << "the rotor's light-face background";
    TPoint sliderCorner{0, 0};
    MapWindowPoints(slider, nullptr, &sliderCorner, 1);
    EXPECT_EQ(PixelToColor(shot.At(sliderCorner.x - frame.left, sliderCorner.y - frame.top)), newFace)
        << "the slider's face background";
    // System colours are shared by all tests, so the old one is restored and the brushes remade
    // from it.
    SetSysColors(1, &index, &oldFace);
    RecreatePensAndBrushes();
}

} // namespace
