/*
 * Checks how a TEditHistory takes parameter edits back and replays them on a TLensSettings record,
 * and what a reset leaves behind. An edit is bracketed by RecordBefore and RecordAfter with the
 * SetTrackValue calls in between, so a whole drag counts as one step. The fixture gives each test
 * a fresh record with default values and an empty history. Some tests read Position and Top
 * directly to pin down which entries are live, and the hook tests check in which order a command
 * writes the record and refreshes the views.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "params/catalogue.h"
#include "params/history.h"
#include "params/tracks.h"
#include "recording_hooks.h"

namespace {

class History : public ::testing::Test {
  protected:
    void SetUp() override {
        // DefaultSettings leaves the key arrays, the tree states and the gradient path as it finds
        // them, so zeroing first gives the whole-record memcmp checks known bytes.
        std::memset(s_.get(), 0, sizeof *s_);
        DefaultSettings(*s_, 100);
    }

    // One slider drag on a track: begin, intermediate steps, end.
    void Drag(int index, std::vector<double> steps, int32_t frame = 0) {
        RecordBefore(*h_, *s_, index);
        for (double v : steps)
            SetTrackValue(TrackAt(*s_, index), v, frame);
        RecordAfter(*h_, *s_, index);
    }
    double Value(int index) const { return TrackAt(*s_, index).Value; }

    std::unique_ptr<TLensSettings> s_ = std::make_unique<TLensSettings>();
    std::unique_ptr<TEditHistory> h_ = std::make_unique<TEditHistory>();
};

TEST_F(History, DragUndoRedo) {
    EXPECT_FALSE(CanUndo(*h_));
    EXPECT_FALSE(CanRedo(*h_));
    // The three values form one edit, so a single undo goes from 500 straight back to the default
    // 450 and not to 480.
    Drag(kSize, {460, 480, 500});
    EXPECT_TRUE(CanUndo(*h_));
    EXPECT_FALSE(CanRedo(*h_));

    EXPECT_TRUE(UndoEdit(*h_, *s_));
    EXPECT_EQ(Value(kSize), 450);
    EXPECT_FALSE(CanUndo(*h_));
    EXPECT_TRUE(CanRedo(*h_));
    EXPECT_FALSE(UndoEdit(*h_, *s_)); // nothing more to undo

    EXPECT_TRUE(RedoEdit(*h_, *s_));
    EXPECT_EQ(Value(kSize), 500);
    EXPECT_FALSE(RedoEdit(*h_, *s_));
    EXPECT_EQ(Value(kSize), 500);
}

TEST_F(History, UndoAndRedoRestoreWholeTracksAcrossParameters) {
    // Set before the first RecordBefore, so that undo returns to a track that still has keyframing
    // on. The drags then store 10 and 20 as keys at frames 0 and 30.
    TrackAt(*s_, kCenterX).KeyframingOn = 1;
    Drag(kCenterX, {10}, 0);
    Drag(kCenterX, {20}, 30); // second key
    Drag(kLensColor, {0x112233});
    Drag(kDirectionZ, {800}); // widens the angle range

    ASSERT_TRUE(UndoEdit(*h_, *s_));
    EXPECT_EQ(TrackAt(*s_, kDirectionZ).MaxValue, 360);
    ASSERT_TRUE(UndoEdit(*h_, *s_));
    EXPECT_EQ(Value(kLensColor), 0x808080);
    ASSERT_TRUE(UndoEdit(*h_, *s_));
    EXPECT_EQ(TrackAt(*s_, kCenterX).KeyCount, 1);
    ASSERT_TRUE(RedoEdit(*h_, *s_));
    EXPECT_EQ(TrackAt(*s_, kCenterX).KeyCount, 2);
    // Frame 15 is halfway between the keys at 0 and 30, so 10 and 20 interpolate to 15. Redo has
    // to bring back the keys for this, not just the current value.
    EXPECT_EQ(EvaluateTrack(TrackAt(*s_, kCenterX), 15), 15);
    ASSERT_TRUE(RedoEdit(*h_, *s_));
    ASSERT_TRUE(RedoEdit(*h_, *s_));
    EXPECT_EQ(TrackAt(*s_, kDirectionZ).MaxValue, 1080);
    EXPECT_EQ(h_->Position, 4);
    EXPECT_EQ(h_->Top, 4);
}

TEST_F(History, NewEditAfterUndoDropsTheRedoTail) {
    Drag(kSize, {500});
    Drag(kSize, {600});
    Drag(kSize, {700});
    UndoEdit(*h_, *s_);
    UndoEdit(*h_, *s_);
    EXPECT_EQ(Value(kSize), 500);
    // Two undos moved the position from 3 to 1. This edit becomes entry 2 and sets Top to 2, which
    // cuts off the edits to 600 and 700.
    Drag(kHeight, {10});
    EXPECT_FALSE(CanRedo(*h_));
    EXPECT_FALSE(RedoEdit(*h_, *s_));
    EXPECT_EQ(Value(kSize), 500);
    EXPECT_EQ(h_->Top, 2);
    UndoEdit(*h_, *s_);
    UndoEdit(*h_, *s_);
    EXPECT_EQ(Value(kHeight), 400);
    EXPECT_EQ(Value(kSize), 450);
}

TEST_F(History, FullHistoryReplacesTheNewestEntry) {
    for (int e = 1; e <= 198; ++e)
        Drag(kSize, {double(e)});
    EXPECT_EQ(h_->Position, 198);
    Drag(kSize, {199}); // the 199th edit replaces entry 198
    Drag(kSize, {200});
    EXPECT_EQ(h_->Position, 198);
    EXPECT_EQ(h_->Top, 198);
    // An entry holds the track as it was before its edit, and the drag to 200 started from 199.
    EXPECT_EQ(h_->Entries[198].Track.Value, 199);

    ASSERT_TRUE(UndoEdit(*h_, *s_));
    EXPECT_EQ(Value(kSize), 199); // before the newest edit
    ASSERT_TRUE(UndoEdit(*h_, *s_));
    // The drags to 198 and 199 have no entries of their own any more. Entry 197 belongs to the
    // drag to 197, which started from 196.
    EXPECT_EQ(Value(kSize), 196); // entries 1..197 are the first edits
    // Two undos are done, and these 196 use up the rest of the 198 entries.
    for (int e = 3; e <= 198; ++e)
        ASSERT_TRUE(UndoEdit(*h_, *s_));
    EXPECT_EQ(Value(kSize), 450);
    EXPECT_FALSE(UndoEdit(*h_, *s_));
    for (int e = 1; e <= 198; ++e)
        ASSERT_TRUE(RedoEdit(*h_, *s_));
    EXPECT_EQ(Value(kSize), 200);
    EXPECT_FALSE(RedoEdit(*h_, *s_));
}

TEST_F(History, RedoOfAGestureWithoutItsEndRestoresNothing) {
    Drag(kSize, {500});
    RecordBefore(*h_, *s_, kHeight); // gesture never finished
    SetTrackValue(TrackAt(*s_, kHeight), 10, 0);
    UndoEdit(*h_, *s_);
    EXPECT_EQ(Value(kHeight), 400);
    // Redo reports a step although no end state was recorded for it, and Height stays at 400.
    EXPECT_TRUE(RedoEdit(*h_, *s_));
    EXPECT_EQ(Value(kHeight), 400);
    // Track 0 is checked as well, because an unfilled entry read as index 0 would overwrite this
    // track and blank its name.
    EXPECT_EQ(std::string(TrackAt(*s_, kPreviewQuality).Name), "Preview Quality");
}

TEST_F(History, BadIndicesAndPositionsAreIgnored) {
    const auto before = std::make_unique<TLensSettings>(*s_);
    RecordBefore(*h_, *s_, -1);
    // Valid track indices run from 0 to 110, so -1 and 111 lie just outside either end.
    RecordBefore(*h_, *s_, 111);
    EXPECT_FALSE(CanUndo(*h_));
    h_->Position = 5000;
    h_->Top = 6000;
    // Both positions are far past the 198 edits the history holds, and the calls that follow must
    // leave the record as it is.
    RecordAfter(*h_, *s_, kSize);
    EXPECT_FALSE(UndoEdit(*h_, *s_));
    EXPECT_FALSE(RedoEdit(*h_, *s_));
    h_->Position = -3;
    EXPECT_FALSE(RedoEdit(*h_, *s_));
    EXPECT_EQ(std::memcmp(s_.get(), before.get(), sizeof *s_), 0);
    RecordBefore(*h_, *s_, kSize);
    // Recording starts over from the bad position -3, and the edit becomes entry 1.
    EXPECT_EQ(h_->Position, 1);
}

TEST_F(History, CommandsRefreshTheViews) {
    TRecordingHooks hooks(*s_);
    Drag(kSize, {500});
    UndoEdit(*h_, *s_, &hooks);
    RedoEdit(*h_, *s_, &hooks);
    // Reset empties the history, which is why the undo at the end of this test finds no step.
    ResetSettings(*s_, 100, h_.get(), &hooks);
    const std::vector<std::string> once = {"write", "rows", "refresh -1 127", "focus"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), once.begin(), once.end());
    EXPECT_EQ(hooks.Calls, expected);
    hooks.Calls.clear();
    EXPECT_FALSE(UndoEdit(*h_, *s_, &hooks)); // nothing to undo: no refresh either
    EXPECT_TRUE(hooks.Calls.empty());
}

// The dialog's preview renders from the record on another thread, and a
// refresh or a focus change may have to wait for it: the commands change the
// record only inside WriteRecord, and call no other hook from there.
TEST_F(History, CommandsWriteTheRecordOnlyInsideWriteRecord) {
    TrackAt(*s_, kSize).KeyframingOn = 1;
    s_->ModelLoaded = 1;
    s_->ModelPointCount = 8;
    Drag(kSize, {300, 500}, 12);
    Drag(kCenterX, {-40});
    // The order matters: two undos take back both drags, the redo then has a step to replay, and
    // the reset comes last because it clears the history.
    const struct {
        const char* Name;
        bool (*Run)(TEditHistory&, TLensSettings&, TParamsViewHooks*);
    } commands[] = {
        {"undo", [](TEditHistory& h, TLensSettings& s, TParamsViewHooks* k) { return UndoEdit(h, s, k); }},
        {"undo", [](TEditHistory& h, TLensSettings& s, TParamsViewHooks* k) { return UndoEdit(h, s, k); }},
        {"redo", [](TEditHistory& h, TLensSettings& s, TParamsViewHooks* k) { return RedoEdit(h, s, k); }},
        {"reset", [](TEditHistory& h, TLensSettings& s, TParamsViewHooks* k) {
             ResetSettings(s, 90, &h, k);
             return true;
         }},
    };
    for (const auto& c : commands) {
        TRecordingHooks hooks(*s_);
        const auto before = std::make_unique<TLensSettings>(*s_);
        ASSERT_TRUE(c.Run(*h_, *s_, &hooks)) << c.Name;
        EXPECT_FALSE(hooks.Holds(*before)) << c.Name << " changed nothing";
        // If the record on entering WriteRecord equals the copy taken before the call, nothing was
        // written earlier. If it still equals the image taken on leaving, nothing was written
        // later.
        EXPECT_EQ(std::memcmp(hooks.BeforeWrite.get(), before.get(), sizeof *s_), 0) << c.Name << " wrote before";
        EXPECT_TRUE(hooks.Holds(*hooks.AfterWrite)) << c.Name << " wrote after";
    }
}

TEST_F(History, ResetKeepsModelZoomAndPlayRange) {
    // The dialog is 540 - 40 = 500 high. Reset moves its corner to 350, 20 and derives
    // PlayerRect.Bottom as 20 + 500 = 520.
    s_->DialogRect = {5, 40, 700, 540};
    s_->ModelLoaded = 1;
    s_->ModelPointCount = 4;
    s_->ModelFaceCount = 2;
    s_->TimelineScale = 2.5;
    s_->PlayStart = 10;
    s_->PlayEnd = 80;
    s_->GradientLoaded = 1;
    std::strcpy(s_->GradientPath, "/tmp/g.bmp");
    s_->AutoUpdate = 0;
    TrackAt(*s_, kObjectType).Value = kObj3DObject;
    TrackAt(*s_, kSize).KeyframingOn = 1;
    Drag(kSize, {10});
    // 900 is beyond the default limit of 360, so this drag widens the range that reset must bring
    // back to -360..360.
    Drag(kDirectionX, {900});

    ResetSettings(*s_, 120, h_.get());
    EXPECT_FALSE(CanUndo(*h_));
    EXPECT_FALSE(CanRedo(*h_));
    EXPECT_EQ(s_->ModelLoaded, 1);
    EXPECT_EQ(s_->ModelPointCount, 4);
    EXPECT_EQ(s_->ModelFaceCount, 2);
    EXPECT_EQ(s_->TimelineScale, 2.5);
    EXPECT_EQ(s_->PlayStart, 10);
    EXPECT_EQ(s_->PlayEnd, 80);
    EXPECT_EQ(s_->StoredDuration, 120);
    // Reset marks the gradient as not loaded but leaves its path in place.
    EXPECT_EQ(s_->GradientLoaded, 0);
    EXPECT_STREQ(s_->GradientPath, "/tmp/g.bmp");
    EXPECT_EQ(s_->AutoUpdate, 1);
    EXPECT_EQ(s_->DialogRect.Left, 350);
    EXPECT_EQ(s_->DialogRect.Top, 20);
    EXPECT_EQ(s_->PlayerRect.Bottom, 520);
    EXPECT_EQ(Value(kObjectType), kObjEllipse);
    EXPECT_EQ(TrackAt(*s_, kSize).KeyCount, 0);
    EXPECT_EQ(TrackAt(*s_, kSize).KeyframingOn, 0);
    EXPECT_EQ(TrackAt(*s_, kDirectionX).MaxValue, 360);
    EXPECT_EQ(TrackAt(*s_, kDirectionX).MinValue, -360);
}

} // namespace
