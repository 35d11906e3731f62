// Opening of the setup dialog: the current frame from the host's play head,
// frames from host units, settings created when the host has none, and key
// times, play range and current frame following a changed clip length.
#include "params/tracks.h"
#include "params/catalogue.h"
#include "setup_script.h"
#include "pipeline/preview_frame.h"
#include "ui/dialog/setup_state.h"

namespace {

TEST(SetupOpening, CurrentFrameComesFromThePlayHeadWithinTheClip) {
    struct TCase {
        const char* Name;
        int Frame;      // play head in frames
        int SampleSize; // host units per frame
        int Expected;
    } const cases[] = {
        {"before the start", -5, 1, 0},
        {"at the start", 0, 1, 0},
        {"inside", 37, 1, 37},
        {"at the end", 100, 1, 100},
        {"after the end", 160, 1, 100},
        {"host units of 1001 per frame", 37, 1001, 37},
        {"after the end in host units", 260, 1001, 100},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSetupHost host(100, 0, c.SampleSize);
        host.Session.SetFrameTime(c.Frame, 100);
        int seen = -1, length = -1;
        TSetupScript script({[&] {
            seen = SetupState().CurrentFrame;
            length = SetupState().ClipLength;
            EXPECT_EQ(SetupState().RateSampleSize, c.SampleSize);
            EXPECT_EQ(SetupState().FrameWidth, 64);
            EXPECT_EQ(SetupState().FrameHeight, 36);
        }});
        host.RunSetup();
        EXPECT_EQ(seen, c.Expected);
        EXPECT_EQ(length, 100);
    }
}

TEST(SetupOpening, AChangedClipLengthRescalesKeysPlayRangeAndCurrentFrame) {
    TSetupHost host(100, 30);
    TLensSettings& s = host.Settings();
    s.StoredDuration = 50;
    s.PlayStart = 10;
    s.PlayEnd = 50;
    TParamTrack& size = TrackAt(s, kSize);
    size.KeyframingOn = 1;
    SetTrackValue(size, 10, 5);
    SetTrackValue(size, 20, 25);
    int seen = -1, key0 = -1, key1 = -1;
    TSetupScript script({[&] {
        seen = SetupState().CurrentFrame;
        // Already rescaled when the dialog shows, before any window reads it.
        key0 = SetupState().Tracks.Track[kSize]->KeyTime[0];
        key1 = SetupState().Tracks.Track[kSize]->KeyTime[1];
        ClickDialogControl(SetupState().Dialog, IDOK);
    }});
    host.RunSetup();
    EXPECT_EQ(seen, 60);
    EXPECT_EQ(key0, 10);
    EXPECT_EQ(key1, 50);
    EXPECT_EQ(host.Settings().StoredDuration, 100);
    EXPECT_EQ(host.Settings().PlayStart, 20);
    EXPECT_EQ(host.Settings().PlayEnd, 100);
}

TEST(SetupOpening, AHostWithoutSettingsGetsDefaultsForTheClipInFrames) {
    TSetupHost host(48, 12, 1001);
    host.Session.AdoptSettings(nullptr);
    int seen = -1;
    TGuiRect shown;
    TSetupScript script({[&] {
        seen = SetupState().CurrentFrame;
        GetWindowRect(SetupState().Dialog, &shown);
        ClickDialogControl(SetupState().Dialog, IDCANCEL);
    }});
    EXPECT_EQ(host.RunSetup(), 0);
    ASSERT_TRUE(host.Session.Settings());
    const TLensSettings& s = host.Settings();
    EXPECT_EQ(seen, 12); // nothing to rescale: the record is made for the clip's frames
    EXPECT_EQ(s.StoredDuration, 48);
    EXPECT_EQ(std::string(TrackAt(s, kSize).Name), ParamInfo(kSize).Name);
    for (int i = 0; i < kTreeStateCount; ++i) {
        ASSERT_EQ(s.TreeItemState[i], 0);
        ASSERT_EQ(s.TimelineItemState[i], 0);
    }
    // The defaults keep the dialog where it opened (they size the rectangles themselves).
    EXPECT_EQ(s.DialogRect.Left, shown.left);
    EXPECT_EQ(s.DialogRect.Top, shown.top);
}

} // namespace

namespace {

TEST(SetupOpening, PreviewFramesUseTheDialogsFrameWhileItIsOpen) {
    TSetupHost host(100, 10, 4);
    std::vector<std::int32_t> asked;
    host.Session.FrameProvider = [&](std::int32_t time, TPixelBuffer&) {
        asked.push_back(time);
        return true;
    };
    TSetupScript script({[&] {
        SetupState().CurrentFrame = 7;
        // A host frame rendered meanwhile must not move the dialog's frame.
        host.Session.SetFrameTime(55, 100);
        xFilter(kSelectorExecute, host.Session.Handle());
        EXPECT_EQ(SetupState().CurrentFrame, 7);
        TPreviewPlayerLink link;
        EXPECT_TRUE(RenderPreviewFrame(SetupState().HostRecord, 32, 18, link));
    }});
    host.RunSetup();
    // The player asked for the opening frame first; the last request is the one above.
    ASSERT_GE(asked.size(), 1u);
    EXPECT_EQ(asked.back(), 7 * 4); // host units of the dialog's frame
}

} // namespace
