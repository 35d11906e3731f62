// A picture of the five value controls in their main looks, for the eye:
// screens/controls.png in the build tree.
#include "tests/ui/controls_fixture.h"

#include "ui/dialog/setup_state.h"

#include <filesystem>

namespace {

using ControlsGallery = ValueControls;

// Builds one window with the controls in rows, puts each into the look it should show, and saves
// the window as a picture. The checks only prove that the file was written; how it looks is left
// to the viewer.
TEST_F(ControlsGallery, WritesAPictureOfEveryControl) {
    const TDrawResources& res = DrawResources();
    TWindowClass cls;
    cls.name = "Value Control Gallery";
    cls.proc = DefWindowProc;
    // The window has the light face as its background, and the edits and sliders below are given
    // the same brush so that they blend in.
    cls.background = res.LightFaceBrush;
    ASSERT_TRUE(RegisterWindowClass(cls));
    HWindow g = CreateWindowEx(0, cls.name, "Value controls", WS_POPUP | WS_CAPTION | WS_VISIBLE, 40, 40, 400, 280, nullptr);
    // The controls are children of the gallery window, not of the fixture's parent, so their
    // reports go to the default procedure and leave no notes.
    auto child = [&](const char* c, int x, int y, int w, int h, int id) {
        return CreateWindowEx(0, c, "", WS_CHILD | WS_VISIBLE, x, y, w, h, g, id);
    };
    auto label = [&](const char* text, int x, int y) {
        HWindow l = CreateWindowEx(0, kStaticClass, text, WS_CHILD | WS_VISIBLE | SS_CENTERIMAGE | SS_NOPREFIX, x, y, 90, 18, g);
        SendMessage(l, WM_SETFONT, reinterpret_cast<WParam>(res.RowFont), 0);
    };
    // Numeric edits: real, integer, time code, disabled.
    label("Edit", 10, 10);
    HWindow e1 = child(kValueEditClass, 100, 10, 54, 18, 1);
    HWindow e2 = child(kValueEditClass, 160, 10, 54, 18, 2);
    HWindow e3 = child(kValueEditClass, 220, 10, 80, 18, 3);
    HWindow e4 = child(kValueEditClass, 306, 10, 54, 18, 4);
    // The rate has to be in place before the time code edit gets its value.
    SetupState().RateScale = 25;
    SetupState().RateSampleSize = 1;
    SetEditValue(e1, 42.5, 0, 100, 0, kEditModeReal);
    SetEditValue(e2, 7, 0, 10, 0, kEditModeInteger);
    SetEditValue(e3, 3907, 0, 100000, 1, kEditModeTimeCode);
    SetEditValue(e4, 12.25, 0, 100, 0, kEditModeReal);
    SetEditEnabled(e4, false);
    for (HWindow e : {e1, e2, e3, e4}) GetValueEditState(e)->BackgroundBrush = res.LightFaceBrush;
    // Puts the whole shared state back to its defaults, so the rate of 25 to 1 does not reach
    // later tests.
    SetupState() = TSetupState{};
    // An edit being typed into, as a click leaves it.
    label("Edit (typing)", 10, 230);
    HWindow e5 = child(kValueEditClass, 100, 230, 54, 18, 5);
    SetEditValue(e5, 3.5, 0, 10, 0, kEditModeReal);
    PumpMessages();
    // The point lies inside the 54 by 18 edit at half its height. No later call moves the focus on
    // purpose, so the edit can still show its typing look in the picture.
    HeadlessClick(e5, {20, 9});
    // Sliders: plain, with a marked range (as in the player), mirrored, disabled.
    label("Slider", 10, 36);
    HWindow s1 = child(kSliderClass, 100, 36, 260, 14, 11);
    HWindow s2 = child(kSliderClass, 100, 56, 260, 16, 12);
    HWindow s3 = child(kSliderClass, 100, 78, 260, 14, 13);
    HWindow s4 = child(kSliderClass, 100, 98, 260, 14, 14);
    SetSliderValue(s1, 30, 0, 100, true);
    SetSliderValue(s2, 60, 0, 100, false);
    // The mark runs from 25 to 80 and the value 60 lies inside it, so thumb and range are seen
    // together.
    SetSliderMarkedRange(s2, true, 25, 80);
    SetSliderThumbGlyph(s3, 1);
    SetSliderValue(s3, 75, 0, 100, true);
    SetSliderValue(s4, 45, 0, 100, true);
    SetSliderEnabled(s4, false);
    for (HWindow s : {s1, s2, s3, s4}) GetSliderState(s)->BackgroundBrush = res.LightFaceBrush;
    // Choice boxes: framed, rounded, disabled, the player's arrow-only button.
    label("ComboBox", 10, 120);
    HWindow c1 = child(kChoiceBoxClass, 100, 120, 116, 16, 21);
    HWindow c2 = child(kChoiceBoxClass, 222, 120, 80, 16, 22);
    HWindow c3 = child(kChoiceBoxClass, 100, 142, 116, 16, 23);
    HWindow c4 = child(kChoiceBoxClass, 308, 120, 16, 16, 24);
    // The third text is far longer than the others and is the one selected below, so the closed
    // box has to draw it.
    for (const char* t : {"Ellipse", "Square", "Hexooctahedron with a very long name"}) AddChoiceItem(c1, t);
    for (const char* t : {"Linear", "Hold", "Spline"}) AddChoiceItem(c2, t);
    for (const char* t : {"Clip", "Gradient"}) AddChoiceItem(c3, t);
    for (const char* t : {"Timecode", "Frames"}) AddChoiceItem(c4, t);
    // Selections come after the items, because an empty box keeps 0. The boxes c3 and c4 are left
    // at their first item.
    SetChoiceSelection(c1, 2);
    SetChoiceSelection(c2, 2);
    // Looks are written straight into the state, ahead of the message pump that comes before the
    // picture.
    GetChoiceBoxState(c2)->RoundedLook = 1;
    SetChoiceEnabled(c3, false);
    GetChoiceBoxState(c4)->RoundedLook = 1;
    // This box is 16 by 16, just the size of the arrow button.
    GetChoiceBoxState(c4)->ArrowGlyph = 0;
    // Colour controls and dials.
    label("Color", 10, 166);
    HWindow k1 = child(kColorControlClass, 100, 166, 54, 18, 31);
    HWindow k2 = child(kColorControlClass, 160, 166, 54, 18, 32);
    SetColorControlColor(k1, RGBColor(230, 120, 40));
    SetColorControlColor(k2, RGBColor(40, 90, 200));
    SetColorControlEnabled(k2, false);
    label("Rotor", 230, 166);
    HWindow r1 = child(kRotorClass, 270, 166, 54, 54, 41);
    HWindow r2 = child(kRotorClass, 330, 166, 54, 54, 42);
    SetRotorAngle(r1, 45);
    // Set before the angle, so that setting the angle and painting both work with the compass
    // orientation.
    GetRotorState(r2)->Orientation = kRotorCompass;
    SetRotorAngle(r2, 120);
    SetRotorEnabled(r2, false);
    // Handles the outstanding paint messages, so the picture shows the final states.
    PumpMessages();
    // The build has to define the folder as a string literal.
    const std::string path = std::string(VT_SCREENS_DIR) + "/controls.png";
    ASSERT_TRUE(SaveWindowPng(g, path));
    EXPECT_TRUE(std::filesystem::exists(path));
    // The window goes before its class, which must not be unregistered while in use.
    DestroyWindow(g);
    UnregisterWindowClass(cls.name);
}

} // namespace
