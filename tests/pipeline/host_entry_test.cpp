// The filter entry point driven the way a host drives it: selectors, the
// execute steps (settings creation, key rescaling, field mode, work buffers)
// and the preview path.
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <thread>
#include <vector>

#include "params/catalogue.h"
#include "params/settings.h"
#include "pipeline/host_entry.h"
#include "pipeline/preview_frame.h"
#include "platform/host/host_session.h"
#include "platform/host/property_list.h"

namespace {

// Reads a field of the packed record by value (a reference to it could be misaligned).
template <class T> T Read(T value) {
    return value;
}

// Follows the handle to the block it points at. The settings must exist by then, so tests run one
// execute call or adopt a handle first.
TLensSettings& SettingsOf(THostSession& session) {
    return *reinterpret_cast<TLensSettings*>(*session.Settings());
}

// A host with one frame of width x height pixels at 25 frames per second.
struct TFrameHost {
    // RowBytes has to be declared before Source, and Source before Destination, because the
    // constructor computes each from the one before.
    THostSession Session;
    int Width, Height, RowBytes;
    std::vector<std::uint8_t> Source, Destination;

    // A rowBytes of 0 means tightly packed rows of width * 4. The source pattern repeats only
    // after 256 bytes, and the destination starts as 0x5A so that untouched bytes can be
    // recognised. The session gets raw pointers to both vectors, so they must not be reallocated
    // while it is in use.
    TFrameHost(int width, int height, int rowBytes = 0)
        : Width(width), Height(height), RowBytes(rowBytes ? rowBytes : width * 4),
          Source(std::size_t(RowBytes) * height), Destination(Source.size(), 0x5A) {
        for (std::size_t i = 0; i < Source.size(); ++i)
            Source[i] = std::uint8_t(i * 7 + 1);
        Session.SetFrames(Source.data(), Destination.data(), width, height, RowBytes);
        Session.SetTimebase(25, 1);
    }
    // Both arguments are in frames; the session turns them into host time units using its
    // timebase, so set the timebase before calling this.
    std::int32_t Execute(int frame, int clipLength) {
        Session.SetFrameTime(frame, clipLength);
        return xFilter(kSelectorExecute, Session.Handle());
    }
};

// Makes the next execute call an odd one (FieldToggle counts every call).
void AlignFieldToggle() {
    // The toggle is shared by the whole process, so its value depends on the tests that ran
    // before. One call on a throwaway host flips 1 back to 0.
    if (HostEntryState().FieldToggle == 1) {
        TFrameHost host(2, 2);
        host.Execute(0, 10);
    }
    ASSERT_EQ(HostEntryState().FieldToggle, 0);
}

TEST(HostEntry, FixedAnswersAndUnhandledSelectors) {
    THostSession session;
    struct {
        std::int16_t Selector;
        std::int32_t Answer;
    } const cases[] = {{kSelectorQuery4, 0x4000},
                       {kSelectorQuery5, 0},
                       {2, -100},
                       {3, -100},
                       {7, -100},
                       {-1, -100},
                       {1000, -100}};
    for (const auto& c : cases)
        EXPECT_EQ(xFilter(c.Selector, session.Handle()), c.Answer) << "selector " << c.Selector;
}

// Index 0 gets the format and the answer 0; index 1 gets the answer 1, and the field keeps its
// marker value. The format is compared as bytes in memory, so on a little-endian machine the
// number is 0x61726762.
TEST(HostEntry, PixelFormatQueryAnswersBgraForIndexZeroOnly) {
    THostSession session;
    TVideoRecord& record = session.Record();
    record.PixelFormat = 0x11111111;
    record.PixelFormatIndex = 0;
    EXPECT_EQ(xFilter(kSelectorPixelFormat, session.Handle()), 0);
    const std::int32_t format = record.PixelFormat;
    EXPECT_EQ(0, std::memcmp(&format, "bgra", 4));

    record.PixelFormat = 0x11111111;
    record.PixelFormatIndex = 1;
    EXPECT_EQ(xFilter(kSelectorPixelFormat, session.Handle()), 1);
    EXPECT_EQ(Read(record.PixelFormat), 0x11111111);
}

TEST(HostEntry, ExecuteCreatesAndDefaultsMissingSettings) {
    TFrameHost host(8, 6);
    ASSERT_EQ(host.Session.Settings(), nullptr);
    EXPECT_EQ(host.Execute(3, 40), 0);
    ASSERT_NE(host.Session.Settings(), nullptr);
    EXPECT_EQ(THostSession::HandleSize(host.Session.Settings()), std::int32_t(kSettingsSize));
    const TLensSettings& s = SettingsOf(host.Session);
    for (int i = 0; i < kParamCount; ++i) {
        EXPECT_STREQ(TrackAt(s, i).Name, ParamInfo(i).Name);
        EXPECT_EQ(TrackAt(s, i).Value, ParamInfo(i).Default) << i;
    }
    // The clip length is stored with the new settings, so that a later change of length has
    // something to be measured against.
    EXPECT_EQ(s.StoredDuration, 40);
    EXPECT_EQ(HostEntryState().CurrentFrame, 3);
    EXPECT_EQ(HostEntryState().ClipLength, 40);
    EXPECT_EQ(HostEntryState().RateScale, 25);
    EXPECT_EQ(HostEntryState().RateSampleSize, 1);
}

TEST(HostEntry, HostTimesAreDividedBySampleSize) {
    TFrameHost host(4, 4);
    host.Session.SetTimebase(30000, 1001);
    // 7 * 1001 = 7007 and 90 * 1001 = 90090. Dividing by the sample size gives whole frames again,
    // while RateScale keeps the undivided 30000.
    host.Execute(7, 90); // host units: 7007 and 90090
    EXPECT_EQ(Read(host.Session.Record().CurrentTime), 7007);
    EXPECT_EQ(HostEntryState().CurrentFrame, 7);
    EXPECT_EQ(HostEntryState().ClipLength, 90);
    EXPECT_EQ(HostEntryState().RateScale, 30000);
}

TEST(HostEntry, ClipLengthChangeRescalesEveryKeyOnce) {
    TFrameHost host(4, 4);
    // Creates the settings and stores the length 100, which the rescaling below starts from.
    host.Execute(0, 100);
    TLensSettings& s = SettingsOf(host.Session);
    ASSERT_EQ(s.StoredDuration, 100);
    for (int index : {int(kSize), int(kLightDirection), int(kSeedOfRandom)}) {
        TParamTrack& t = TrackAt(s, index);
        t.KeyframingOn = 1;
        t.KeyCount = 3;
        t.KeyTime[0] = 0, t.KeyTime[1] = 3, t.KeyTime[2] = 99;
    }
    // Key times are scaled by 200 / 100, so 3 becomes 6 and 99 becomes 198. The new length is
    // stored as well; without that the next call would scale again and turn 6 into 12.
    host.Execute(0, 200);
    host.Execute(5, 200); // same length: no second rescale
    EXPECT_EQ(s.StoredDuration, 200);
    for (int index : {int(kSize), int(kLightDirection), int(kSeedOfRandom)}) {
        const TParamTrack& t = TrackAt(s, index);
        EXPECT_EQ(t.KeyTime[0], 0);
        EXPECT_EQ(t.KeyTime[1], 6);
        EXPECT_EQ(t.KeyTime[2], 198);
    }
}

TEST(HostEntry, ZeroLengthClipNeitherCollapsesKeysNorForgetsTheLength) {
    TFrameHost host(4, 4);
    host.Execute(0, 50);
    TLensSettings& s = SettingsOf(host.Session);
    TParamTrack& t = TrackAt(s, kSize);
    t.KeyframingOn = 1, t.KeyCount = 2, t.KeyTime[0] = 10, t.KeyTime[1] = 20;
    host.Session.SetTimebase(25, 4);
    // Scaling from 50 to 0 would move both keys to time 0, and storing 0 would lose the length
    // needed for the next ratio. The call has to leave both as they are.
    host.Execute(0, 0);
    EXPECT_EQ(s.StoredDuration, 50);
    EXPECT_EQ(t.KeyTime[1], 20);
}

// Records the sizes the filter asks the memory suite for.
std::vector<std::int32_t> gPointerRequests;
// NewPtr is a plain function pointer that cannot carry state, so the real allocator and the log
// are globals. This one must be set before RecordingNewPtr is installed.
char* (*gRealNewPtr)(std::int32_t) = nullptr;
char* RecordingNewPtr(std::int32_t size) {
    gPointerRequests.push_back(size);
    return gRealNewPtr(size);
}

TEST(HostEntry, FieldRenderingDoublesRowsAndSkipsEverySecondCall) {
    // One field buffer of 5 rows whose row bytes hold two frame rows.
    const int width = 6, height = 5;
    // Rows are 48 bytes apart, twice the 24 that six pixels need, so the buffer holds ten frame
    // rows in 240 bytes.
    TFrameHost host(width, height, width * 8);
    host.Session.Record().FieldFlags = 1;
    // A copy of the suite with one entry replaced, so the other memory functions keep working as
    // before.
    TMemorySuite memory = *host.Session.Record().Suites->Memory;
    gRealNewPtr = memory.NewPtr;
    memory.NewPtr = RecordingNewPtr;
    TMemorySuite* const original = host.Session.Record().Suites->Memory;
    host.Session.Record().Suites->Memory = &memory;
    gPointerRequests.clear();
    AlignFieldToggle();

    const std::vector<std::uint8_t> untouched = host.Destination;
    host.Execute(4, 20); // odd call: rendered
    // Two work buffers of 2 * 5 * 6 * 4 = 240 bytes, each large enough for the full frame and not
    // just one field.
    EXPECT_EQ(gPointerRequests, (std::vector<std::int32_t>{2 * height * width * 4, 2 * height * width * 4}));
    // In field mode two calls make up one frame, so host frame 4 of 20 counts as frame 2 of 10.
    EXPECT_EQ(HostEntryState().CurrentFrame, 2);
    EXPECT_EQ(HostEntryState().ClipLength, 10);
    EXPECT_NE(host.Destination, untouched);
    // 2 x 5 - 1 rows at half the row pitch: the last frame row stays as it was.
    const std::size_t written = std::size_t(2 * height - 1) * width * 4;
    EXPECT_TRUE(std::equal(host.Destination.begin() + std::ptrdiff_t(written), host.Destination.end(),
                           untouched.begin() + std::ptrdiff_t(written)));

    const std::vector<std::uint8_t> afterFirst = host.Destination;
    // Filled in place, so the session's pointer to this buffer stays valid.
    std::fill(host.Destination.begin(), host.Destination.end(), std::uint8_t(0x33));
    const std::vector<std::uint8_t> sentinel = host.Destination;
    host.Execute(5, 20); // even call: skipped
    EXPECT_EQ(host.Destination, sentinel);
    EXPECT_EQ(HostEntryState().FieldToggle, 0);
    // host was declared before memory and is destroyed after it, so the session must not be left
    // pointing at the local copy.
    host.Session.Record().Suites->Memory = original;
}

TEST(HostEntry, ExecuteCallsThatEndEarlyStillCountTowardTheFieldToggle) {
    // The lambdas capture nothing, which lets them convert to plain function pointers. Each one
    // builds the state that makes its call end early and returns the filter's answer.
    struct Case {
        const char* Name;
        std::int32_t (*Call)();
    } const cases[] = {
        {"no record", [] { return xFilter(kSelectorExecute, nullptr); }},
        {"record handle without a record",
         [] {
             TVideoRecord* none = nullptr;
             return xFilter(kSelectorExecute, &none);
         }},
        {"no callback suites",
         [] {
             TFrameHost host(4, 4);
             host.Session.Record().Suites = nullptr;
             return host.Execute(0, 10);
         }},
        {"empty frame",
         [] {
             TFrameHost host(4, 4);
             host.Session.Record().Destination->Bounds.Right = 0;
             return host.Execute(0, 10);
         }},
        {"work buffers refused",
         [] {
             TFrameHost host(4, 4);
             // The limit is static and not tied to this host, so it is lifted with -1 before the
             // case returns. Otherwise later allocations would fail too.
             THostSession::FailPointersAfter(0);
             const std::int32_t result = host.Execute(0, 10);
             THostSession::FailPointersAfter(-1);
             return result;
         }},
    };
    for (const Case& c : cases) {
        // The toggle goes from 0 to 1 in the call that ends early and back to 0 in the field call
        // below. If an early exit did not count, that field call would be the odd one and would
        // render.
        AlignFieldToggle();
        EXPECT_EQ(c.Call(), 0) << c.Name;
        EXPECT_EQ(HostEntryState().FieldToggle, 1) << c.Name;
        // So the field-rendered call after it is the second one, and skipped.
        TFrameHost host(4, 2, 32);
        host.Session.Record().FieldFlags = 2;
        const std::vector<std::uint8_t> untouched = host.Destination;
        host.Execute(2, 10);
        EXPECT_EQ(host.Destination, untouched) << c.Name;
        EXPECT_EQ(HostEntryState().FieldToggle, 0) << c.Name;
    }
}

TEST(HostEntry, FramesRenderedAtOnceMatchFramesRenderedOneAtATime) {
    // A particle scene draws random numbers on every frame and moves from frame to frame: frames
    // sharing a generator or a render state would come out different.
    constexpr int kFrames = 7, kLanes = 3, kWidth = 160, kHeight = 120;
    TFrameHost reference(kWidth, kHeight);
    // Creates the settings, so that the two parameters below have a record to be written to.
    reference.Execute(0, kFrames);
    TrackAt(SettingsOf(reference.Session), kParticles).Value = 1;
    TrackAt(SettingsOf(reference.Session), kSize).Value = 300;
    std::vector<std::vector<std::uint8_t>> expected;
    for (int frame = 0; frame < kFrames; ++frame) {
        reference.Execute(frame, kFrames);
        expected.push_back(reference.Destination);
    }
    // Guards against an empty comparison: the effect must change the picture, and the picture must
    // change over time. A still scene would match even if the lanes disturbed each other.
    ASSERT_NE(expected[1], reference.Source);
    ASSERT_NE(expected[1], expected[kFrames - 1]);

    VitrelleSetFramesAtOnce(kLanes);
    std::vector<std::vector<std::uint8_t>> got(kFrames);
    std::vector<std::thread> lanes;
    // Lane 0 renders frames 0, 3 and 6, lane 1 renders 1 and 4, lane 2 renders 2 and 5. Each has
    // its own host and its own copy of the settings. The lanes also skip frames, so a frame has to
    // come out right without its predecessor having been rendered on that host.
    for (int lane = 0; lane < kLanes; ++lane)
        lanes.emplace_back([&, lane] {
            TFrameHost host(kWidth, kHeight);
            const std::int32_t size = THostSession::HandleSize(reference.Session.Settings());
            THandle copy = THostSession::NewHandle(size);
            std::memcpy(*copy, *reference.Session.Settings(), std::size_t(size));
            host.Session.AdoptSettings(copy);
            for (int frame = lane; frame < kFrames; frame += kLanes) {
                host.Execute(frame, kFrames);
                // Each lane writes to different elements of a vector sized beforehand, so no lock
                // is needed.
                got[std::size_t(frame)] = host.Destination;
            }
        });
    // The lanes must have finished before the shared setting goes back to 1 and the results are
    // read.
    for (std::thread& lane : lanes) lane.join();
    VitrelleSetFramesAtOnce(1);
    for (int frame = 0; frame < kFrames; ++frame)
        EXPECT_TRUE(got[std::size_t(frame)] == expected[std::size_t(frame)]) << "frame " << frame;
    // The contexts wait for the next frames rendered at once; one per call that ran at the same time.
    EXPECT_GE(HostEntryState().IdleContexts.size(), 1u);
    // How many calls really overlap is up to the scheduler, so the count is checked as a range
    // from one to the number of lanes.
    EXPECT_LE(HostEntryState().IdleContexts.size(), std::size_t(kLanes));
}

TEST(HostEntry, FailedWorkBufferLeavesDestinationAndNoLeak) {
    TFrameHost host(8, 8);
    host.Execute(0, 10); // settings created
    // Counted after a complete render, so that whatever the first call sets up is not mistaken for
    // a leak.
    const long before = THostSession::LivePointers();
    const std::vector<std::uint8_t> untouched = host.Destination;
    // 0 refuses the first work buffer. 1 lets the first succeed and refuses the second, so the
    // first has to be released again.
    for (long successes : {0L, 1L}) {
        THostSession::FailPointersAfter(successes);
        EXPECT_EQ(host.Execute(1, 10), 0);
        THostSession::FailPointersAfter(-1);
        EXPECT_EQ(host.Destination, untouched);
        EXPECT_EQ(THostSession::LivePointers(), before);
    }
}

TEST(HostEntry, SourceSmallerThanTheDestinationIsNeitherReadNorRendered) {
    TFrameHost host(8, 8);
    const std::vector<std::uint8_t> untouched = host.Destination;
    host.Session.Record().Source->Bounds.Bottom = 4;
    EXPECT_EQ(host.Execute(0, 10), 0);
    EXPECT_EQ(host.Destination, untouched);
    // The height is put back so that the second case tests the row pitch alone: 16 bytes hold four
    // pixels, while the destination is eight wide.
    host.Session.Record().Source->Bounds.Bottom = 8;
    host.Session.Record().Source->RowBytes = 16;
    EXPECT_EQ(host.Execute(0, 10), 0);
    EXPECT_EQ(host.Destination, untouched);
}

TEST(HostEntry, SettingsHandleShorterThanTheRecordIsNotTouched) {
    TFrameHost host(8, 8);
    THandle shortHandle = THostSession::NewHandle(100);
    std::memset(*shortHandle, 0x77, 100);
    host.Session.AdoptSettings(shortHandle);
    EXPECT_EQ(host.Execute(2, 10), 0); // the sanitizer would catch any access past the 100 bytes
    // The short handle is neither replaced nor enlarged; the call just ends with the normal answer
    // 0.
    EXPECT_EQ(host.Session.Settings(), shortHandle);
    EXPECT_EQ((*shortHandle)[99], 0x77);
}

TEST(HostEntry, CreateSettingsForDialogDefaultsAroundTheDialogRect) {
    THostSession session;
    TLensSettings* s = CreateSettingsForDialog(session.Handle(), TRect{100, 200, 900, 760});
    ASSERT_NE(s, nullptr);
    // The result points into the block behind the session's handle, so the session owns it and the
    // caller must not free it.
    EXPECT_EQ(reinterpret_cast<char*>(s), *session.Settings());
    EXPECT_EQ(s->DialogRect.Left, 350);
    EXPECT_EQ(s->DialogRect.Top, 20);
    EXPECT_EQ(s->DialogRect.Right, 900);
    EXPECT_EQ(s->DialogRect.Bottom, 760);
    // 560 is the height of the given rectangle, 760 - 200. The player ends at 580, where the
    // timeline begins, and the timeline ends at 880.
    EXPECT_EQ(s->PlayerRect.Bottom, 560 + 20);
    EXPECT_EQ(s->TimelineRect.Top, 560 + 20);
    EXPECT_EQ(s->TimelineRect.Bottom, 560 + 320);
}

// Collects what the player callbacks receive. The frame is kept as a copy, so it can be examined
// after the render call has returned.
struct TPlayerLog {
    std::vector<std::uint32_t> Messages;
    std::vector<std::uint8_t> Frame;
    int Width = 0, Height = 0;
    bool Rendered = false;
};

TEST(HostEntry, PreviewPathFetchesTheFrameAndHandsItToThePlayer) {
    THostSession session;
    session.SetTimebase(25, 40);
    std::vector<std::int32_t> times;
    // Stands in for the host's frame fetch: it notes the requested time and fills the buffer with
    // a pattern in which byte i is i + 3.
    session.FrameProvider = [&](std::int32_t time, TPixelBuffer& buffer) {
        times.push_back(time);
        const int w = buffer.Bounds.Right - buffer.Bounds.Left, h = buffer.Bounds.Bottom - buffer.Bounds.Top;
        for (int i = 0; i < w * h * 4; ++i)
            buffer.Pixels[i] = std::uint8_t(i + 3);
        return true;
    };
    session.Record().PreviewFlag = 9;
    // Sets up the shared state as an open dialog would leave it, at frame 6 of 30 with a sample
    // size of 40.
    THostEntryState& state = HostEntryState();
    state.DialogOpen = true;
    state.CurrentFrame = 6;
    state.ClipLength = 30;
    state.RateSampleSize = 40;
    state.DialogVideoRecord = session.Handle();

    TPlayerLog log;
    TPreviewPlayerLink link;
    link.Player = &log;
    // The callbacks capture nothing and get the log back through the untyped Player pointer.
    link.Notify = [](void* p, std::uint32_t message) {
        static_cast<TPlayerLog*>(p)->Messages.push_back(message);
    };
    link.TakeFrame = [](void* p, const std::uint8_t* pixels, int w, int h, int rowBytes, bool rendered) {
        auto* l = static_cast<TPlayerLog*>(p);
        l->Width = w, l->Height = h, l->Rendered = rendered;
        l->Frame.assign(pixels, pixels + std::size_t(rowBytes) * h);
    };
    link.ShowEffect = false;
    ASSERT_TRUE(RenderPreviewFrame(session.Handle(), 12, 9, link));
    // Exactly one fetch, at host time 6 * 40 = 240.
    EXPECT_EQ(times, std::vector<std::int32_t>{6 * 40});
    EXPECT_EQ(log.Messages, (std::vector<std::uint32_t>{kPlayerPrepareMessage, kPlayerPrepareMessage}));
    EXPECT_EQ(session.Record().PreviewFlag, 0);
    EXPECT_EQ(log.Width, 12);
    EXPECT_EQ(log.Height, 9);
    EXPECT_FALSE(log.Rendered);
    ASSERT_EQ(log.Frame.size(), 12u * 9 * 4);
    // Byte 5 of the pattern is 5 + 3 = 8, so the fetched frame reached the player unchanged.
    EXPECT_EQ(log.Frame[5], 8);

    // Rendered mode: the execute path runs with the dialog's frame and creates settings.
    link.ShowEffect = true;
    ASSERT_TRUE(RenderPreviewFrame(session.Handle(), 16, 10, link));
    EXPECT_TRUE(log.Rendered);
    EXPECT_EQ(log.Width, 16);
    ASSERT_NE(session.Settings(), nullptr);
    // Host time 240 divided by 40 is frame 6 again, so the execute path leaves the dialog's
    // position where it was.
    EXPECT_EQ(state.CurrentFrame, 6);
    EXPECT_EQ(SettingsOf(session).StoredDuration, 30);
    // The state outlives this test but the session does not, so its handle must not stay behind.
    state.DialogOpen = false;
    state.DialogVideoRecord = nullptr;
}

// Builds the expected bytes independently of the exported data. The ten leading bytes carry the
// kind, 1, and the number of properties, 7. Tags are stored back to front, so 8BIM appears as MIB8
// and kind as dnik.
std::vector<std::uint8_t> ExpectedPropertyList() {
    std::vector<std::uint8_t> b = {1, 0, 0, 0, 0, 0, 7, 0, 0, 0};
    // Appends vendor, key, four zero bytes, the length and then the data, which makes 16 bytes
    // before the data. data is taken by value because it gets padded here.
    auto property = [&](const char* key, std::vector<std::uint8_t> data) {
        for (const char* c = "MIB8"; *c; ++c)
            b.push_back(std::uint8_t(*c));
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(key[i]));
        for (int i = 0; i < 4; ++i)
            b.push_back(0);
        // The length is the data's own (13 for a name), the padding follows uncounted.
        for (int i = 0; i < 4; ++i)
            b.push_back(std::uint8_t(data.size() >> (8 * i)));
        // Rounds up to a multiple of four, so 13 bytes become 16 and 4 stay 4. This has to follow
        // the length above, or the padding would be counted in it.
        data.resize((data.size() + 3) / 4 * 4, 0);
        b.insert(b.end(), data.begin(), data.end());
    };
    // Puts the length in one byte before the characters: the 12 of "Vitrelle 3.7" give 13 bytes. A
    // text must therefore stay below 256 characters.
    auto text = [](const std::string& s) {
        std::vector<std::uint8_t> d{std::uint8_t(s.size())};
        d.insert(d.end(), s.begin(), s.end());
        return d;
    };
    property("dnik", {'t', 'l', 'F', 'V'});
    property("eman", text("Vitrelle 3.7"));
    property("ANMe", text("Vitrelle 3.7"));
    property("gtac", text("Orvanne Effects"));
    property("RVPe", {0x02, 0x00, 0x03, 0x00});
    property("RVSe", {0x03, 0x00, 0x00, 0x00});
    property("REVe", {0x00, 0x00, 0x30, 0x00});
    return b;
}

TEST(HostEntry, PropertyListIsExportedWithTheExactBytes) {
    // Looks the symbols up by name in the running process, so this fails if they are linked in but
    // not exported.
    const auto* bytes = static_cast<const std::uint8_t*>(dlsym(RTLD_DEFAULT, kPropertyListSymbol));
    const auto* size = static_cast<const std::int32_t*>(dlsym(RTLD_DEFAULT, kPropertyListSizeSymbol));
    ASSERT_NE(bytes, nullptr);
    ASSERT_NE(size, nullptr);
    const std::vector<std::uint8_t> expected = ExpectedPropertyList();
    ASSERT_EQ(std::size_t(*size), expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + *size), expected);

    TPropertyList list;
    ASSERT_TRUE(DecodePropertyList(bytes, std::size_t(*size), list));
    EXPECT_EQ(list.Kind, 1);
    // Has to hold before the loop below, which indexes seven entries.
    ASSERT_EQ(list.Properties.size(), 7u);
    const char* const keys[] = {"kind", "name", "eMNA", "catg", "ePVR", "eSVR", "eVER"};
    const char* const values[] = {"VFlt",       "Vitrelle 3.7", "Vitrelle 3.7", "Orvanne Effects",
                                  "0x00030002", "0x00000003",   "0x00300000"};
    const std::size_t lengths[] = {4, 13, 13, 16, 4, 4, 4};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(list.Properties[i].Data.size(), lengths[i]) << keys[i];
        EXPECT_EQ(list.Properties[i].Vendor, "8BIM");
        EXPECT_EQ(list.Properties[i].Key, keys[i]);
        EXPECT_EQ(DescribeProperty(list.Properties[i]), values[i]);
    }
    // Every truncation is refused without reading past the end (the sanitizer watches).
    for (std::size_t cut = 0; cut < expected.size(); ++cut) {
        // Copied to a vector of exactly the cut length, so that a read past the end falls outside
        // the allocation.
        std::vector<std::uint8_t> shorter(expected.begin(), expected.begin() + std::ptrdiff_t(cut));
        EXPECT_FALSE(DecodePropertyList(shorter.data(), shorter.size(), list)) << cut;
    }
}

} // namespace
