// The setup dialog snapping to the player's edges and the screen corner.
#include <gtest/gtest.h>

#include "ui/dialog/window_snap.h"

namespace {

TEST(WindowSnap, EdgesWithinNinePixelsSnapTenDoNot) {
    const TGuiRect player{400, 100, 700, 400};
    struct TCase {
        const char* Name;
        TGuiRect Dialog;
        TPoint Expected;
    } const cases[] = {
        {"9 px right of the player's right edge", {709, 250, 1000, 500}, {700, 250}},
        {"9 px left of it", {691, 250, 1000, 500}, {700, 250}},
        {"10 px right of it", {710, 250, 1000, 500}, {710, 250}},
        {"top 9 px below the player's top", {900, 109, 1200, 400}, {900, 100}},
        {"top 10 px below it", {900, 110, 1200, 400}, {900, 110}},
        {"left 9 px from the player's left", {409, 500, 700, 800}, {400, 500}},
        {"top 9 px above the player's bottom", {100, 391, 400, 700}, {100, 400}},
        {"right and bottom together", {705, 404, 1000, 700}, {700, 400}},
        {"far from everything", {100, 600, 400, 900}, {100, 600}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SnapPosition(player, c.Dialog), c.Expected);
    }
}

TEST(WindowSnap, TheScreenCornerWinsOverThePlayer) {
    // The player's right edge at 3 would catch the dialog's left edge at 5; the screen edge still wins.
    EXPECT_EQ(SnapPosition({-200, 300, 3, 600}, {5, 500, 300, 800}), (TPoint{0, 500}));
    EXPECT_EQ(SnapPosition({400, 100, 700, 400}, {300, -4, 600, 300}), (TPoint{300, 0}));
    EXPECT_EQ(SnapPosition({400, 100, 700, 400}, {-9, 9, 300, 300}), (TPoint{0, 0}));
}

} // namespace
