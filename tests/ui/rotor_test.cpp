/*
 * Checks how the dial control turns pointer positions into an angle that counts whole turns. The
 * calculation is first run directly on a table of old angles and pointer directions, then through
 * mouse messages sent to a window the fixture makes. Both use points on a circle around the dial's
 * centre, in the two orientations. The drag test also follows capture, focus and the notifications
 * gathered in notes, and a disabled dial has to leave both its angle and notes alone.
 */
#include "tests/ui/controls_fixture.h"

#include <cmath>
#include <numbers>

namespace {

using Rotor = ValueControls;

// The point at `degrees` on a circle of radius 20 around the dial's centre (27, 27).
TPoint At(double degrees, int orientation) {
    const double a = degrees * std::numbers::pi / 180;
    // Compass angles start at the top and run clockwise, mathematical ones start at the right and
    // run counter-clockwise, so sine and cosine swap. At 90 degrees the first gives (47, 27) and
    // the second (27, 7).
    const double dx = orientation == kRotorMathematical ? std::cos(a) : std::sin(a);
    const double dy = orientation == kRotorMathematical ? std::sin(a) : std::cos(a);
    // The vertical part is subtracted because window coordinates grow downwards.
    return {27 + static_cast<int>(std::lround(dx * 20)), 27 - static_cast<int>(std::lround(dy * 20))};
}

TEST(RotorAngle, CountsWholeTurnsNearestTheOldAngle) {
    struct TCase {
        int orientation;
        double old;
        double pointer; // direction of the pointer (a pixel point, so within 2 degrees)
        double want;
    };
    // The result is the angle in the pointer's direction that lies closest to the old one. From
    // 350 with the pointer at 10, 370 is 20 away and 10 is 340 away, so 370 wins.
    const TCase cases[] = {
        {kRotorMathematical, 0, 90, 90},     {kRotorMathematical, 350, 10, 370},  {kRotorMathematical, 370, -10, 350},
        {kRotorMathematical, -170, 170, -190}, {kRotorMathematical, 720, 45, 765}, {kRotorMathematical, 0, -135, -135},
        {kRotorCompass, 0, 90, 90},          {kRotorCompass, 270, 0, 360},        {kRotorCompass, -90, 180, -180},
    };
    for (const TCase& c : cases) {
        TRotorState s;
        // A side of 54 puts the centre at (27, 27), where At draws its circle.
        s.Width = s.Height = 54;
        s.Orientation = c.orientation;
        EXPECT_NEAR(RotorAngleFromPointer(s, At(c.pointer, c.orientation), c.old), c.want, 2)
            << "orientation " << c.orientation << " old " << c.old << " pointer " << c.pointer;
    }
}

TEST_F(Rotor, DraggingInCirclesCountsTurns) {
    struct TCase {
        const char* name;
        int orientation;
        int stepDegrees; // direction of travel, 45 degrees a step
        int turns;
        double want;
    };
    const TCase cases[] = {
        {"two turns clockwise, 0 points up", kRotorCompass, 45, 2, 720},
        {"two turns counter-clockwise, 0 points up", kRotorCompass, -45, 2, -720},
        {"one turn counter-clockwise, 0 points right", kRotorMathematical, 45, 1, 360},
        {"one turn clockwise, 0 points right", kRotorMathematical, -45, 1, -360},
    };
    for (const TCase& c : cases) {
        HWindow rotor = Make(kRotorClass, {10, 10, 64, 64}, 43);
        GetRotorState(rotor)->Orientation = c.orientation;
        SetRotorAngle(rotor, 0);
        notes.clear();
        HeadlessMouseDown(rotor, At(0, c.orientation));
        EXPECT_EQ(GetCapture(), rotor) << c.name;
        EXPECT_EQ(GetFocus(), rotor) << c.name;
        // Steps of 45 degrees stay well below half a turn, beyond which the nearest angle would
        // lie in the other direction. Eight of them make one turn.
        for (int k = 1; k <= 8 * c.turns; ++k) HeadlessMouseMove(rotor, At(k * c.stepDegrees, c.orientation));
        Release(rotor, At(8 * c.turns * c.stepDegrees, c.orientation));
        EXPECT_NEAR(GetRotorState(rotor)->Angle, c.want, 0.01) << c.name;
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
        ASSERT_GE(notes.size(), 3u) << c.name;
        EXPECT_EQ(notes[0], (TControlNote{WM_COMMAND, 1, 43, 0})) << c.name;
        EXPECT_EQ(notes[1].Message, unsigned(WM_HSCROLL)) << c.name;
        EXPECT_EQ(notes[1].Code, SB_THUMBPOSITION) << c.name;
        EXPECT_EQ(notes.back().Code, SB_ENDSCROLL) << c.name;
        // The press has given the first two notes and the release the last, so what lies between
        // comes from the moves.
        for (std::size_t i = 2; i + 1 < notes.size(); ++i) EXPECT_EQ(notes[i].Code, SB_THUMBTRACK) << c.name;
        DestroyWindow(rotor);
    }
}

TEST_F(Rotor, DisabledRotorIgnoresTheMouse) {
    HWindow rotor = Make(kRotorClass, {10, 10, 64, 64}, 43);
    SetRotorAngle(rotor, 30);
    SetRotorEnabled(rotor, false);
    HeadlessMouseDown(rotor, At(90, kRotorMathematical));
    HeadlessMouseMove(rotor, At(180, kRotorMathematical));
    Release(rotor, At(180, kRotorMathematical));
    EXPECT_EQ(GetRotorState(rotor)->Angle, 30);
    EXPECT_TRUE(notes.empty());
}

} // namespace
