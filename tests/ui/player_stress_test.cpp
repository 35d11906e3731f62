// Playing while the user edits and resizes, then stopping: run under
// ThreadSanitizer by scripts/tsan (and under the other sanitizers with test_ui).
#include <chrono>
#include <thread>

#include "platform/gui/controls.h"
#include "player_fixture.h"
#include "ui/dialog/controls/value_edit.h"
#include "ui/dialog/player.h"
#include "ui/dialog/setup_state.h"
#include "ui/timeline/param_row.h"

namespace {

TEST(PlayerStress, PlayWhileEditingAndResizingThenStop) {
    TPlayerHost host(40, 5);
    int steps = 0, edits = 0;
    TSetupScript script({[&] {
        TPlayerState* p = SetupState().Player;
        ASSERT_TRUE(p);
        HWindow rowWindow = SetupState().ParamRows[kSize];
        TParamRow* row = ParamRowOf(rowWindow);
        ASSERT_TRUE(row && row->ValueEdit);
        for (int round = 0; round < 3; ++round) {
            SendMessage(p->Window, WM_COMMAND, MakeWParam(kPlayerPlayId, BN_CLICKED));
            ASSERT_TRUE(p->Playing);
            // At least 600 ms, five edits and two shown steps a round, however
            // slow the machine; the hard stop only guards against a hang.
            const auto start = std::chrono::steady_clock::now();
            const auto until = start + std::chrono::milliseconds(600);
            const auto hardStop = start + std::chrono::seconds(20);
            int last = SetupState().CurrentFrame;
            const int stepsBefore = steps;
            for (int i = 0;; ++i) {
                const auto now = std::chrono::steady_clock::now();
                if (now >= hardStop || (now >= until && i >= 5 && steps - stepsBefore >= 2)) break;
                // An edit as the Size row makes it: value, then the row's own notification.
                SetEditValue(row->ValueEdit, 20 + (i % 50), 0, 1000, 1, kEditModeReal);
                SendMessage(rowWindow, WM_HSCROLL, MakeWParam(SB_THUMBTRACK, 0), reinterpret_cast<LParam>(row->ValueEdit));
                ++edits;
                if (i % 7 == 0) {
                    // A resize while playing: the worker's frames of the old size are refused.
                    HWindow w = p->Window;
                    TGuiRect r;
                    GetWindowRect(w, &r);
                    MoveWindow(w, r.left, r.top, 330 + (i % 3) * 40, 260 + (i % 2) * 30);
                }
                PumpMessages();
                if (SetupState().CurrentFrame != last) ++steps, last = SetupState().CurrentFrame;
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            SendMessage(p->Window, WM_COMMAND, MakeWParam(kPlayerStopId, BN_CLICKED));
            EXPECT_FALSE(p->Playing);
            EXPECT_FALSE(p->Worker);
        }
        // Steps still queued after Stop change nothing.
        const int frame = SetupState().CurrentFrame;
        PumpMessages();
        EXPECT_EQ(SetupState().CurrentFrame, frame);
        // Cached frames are whole frames of the display size.
        for (int f = 0; f <= 40; ++f) {
            const TPlayerPicture picture = p->Cache.Slot(f);
            if (!picture.Empty()) {
                EXPECT_EQ(picture.Width, p->DisplayWidth);
                EXPECT_EQ(picture.Pixels.size(), std::size_t(p->DisplayWidth) * std::size_t(p->DisplayHeight));
            }
        }
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
    EXPECT_GT(steps, 3);
    EXPECT_GT(edits, 10);
}

// Closing the dialog while playing ends the worker with the window.
TEST(PlayerStress, CancelWhilePlaying) {
    TPlayerHost host(40, 5);
    TSetupScript script({[&] {
        SendMessage(SetupState().PlayerWindow, WM_COMMAND, MakeWParam(kPlayerPlayId, BN_CLICKED));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        PostMessage(SetupState().Dialog, WM_COMMAND, MakeWParam(2, 0));
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(SetupState().Player);
}

} // namespace
