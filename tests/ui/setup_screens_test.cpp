// Pictures of the setup dialog for the eye, one per kind of object (the rows
// differ by type) and one with a choice list open: screens/setup-*.png.
#include <string>

#include "params/catalogue.h"
#include "params/tracks.h"
#include "setup_script.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_state.h"
#include "ui/timeline/param_row.h"

namespace {

std::string ScreenPath(const std::string& name) {
    return std::string(VT_SCREENS_DIR) + "/setup-" + name + ".png";
}

// Opens the group rows carrying these tags through the stored row states, as a
// dialog closed with them open would.
void OpenGroups(TLensSettings& s, std::initializer_list<int> rows) {
    for (int row : rows) s.TreeItemState[row] = 0x3E | 0x01;
}

struct TLook {
    const char* Name;
    std::vector<std::pair<int, double>> Values;
    std::initializer_list<int> OpenRows; // row numbers of groups to show open
    int WheelNotches;                    // turns of the wheel towards the user over the tree
};

TEST(SetupScreens, OneForEveryKindOfObject) {
    const TLook looks[] = {
        {"lens", {{kObjectType, 4}}, {3, 10}, 0},
        {"crystal", {{kObjectType, 17}}, {10, 33}, 0},
        {"3d-object", {{kObjectType, 22}, {kSource, 1}}, {3, 61}, 0},
        {"particles", {{kObjectType, 0}, {kParticles, 1}}, {71}, 6},
    };
    for (const TLook& look : looks) {
        SCOPED_TRACE(look.Name);
        TSetupHost host;
        for (const auto& [index, value] : look.Values) SetTrackValue(TrackAt(host.Settings(), index), value, 0);
        OpenGroups(host.Settings(), look.OpenRows);
        TSetupScript script({[&] {
            ASSERT_TRUE(SetupState().Dialog);
            if (look.WheelNotches) {
                HWindow tree = SetupState().ParamTree->Window;
                SetFocus(tree); // the wheel turns the window with the focus
                TPoint centre{100, 100};
                ClientToScreen(tree, &centre);
                for (int i = 0; i < look.WheelNotches; ++i) InjectMouseWheel(centre, -WHEEL_DELTA);
                PumpMessages();
            }
            EXPECT_TRUE(SaveWindowPng(SetupState().Dialog, ScreenPath(look.Name)));
        }});
        host.RunSetup();
        EXPECT_TRUE(script.Finished());
    }
}

TEST(SetupScreens, AnOpenChoiceList) {
    TSetupHost host;
    TSetupScript script({
        [&] {
            HWindow row = SetupState().ParamRows[kObjectType];
            ASSERT_TRUE(row);
            TParamRow* state = ParamRowOf(row);
            ASSERT_TRUE(state && state->Choice);
            TGuiRect r;
            GetClientRect(state->Choice, &r);
            HeadlessClick(state->Choice, {r.Width() - 8, r.Height() / 2});
        },
        [&] {
            // The list is a window of its own above the dialog: picture the screen around both.
            TGuiRect dialog;
            GetWindowRect(SetupState().Dialog, &dialog);
            TGuiRect area = dialog;
            for (HWindow w : TopLevelWindows()) {
                TGuiRect r;
                if (w != SetupState().Dialog && IsWindowVisible(w) && GetWindowRect(w, &r)) area = area.Union(r);
            }
            const TBitmap screen = CaptureScreenImage();
            area = area.Intersect({0, 0, screen.width, screen.height});
            TBitmap cut(area.Width(), area.Height());
            for (int y = 0; y < cut.height; ++y)
                for (int x = 0; x < cut.width; ++x) cut.Row(y)[x] = screen.At(area.left + x, area.top + y);
            EXPECT_TRUE(SaveBitmapPng(ScreenPath("choice-popup"), cut));
            HeadlessKey(VK_ESCAPE);
        },
    });
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
}

} // namespace
