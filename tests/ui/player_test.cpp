// The preview player: frame steps, playing a range, texts, the cache under
// resizing and memory pressure, and frames equal to a plain render.
#include <chrono>
#include <thread>

#include "platform/gui/controls.h"
#include "player_fixture.h"
#include "ui/dialog/player.h"
#include "ui/dialog/setup_state.h"

namespace {

TPlayerState& Player() {
    TPlayerState* p = SetupState().Player;
    if (!p) throw std::runtime_error("no player");
    return *p;
}

// Client size of the player: its window grows by the frame around it.
void SizePlayerClient(int width, int height) {
    HWindow w = SetupState().PlayerWindow;
    const TGuiRect in = GetNonClientInsets(w);
    TGuiRect r;
    GetWindowRect(w, &r);
    MoveWindow(w, r.left, r.top, width + in.left + in.right, height + in.top + in.bottom);
}

std::string StatusText(int part) {
    std::string text;
    SendMessage(Player().StatusBar, SB_GETTEXT, WParam(part), reinterpret_cast<LParam>(&text));
    return text;
}

void Click(int id) { ClickDialogControl(SetupState().PlayerWindow, id); }

TEST(PlayerSteps, FrameCommandsWrapAtBothEnds) {
    const struct {
        int Id;
        int From;
        int To;
    } cases[] = {
        {kPlayerPreviousId, 0, 100}, {kPlayerPreviousId, 37, 36}, {kPlayerNextId, 100, 0},
        {kPlayerNextId, 37, 38},     {kPlayerFirstId, 37, 0},     {kPlayerLastId, 37, 100},
    };
    for (const auto& c : cases) EXPECT_EQ(SteppedFrame(c.Id, c.From, 100), c.To) << c.Id << " from " << c.From;
}

TEST(PlayerSteps, PreviousAtFrameZeroShowsTheLastFrame) {
    TPlayerHost host(100, 0);
    TSetupScript script({[&] {
        Click(kPlayerPreviousId);
        EXPECT_EQ(SetupState().CurrentFrame, 100);
        EXPECT_TRUE(Player().Cache.Has(100)); // Auto Update rendered it
        Click(kPlayerNextId);
        EXPECT_EQ(SetupState().CurrentFrame, 0);
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
}

TEST(PlayerKeys, TransportKeysInThePlayerAndTheTimeline) {
    TPlayerHost host(100, 50);
    host.Settings().PlayStart = 10;
    host.Settings().PlayEnd = 20;
    TSetupScript script({[&] {
        ASSERT_TRUE(SetupState().TimelineWindow);
        const struct {
            bool InTimeline;
            unsigned Key;
            int Frame;
        } cases[] = {{false, VK_HOME, 10}, {false, VK_END, 20}, {false, VK_LEFT, 19}, {false, VK_RIGHT, 20},
                     {true, VK_HOME, 10},  {true, VK_LEFT, 9},   {true, VK_END, 20},   {true, VK_RIGHT, 21}};
        for (const auto& c : cases) {
            SetFocus(c.InTimeline ? SetupState().TimelineWindow : Player().Window);
            HeadlessKey(c.Key);
            EXPECT_EQ(SetupState().CurrentFrame, c.Frame) << (c.InTimeline ? "timeline" : "player") << " key " << c.Key;
        }
        // Space starts playing when stopped and stops when playing, from either window.
        SetFocus(SetupState().TimelineWindow);
        HeadlessKey(VK_SPACE);
        EXPECT_TRUE(Player().Playing);
        HeadlessKey(VK_SPACE);
        EXPECT_FALSE(Player().Playing);
        SetFocus(Player().Window);
        HeadlessKey(VK_SPACE);
        EXPECT_TRUE(Player().Playing);
        HeadlessKey(VK_SPACE);
        EXPECT_FALSE(Player().Playing);
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
}

TEST(PlayerPlay, NextFrameOfARange) {
    // Range 10 .. 20: from outside it jumps to the start, at the end it loops.
    const struct {
        int Current, Next;
    } cases[] = {{50, 10}, {0, 10}, {9, 10}, {10, 11}, {19, 20}, {20, 10}};
    for (const auto& c : cases) EXPECT_EQ(NextPlayFrame(c.Current, 10, 20), c.Next) << c.Current;
    EXPECT_DOUBLE_EQ(PlayFrameInterval(25, 1), 40.0);
    EXPECT_NEAR(PlayFrameInterval(2997, 100), 33.367, 0.001);
}

TEST(PlayerPlay, PlayingARangeFromOutsideItLoopsInsideIt) {
    TPlayerHost host(100, 50);
    host.Settings().PlayStart = 10;
    host.Settings().PlayEnd = 20;
    std::vector<int> shown;
    TSetupScript script({[&] {
        Click(kPlayerPlayId);
        ASSERT_TRUE(Player().Playing);
        EXPECT_TRUE(IsWindowVisible(Player().StopButton));
        EXPECT_FALSE(IsWindowVisible(Player().PlayButton));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (shown.size() < 14 && std::chrono::steady_clock::now() < until) {
            PumpMessages();
            if (shown.empty() || shown.back() != SetupState().CurrentFrame) shown.push_back(SetupState().CurrentFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        HeadlessKey(VK_SPACE); // the space bar stops
        PumpMessages();
        EXPECT_FALSE(Player().Playing);
        EXPECT_TRUE(IsWindowVisible(Player().PlayButton));
        EXPECT_FALSE(GetCapture());
    }});
    host.RunSetup();
    ASSERT_TRUE(script.Finished());
    ASSERT_GE(shown.size(), 14u);
    // Frames are sampled between message batches, so a busy machine may skip one; never one outside the range.
    EXPECT_EQ(shown[0], 50);
    EXPECT_EQ(shown[1], 10);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_GE(shown[i], 10) << "step " << i;
        EXPECT_LE(shown[i], 20) << "step " << i;
    }
}

// A window thread that falls behind the frame rate slows playing down: one
// step at a time waits for it, never a backlog ahead of the user's input.
// A step left over from an earlier worker changes nothing, and Stop ends a
// worker that waits for its step to be shown.
TEST(PlayerPlay, OneStepWaitsForTheWindowAtATime) {
    TPlayerHost host(100, 50);
    int queued = 0;
    TSetupScript script({[&] {
        Click(kPlayerPlayId);
        ASSERT_TRUE(Player().Playing);
        // Everything but the worker's steps is handled; its steps are taken from the queue unshown.
        const auto takeSteps = [&] {
            TMsg m;
            while (PeekMessage(&m)) {
                if (m.message == kPlayerStepMessage) ++queued;
                else DispatchMessage(m);
            }
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (queued == 0 && std::chrono::steady_clock::now() < until) {
            takeSteps();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(400)); // ten frames' time at 25 fps
        takeSteps();
        EXPECT_EQ(SetupState().CurrentFrame, 50);

        PostMessage(Player().Window, kPlayerStepMessage, 77, LParam(Player().Worker->Serial + 1));
        PumpMessages();
        EXPECT_EQ(SetupState().CurrentFrame, 50);

        HeadlessKey(VK_SPACE);
        EXPECT_FALSE(Player().Playing);
    }});
    host.RunSetup();
    ASSERT_TRUE(script.Finished());
    EXPECT_EQ(queued, 1);
}

TEST(PlayerTexts, RateLabelAndZoom) {
    EXPECT_EQ(FormatRateLabel(2997, 100), "29.97 fps");
    EXPECT_EQ(FormatRateLabel(25, 1), "25 fps");
    EXPECT_EQ(FormatRateLabel(30000, 1001), "29.97 fps");
    EXPECT_EQ(FormatZoomPercent(1.0), "100 %");
    EXPECT_EQ(FormatZoomPercent(0.625), "62.5 %");
    EXPECT_EQ(FormatZoomPercent(0.5), "50.0 %");
}

TEST(PlayerTexts, TheWindowShowsRateSizeAndZoom) {
    const struct {
        int Scale, SampleSize;
        const char* Rate;
    } rates[] = {{2997, 100, "29.97 fps"}, {25, 1, "25 fps"}};
    for (const auto& rate : rates) {
        TPlayerHost host(100, 10, rate.Scale, rate.SampleSize);
        TSetupScript script({[&] {
            EXPECT_EQ(GetWindowText(Player().RateLabel), rate.Rate);
            // The smallest window shows the 320 x 180 frame scaled down.
            EXPECT_EQ(Player().ClientWidth, kPlayerMinWidth);
            EXPECT_EQ(Player().ClientHeight, kPlayerMinHeight);
            EXPECT_LT(Player().Zoom, 1.0);
            EXPECT_EQ(StatusText(3), FormatZoomPercent(Player().Zoom));
            EXPECT_EQ(StatusText(2), std::to_string(Player().DisplayWidth) + " x " +
                                         std::to_string(Player().DisplayHeight));
            // A large one never enlarges it.
            SizePlayerClient(900, 700);
            EXPECT_EQ(Player().Zoom, 1.0);
            EXPECT_EQ(Player().DisplayWidth, TPlayerHost::kWidth);
            EXPECT_EQ(StatusText(3), "100 %");
            // And it cannot become smaller than its minimum.
            SizePlayerClient(100, 50);
            EXPECT_EQ(Player().ClientWidth, kPlayerMinWidth);
            EXPECT_EQ(Player().ClientHeight, kPlayerMinHeight);
        }});
        host.RunSetup();
        EXPECT_TRUE(script.Finished());
    }
}

// The progress bar keeps to part 0, so the memory load, size and zoom beside it are seen.
TEST(PlayerTexts, StatusBarPartsBesideTheProgressBar) {
    TPlayerHost host(100, 10);
    TSetupScript script({[&] {
        TPlayerState& p = Player();
        const std::string load = StatusText(1);
        EXPECT_EQ(load.rfind("Mem Load: ", 0), 0u) << load;
        EXPECT_EQ(load.substr(load.size() - 2), " %") << load;
        EXPECT_EQ(StatusText(2), std::to_string(p.DisplayWidth) + " x " + std::to_string(p.DisplayHeight));
        EXPECT_EQ(StatusText(3), FormatZoomPercent(p.Zoom));

        TGuiRect bar, part0, part1, progress;
        GetWindowRect(p.StatusBar, &bar);
        const int s = bar.Height() + 2;
        SendMessage(p.StatusBar, SB_GETRECT, 0, reinterpret_cast<LParam>(&part0));
        SendMessage(p.StatusBar, SB_GETRECT, 1, reinterpret_cast<LParam>(&part1));
        EXPECT_EQ(part0.right, p.ClientWidth - s - 195);
        EXPECT_EQ(part1.right, p.ClientWidth - s - 108);
        GetWindowRect(p.ProgressBar, &progress);
        TPoint corner{progress.left, progress.top};
        ScreenToClient(p.StatusBar, &corner);
        EXPECT_EQ(corner.x, part0.left + 1);
        EXPECT_EQ(corner.y, part0.top + 3);
        EXPECT_EQ(corner.x + progress.Width(), part0.right - 2);
        EXPECT_EQ(corner.y + progress.Height(), part0.bottom - 2);
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
}

TEST(PlayerCache, ResizingDropsEveryFrame) {
    TPlayerHost host(100, 10);
    TSetupScript script({[&] {
        TPlayerState& p = Player();
        ASSERT_TRUE(p.Cache.Has(10));
        Click(kPlayerNextId);
        Click(kPlayerNextId);
        EXPECT_EQ(p.Cache.FilledCount(), 3);
        SizePlayerClient(400, 300);
        // Only the frame displayed after the resize is there again, at the new size.
        EXPECT_EQ(p.Cache.FilledCount(), 1);
        EXPECT_TRUE(p.Cache.Has(12));
        EXPECT_EQ(p.Cache.Slot(12).Width, p.DisplayWidth);
        // A move or size loop drops them at its start.
        SendMessage(p.Window, WM_ENTERSIZEMOVE);
        EXPECT_EQ(p.Cache.FilledCount(), 0);
        EXPECT_EQ(p.Mode, kPlayerNoPicture);
        SendMessage(p.Window, WM_EXITSIZEMOVE);
        EXPECT_EQ(p.Mode, kPlayerRendered);
        EXPECT_TRUE(p.Cache.Has(12));
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
}

int gMemoryLoad = 50;

TEST(PlayerCache, UnderMemoryPressureOnlyTheCurrentFrameStays) {
    TPlayerHost host(100, 10);
    gMemoryLoad = 50;
    TSetupScript script({[&] {
        TPlayerState& p = Player();
        p.MemoryLoad = [] { return gMemoryLoad; };
        for (int i = 0; i < 4; ++i) Click(kPlayerNextId);
        EXPECT_EQ(p.Cache.FilledCount(), 5);
        gMemoryLoad = 91;
        Click(kPlayerPreviousId); // frame 13 is cached: shown, then memory is relieved
        EXPECT_EQ(p.Cache.FilledCount(), 1);
        EXPECT_TRUE(p.Cache.Has(13));
        // The memory-load timer rewrites its part when the load changes.
        SendMessage(p.Window, WM_TIMER, kPlayerTimerId);
        EXPECT_EQ(StatusText(1), "Mem Load: 91 %");
    }});
    host.RunSetup();
    EXPECT_TRUE(script.Finished());
}

TEST(PlayerCache, DroppingARangeClampsAndOrdersItsEnds) {
    TPlayerFrameCache cache;
    cache.SetDisplaySize(2, 1);
    const std::uint8_t pixels[8] = {1, 2, 3, 255, 4, 5, 6, 255};
    for (int f : {0, 5, 19, 20, 25}) ASSERT_TRUE(cache.StoreRendered(f, pixels, 2, 1, 8, 100 + f));
    EXPECT_FALSE(cache.StoreRendered(7, pixels, 1, 1, 8, 1)); // rendered before a resize
    EXPECT_FALSE(cache.StoreRendered(kPlayerCacheSlots, pixels, 2, 1, 8, 1) && cache.Has(kPlayerCacheSlots));
    cache.DropRange(30, 5, 20); // 5 .. 20
    EXPECT_TRUE(cache.Has(0));
    EXPECT_FALSE(cache.Has(5));
    EXPECT_FALSE(cache.Has(19));
    EXPECT_FALSE(cache.Has(20));
    EXPECT_TRUE(cache.Has(25));
    EXPECT_EQ(cache.Slot(0).Pixels[1], 0x00060504u); // blue, green, red, zero
    EXPECT_TRUE(cache.DropOldest(25));
    EXPECT_FALSE(cache.Has(0));
    EXPECT_FALSE(cache.DropOldest(25));
}

TEST(PlayerCache, TheLeastRecentlyUsedFrameGoesFirstAcrossThe32BitTickWrap) {
    TPlayerFrameCache cache;
    cache.SetDisplaySize(1, 1);
    const std::uint8_t pixel[4] = {1, 2, 3, 255};
    // 49.7 days into a session the 32-bit millisecond count wraps between these two.
    ASSERT_TRUE(cache.StoreRendered(3, pixel, 1, 1, 4, 0xFFFFFF00u));
    ASSERT_TRUE(cache.StoreRendered(4, pixel, 1, 1, 4, 0x100000100u));
    EXPECT_TRUE(cache.DropOldest(-1));
    EXPECT_FALSE(cache.Has(3));
    EXPECT_TRUE(cache.Has(4));
}

// The player's frame at 100 % is the frame a render of the same settings gives.
TEST(PlayerFrames, EqualARenderOfTheSameSettings) {
    for (int objectType : {4, 17}) {
        SCOPED_TRACE(objectType);
        TPlayerHost host(100, 10);
        SetTrackValue(TrackAt(host.Settings(), kObjectType), objectType, 0);
        host.Settings().PlayerRect = TIntRect{40, 40, 40 + 460, 40 + 380};
        TPlayerPicture shown;
        TSetupScript script({[&] {
            TPlayerState& p = Player();
            ASSERT_EQ(p.Zoom, 1.0);
            shown = p.Cache.Slot(10);
        }});
        host.RunSetup();
        ASSERT_TRUE(script.Finished());
        ASSERT_EQ(shown.Width, TPlayerHost::kWidth);
        ASSERT_EQ(shown.Height, TPlayerHost::kHeight);

        // A plain execute of frame 10 with the record the dialog left behind.
        TPlayerHost render(100, 10);
        std::memcpy(&render.Settings(), &host.Settings(), kSettingsSize);
        render.FillFrame(10, render.Source.data(), TPlayerHost::kWidth, TPlayerHost::kHeight, TPlayerHost::kWidth * 4);
        ASSERT_EQ(xFilter(kSelectorExecute, render.Session.Handle()), 0);
        int differing = 0;
        for (int i = 0; i < TPlayerHost::kWidth * TPlayerHost::kHeight; ++i) {
            const std::uint8_t* d = &render.Destination[std::size_t(i) * 4];
            const std::uint32_t expected = std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16;
            differing += shown.Pixels[std::size_t(i)] != expected;
        }
        EXPECT_EQ(differing, 0);
        // The effect did something: the frame is not the source.
        int changed = 0;
        for (std::size_t i = 0; i < render.Source.size(); ++i) changed += render.Source[i] != render.Destination[i];
        EXPECT_GT(changed, 1000);
    }
}

TEST(PlayerScreens, LensCrystalAndZoomed) {
    const struct {
        const char* Name;
        int ObjectType;
        bool Large;
    } looks[] = {{"lens", 4, true}, {"crystal", 17, true}, {"zoomed", 4, false}};
    for (const auto& look : looks) {
        TPlayerHost host(100, 10);
        SetTrackValue(TrackAt(host.Settings(), kObjectType), look.ObjectType, 0);
        if (look.Large) host.Settings().PlayerRect = TIntRect{40, 40, 40 + 460, 40 + 380};
        TSetupScript script({[&] {
            PumpMessages();
            EXPECT_TRUE(SaveWindowPng(SetupState().PlayerWindow,
                                      std::string(VT_SCREENS_DIR) + "/player-" + look.Name + ".png"));
        }});
        host.RunSetup();
        EXPECT_TRUE(script.Finished());
    }
}

} // namespace
