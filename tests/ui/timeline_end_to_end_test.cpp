// End to end: a keyframe double-clicked into the real setup dialog's timeline
// is in the settings after OK, and `vitrelle params --at F` reports the value
// the curve showed there.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "params/catalogue.h"
#include "params/tracks.h"
#include "tests/ui/setup_script.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_state.h"
#include "ui/timeline/keyframe_line.h"

namespace {

// Lies between the two keys the test sets at 10 and 60, so the added key must become index 1 of
// three, and the value compared there is an interpolated one.
constexpr int kFrame = 30;

// Gathers what the command prints to standard output in pieces of up to 511 characters; a longer
// line comes in parts and is joined again by appending. A command that can't be started gives an
// empty string, which ListedValue then turns into NAN.
std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
        pclose(p);
    }
    return out;
}

// The value printed on the listing's line of parameter `index`.
double ListedValue(const std::string& listing, int index) {
    std::istringstream in(listing);
    std::string line;
    // atoi skips leading blanks, so the second test is what refuses lines indented by four or more
    // spaces, even when they begin with the right number. An empty line is refused too, since the
    // search returns npos.
    while (std::getline(in, line))
        if (std::atoi(line.c_str()) == index && line.find_first_not_of(' ') < 4) {
            // The value is whatever follows the last space. On a line without spaces npos + 1
            // wraps to 0, so the whole line is parsed.
            const std::size_t last = line.find_last_of(' ');
            return std::strtod(line.c_str() + last + 1, nullptr);
        }
    return NAN;
}

} // namespace

TEST(TimelineEndToEnd, KeyframeAddedInTheTimelineIsWhatParamsReports) {
    const std::string vitrelle = std::string(VT_SCREENS_DIR) + "/../bin/vitrelle";
    if (!std::filesystem::exists(vitrelle)) GTEST_SKIP() << "build the vitrelle program first";
    TSetupHost host;
    TParamTrack& size = TrackAt(host.Settings(), kSize);
    const double low = size.MinValue + 0.1 * (size.MaxValue - size.MinValue);
    const double high = size.MinValue + 0.9 * (size.MaxValue - size.MinValue);
    size.KeyframingOn = 1;
    SetTrackValue(size, low, 10);
    SetTrackValue(size, high, 60);
    size.Interpolation = kInterpSpline;

    // NAN marks a reading that was not taken. EXPECT_NEAR fails on it, so a script that finds no
    // curve can't pass unnoticed.
    double curveValue = NAN, shownValue = NAN;
    int keysBeforeOk = 0;
    TSetupScript script({
        [&] {
            TSetupState& state = SetupState();
            ASSERT_NE(state.TimelineTree, nullptr);
            TMyTree& tree = *state.TimelineTree;
            const int item = tree.ItemFromTag(kSize);
            // Opens the row itself and then climbs through its parents, stopping at item 0. Rows
            // already open are left alone.
            for (int r = item; r > 0; r = tree.Items[r].Parent)
                if (!(tree.Items[r].Flags & kRowOpen)) tree.SetRowFlags(tree.Items[r].Flags | kRowOpen, r);
            // The row's Top is read here, after the groups were opened, so the scroll uses its
            // place in the opened tree.
            SendMessage(tree.Window, WM_VSCROLL, MakeWParam(SB_THUMBTRACK, static_cast<unsigned>(tree.Items[item].Top)),
                        reinterpret_cast<LParam>(tree.ScrollBar));
            PumpMessages();
            TParamRow& row = *ParamRowOf(state.TimelineRows[kSize]);
            TGuiRect c;
            GetClientRect(row.Window, &c);
            // Read the curve off the screen in the column of the frame.
            RedrawWindow(row.Window, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            // The image starts at the timeline window's corner, while the row works in its own
            // client coordinates. Adding o minus the window's left and top converts between them.
            TBitmap shot = CaptureWindowImage(state.TimelineWindow);
            TGuiRect w;
            GetWindowRect(state.TimelineWindow, &w);
            TPoint o{0, 0};
            ClientToScreen(row.Window, &o);
            const int x = static_cast<int>(LineFrameToX(row, kFrame)) + 1; // beside the cursor line at t
            // The background colour is sampled two pixels above the row's bottom edge. The scan
            // below runs downwards from under the marker strip and takes the first pixel that
            // differs as the curve.
            const std::uint32_t paper = shot.At(o.x - w.left + x, o.y - w.top + c.Height() - 2);
            for (int y = kMarkerStrip + 1; y < c.Height() - 1; ++y)
                if (shot.At(o.x - w.left + x, o.y - w.top + y) != paper) {
                    curveValue = LineYToValue(row, size, y, c.Height());
                    break;
                }
            // Evaluated before the double click, so the expected value comes from the two original
            // keys and not from the key being added.
            shownValue = EvaluateTrack(size, kFrame);
            HeadlessDoubleClick(row.Window, {static_cast<int>(std::lround(LineFrameToX(row, kFrame))), 12});
        },
        [&] {
            // Counted before OK is pressed, which shows that the double click itself wrote the key
            // and that OK then kept it.
            keysBeforeOk = TrackAt(host.Settings(), kSize).KeyCount;
            ClickDialogControl(SetupState().Dialog, IDOK);
        },
    });
    // Returns once the dialog has closed; the script must exist by then because its steps act on
    // the open dialog.
    host.RunSetup();
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(keysBeforeOk, 3);
    const TParamTrack& saved = TrackAt(host.Settings(), kSize);
    ASSERT_EQ(saved.KeyCount, 3);
    EXPECT_EQ(saved.KeyTime[1], kFrame);

    // One file per process, so test runs side by side keep their own.
    const std::string file = ::testing::TempDir() + "/timeline-end-to-end-" + std::to_string(::getpid()) + ".vts";
    {
        // The inner block closes the stream, so the bytes are flushed to disk before the command
        // opens the file.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(&host.Settings()), kSettingsSize);
    }
    const double listed = ListedValue(RunCommand(vitrelle + " params --settings " + file + " --at " + std::to_string(kFrame)), kSize);
    std::remove(file.c_str());
    EXPECT_NEAR(listed, shownValue, 0.005);
    // One pixel of the curve spans (max - min) / (value area height) of the value.
    ASSERT_FALSE(std::isnan(curveValue));
    // Allows 2.5 percent of the range, which is one pixel in a value area 40 pixels high. With a
    // range of 100 the two readings may differ by 2.5.
    EXPECT_NEAR(listed, curveValue, (size.MaxValue - size.MinValue) / 40.0);
}
