// Playing while the user edits and resizes, then stopping. scripts/tsan runs
// this under ThreadSanitizer (races, lock order); in test_ui it runs under
// AddressSanitizer, which also checks that nothing leaked. A watchdog turns a
// deadlock into a failure that says where the test was.
//
// Frames are small and the timeline narrow: under ThreadSanitizer repainting
// the trees after every edit costs far more than rendering the frame.
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/gui/controls.h"
#include "player_fixture.h"
#include "ui/dialog/controls/choice_box.h"
#include "ui/dialog/controls/value_edit.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/player.h"
#include "ui/dialog/setup_dialog.h"
#include "ui/dialog/setup_state.h"
#include "ui/timeline/keyframe_line.h"
#include "ui/timeline/param_row.h"

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

// Aborts the process with a message when the test is still running after
// `limit`: a deadlock would otherwise hang the suite without a word.
class TWatchdog {
  public:
    explicit TWatchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              std::unique_lock lock(mutex_);
              if (done_cv_.wait_for(lock, limit, [this] { return done_; })) return;
              std::fprintf(stderr, "watchdog: still running after %lld s at \"%s\": deadlock?\n",
                           static_cast<long long>(limit.count()), Phase.load());
              std::fflush(stderr);
              std::abort();
          }) {}
    ~TWatchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        thread_.join();
    }
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

    std::atomic<const char*> Phase{"start"};

  private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    std::thread thread_;
};

// Well above a run under ThreadSanitizer on a busy machine.
constexpr auto kWatchdogLimit = 300s;

// Large enough that the smallest player shows it scaled and a taller one at
// 100 %, so resizing changes the display size while frames are rendered.
constexpr int kFrameWidth = 160, kFrameHeight = 120;
constexpr int kClipLength = 40;

void Command(HWindow window, int id, HWindow control = nullptr, unsigned code = BN_CLICKED) {
    SendMessage(window, WM_COMMAND, MakeWParam(static_cast<unsigned>(id), code), reinterpret_cast<LParam>(control));
}

// A typed value as the value edit reports it: start, value, end of one edit gesture.
void TypeValue(TParamRow& row, double value) {
    const auto scroll = [&](unsigned code) {
        SendMessage(row.Window, WM_HSCROLL, MakeWParam(code, 0), reinterpret_cast<LParam>(row.ValueEdit));
    };
    scroll(SB_THUMBPOSITION);
    SetEditValue(row.ValueEdit, value, 0, 1000, 1, kEditModeReal);
    scroll(SB_THUMBTRACK);
    scroll(SB_ENDSCROLL);
}

// Mouse messages straight to a keyframe line: injected input would go to the
// player, which holds the mouse while it plays.
void Mouse(TParamRow& row, unsigned msg, TPoint p, WParam keys = 0) {
    SendMessage(row.Window, msg, keys, PointToLParam(p));
}
TPoint OnLine(const TParamRow& row, int frame) { return {static_cast<int>(LineFrameToX(row, frame)) + 1, 12}; }
bool Shown(const TParamRow& row, TPoint p) { return p.x >= row.LineLeft + 4 && p.x < row.LineRight - 4; }

// Opens the groups above a timeline row and scrolls it into view, so that its line is laid out.
TParamRow& ShowTimelineRow(int index) {
    TMyTree& tree = *SetupState().TimelineTree;
    const int item = tree.ItemFromTag(index);
    for (int r = item; r > 0; r = tree.Items[r].Parent)
        if (!(tree.Items[r].Flags & kRowOpen)) tree.SetRowFlags(tree.Items[r].Flags | kRowOpen, r);
    SendMessage(tree.Window, WM_VSCROLL, MakeWParam(SB_THUMBTRACK, static_cast<unsigned>(tree.Items[item].Top)),
                reinterpret_cast<LParam>(tree.ScrollBar));
    PumpMessages();
    return *ParamRowOf(SetupState().TimelineRows[index]);
}

// How a round of playing ends: each way stops the worker from another place.
enum class TEnding { StopButton, Undo, Reset, SpaceBar };

TEST(PlayerStress, PlayWhileEditingAndResizingThenStop) {
    TWatchdog watchdog(kWatchdogLimit);
    TPlayerHost host(kClipLength, 5, 25, 1, kFrameWidth, kFrameHeight);
    host.Settings().TimelineRect = {20, 300, 640, 560};
    int steps = 0, edits = 0, resizes = 0;
    std::set<std::pair<int, int>> displaySizes;
    TSetupScript script({[&] {
        TSetupState& setup = SetupState();
        TPlayerState* p = setup.Player;
        ASSERT_TRUE(p && setup.Dialog && setup.TimelineTree);
        TParamRow* sizeRow = ParamRowOf(setup.ParamRows[kSize]);
        ASSERT_TRUE(sizeRow && sizeRow->ValueEdit);
        TParamRow& centerKeys = ShowTimelineRow(kCenterX);
        TParamRow& sizeKeys = ShowTimelineRow(kSize);
        Command(sizeKeys.Window, kRowKeyframingId, sizeKeys.KeyframingButton);
        ASSERT_TRUE(TrackAt(*setup.Settings, kSize).KeyframingOn);
        ASSERT_GE(LineFrameToX(sizeKeys, 1) - LineFrameToX(sizeKeys, 0), 2 * kHitTolerance) << "keys a frame apart";

        const TEnding endings[] = {TEnding::StopButton, TEnding::Undo, TEnding::Reset, TEnding::SpaceBar};
        for (const TEnding ending : endings) {
            if (!TrackAt(*setup.Settings, kSize).KeyframingOn)
                Command(sizeKeys.Window, kRowKeyframingId, sizeKeys.KeyframingButton); // Reset turned it off
            watchdog.Phase = "play";
            Command(p->Window, kPlayerPlayId);
            ASSERT_TRUE(p->Playing);
            // Every kind of edit at least once and two frames stepped, however slow
            // the machine; the time limit only turns a worker that never steps into a failure.
            const auto giveUp = TClock::now() + 120s;
            int last = setup.CurrentFrame;
            const int stepsBefore = steps;
            for (int i = 0;; ++i) {
                if (i >= 10 && steps - stepsBefore >= 2) break;
                ASSERT_LT(TClock::now(), giveUp) << "the worker stepped " << steps - stepsBefore << " frames";
                switch (i % 10) {
                case 0:
                    watchdog.Phase = "value edit";
                    TypeValue(*sizeRow, 20 + (edits * 7) % 50);
                    break;
                case 1:
                    watchdog.Phase = "keyframing on and off";
                    Command(centerKeys.Window, kRowKeyframingId, centerKeys.KeyframingButton);
                    break;
                case 2:
                    watchdog.Phase = "add or delete key";
                    Command(centerKeys.Window, kRowAddDeleteKeyId, centerKeys.AddDeleteKeyButton);
                    break;
                case 3: {
                    // A key added by double click where the line shows the clip (the view
                    // follows the current frame), then dragged two frames on.
                    watchdog.Phase = "double click on a keyframe line";
                    const int first = static_cast<int>(std::ceil(LineXToFrame(sizeKeys, sizeKeys.LineLeft + 8)));
                    const int shown = static_cast<int>(LineXToFrame(sizeKeys, sizeKeys.LineRight - 8)) - first;
                    ASSERT_GT(shown, 6);
                    // Clear of other keys: a double click on a key opens its value dialog.
                    const TParamTrack& track = TrackAt(*setup.Settings, kSize);
                    int key = first + (edits * 7) % (shown - 4);
                    for (int tries = 0; tries < shown && (HasKeyAt(track, key - 1) || HasKeyAt(track, key) ||
                                                         HasKeyAt(track, key + 1));
                         ++tries)
                        key = first + (key - first + 1) % (shown - 4);
                    if (HasKeyAt(track, key - 1) || HasKeyAt(track, key) || HasKeyAt(track, key + 1)) break;
                    Mouse(sizeKeys, WM_LBUTTONDBLCLK, OnLine(sizeKeys, key), MK_LBUTTON);
                    watchdog.Phase = "keyframe drag";
                    const TPoint from = OnLine(sizeKeys, key), to = OnLine(sizeKeys, key + 2);
                    if (!Shown(sizeKeys, from) || !Shown(sizeKeys, to)) break; // the view moved on
                    Mouse(sizeKeys, WM_LBUTTONDOWN, from, MK_LBUTTON);
                    Mouse(sizeKeys, WM_MOUSEMOVE, to, MK_LBUTTON);
                    Mouse(sizeKeys, WM_LBUTTONUP, to);
                    break;
                }
                case 4:
                    watchdog.Phase = "previous key";
                    Command(sizeKeys.Window, kRowPreviousKeyId, sizeKeys.PreviousKeyButton);
                    break;
                case 5:
                    watchdog.Phase = "interpolation";
                    SendMessage(sizeKeys.InterpolationBox, CB_SETCURSEL, WParam(edits % 3));
                    Command(sizeKeys.Window, kRowInterpolationId, sizeKeys.InterpolationBox, CBN_SELENDOK);
                    break;
                case 6:
                    watchdog.Phase = "next key";
                    Command(sizeKeys.Window, kRowNextKeyId, sizeKeys.NextKeyButton);
                    break;
                case 7:
                    watchdog.Phase = "frame step";
                    Command(p->Window, kPlayerNextId);
                    break;
                case 8: {
                    // A resize while playing: frames the worker renders at the old size are refused.
                    watchdog.Phase = "resize";
                    TGuiRect r;
                    GetWindowRect(p->Window, &r);
                    MoveWindow(p->Window, r.left, r.top, 330 + (resizes % 3) * 40, resizes % 2 ? 230 : 330);
                    ++resizes;
                    displaySizes.insert({p->DisplayWidth, p->DisplayHeight});
                    break;
                }
                case 9:
                    watchdog.Phase = "mouse over the player";
                    HeadlessMouseMove(p->Window, {20 + edits % 50, 30});
                    break;
                }
                ++edits;
                ASSERT_TRUE(p->Playing) << "an edit stopped the player: " << watchdog.Phase.load();
                watchdog.Phase = "messages";
                PumpMessages();
                if (setup.CurrentFrame != last) ++steps, last = setup.CurrentFrame;
                std::this_thread::sleep_for(2ms);
            }
            switch (ending) {
            case TEnding::StopButton:
                watchdog.Phase = "Stop";
                Command(p->Window, kPlayerStopId, p->StopButton);
                break;
            // Undo and Reset give the dialog the focus, which stops the player from
            // inside the command, after the record was written under the render lock.
            case TEnding::Undo:
                watchdog.Phase = "Undo";
                Command(setup.Dialog, kSetupUndoId);
                break;
            case TEnding::Reset:
                watchdog.Phase = "Reset";
                Command(setup.Dialog, kSetupResetId);
                break;
            case TEnding::SpaceBar:
                watchdog.Phase = "space bar";
                HeadlessKey(VK_SPACE);
                break;
            }
            EXPECT_FALSE(p->Playing) << watchdog.Phase.load();
            EXPECT_FALSE(p->Worker) << watchdog.Phase.load();
            if (p->Playing) Command(p->Window, kPlayerStopId, p->StopButton);
        }
        watchdog.Phase = "after the last stop";
        // Steps still queued after Stop change nothing.
        const int frame = setup.CurrentFrame;
        PumpMessages();
        EXPECT_EQ(setup.CurrentFrame, frame);
        // Cached frames are whole frames of the display size.
        for (int f = 0; f <= kClipLength; ++f) {
            const TPlayerPicture picture = p->Cache.Slot(f);
            if (!picture.Empty()) {
                EXPECT_EQ(picture.Width, p->DisplayWidth);
                EXPECT_EQ(picture.Pixels.size(), std::size_t(p->DisplayWidth) * std::size_t(p->DisplayHeight));
            }
        }
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
    EXPECT_GE(steps, 8);
    EXPECT_GE(edits, 40);
    EXPECT_GE(displaySizes.size(), 2u) << "resizing never changed the display size";
#if defined(__SANITIZE_ADDRESS__)
    // The dialog is closed: every frame, picture and worker it made is gone.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// Closing the dialog while playing ends the worker with the window.
TEST(PlayerStress, CancelWhilePlaying) {
    TWatchdog watchdog(kWatchdogLimit);
    TPlayerHost host(kClipLength, 5, 25, 1, kFrameWidth, kFrameHeight);
    TSetupScript script({[&] {
        watchdog.Phase = "play, then Cancel";
        SendMessage(SetupState().PlayerWindow, WM_COMMAND, MakeWParam(kPlayerPlayId, BN_CLICKED));
        std::this_thread::sleep_for(100ms);
        PostMessage(SetupState().Dialog, WM_COMMAND, MakeWParam(2, 0));
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(SetupState().Player);
}

} // namespace
