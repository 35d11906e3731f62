/*
 * Checks the slider control at three levels: the numbers it stores, the rectangles it derives from
 * them, and the notifications it sends while the mouse drags it. Each test makes a slider of 200 x
 * 16 pixels with control id 40, sets it up through the setter functions and reads the outcome from
 * GetSliderState. Mouse input comes from the headless helpers, and the resulting reports gather in
 * notes, which a test clears between gestures. Setting a value from code must leave notes empty.
 */
#include "tests/ui/controls_fixture.h"

namespace {

using Slider = ValueControls;

TEST_F(Slider, SetValueOrdersTheRangeAndRoundsIntegerSliders) {
    struct TCase {
        const char* name;
        double value, min, max;
        bool real;
        double wantValue, wantMin, wantMax;
    };
    // Integer sliders round the ends as well as the value: 0.4 .. 10.6 becomes 0 .. 11 and 10.4
    // becomes 10. Ties go toward zero, so 2.5 gives 2 and -2.5 gives -2.
    const TCase cases[] = {
        {"reversed range behaves as 1 .. 5", 3, 5, 1, true, 3, 1, 5},
        {"value below a reversed range", 0, 5, 1, true, 1, 1, 5},
        {"integer 2.5 takes the tie toward zero", 2.5, 0, 10, false, 2, 0, 10},
        {"integer 2.51 rounds up", 2.51, 0, 10, false, 3, 0, 10},
        {"integer -2.5 toward zero", -2.5, -10, 10, false, -2, -10, 10},
        {"integer range ends rounded, value clamped again", 10.4, 0.4, 10.6, false, 10, 0, 11},
        {"real values stay fractions", 2.5, 0, 10, true, 2.5, 0, 10},
        {"value above the range", 50, 0, 10, true, 10, 0, 10},
    };
    // One slider serves all cases, so each call must fully replace the range and value left by the
    // one before.
    HWindow slider = Make(kSliderClass, {10, 10, 210, 26}, 40);
    for (const TCase& c : cases) {
        SetSliderValue(slider, c.value, c.min, c.max, c.real);
        const TSliderState* s = GetSliderState(slider);
        EXPECT_EQ(s->Value, c.wantValue) << c.name;
        EXPECT_EQ(s->Minimum, c.wantMin) << c.name;
        EXPECT_EQ(s->Maximum, c.wantMax) << c.name;
    }
    PumpMessages();
    EXPECT_TRUE(notes.empty()) << "setting from outside never reports";
}

TEST_F(Slider, MarkedRangeIsClampedAndOrdered) {
    HWindow slider = Make(kSliderClass, {10, 10, 210, 26}, 40);
    SetSliderValue(slider, 0, 0, 100, false);
    // The ends are clamped to 0 .. 100 and put in order: 150 and 20 become 20 and 100.
    SetSliderMarkedRange(slider, true, 150, 20);
    // This points at the live state, so the checks after the next call see the new marks without
    // fetching it again.
    const TSliderState* s = GetSliderState(slider);
    EXPECT_EQ(s->MarkStart, 20);
    EXPECT_EQ(s->MarkEnd, 100);
    EXPECT_EQ(s->ShowMarkedRange, 1);
    // The marks are stored even while their display is switched off.
    SetSliderMarkedRange(slider, false, -5, 30);
    EXPECT_EQ(s->MarkStart, 0);
    EXPECT_EQ(s->MarkEnd, 30);
}

TEST_F(Slider, LayoutFollowsValueMarkedRangeAndGlyph) {
    // 200 x 16: thumb square of 16, travel 200 - 16 - 1; with a marked range d = 8 + 4 = 12.
    struct TCase {
        const char* name;
        double value;
        bool marked;
        int glyph;
        TGuiRect thumb, track, mark;
    };
    // Half way without marks is 50 / 100 x 183 = 91.5, cut to 91. With marks the travel is 200 -
    // 12 - 1 = 187, giving 93. The mark fits the 188-pixel track: 6 + 47 = 53 and 6 + 141 = 147.
    // Glyph 1 flips the layout top to bottom, so a track at 12 .. 13 moves to 3 .. 4.
    const TCase cases[] = {
        {"start", 0, false, 3, {0, 0, 16, 16}, {8, 12, 192, 13}, {}},
        {"half way", 50, false, 3, {91, 0, 107, 16}, {8, 12, 192, 13}, {}},
        {"end", 100, false, 3, {183, 0, 199, 16}, {8, 12, 192, 13}, {}},
        {"mirrored", 50, false, 1, {91, 0, 107, 16}, {8, 3, 192, 4}, {}},
        {"marked range 25 .. 75", 50, true, 3, {93, 0, 105, 12}, {6, 9, 194, 16}, {53, 9, 147, 16}},
        {"marked and mirrored", 50, true, 1, {93, 4, 105, 16}, {6, 0, 194, 7}, {53, 0, 147, 7}},
    };
    HWindow slider = Make(kSliderClass, {10, 10, 210, 26}, 40);
    for (const TCase& c : cases) {
        SetSliderThumbGlyph(slider, c.glyph);
        SetSliderValue(slider, c.value, 0, 100, true);
        SetSliderMarkedRange(slider, c.marked, 25, 75);
        const TSliderState* s = GetSliderState(slider);
        EXPECT_EQ(s->ThumbRect, c.thumb) << c.name;
        EXPECT_EQ(s->TrackRect, c.track) << c.name;
        // Without a marked range the rectangle is not compared, so the empty ones in the table are
        // only fillers.
        if (c.marked) {
            EXPECT_EQ(s->MarkRect, c.mark) << c.name;
        }
    }
}

TEST_F(Slider, DragReportsPressTrackAndEndWithTheValue) {
    HWindow slider = Make(kSliderClass, {10, 10, 210, 26}, 40);
    SetSliderValue(slider, 0, 0, 182, false);
    // Thumb 16 wide, travel 200 - 16 - 2 = 182 pixels: one unit per pixel past x = 8.
    HeadlessMouseDown(slider, {8 + 50, 5});
    EXPECT_EQ(GetFocus(), slider);
    // The capture is what lets the moves to 400 and -30, outside the slider, still reach it.
    EXPECT_EQ(GetCapture(), slider);
    HeadlessMouseMove(slider, {8 + 120, 9});
    HeadlessMouseMove(slider, {400, 9}); // far right: clamped to the end
    HeadlessMouseUp(slider, {-30, 9});   // moves far left (the start), then releases
    EXPECT_EQ(GetCapture(), nullptr);
    // The release first moves the mouse, so a last track note with 0 comes before the end note.
    const std::vector<TControlNote> want = {{WM_HSCROLL, SB_THUMBPOSITION, 40, 50},
                                            {WM_HSCROLL, SB_THUMBTRACK, 40, 120},
                                            {WM_HSCROLL, SB_THUMBTRACK, 40, 182},
                                            {WM_HSCROLL, SB_THUMBTRACK, 40, 0},
                                            {WM_HSCROLL, SB_ENDSCROLL, 40, 0}};
    EXPECT_EQ(notes, want);
    // An integer slider never reports a fraction.
    notes.clear();
    SetSliderValue(slider, 0, 0, 10, false);
    HeadlessClick(slider, {8 + 45, 5}); // ratio 45 / 182 of 10 = 2.47
    // A click makes two notes, one for the press and one for the release.
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].Value, 2);
    // A quick second click (a double click to the window system) is a press too.
    notes.clear();
    HeadlessDoubleClick(slider, {8 + 91, 5});
    EXPECT_EQ(Codes(), (std::vector<unsigned>{SB_THUMBPOSITION, SB_ENDSCROLL, SB_THUMBPOSITION, SB_ENDSCROLL}));
    // 91 / 182 of 10 is exactly 5.
    EXPECT_EQ(GetSliderState(slider)->Value, 5);
    // Moving the mouse without a press changes nothing.
    notes.clear();
    HeadlessMouseMove(slider, {150, 5});
    EXPECT_TRUE(notes.empty());
}

TEST_F(Slider, DisabledSliderIgnoresTheMouse) {
    HWindow slider = Make(kSliderClass, {10, 10, 210, 26}, 40);
    SetSliderValue(slider, 30, 0, 100, true);
    SetSliderEnabled(slider, false);
    HeadlessMouseDown(slider, {150, 5});
    HeadlessMouseMove(slider, {160, 5});
    HeadlessMouseUp(slider, {160, 5});
    EXPECT_TRUE(notes.empty());
    // Had the press at 150 been accepted, the value would have left 30.
    EXPECT_EQ(GetSliderState(slider)->Value, 30);
    EXPECT_EQ(GetCapture(), nullptr);
}

} // namespace
