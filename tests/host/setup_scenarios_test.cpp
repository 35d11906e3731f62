// The setup windows on a private Xvfb, driven with xdotool as a user drives
// them: each scenario opens `vitrelle setup`, acts, confirms or cancels, and
// checks the saved record and the pixels of window captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>

#include "tests/host/program_driver.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

namespace {

const std::string kCaption = "Orvanne Vitrelle";

// Places in the windows, client coordinates, as they open by default. The
// dialog's tree sits at (10, 50) with 20-pixel rows: Preview Quality, Cut Alpha
// Channel, Object Type, Position, Geometry; Geometry's first row is Size, which
// opens to four rows with its slider. The timeline's tree starts at y 44 under
// the ruler, which lies at x 290.
constexpr int kDialogObjectTypeX = 220, kDialogObjectTypeY = 99, kDialogObjectTypeBottom = 107; // its choice box
constexpr int kDialogGeometryBoxX = 18, kDialogGeometryBoxY = 140;
constexpr int kDialogSizeBoxY = 160, kDialogSizeEditX = 191;
constexpr int kDialogOkX = 53, kDialogOkY = 318;                 // the middle of the OK button
constexpr int kTimelineGeometryBoxX = 8, kTimelineGeometryBoxY = 134;
constexpr int kTimelineSizeMarkersY = 144 + 10; // the middle of the Size row's marker strip
constexpr int kRulerLeft = 290, kLineLeft = 299, kOverviewBottom = 18, kRulerHeight = 44;
constexpr int kZoomInX = 274, kZoomInFromBottom = 11;

bool PollFor(const std::function<bool()>& done, double seconds = 5) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

std::uint32_t Pixel(const TTestImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= image.Width || y >= image.Height) return 0xFFFFFFFFu;
    const std::uint8_t* p = &image.Pixels[(std::size_t(y) * std::size_t(image.Width) + std::size_t(x)) * 4];
    return std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// Centres of the keyframe markers on one row of a capture: runs 7 to 13 pixels
// wide of anything but the strip's own colour (a marker is 11 wide, the
// current-frame line 1; a run that reaches `right` is the area past the clip).
std::vector<int> MarkerCentres(const TTestImage& image, int y, int left, int right) {
    if (left >= right) return {};
    std::map<std::uint32_t, int> counts;
    for (int x = left; x < right; ++x) ++counts[Pixel(image, x, y)];
    const std::uint32_t strip =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    std::vector<int> centres;
    for (int x = left; x < right;) {
        if (Pixel(image, x, y) == strip) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < right && Pixel(image, x, y) != strip) ++x;
        if (x < right && x - start >= 7 && x - start <= 13) centres.push_back((start + x - 1) / 2);
    }
    return centres;
}

// What a window manager's close button sends.
bool RequestClose(const std::string& display, const std::string& window) {
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = std::stoul(window);
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(dpy, ev.xclient.window, False, NoEventMask, &ev) != 0;
    XCloseDisplay(dpy);
    return sent;
}

bool Dark(std::uint32_t rgb) { return ((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF) < 200; }

// The ruler's long tick (rows 37 to its bottom) at column x of a timeline capture.
bool RulerTickAt(const TTestImage& timeline, int x) {
    for (int y = 37; y < 43; ++y)
        if (!Dark(Pixel(timeline, x, y))) return false;
    return true;
}

class SetupScenario : public ::testing::Test {
  protected:
    void SetUp() override {
        if (FindProgram("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
        if (FindProgram("xwd").empty()) GTEST_SKIP() << "xwd is not installed";
        if (!Server.Start()) GTEST_SKIP() << "Xvfb is not available";
        const char* bin = std::getenv("VITRELLE_BIN");
        ASSERT_NE(bin, nullptr) << "VITRELLE_BIN must point at the built products";
        Bin = std::string(bin) + "/vitrelle";
        char pattern[] = "/tmp/vitrelle-scenario-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        Folder = pattern;
    }
    void TearDown() override {
        Setup.Kill();
        if (!Folder.empty()) fs::remove_all(Folder);
    }

    std::string Path(const std::string& name) const { return Folder + "/" + name; }
    std::string X(std::vector<std::string> args, int seconds = 10) {
        return Xdotool(Server.Display(), std::move(args), Folder, seconds);
    }

    // Opens the dialog and waits for its windows; the player goes out of the way.
    void Open(std::vector<std::string> args) {
        args.insert(args.begin(), {Bin, "setup"});
        Setup = Start(args, {{"DISPLAY", Server.Display()}, {"VITRELLE_GUI", "x11"}}, Folder, "setup");
        Dialog = X({"search", "--sync", "--onlyvisible", "--name", "^" + kCaption + "$"}, 20);
        Timeline = X({"search", "--sync", "--onlyvisible", "--name", "^" + kCaption + " - Timeline$"}, 20);
        const std::string player = X({"search", "--sync", "--onlyvisible", "--name", "^" + kCaption + " - Preview$"}, 20);
        ASSERT_FALSE(Dialog.empty() || Timeline.empty() || player.empty()) << Setup.Err();
        X({"windowmove", player, "900", "700"});
    }
    void Click(const std::string& window, int x, int y) {
        X({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
    }
    // Presses at `from`, moves in steps to `to` and releases.
    void Drag(const std::string& window, int fromX, int y, int toX) {
        std::vector<std::string> args = {"mousemove", "--window", window, std::to_string(fromX), std::to_string(y),
                                         "mousedown", "1"};
        for (int i = 1; i <= 4; ++i)
            args.insert(args.end(), {"mousemove", "--window", window, std::to_string(fromX + (toX - fromX) * i / 4),
                                     std::to_string(y)});
        args.insert(args.end(), {"mouseup", "1"});
        X(args);
    }
    TTestImage Capture(const std::string& window) { return CaptureWindow(Server.Display(), window, Folder); }
    // A capture once the window has stopped changing (the program repaints in its own time).
    TTestImage Settled(const std::string& window) {
        TTestImage last = Capture(window), now;
        PollFor([&] {
            now = Capture(window);
            return std::exchange(last, now).Pixels == now.Pixels;
        }, 3);
        return now;
    }
    // A capture that satisfies `check`, or the last one tried.
    TTestImage CaptureWhen(const std::string& window, const std::function<bool(const TTestImage&)>& check) {
        TTestImage image;
        PollFor([&] { return check(image = Capture(window)); }, 3);
        return image;
    }
    // Screen rectangle of a window: x, y, width, height.
    std::vector<int> Geometry(const std::string& window) {
        std::istringstream shell(X({"getwindowgeometry", "--shell", window}));
        std::map<std::string, int> values;
        for (std::string line; std::getline(shell, line);)
            if (const auto eq = line.find('='); eq != std::string::npos && line.substr(0, eq) != "SCREEN")
                values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
    }
    // Visible top-level windows without a title (menus, drop-downs), the screen itself left out.
    std::vector<std::string> Popups() {
        std::vector<std::string> popups;
        std::istringstream ids(X({"search", "--onlyvisible", "--maxdepth", "1", "--name", ".*"}));
        for (std::string id; std::getline(ids, id);)
            if (X({"getwindowname", id}).empty() && Geometry(id)[2] < 1280) popups.push_back(id);
        return popups;
    }
    // OK, with the mouse: pointer events reach the program in the order they were made,
    // while a key sent to a window may overtake a click still on its way.
    int Confirm() {
        Click(Dialog, kDialogOkX, kDialogOkY);
        return Setup.Wait(30);
    }
    // A parameter ("Group/Name") at a frame as `vitrelle params` lists it for the given record options.
    std::string Param(std::vector<std::string> record, const std::string& path, int at) {
        record.insert(record.begin(), {Bin, "params", "--at", std::to_string(at)});
        TProcess p = Start(record, {}, Folder, "params");
        if (p.Wait(20) != 0) return "(params failed: " + p.Err() + ")";
        std::istringstream lines(p.Out());
        for (std::string line; std::getline(lines, line);) {
            if (line.size() < 73) continue;
            std::string name = line.substr(5, 58);
            name.erase(name.find_last_not_of(' ') + 1);
            if (name == path) return line.substr(73);
        }
        return "(no " + path + ")";
    }

    TXvfbServer Server;
    std::string Bin, Folder, Dialog, Timeline;
    TProcess Setup;
};

// The Size row's keyframe markers right of frame 0's (which the current-frame line crosses).
std::vector<int> SizeMarkers(const TTestImage& timeline) {
    return MarkerCentres(timeline, kTimelineSizeMarkersY, kLineLeft + 6, timeline.Width - 17);
}

// Zooming in moves frame 25 to the right; its marker follows the ruler at once.
TEST_F(SetupScenario, KeyframeMarkersFollowTheZoom) {
    Open({TestDataPath("pictures/chelsea.png"), "--duration", "50", "--key", "Geometry/Size@0=450", "--key",
          "Geometry/Size@25=200"});
    Click(Timeline, kTimelineGeometryBoxX, kTimelineGeometryBoxY);
    const TTestImage before = CaptureWhen(Timeline, [](const TTestImage& t) { return SizeMarkers(t).size() == 1; });
    ASSERT_EQ(SizeMarkers(before).size(), 1u) << "no marker of frame 25 on the Size row";
    const int height = before.Height;
    for (int i = 0; i < 2; ++i) Click(Timeline, kZoomInX, height - kZoomInFromBottom);
    // The ruler's ticks show that the zoom took effect; then the rows have had their chance.
    const auto rulerChanged = [&](const TTestImage& t) {
        for (int y = kOverviewBottom; y < kRulerHeight; ++y)
            for (int x = kRulerLeft; x < t.Width; ++x)
                if (Pixel(t, x, y) != Pixel(before, x, y)) return true;
        return false;
    };
    ASSERT_TRUE(rulerChanged(CaptureWhen(Timeline, rulerChanged))) << "the zoom-in button did nothing";
    const TTestImage zoomed = Settled(Timeline);
    // Closing and opening the group paints every row afresh: where the marker belongs.
    Click(Timeline, kTimelineGeometryBoxX, kTimelineGeometryBoxY);
    CaptureWhen(Timeline, [](const TTestImage& t) { return SizeMarkers(t).empty(); });
    Click(Timeline, kTimelineGeometryBoxX, kTimelineGeometryBoxY);
    CaptureWhen(Timeline, [](const TTestImage& t) { return SizeMarkers(t).size() == 1; });
    const TTestImage repainted = Settled(Timeline);
    ASSERT_EQ(SizeMarkers(repainted).size(), 1u);
    const int truth = SizeMarkers(repainted)[0];
    EXPECT_GT(truth, SizeMarkers(before)[0]) << "zooming in did not move frame 25";
    EXPECT_TRUE(RulerTickAt(repainted, truth)) << "the ruler has no tick for frame 25 at x " << truth;
    ASSERT_EQ(SizeMarkers(zoomed).size(), 1u);
    EXPECT_EQ(SizeMarkers(zoomed)[0], truth) << "the Size row kept the marker where it was before zooming";
}

// A plain click opens the menu below the box and leaves it open; a click on an item
// chooses it, Escape chooses nothing.
TEST_F(SetupScenario, ChoiceBoxClickOpensItsMenu) {
    const struct {
        const char* Name;
        int Item; // clicked after the menu opened; -1: Escape
        const char* Chosen;
    } cases[] = {{"Escape", -1, "17 (Diamond)"}, {"an item", 18, "18 (Star)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string saved = Path(std::string("choice-") + c.Name + ".vts");
        Open({"--size", "320x180", "--duration", "20", "--set", "Object Type=Diamond", "--save-settings", saved});
        Click(Dialog, kDialogObjectTypeX, kDialogObjectTypeY);
        std::vector<std::string> menus;
        PollFor([&] { return !(menus = Popups()).empty(); }, 2);
        ASSERT_EQ(menus.size(), 1u) << "no menu open after a plain click";
        const std::vector<int> menu = Geometry(menus[0]), dialog = Geometry(Dialog);
        EXPECT_GE(menu[1], dialog[1] + kDialogObjectTypeBottom) << "the menu covers the box";
        if (c.Item < 0) X({"key", "--window", menus[0], "Escape"});
        else Click(menus[0], 40, 2 + 22 * c.Item + 11);
        EXPECT_TRUE(PollFor([&] { return Popups().empty(); }, 3)) << "the menu stayed open";
        ASSERT_EQ(Confirm(), 0) << Setup.Err();
        EXPECT_EQ(Param({"--settings", saved}, "Object Type", 0), c.Chosen);
    }
}

// A click on a keyframe's marker, on its centre or beside it, leaves the key where it is.
TEST_F(SetupScenario, ClickingAKeyframeLeavesItInPlace) {
    const std::vector<std::string> keys = {"--duration", "50", "--key", "Geometry/Size@0=450", "--key",
                                           "Geometry/Size@40=200"};
    const std::string at39 = Param(keys, "Geometry/Size", 39), at40 = Param(keys, "Geometry/Size", 40);
    for (const int dx : {0, -3}) {
        SCOPED_TRACE(dx);
        const std::string saved = Path("key" + std::to_string(dx) + ".vts");
        std::vector<std::string> args = {"--size", "320x180", "--save-settings", saved};
        args.insert(args.end(), keys.begin(), keys.end());
        Open(args);
        Click(Timeline, kTimelineGeometryBoxX, kTimelineGeometryBoxY);
        const TTestImage shown = CaptureWhen(Timeline, [](const TTestImage& t) { return SizeMarkers(t).size() == 1; });
        ASSERT_EQ(SizeMarkers(shown).size(), 1u) << "no marker of frame 40 on the Size row";
        Click(Timeline, SizeMarkers(shown)[0] + dx, kTimelineSizeMarkersY);
        ASSERT_EQ(Confirm(), 0) << Setup.Err();
        EXPECT_EQ(Param({"--settings", saved}, "Geometry/Size", 39), at39);
        EXPECT_EQ(Param({"--settings", saved}, "Geometry/Size", 40), at40);
    }
}

// Dragging one grip of the ruler's view window onto or past the other: the dialog still answers.
// The release of the first case lands outside the ruler: it must reach the ruler through its
// capture even when the program reads the whole gesture before it has handled the press.
TEST_F(SetupScenario, RulerGripsMeetingDoNotHang) {
    // Grips are the 7 pixels at each end of the window, which spans the whole clip at first.
    const struct {
        const char* Name;
        int From, To;
    } cases[] = {{"right grip past the left", kLineLeft + 675 - 3, kRulerLeft - 10},
                 {"left grip onto the right", kLineLeft + 3, kLineLeft + 675 - 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The current frame away from the left grip, whose marker would take the press.
        Open({"--size", "320x180", "--duration", "50", "--at", "25"});
        // The program is held while the gesture is made, so it finds the whole drag waiting at once.
        ASSERT_EQ(kill(Setup.Pid, SIGSTOP), 0);
        Drag(Timeline, c.From, 2, c.To);
        ASSERT_EQ(kill(Setup.Pid, SIGCONT), 0);
        Settled(Timeline); // the drag is handled before OK is clicked
        EXPECT_EQ(Confirm(), 0) << "the dialog did not answer OK; " << Setup.Err();
    }
}

// The close request while a value is being typed is the dialog's Cancel: nothing is written.
TEST_F(SetupScenario, ClosingWhileTypingWritesNothing) {
    const std::string settings = Path("x.vts");
    {
        TProcess make = Start({Bin, "params", "--save-settings", settings}, {}, Folder, "make");
        ASSERT_EQ(make.Wait(20), 0) << make.Err();
    }
    const std::string before = ReadText(settings);

    // Escape in the middle of a slider drag is covered by the dialog's own tests, where the key
    // cannot race the drag; here the window is closed in the middle of typing.
    Open({"--size", "320x180", "--duration", "20", "--settings", settings});
    Click(Dialog, kDialogGeometryBoxX, kDialogGeometryBoxY);
    Click(Dialog, kDialogSizeEditX, kDialogSizeBoxY);
    X({"type", "123"}); // in order with the click that opened the field
    ASSERT_TRUE(RequestClose(Server.Display(), Dialog));
    EXPECT_EQ(Setup.Wait(30), 3) << Setup.Err();
    EXPECT_EQ(ReadText(settings), before);
}

} // namespace
