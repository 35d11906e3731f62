#include "tests/ui/controls_fixture.h"

namespace {

using ControlGestures = ValueControls;

// A gesture that loses the mouse to another window still ends with a report,
// so the owner's begin (code 4) always gets its end (code 8).
TEST_F(ControlGestures, LosingTheMouseMidGestureEndsIt) {
    struct TCase {
        const char* cls;
        TGuiRect rect;
        TPoint press;
    };
    const TCase cases[] = {
        {kSliderClass, {10, 10, 210, 26}, {50, 5}},
        {kValueEditClass, {10, 10, 70, 28}, {20, 9}},
        {kRotorClass, {10, 10, 64, 64}, {40, 20}},
    };
    for (const TCase& c : cases) {
        HWindow w = Make(c.cls, c.rect, 9);
        notes.clear();
        HeadlessMouseDown(w, c.press);
        ASSERT_EQ(GetCapture(), w) << c.cls;
        SetCapture(parent);
        PumpMessages();
        ASSERT_FALSE(notes.empty()) << c.cls;
        EXPECT_EQ(notes.back().Code, SB_ENDSCROLL) << c.cls;
        // The release that follows reports nothing more.
        const std::size_t count = notes.size();
        ReleaseCapture();
        Release(w, c.press);
        EXPECT_EQ(notes.size(), count) << c.cls;
        DestroyWindow(w);
    }
}

} // namespace
