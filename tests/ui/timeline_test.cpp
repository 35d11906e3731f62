// The timeline window: zoom bar, ruler drags, range scroll bar, keyframe line
// gestures, context menu and value dialog, all through injected input.
#include <algorithm>
#include <cmath>

#include "params/history.h"
#include "tests/ui/setup_script.h"
#include "tests/ui/timeline_fixture.h"
#include "ui/timeline/pixel_coord.h"

namespace {

// Middle of a value between a track's ends.
double Part(const TParamTrack& t, double f) { return t.MinValue + (t.MaxValue - t.MinValue) * f; }

// Returns -1 when no parameter is an angle that can be animated; the caller has to check before
// using it as an index.
int FirstAngleParam() {
    for (int i = 0; i < kParamCount; ++i)
        if (ParamInfo(i).Kind == kKindAngle && ParamInfo(i).Animatable) return i;
    return -1;
}

} // namespace

// Equal steps in position multiply the scale by equal factors. Position 31 is halfway between 2
// and 60, so its scale is the geometric mean, sqrt(120), about 10.95, and not 31. Positions
// outside the range take the nearer end.
TEST(TimelineZoom, PositionMapsGeometricallyToScaleAndBack) {
    struct {
        double P, Min, Max, Scale;
    } cases[] = {
        {2, 2, 60, 2}, {60, 2, 60, 60}, {31, 2, 60, std::sqrt(2.0 * 60)}, {-5, 2, 60, 2}, {99, 2, 60, 60},
        {7, 7, 7, 7}, // a range of one scale
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ZoomScaleAt(c.P, c.Min, c.Max), c.Scale, 1e-9) << c.P;
        // The way back is checked only inside a real range: -5 and 99 were clamped, so their
        // scales map to 2 and 60 and can't return the original position.
        if (c.Max > c.Min && c.P >= c.Min && c.P <= c.Max) {
            EXPECT_NEAR(ZoomPositionOf(c.Scale, c.Min, c.Max), c.P, 1e-9) << c.P;
        }
    }
}

TEST_F(TimelineTest, ZoomButtonsStopAtTheLimits) {
    BuildTimeline();
    TTimelineState& tl = Timeline();
    // A reference into the live state, so the limits read after the clicks are the current ones.
    const TZoomBarState& bar = *ZoomBarOf(tl.ZoomBar);
    // The smallest scale makes 100 frames fill ClientWidth - 324 pixels. A client width of 1324
    // would give 10 pixels per frame.
    EXPECT_DOUBLE_EQ(bar.ScaleMin, (tl.ClientWidth - 324) / 100.0);
    EXPECT_DOUBLE_EQ(bar.ScaleMax, 60.0);
    TGuiRect r;
    GetClientRect(tl.ZoomBar, &r);
    // Repeated presses three pixels inside the right edge, on the zoom-in button, must end exactly
    // on the limit and not overshoot it.
    for (int i = 0; i < 8; ++i) HeadlessClick(tl.ZoomBar, {r.right - 3, r.Height() / 2});
    PumpMessages();
    EXPECT_DOUBLE_EQ(Settings().TimelineScale, 60.0);
    {
        const TParamTrack& t = Track(kSize);
        Animate(kSize, {{1, Part(t, 0.2)}, {4, Part(t, 0.9)}, {8, Part(t, 0.4)}}, kInterpSpline);
        ShowKeyRow(kSize);
        SaveWindowPng(tl.Window, VT_SCREENS_DIR "/timeline-zoomed-in-spline.png");
    }
    for (int i = 0; i < 8; ++i) HeadlessClick(tl.ZoomBar, {3, r.Height() / 2});
    PumpMessages();
    EXPECT_DOUBLE_EQ(Settings().TimelineScale, bar.ScaleMin);
    // Fully zoomed out the view is the whole clip.
    EXPECT_DOUBLE_EQ(tl.ViewStart, 0.0);
    EXPECT_NEAR(tl.ViewEnd, 100.0, 0.5);
    SaveWindowPng(tl.Window, VT_SCREENS_DIR "/timeline-zoomed-out.png");
}

TEST_F(TimelineTest, ZoomBarPartsShowTheirTips) {
    BuildTimeline();
    TTimelineState& tl = Timeline();
    TGuiRect r;
    GetClientRect(tl.ZoomBar, &r);
    const struct {
        int X;
        const char* Tip;
    } parts[] = {{3, "Zoom Out Keyframe Line"}, {r.Width() / 2, "Zoom Keyframe Line"}, {r.right - 3, "Zoom In Keyframe Line"}};
    for (const auto& part : parts) {
        HeadlessMouseMove(tl.ZoomBar, {part.X, r.Height() / 2});
        // Moves the headless clock past the tip delay, so no real time is spent waiting.
        HeadlessAdvanceClock(kToolTipDelay + 100);
        PumpMessages();
        EXPECT_TRUE(IsWindowVisible(tl.ToolTip)) << part.Tip;
        EXPECT_EQ(GetWindowText(tl.ToolTip), part.Tip);
    }
}

TEST_F(TimelineTest, AClipThatFillsTheRulerCannotZoom) {
    // Set before the windows are built, so that the zoom limits are worked out for this length.
    // Fitting five frames takes more than 60 pixels per frame once ClientWidth - 324 exceeds 300;
    // the range then shrinks to a single scale and the zoom-in button has nothing to change.
    SetupState().ClipLength = 5;
    BuildTimeline();
    TTimelineState& tl = Timeline();
    const TZoomBarState& bar = *ZoomBarOf(tl.ZoomBar);
    EXPECT_DOUBLE_EQ(bar.ScaleMax, bar.ScaleMin);
    EXPECT_DOUBLE_EQ(Settings().TimelineScale, bar.ScaleMin);
    TGuiRect r;
    GetClientRect(tl.ZoomBar, &r);
    HeadlessClick(tl.ZoomBar, {r.right - 3, r.Height() / 2});
    PumpMessages();
    EXPECT_DOUBLE_EQ(Settings().TimelineScale, bar.ScaleMin);
}

TEST_F(TimelineTest, PlayRangeEndsStopOneFrameApart) {
    Settings().PlayStart = 20;
    Settings().PlayEnd = 40;
    BuildTimeline();
    HWindow ruler = Timeline().Ruler;
    const double s = Settings().TimelineScale;
    // Maps a frame to a ruler pixel under the current view. At 10 pixels per frame with the view
    // starting at 0, frame 40 lies 400 pixels right of the inset.
    const auto x = [&](double f) { return static_cast<int>(std::lround((f - Timeline().ViewStart) * s)) + kRulerInset; };
    // The press is 4 pixels outside the end of the bar, on its handle. Dragged to frame 5, the end
    // stops at PlayStart + 1, which is 21.
    Drag(ruler, {x(40) + 4, 20}, {x(5), 20}); // end handle dragged onto and past the start
    EXPECT_EQ(Settings().PlayStart, 20);
    EXPECT_EQ(Settings().PlayEnd, 21);
    // The start handle is taken 4 pixels to the left of its frame. Its limit is PlayEnd - 1 = 20,
    // where it already stands, so nothing changes.
    Drag(ruler, {x(20) - 4, 20}, {x(60), 20}); // start handle past the end
    EXPECT_EQ(Settings().PlayStart, 20);
    EXPECT_EQ(Settings().PlayEnd, 21);
    Drag(ruler, {x(20) - 4, 20}, {x(8), 20});
    EXPECT_EQ(Settings().PlayStart, 8);
    // The bar keeps its length and stays inside the clip.
    Drag(ruler, {x(14), 22}, {x(14) - 400, 22});
    // The range was 8 to 21, 13 frames long. The drag would carry it below zero, so it stops at 0
    // and its end at 13, not cut shorter.
    EXPECT_EQ(Settings().PlayStart, 0);
    EXPECT_EQ(Settings().PlayEnd, 13);
}

// Rounds down, not towards zero, so -0.5 becomes -1. Results are held within plus or minus 1 <<
// 20, because converting a double outside the int range, or NaN, is undefined in C++; NaN comes
// out as the lower bound.
TEST(TimelinePixels, PositionsNarrowWithoutOverflow) {
    const struct {
        double X;
        int Want;
    } cases[] = {{12.7, 12}, {-0.5, -1}, {0.0, 0}, {2e10, 1 << 20}, {-2e10, -(1 << 20)}, {1e308, 1 << 20},
                 {std::nan(""), -(1 << 20)}, {-1e308, -(1 << 20)}};
    for (const auto& c : cases) EXPECT_EQ(PixelCoord(c.X), c.Want) << c.X;
}

TEST_F(TimelineTest, GripsDraggedOntoEachOtherInAnHourLongClipZoomToTheLimitAndPaint) {
    SetupState().ClipLength = 90000; // an hour at 25 frames per second
    BuildTimeline();
    TTimelineState& tl = Timeline();
    const TZoomBarState& bar = *ZoomBarOf(tl.ZoomBar);
    const double span = tl.RulerWidth - 2 * kRulerInset;
    // The strip at the top of the ruler shows the whole clip whatever the zoom, so this mapping
    // uses neither ViewStart nor the scale. Frame 45000 falls in its middle.
    const auto overview = [&](double f) { return static_cast<int>(f * span / 90000) + kRulerInset; };
    // The view is a sliver of the overview: the press takes a grip, dragged onto and past the other
    // (the current frame's marker, which would win the press, is elsewhere).
    SetCurrentFrame(45000);
    // One pixel inside the left edge of the view picks up the left grip. The target is 40 pixels
    // beyond the right one, which would leave a view of negative length if the scale weren't
    // limited.
    Drag(tl.Ruler, {overview(tl.ViewStart) + 1, 2}, {overview(tl.ViewEnd) + 40, 2}); // left grip past the right
    EXPECT_DOUBLE_EQ(Settings().TimelineScale, bar.ScaleMax);
    // At the limit the view still has a positive length. With 1000 usable pixels at 60 pixels per
    // frame it would be about 16.7 frames.
    EXPECT_NEAR(tl.ViewEnd - tl.ViewStart, (tl.ClientWidth - 324) / bar.ScaleMax, 1e-9);
    // Puts time between the two presses, so the second isn't taken for a double click.
    HeadlessAdvanceClock(1000);
    Drag(tl.Ruler, {overview(tl.ViewEnd), 2}, {overview(tl.ViewStart) - 40, 2}); // right grip past the left
    EXPECT_DOUBLE_EQ(Settings().TimelineScale, bar.ScaleMax);
    EXPECT_NEAR(tl.ViewEnd - tl.ViewStart, (tl.ClientWidth - 324) / bar.ScaleMax, 1e-9);

    // The current frame near the end at the largest zoom: the ruler and the lines paint it where it maps.
    const TParamTrack& t = Track(kSize);
    Animate(kSize, {{0, Part(t, 0.2)}, {89990, Part(t, 0.8)}});
    ShowKeyRow(kSize);
    SetCurrentFrame(89985);
    RefreshViews(-1, 0x80);
    PumpMessages();
    const TBitmap shot = CaptureWindowImage(tl.Window);
    // ViewStart must be subtracted before narrowing. At 60 pixels per frame, frame 89985 is
    // 5,399,100 pixels from the clip's start, far above the 1,048,576 at which PixelCoord stops.
    TPoint marker{PixelCoord((89985 - tl.ViewStart) * Settings().TimelineScale) + kRulerInset, 19};
    ClientToScreen(tl.Ruler, &marker);
    TGuiRect wr;
    GetWindowRect(tl.Window, &wr);
    EXPECT_EQ(shot.At(marker.x - wr.left, marker.y - wr.top), ColorToPixel(DrawResources().LightBlueBrush->color));
}

TEST_F(TimelineTest, RulerClickBeyondTheClipSetsTheLastFrame) {
    BuildTimeline();
    TTimelineState& tl = Timeline();
    TGuiRect r;
    GetClientRect(tl.ZoomBar, &r);
    // Zooming right out makes the view start at frame 0, which lets the later click compute its x
    // without ViewStart.
    for (int i = 0; i < 8; ++i) HeadlessClick(tl.ZoomBar, {3, r.Height() / 2});
    // Two pixels from the ruler's right edge lies past the clip's last frame, so the result has to
    // be held at 100.
    HeadlessClick(tl.Ruler, {tl.RulerWidth - 2, 40});
    PumpMessages();
    EXPECT_EQ(SetupState().CurrentFrame, 100);
    HeadlessClick(tl.Ruler, {kRulerInset + static_cast<int>(std::lround(30 * Settings().TimelineScale)), 40});
    PumpMessages();
    EXPECT_EQ(SetupState().CurrentFrame, 30);
    EXPECT_EQ(Track(kSize).KeyCount, 0); // moving t edits nothing
}

TEST_F(TimelineTest, HeldArrowRepeatsAfterHalfASecondAndStopsAtTheEnd) {
    BuildTimeline();
    TTimelineState& tl = Timeline();
    const TRangeScrollState& bar = *RangeScrollOf(tl.ScrollBar);
    TGuiRect r;
    GetClientRect(tl.ScrollBar, &r);
    const TPoint right{r.right - 3, r.Height() / 2};
    // Remembered so that the end of the hold can show that scrolling moved the bar without
    // stretching it.
    const int length = bar.BarEnd - bar.BarStart;
    HeadlessMouseDown(tl.ScrollBar, right);
    PumpMessages();
    // The press itself scrolls by one frame at once; the repeat starts later.
    EXPECT_EQ(bar.BarStart, 1);
    // 450 ms is still short of the half second. The next 60 ms bring the total to 510 and give the
    // first repeat, and another 50 ms give the second.
    HeadlessAdvanceClock(450);
    PumpMessages();
    EXPECT_EQ(bar.BarStart, 1);
    HeadlessAdvanceClock(60);
    PumpMessages();
    EXPECT_EQ(bar.BarStart, 2);
    HeadlessAdvanceClock(50);
    PumpMessages();
    EXPECT_EQ(bar.BarStart, 3);
    HeadlessMouseUp(tl.ScrollBar, right);
    PumpMessages();
    EXPECT_EQ(tl.ViewStart, 3.0);
    EXPECT_EQ(bar.BarEnd - bar.BarStart, length);
    // At the clip's end the arrow changes nothing.
    Drag(tl.ScrollBar, {static_cast<int>(r.Height() + 40), r.Height() / 2}, {r.right + 300, r.Height() / 2});
    EXPECT_EQ(bar.BarEnd, 100);
    const int start = bar.BarStart;
    // The bar already ends at the clip's last frame, so a further step must leave both ends alone
    // and not shorten the bar.
    HeadlessClick(tl.ScrollBar, right);
    PumpMessages();
    EXPECT_EQ(bar.BarStart, start);
    EXPECT_EQ(bar.BarEnd, 100);
}

TEST_F(TimelineTest, KeyframeMovesPastItsNeighbourAndOntoAnother) {
    BuildTimeline();
    const TParamTrack& t = Track(kSize);
    const double a = Part(t, 0.2), b = Part(t, 0.5), c = Part(t, 0.8);
    Animate(kSize, {{10, a}, {20, b}, {30, c}});
    TParamRow& row = ShowKeyRow(kSize);
    // Frame 25 lies beyond the neighbour at 20, so the keys must be put in time order again: 20,
    // 25, 30. The dragged key is now at index 1 and still holds its own value a.
    Drag(row.Window, At(row, 10, 12), At(row, 25, 12));
    ASSERT_EQ(t.KeyCount, 3);
    EXPECT_EQ(t.KeyTime[0], 20);
    EXPECT_EQ(t.KeyTime[1], 25);
    EXPECT_DOUBLE_EQ(t.KeyValue[1], a);
    EXPECT_EQ(SetupState().CurrentFrame, 25);
    Drag(row.Window, At(row, 25, 12), At(row, 30, 12)); // onto the key at 30: one key, the dragged value
    ASSERT_EQ(t.KeyCount, 2);
    EXPECT_EQ(t.KeyTime[1], 30);
    EXPECT_DOUBLE_EQ(t.KeyValue[1], a);
    // Each move is one undo step.
    ASSERT_TRUE(UndoEdit(*SetupState().History, Settings()));
    ASSERT_TRUE(UndoEdit(*SetupState().History, Settings()));
    // Two undos, one for each drag, bring back the key that was replaced at 30 with its value c,
    // as well as the first key's old frame.
    ASSERT_EQ(t.KeyCount, 3);
    EXPECT_EQ(t.KeyTime[0], 10);
    EXPECT_DOUBLE_EQ(t.KeyValue[2], c);
}

TEST_F(TimelineTest, KeyframeDraggedOutsideTheLineStopsAtTheClipEnds) {
    BuildTimeline();
    const TParamTrack& t = Track(kSize);
    Animate(kSize, {{10, Part(t, 0.2)}, {30, Part(t, 0.8)}});
    TParamRow& row = ShowKeyRow(kSize);
    // The release point is far to the right of the line, where the mapped frame would lie past the
    // clip; the key stops at the last frame, 100.
    Drag(row.Window, At(row, 30, 12), {row.LineRight + 900, 60});
    ASSERT_EQ(t.KeyCount, 2);
    EXPECT_EQ(t.KeyTime[1], 100);
    // The same on the left: a negative x maps below frame 0. The pointer stays at the same height,
    // and the key keeps its value.
    Drag(row.Window, At(row, 10, 12), {-400, 12});
    EXPECT_EQ(t.KeyTime[0], 0);
    EXPECT_DOUBLE_EQ(t.KeyValue[0], Part(t, 0.2));
}

TEST_F(TimelineTest, KeyframeRowsRepaintWheneverWhatTheyShowChanges) {
    BuildTimeline();
    TParamTrack& t = Track(kSize);
    Animate(kSize, {{0, Part(t, 0.8)}, {25, Part(t, 0.2)}});
    TParamRow& row = ShowKeyRow(kSize);
    TTimelineState& tl = Timeline();
    // Whether the window shows a marker's fill where `frame` maps now.
    const auto markerShownAt = [&](double frame) {
        // Only pending messages are handled, with no forced redraw. The picture therefore shows
        // what the row repainted by itself, which is the point of the test.
        PumpMessages();
        const TBitmap shot = CaptureWindowImage(tl.Window);
        // Worked out anew on every call, so the sampled pixel follows the zoom and scroll in force
        // at that moment. PixelCoord is used because it gives the column in which the marker is
        // drawn.
        TPoint p{PixelCoord(LineFrameToX(row, frame)), 10};
        ClientToScreen(row.Window, &p);
        TGuiRect wr;
        GetWindowRect(tl.Window, &wr);
        return shot.At(p.x - wr.left, p.y - wr.top) == ColorToPixel(DrawResources().LightBlueBrush->color);
    };
    // Establishes that the sampled pixel really finds a marker. Without it the last check, that a
    // marker is gone, would prove nothing.
    ASSERT_TRUE(markerShownAt(25));
    TGuiRect zoom;
    GetClientRect(tl.ZoomBar, &zoom);
    for (int click = 0; click < 2; ++click) {
        HeadlessClick(tl.ZoomBar, {zoom.right - 3, zoom.bottom / 2}); // the zoom-in button
        EXPECT_TRUE(markerShownAt(25)) << "after zooming in " << click + 1 << " times";
    }
    TGuiRect bar;
    GetClientRect(tl.ScrollBar, &bar);
    HeadlessClick(tl.ScrollBar, {bar.right - 3, bar.bottom / 2}); // one frame on
    // Had the click not moved the view, the check after it would only repeat the previous one.
    ASSERT_GT(tl.ViewStart, 0);
    EXPECT_TRUE(markerShownAt(25)) << "after scrolling";
    // A key written from the other tree shows; one deleted goes.
    SetTrackValue(t, Part(t, 0.5), 12);
    // The track was changed directly, behind the windows' back, so they have to be told to
    // refresh.
    RefreshViews(kSize, 63);
    EXPECT_TRUE(markerShownAt(12)) << "a new key";
    DeleteKeyAt(t, 25);
    RefreshViews(kSize, 63);
    EXPECT_FALSE(markerShownAt(25)) << "a deleted key";
}

TEST_F(TimelineTest, ClicksOnAKeyframeLeaveEveryKeyWhereItWas) {
    BuildTimeline();
    const TParamTrack& t = Track(kSize);
    Animate(kSize, {{10, Part(t, 0.2)}, {30, Part(t, 0.8)}});
    TParamRow& row = ShowKeyRow(kSize);
    const std::string before = Keys(kSize);
    const int marker = PixelCoord(LineFrameToX(row, 30)); // where the diamond is drawn
    // At 10 pixels per frame, 5 pixels is half a frame. Taking the key's new frame straight from
    // the mouse position could shift it by one, so a press off the marker's centre must count as
    // no movement.
    for (const int dx : {-5, -3, -1, 0, 1, 3, 5}) {
        SCOPED_TRACE(dx);
        const TPoint p{marker + dx, 12};
        // A stray move event at the press point is no drag.
        Drag(row.Window, p, p);
        EXPECT_EQ(Keys(kSize), before);
        EXPECT_EQ(SetupState().CurrentFrame, 30);
    }
}

TEST_F(TimelineTest, KeyframeHitReachesAsFarOnEitherSideOfItsMarker) {
    BuildTimeline();
    const TParamTrack& t = Track(kSize);
    Animate(kSize, {{10, Part(t, 0.2)}, {30, Part(t, 0.8)}});
    TParamRow& row = ShowKeyRow(kSize);
    for (const double scale : {10.0, 37.5}) {
        Settings().TimelineScale = scale;
        // Brings the view in line with the scale just written to the settings, so the marker
        // position below is computed for the new zoom.
        FollowCursor(Timeline(), 2);
        const int marker = PixelCoord(LineFrameToX(row, 30));
        for (int dx = -8; dx <= 8; ++dx) {
            SCOPED_TRACE(std::to_string(scale) + " px/frame, " + std::to_string(dx) + " px beside");
            // The limit is inclusive and the same on both sides: an offset of kHitTolerance still
            // hits, one pixel more misses.
            EXPECT_EQ(HitKeyframe(row, {marker + dx, 12}, false, kHitTolerance, false), std::abs(dx) <= kHitTolerance);
        }
    }
}

TEST_F(TimelineTest, DraggedKeyframeMovesByWholeFramesRoundedToTheNearest) {
    BuildTimeline();
    const TParamTrack& t = Track(kSize);
    Animate(kSize, {{20, Part(t, 0.5)}});
    TParamRow& row = ShowKeyRow(kSize);
    // The frames in the table below hold only at 10 pixels per frame.
    ASSERT_DOUBLE_EQ(Settings().TimelineScale, 10.0);
    // The cases run in sequence on one key, each starting where the last left it. From 20, 14
    // pixels are 1.4 frames and round to 1, giving 21; 16 round to 2, giving 23; -4 round to 0;
    // -26 round to -3, giving 20. The grab offset must not enter the result.
    const struct {
        int Grab, By, Frame; // pixels beside the marker, pixels moved, where the key lands
    } drags[] = {{2, 14, 21}, {-3, 16, 23}, {0, -4, 23}, {4, -26, 20}};
    for (const auto& d : drags) {
        SCOPED_TRACE(std::to_string(d.Grab) + " + " + std::to_string(d.By));
        const int x = PixelCoord(LineFrameToX(row, t.KeyTime[0])) + d.Grab;
        HeadlessAdvanceClock(1000); // each drag is a press of its own, never a double click
        Drag(row.Window, {x, 12}, {x + d.By, 12});
        ASSERT_EQ(t.KeyCount, 1);
        EXPECT_EQ(t.KeyTime[0], d.Frame);
    }
}

TEST_F(TimelineTest, MovingTheCurrentFrameOnARowWithoutKeysKeepsThePlayersFrames) {
    BuildTimeline();
    // A player has to be present for this test, and the link set next records its call by name
    // without touching the player.
    SetupState().Player = reinterpret_cast<TPlayerState*>(&setup_fixture::gPlayer);
    SetupViewLinks().DropAllFrames = [](TPlayerState&) { ViewCalls().push_back("drop all"); };
    TParamRow& row = ShowKeyRow(kSize);
    // With keyframing off the value is the same at every frame, so moving the current frame
    // changes nothing the player has drawn.
    ASSERT_FALSE(Track(kSize).KeyframingOn);
    // Discards calls recorded while the windows were being built, which would otherwise be
    // counted.
    ViewCalls().clear();
    Drag(row.Window, At(row, 12, 12), At(row, 12, 12));
    EXPECT_EQ(SetupState().CurrentFrame, 12);
    EXPECT_EQ(std::count(ViewCalls().begin(), ViewCalls().end(), "drop all"), 0);
    // A value change still drops them.
    Drag(row.Window, At(row, 12, 12), At(row, 12, 12));
    // Switching keyframing on through the row's button counts as a value change, so here at least
    // one drop must be recorded.
    SendMessage(row.KeyframingButton, BM_CLICK, 0, 0);
    PumpMessages();
    EXPECT_GT(std::count(ViewCalls().begin(), ViewCalls().end(), "drop all"), 0);
}

TEST_F(TimelineTest, ValueDragFollowsTheMouseWithinTheRange) {
    BuildTimeline();
    const TParamTrack& t = Track(kSize);
    Animate(kSize, {{20, Part(t, 0.5)}});
    TParamRow& row = ShowKeyRow(kSize);
    TGuiRect c;
    GetClientRect(row.Window, &c);
    // The height at which the key's value is drawn, so the press takes the point on the curve and
    // not the marker in the strip above.
    const int y = static_cast<int>(std::lround(LineValueToY(row, t, Part(t, 0.5), c.Height())));
    // The pointer leaves through the top of the row in the same column. Higher on the screen means
    // a larger value, so it stops at MaxValue while the key's time stays 20.
    Drag(row.Window, At(row, 20, y), At(row, 20, -50));
    EXPECT_DOUBLE_EQ(t.KeyValue[0], t.MaxValue);
    EXPECT_EQ(t.KeyTime[0], 20);
}

TEST_F(TimelineTest, DoubleClickInTheMarkerStripAddsAKeyWithTheCurveValue) {
    BuildTimeline();
    const TParamTrack& t = Track(kSize);
    Animate(kSize, {{10, Part(t, 0.2)}, {50, Part(t, 0.6)}});
    TParamRow& row = ShowKeyRow(kSize);
    // Read before the key exists. The track is linear here and frame 30 is halfway from 10 to 50,
    // so the value is that of Part(t, 0.4).
    const double shown = EvaluateTrack(t, 30);
    HeadlessDoubleClick(row.Window, At(row, 30, 12));
    PumpMessages();
    ASSERT_EQ(t.KeyCount, 3);
    EXPECT_EQ(t.KeyTime[1], 30);
    EXPECT_DOUBLE_EQ(t.KeyValue[1], shown);
    EXPECT_EQ(SetupState().CurrentFrame, 30);
    // Below the strip, away from keys, a double click adds nothing.
    HeadlessDoubleClick(row.Window, At(row, 40, 60));
    PumpMessages();
    EXPECT_EQ(t.KeyCount, 3);
}

TEST_F(TimelineTest, DeleteKeyframeBesideTheLastKeyRemovesIt) {
    BuildTimeline();
    const TParamTrack& t = Track(kSize);
    Animate(kSize, {{30, Part(t, 0.7)}});
    TParamRow& row = ShowKeyRow(kSize);
    TPoint p = At(row, 30, 12);
    p.x += 4; // a few pixels beside it still means it
    // Entry 3 of the menu deletes the keyframe near the click. The result is asserted because a
    // menu that never opened would make the following checks meaningless.
    ASSERT_TRUE(ChooseFromMenu(row.Window, p, 3, -1, VT_SCREENS_DIR "/timeline-menu.png"));
    EXPECT_EQ(t.KeyCount, 0);
    EXPECT_EQ(t.KeyframingOn, 1);
    // With keyframing on but no keys left, the track falls back to its plain Value.
    EXPECT_DOUBLE_EQ(EvaluateTrack(t, 30), t.Value);
}

TEST_F(TimelineTest, InterpolationChosenFromTheMenuShowsInTheCurveAndMarkers) {
    BuildTimeline();
    const TParamTrack& t = Track(kSize);
    Animate(kSize, {{10, Part(t, 0.1)}, {40, Part(t, 0.9)}});
    TParamRow& row = ShowKeyRow(kSize);
    // Moves the current frame's line away from frame 25 and from the marker at 10, so that it
    // isn't mistaken for the curve or the marker.
    SetupState().CurrentFrame = 60;
    RefreshViews(-1, 63);
    PumpMessages();
    TGuiRect c;
    GetClientRect(row.Window, &c);
    // The curve's row in the column of frame 25, and one corner of the first marker's box.
    const auto look = [&](int& curveY, bool& corner) {
        RedrawWindow(row.Window, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        TBitmap shot = CaptureWindowImage(Timeline().Window);
        TGuiRect w;
        GetWindowRect(Timeline().Window, &w);
        TPoint o{0, 0};
        ClientToScreen(row.Window, &o);
        const int dx = o.x - w.left, dy = o.y - w.top;
        const int x = static_cast<int>(LineFrameToX(row, 25));
        const std::uint32_t white = shot.At(dx + x, dy + c.Height() - 2);
        // Stays -1 when the column holds nothing but background. Otherwise the loop overwrites it
        // at each differing pixel and ends with the lowest one.
        curveY = -1;
        for (int y = kMarkerStrip + 1; y < c.Height() - 1; ++y)
            if (shot.At(dx + x, dy + y) != white) curveY = y;
        const int mx = static_cast<int>(LineFrameToX(row, 10));
        // Compares a pixel 4 to the left of the marker's centre, at the height of its box corner,
        // with one in the same column above the box. They differ only if the marker fills its
        // corner.
        corner = shot.At(dx + mx - 4, dy + 6) != shot.At(dx + mx - 4, dy + 2);
    };
    // The corner flags start opposite to what is expected, so a look that set nothing would fail.
    int linearY = 0, holdY = 0;
    bool linearCorner = true, holdCorner = false;
    look(linearY, linearCorner);
    // Frame 25 is halfway between the keys, so the linear value is Part(t, 0.5). Hold keeps the
    // first key's Part(t, 0.1) instead, which is drawn lower and so has the larger y.
    const double linearValue = EvaluateTrack(t, 25);
    // The click at frame 55 is away from both keys. Entry 7 opens the submenu and its item 1
    // selects hold.
    ASSERT_TRUE(ChooseFromMenu(row.Window, At(row, 55, 12), 7, 1));
    EXPECT_EQ(t.Interpolation, kInterpHold);
    look(holdY, holdCorner);
    const int h = c.Height();
    EXPECT_NEAR(linearY, LineValueToY(row, t, linearValue, h), 1.5);
    EXPECT_NEAR(holdY, LineValueToY(row, t, Part(t, 0.1), h), 1.5);
    EXPECT_GT(holdY, linearY + 10);
    EXPECT_FALSE(linearCorner); // a diamond leaves its box's corners empty
    EXPECT_TRUE(holdCorner);    // a square fills them
    SaveWindowPng(Timeline().Window, VT_SCREENS_DIR "/timeline-hold.png");
}

TEST_F(TimelineTest, ValueDialogReadsTextAsADecimalNumberClampedToTheRange) {
    BuildTimeline();
    const TParamTrack& t = Track(kSize);
    // Text that isn't a number counts as 0, and each result is then clamped to the track's range,
    // so the two huge values end at MaxValue and MinValue.
    struct {
        const char* Text;
        double Expected;
    } cases[] = {{"abc", std::clamp(0.0, t.MinValue, t.MaxValue)}, {"12.5", std::clamp(12.5, t.MinValue, t.MaxValue)},
                 {"1e12", t.MaxValue}, {"-1e12", t.MinValue}};
    Animate(kSize, {{20, Part(t, 0.5)}});
    TParamRow& row = ShowKeyRow(kSize);
    for (const auto& c : cases) {
        std::string shown;
        // The script must be in place before the double click, which opens the dialog; its step
        // then fills in the field and presses OK.
        TSetupScript script({[&] {
            HWindow dlg = FindTopLevel(ParamInfo(kSize).Name);
            ASSERT_TRUE(dlg);
            shown = GetDlgItemText(dlg, 101);
            SetDlgItemText(dlg, 101, c.Text);
            ClickDialogControl(dlg, IDOK);
        }});
        char expectShown[64];
        // Formatted from the key as it stands now, so from the second case on this also checks
        // that the dialog shows what the previous case stored.
        std::snprintf(expectShown, sizeof expectShown, "%0.2f", t.KeyValue[0]);
        HeadlessDoubleClick(row.Window, At(row, 20, 12));
        PumpMessages();
        EXPECT_TRUE(script.Finished()) << c.Text;
        EXPECT_EQ(shown, expectShown) << c.Text;
        // A double click on an existing key edits it; a second key here would mean it had been
        // taken for an insertion.
        ASSERT_EQ(t.KeyCount, 1);
        EXPECT_DOUBLE_EQ(t.KeyValue[0], c.Expected) << c.Text;
    }
}

TEST_F(TimelineTest, AngleDialogShowsRevolutionsAndDegrees) {
    const int index = FirstAngleParam();
    ASSERT_GE(index, 0);
    BuildTimeline();
    const TParamTrack& t = Track(index);
    // -400 splits into -1 revolution and -40 degrees, as -1 * 360 - 40. Both parts carry the sign,
    // so the degrees are not shown as 320 with -2 revolutions.
    Animate(index, {{20, -400}});
    TParamRow& row = ShowKeyRow(index);
    std::string revolutions, degrees;
    TSetupScript script({[&] {
        HWindow dlg = FindTopLevel(ParamInfo(index).Name);
        ASSERT_TRUE(dlg);
        revolutions = GetDlgItemText(dlg, 102);
        degrees = GetDlgItemText(dlg, 101);
        SetDlgItemText(dlg, 102, "2");
        SetDlgItemText(dlg, 101, "30");
        ClickDialogControl(dlg, IDOK);
    }});
    HeadlessDoubleClick(row.Window, At(row, 20, 12));
    PumpMessages();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(revolutions, "-1");
    EXPECT_EQ(degrees, "-40.00");
    // The two fields are put together again as 2 * 360 + 30.
    EXPECT_DOUBLE_EQ(t.KeyValue[0], 750.0);
}
