/*
 * Checks the value edit control in two layers: first the plain functions that pick a step, format
 * time codes and read typed text, then real control windows driven by headless mouse and keyboard
 * input. The window tests share one pattern: make a control, give it a value and range, clear the
 * recorded notes, send input, then compare the control's state and the notes. Clearing comes after
 * the setup and before the input, so that just the input's own notes are compared. The time code
 * test works on the shared setup state and has to put it back.
 */
#include "tests/ui/controls_fixture.h"

#include "ui/dialog/setup_state.h"

namespace {

using ValueEdit = ValueControls;

// A given step of 0 or -1 leaves the choice to the range: 0 .. 3 moves in tenths, 0 .. 20000 in
// fives. A positive step is kept but fitted to mode and range: in integer mode 2.5 becomes 2 and
// 0.4 is raised to 1, and a step of 10 over a range of 0.5 is cut to 0.5. An empty range such as 5
// .. 5 gives 0.
TEST(ValueEditStep, FollowsRangeModeAndGivenStep) {
    struct TCase {
        double step, min, max;
        int mode;
        double want;
    };
    const TCase cases[] = {
        {0, 0, 0.05, kEditModeReal, 0.001}, {0, 0, 0.5, kEditModeReal, 0.01},  {0, 0, 3, kEditModeReal, 0.1},
        {0, 0, 100, kEditModeReal, 1},      {0, 0, 20000, kEditModeReal, 5},   {0, 0, 3, kEditModeInteger, 1},
        {0, 0, 20000, kEditModeInteger, 5}, {0, 0, 0.5, kEditModeTimeCode, 0.5}, {-1, 0, 100, kEditModeTimeCode, 1},
        {2.5, 0, 100, kEditModeReal, 2.5},  {2.5, 0, 100, kEditModeInteger, 2}, {0.4, 0, 100, kEditModeInteger, 1},
        {10, 0, 0.5, kEditModeReal, 0.5},   {0, 5, 5, kEditModeReal, 0},
    };
    for (const TCase& c : cases)
        EXPECT_DOUBLE_EQ(EditStepFor(c.step, c.min, c.max, c.mode), c.want)
            << "step " << c.step << " range " << c.min << " .. " << c.max << " mode " << c.mode;
}

TEST(ValueEditTimeCode, FormatsAndReadsAtTheDialogsFrameRate) {
    TSetupState& st = SetupState();
    st.RateScale = 30;
    st.RateSampleSize = 1;
    st.ClipLength = 100000;
    // At 30 frames per second 3907 is 130 seconds and 7 frames, which is 2 minutes, 10 seconds and
    // 7 frames.
    EXPECT_EQ(FormatTimeCode(3907), "0:02:10:07");
    EXPECT_EQ(FormatTimeCode(0), "0:00:00:00");
    // One hour is 3600 * 30 = 108000 frames; the other 59 are one second and 29 frames.
    EXPECT_EQ(FormatTimeCode(108000 + 59), "1:00:01:29");
    EXPECT_EQ(ParseEditText("0:02:10:07", kEditModeTimeCode), 3907);
    EXPECT_EQ(ParseEditText("0:02:10", kEditModeTimeCode), 3900) << "missing frames count as 0";
    EXPECT_EQ(ParseEditText("", kEditModeTimeCode), 0);
    // The text stands for 1079999 frames, far above the clip length of 100000.
    EXPECT_EQ(ParseEditText("9:59:59:29", kEditModeTimeCode), 100000) << "limited to the clip length";
    EXPECT_EQ(ParseEditText("0:2:10:7", kEditModeTimeCode), 3907) << "fields typed short";
    EXPECT_EQ(ParseEditText("0:02:10:07 x", kEditModeTimeCode), 3907);
    // The minutes field stops at the "a" and reads 0, so the later 1 is lost: 5 seconds * 30 + 3
    // frames = 153.
    EXPECT_EQ(ParseEditText("0:0a1:5:3", kEditModeTimeCode), 153) << "digits after a stray character are ignored";
    // Ten hours are 36000 * 30 = 1080000 frames, so the limit has to be raised or the result would
    // be cut to 100000.
    st.ClipLength = 2000000;
    EXPECT_EQ(ParseEditText("10:00:00:00", kEditModeTimeCode), 1080000) << "ten hours and more";
    // 29.97 frames per second counts in whole frames of 30; a rate of 0 cannot divide by zero.
    st.RateScale = 2997;
    st.RateSampleSize = 100;
    EXPECT_EQ(FormatTimeCode(3907), "0:02:10:07");
    st.RateScale = 0;
    st.RateSampleSize = 0;
    // With a rate of 0 the frames count as one per second: 65 becomes 1 minute 5 seconds and the
    // frame field stays 0.
    EXPECT_EQ(FormatTimeCode(65), "0:01:05:00");
    // The state outlives this test, so the defaults go back for the tests that follow. EXPECT
    // checks carry on after a failure, so this line is reached even then.
    st = TSetupState{};
}

TEST(ValueEditText, ReadsTheLeadingDecimalNumber) {
    struct TCase {
        const char* text;
        double want;
    };
    // Reading stops at the first character that cannot continue a decimal number, so "2e" gives 2
    // and "0x10" gives 0. A plain strtod would take "nan", "inf" and the hexadecimal form as
    // numbers, so these cases keep it from being used unguarded.
    const TCase cases[] = {
        {"3.25", 3.25}, {"  -7.5 cm", -7.5}, {"+4", 4},  {"12abc", 12}, {".5", 0.5}, {"5.", 5},
        {"1e2", 100},   {"2e", 2},           {"abc", 0}, {"", 0},       {"-", 0},    {"nan", 0},
        {"inf", 0},     {"0x10", 0},
    };
    for (const TCase& c : cases) EXPECT_EQ(ParseEditText(c.text, kEditModeReal), c.want) << '"' << c.text << '"';
}

TEST_F(ValueEdit, SetValueClampsRoundsAndFormats) {
    struct TCase {
        double value, min, max;
        int mode;
        const char* text;
        double wantValue;
    };
    // Clamping comes before rounding: 12.7 is cut to 12.6 and then rounds to 13, just above the
    // maximum. Halves go towards zero here, 2.5 to 2 and -3.5 to -3. Real mode shortens the text
    // alone and keeps 3.14159 as the value. A range given the wrong way round, 10 .. -10, still
    // holds 50 to 10.
    const TCase cases[] = {
        {2.5, 0, 10, kEditModeInteger, "2", 2},   {3.14159, 0, 10, kEditModeReal, "3.14", 3.14159},
        {50, 10, -10, kEditModeReal, "10.00", 10}, {-3.5, -10, 10, kEditModeInteger, "-3", -3},
        {12.7, 0.4, 12.6, kEditModeInteger, "13", 13},
    };
    HWindow edit = Make(kValueEditClass, {10, 10, 70, 28}, 7);
    for (const TCase& c : cases) {
        SetEditValue(edit, c.value, c.min, c.max, 0, c.mode);
        const TValueEditState* e = GetValueEditState(edit);
        EXPECT_STREQ(e->Text, c.text);
        EXPECT_EQ(e->Value, c.wantValue) << c.text;
    }
    SetEditValue(edit, 7.25, 0, 10, 0, kEditModeReal);
    // Changing the mode must rewrite the text at once, without a new SetEditValue.
    SetEditMode(edit, kEditModeInteger);
    EXPECT_STREQ(GetValueEditState(edit)->Text, "7");
    // Posted messages are delivered first, so a late note would be caught too. Values set by code
    // must not be reported as if the user had changed them.
    PumpMessages();
    EXPECT_TRUE(notes.empty());
}

TEST_F(ValueEdit, ClickBelowTheThresholdTypesDragAboveItChangesTheValue) {
    struct TCase {
        const char* name;
        TPoint moveTo;
        bool typing;
        double value; // after the release
        std::vector<unsigned> codes;
    };
    // Range 0 .. 100 real: step 1 per pixel.
    const TCase cases[] = {
        {"still", {20, 9}, true, 40, {SB_THUMBPOSITION}},
        {"2 and 2 pixels (squared 8) still clicks", {22, 11}, true, 40, {SB_THUMBPOSITION}},
        {"3 pixels (squared 9) drags", {23, 9}, false, 43, {SB_THUMBPOSITION, SB_THUMBTRACK, SB_ENDSCROLL}},
        {"3 pixels left", {17, 9}, false, 37, {SB_THUMBPOSITION, SB_THUMBTRACK, SB_ENDSCROLL}},
        {"straight up drags without change", {20, 6}, false, 40, {SB_THUMBPOSITION, SB_THUMBTRACK, SB_ENDSCROLL}},
    };
    for (const TCase& c : cases) {
        // Each case needs a fresh control, since a click leaves the text box open with the focus
        // in it.
        HWindow edit = Make(kValueEditClass, {10, 10, 70, 28}, 7);
        SetEditValue(edit, 40, 0, 100, 0, kEditModeReal);
        notes.clear();
        HeadlessMouseDown(edit, {20, 9});
        EXPECT_EQ(GetValueEditState(edit)->State, kEditPressed) << c.name;
        HeadlessMouseMove(edit, c.moveTo);
        Release(edit, c.moveTo);
        const TValueEditState* e = GetValueEditState(edit);
        EXPECT_EQ(e->State, c.typing ? kEditTyping : kEditIdle) << c.name;
        EXPECT_EQ(IsWindowVisible(e->TextBox), c.typing) << c.name;
        if (c.typing) {
            EXPECT_EQ(GetFocus(), e->TextBox) << c.name;
            EXPECT_EQ(GetWindowText(e->TextBox), "40.00") << c.name;
        }
        EXPECT_EQ(e->Value, c.value) << c.name;
        EXPECT_EQ(Codes(), c.codes) << c.name;
        DestroyWindow(edit);
    }
}

TEST_F(ValueEdit, DraggingClampsAndRoundsInStepsOfTheRange) {
    struct TCase {
        const char* name;
        double min, max;
        int mode;
        double start;
        int dx;
        double want;
    };
    // With a range of 0.05 the step is 0.001, so 10 pixels add 0.01. In the integer case the first
    // move is 5 / 2 = 2 pixels, still below the threshold; the second stands 5 pixels from the
    // press and is clamped to 3.
    const TCase cases[] = {
        {"0 .. 0.05 in thousandths", 0, 0.05, kEditModeReal, 0.01, 10, 0.02},
        {"0 .. 20000 in fives", 0, 20000, kEditModeReal, 100, 10, 150},
        {"integer 0 .. 3 in ones", 0, 3, kEditModeInteger, 0, 2 + 3, 3},
        {"clamped at the minimum", -10, 10, kEditModeReal, 0, -60, -10},
    };
    for (const TCase& c : cases) {
        HWindow edit = Make(kValueEditClass, {10, 10, 150, 28}, 7);
        SetEditValue(edit, c.start, c.min, c.max, 0, c.mode);
        notes.clear();
        // Pressing at 70 leaves room on both sides: even the drag of 60 pixels to the left ends at
        // 10, inside the control.
        HeadlessMouseDown(edit, {70, 9});
        // The first move past the threshold counts from the press point, later ones from the last point.
        HeadlessMouseMove(edit, {70 + c.dx / 2, 9});
        HeadlessMouseMove(edit, {70 + c.dx, 9});
        HeadlessMouseUp(edit, {70 + c.dx, 9});
        // Steps such as 0.001 have no exact binary form, so the sum is compared with a tolerance.
        EXPECT_NEAR(GetValueEditState(edit)->Value, c.want, 1e-9) << c.name;
        // ASSERT leaves the test here, because back() on an empty list is undefined.
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.back().Code, SB_ENDSCROLL) << c.name;
        DestroyWindow(edit);
    }
}

TEST_F(ValueEdit, TypedTextIsReadClampedAndReported) {
    struct TCase {
        const char* name;
        int mode;
        const char* typed;
        unsigned key;
        double want;
        const char* text;
    };
    // The typed text has to replace the old "40.00" and not join it, or 3.25 could not come out.
    // In the long number the 9 lies beyond the nineteenth character; the exact comparison with 0
    // would notice it if it were read.
    const TCase cases[] = {
        {"a number", kEditModeReal, "3.25", VK_RETURN, 3.25, "3.25"},
        {"not a number gives 0", kEditModeReal, "abc", VK_RETURN, 0, "0.00"},
        {"above the range", kEditModeReal, "250", VK_RETURN, 100, "100.00"},
        {"below the range", kEditModeReal, "-250x", VK_RETURN, -100, "-100.00"},
        {"integer mode rounds", kEditModeInteger, "2.5", VK_RETURN, 2, "2"},
        {"only 19 characters are read", kEditModeReal, "0.00000000000000000009", VK_RETURN, 0, "0.00"},
        {"Escape keeps the old value", kEditModeReal, "77", VK_ESCAPE, 40, "40.00"},
    };
    for (const TCase& c : cases) {
        HWindow edit = Make(kValueEditClass, {10, 10, 70, 28}, 7);
        SetEditValue(edit, 40, -100, 100, 0, c.mode);
        HeadlessClick(edit, {20, 9});
        notes.clear();
        HeadlessType(c.typed);
        HeadlessKey(c.key);
        const TValueEditState* e = GetValueEditState(edit);
        EXPECT_EQ(e->State, kEditIdle) << c.name;
        EXPECT_FALSE(IsWindowVisible(e->TextBox)) << c.name;
        EXPECT_EQ(GetFocus(), edit) << c.name;
        EXPECT_EQ(e->Value, c.want) << c.name;
        EXPECT_STREQ(e->Text, c.text) << c.name;
        // Escape also sends the end note, carrying the unchanged 40, so the receiver learns that
        // typing is over.
        EXPECT_EQ(notes, (std::vector<TControlNote>{{WM_HSCROLL, SB_ENDSCROLL, 7, c.want}})) << c.name;
        DestroyWindow(edit);
    }
}

TEST_F(ValueEdit, LosingTheFocusWhileTypingTakesTheText) {
    HWindow edit = Make(kValueEditClass, {10, 10, 70, 28}, 7);
    HWindow other = Make(kValueEditClass, {10, 40, 70, 58}, 8);
    SetEditValue(edit, 1, 0, 10, 0, kEditModeReal);
    HeadlessClick(edit, {20, 9});
    HeadlessType("6.5");
    notes.clear();
    SetFocus(other);
    PumpMessages();
    const TValueEditState* e = GetValueEditState(edit);
    EXPECT_EQ(e->Value, 6.5);
    EXPECT_EQ(e->State, kEditIdle);
    EXPECT_FALSE(IsWindowVisible(e->TextBox));
    // Return and Escape give the focus back to the control, but here the user chose another window
    // and must keep it.
    EXPECT_EQ(GetFocus(), other);
    EXPECT_EQ(notes, (std::vector<TControlNote>{{WM_HSCROLL, SB_ENDSCROLL, 7, 6.5}}));
}

TEST_F(ValueEdit, EnterInTheTextBoxDoesNotReachTheDialog) {
    HWindow edit = Make(kValueEditClass, {10, 10, 70, 28}, 7);
    HWindow box = GetValueEditState(edit)->TextBox;
    // A dialog asks this before it handles a key itself. Without the flag Enter would press the
    // default button instead of ending the typing.
    EXPECT_NE(SendMessage(box, WM_GETDLGCODE) & DLGC_WANTALLKEYS, 0u);
}

TEST_F(ValueEdit, DisabledEditIgnoresTheMouse) {
    HWindow edit = Make(kValueEditClass, {10, 10, 70, 28}, 7);
    SetEditValue(edit, 5, 0, 10, 0, kEditModeReal);
    SetEditEnabled(edit, false);
    HeadlessMouseDown(edit, {20, 9});
    // 20 pixels would be a clear drag on an enabled control.
    HeadlessMouseMove(edit, {40, 9});
    HeadlessMouseUp(edit, {40, 9});
    const TValueEditState* e = GetValueEditState(edit);
    EXPECT_EQ(e->State, kEditIdle);
    EXPECT_EQ(e->Value, 5);
    EXPECT_TRUE(notes.empty());
}

} // namespace
