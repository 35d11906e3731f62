/*
 * Checks how the parameter tracks are saved to and loaded from preset files, which hold the 111
 * track images of 3160 bytes back to back. LoadPreset is the lenient way in: it takes as many
 * whole tracks as a file offers and repairs their counts and names. LoadWholePreset accepts a file
 * only if size, names, kinds and key counts all fit, and otherwise leaves the record alone. The
 * command tests at the end run the full path from the file question through loading to the view
 * refresh, using scripted hooks. Each test works in a temporary directory of its own.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "params/catalogue.h"
#include "params/history.h"
#include "params/presets.h"
#include "params/tracks.h"
#include "recording_hooks.h"

namespace fs = std::filesystem;

namespace {

// A preset has no header and no gaps, so track 3 starts at 3 * 3160 = 9480. Inside the record the
// tracks are not contiguous, so TrackOffset can't be used for file positions.
std::size_t TrackOffsetInPreset(int index) {
    return std::size_t(index) * sizeof(TParamTrack);
}

class Presets : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name is part of the directory name, so tests of this fixture don't see each
        // other's files.
        dir_ = fs::temp_directory_path() /
               ("vt_presets_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before TearDown may have left, since some tests count the
        // directory's entries or expect a file to be missing.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::memset(s_.get(), 0, sizeof *s_);
        DefaultSettings(*s_, 100);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // The empty braces build the end iterator, so the vector takes everything up to the end of the
    // file. A file that can't be opened gives an empty vector.
    static std::vector<unsigned char> ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Opening for output truncates an existing file, so tests can reuse a name. The stream closes
    // on return, so the bytes are on file before the next load reads them.
    static void WriteAll(const std::string& path, const std::vector<unsigned char>& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    fs::path dir_;
    std::unique_ptr<TLensSettings> s_ = std::make_unique<TLensSettings>();
};

TEST_F(Presets, SavedDefaultsAreTheTrackImagesInOrder) {
    ASSERT_TRUE(SavePreset(*s_, Path("look")));
    EXPECT_FALSE(fs::exists(Path("look")));
    const std::vector<unsigned char> bytes = ReadAll(Path("look.vt3"));
    ASSERT_EQ(bytes.size(), 350760u);
    // "Preview Quality" has 15 characters, so comparing 16 bytes includes the terminator.
    EXPECT_EQ(std::memcmp(bytes.data(), "Preview Quality", 16), 0);
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ(std::memcmp(bytes.data() + std::size_t(i) * 3160, &TrackAt(*s_, i), 3160), 0) << i;
}

TEST_F(Presets, ExtensionRule) {
    // The expected names fit one rule: a path shorter than four characters stays, a dot in the
    // fourth place from the end stays, and any other path gets .vt3. So "a.bmp" is kept, while
    // "ab.c" has 'a' in that place and becomes "ab.c.vt3". In "dir.d/look" that place holds the
    // 'l', so the dot in the folder name doesn't count.
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {{"look", "look.vt3"}, {"a.bmp", "a.bmp"},   {"x.vt3", "x.vt3"},
                 {"abc", "abc"},       {"ab", "ab"},         {"dir.d/look", "dir.d/look.vt3"},
                 {"a.b", "a.b"},       {"ab.c", "ab.c.vt3"}, {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(PresetPathWithExtension(c.In), c.Out) << c.In;
    ASSERT_TRUE(SavePreset(*s_, Path("a.bmp")));
    EXPECT_EQ(fs::file_size(Path("a.bmp")), 350760u);
}

TEST_F(Presets, LoadReplacesTracksAndKeepsTheRest) {
    TParamTrack& size = TrackAt(*s_, kSize);
    size.KeyframingOn = 1;
    SetTrackValue(size, 10, 0);
    SetTrackValue(size, 900, 50);
    SetTrackValue(TrackAt(*s_, kDirectionX), 1000, 0);
    ASSERT_TRUE(SavePreset(*s_, Path("anim.vt3")));
    auto saved = std::make_unique<TLensSettings>(*s_);

    // Puts the defaults back, so the checks below can only pass if the load restores the keys and
    // the widened angle range.
    DefaultSettings(*s_, 100);
    s_->ModelLoaded = 1;
    s_->ModelPointCount = 8;
    s_->ModelFaceCount = 12;
    s_->TimelineScale = 3.5;
    s_->PlayStart = 7;
    s_->PlayEnd = 9;
    int loaded = -1;
    // The path is given without its extension; loading completes it by the same rule as saving.
    ASSERT_TRUE(LoadPreset(*s_, Path("anim"), &loaded));
    EXPECT_EQ(loaded, 111);
    for (int i = 0; i < kParamCount; ++i)
        EXPECT_EQ(std::memcmp(&TrackAt(*s_, i), &TrackAt(*saved, i), sizeof(TParamTrack)), 0) << i;
    // Frame 25 is halfway between the keys at 0 and 50, so the result is (10 + 900) / 2 = 455.
    EXPECT_EQ(EvaluateTrack(TrackAt(*s_, kSize), 25), 455);
    EXPECT_EQ(TrackAt(*s_, kDirectionX).MaxValue, 1080);
    EXPECT_EQ(s_->ModelLoaded, 1);
    EXPECT_EQ(s_->ModelPointCount, 8);
    EXPECT_EQ(s_->ModelFaceCount, 12);
    EXPECT_EQ(s_->TimelineScale, 3.5);
    EXPECT_EQ(s_->PlayStart, 7);
    EXPECT_EQ(s_->PlayEnd, 9);
}

TEST_F(Presets, ShortOversizeAndDamagedFiles) {
    std::vector<unsigned char> image(kPresetFileSize);
    auto other = std::make_unique<TLensSettings>(*s_);
    SetTrackValue(TrackAt(*other, kPreviewQuality), 3, 0);
    SetTrackValue(TrackAt(*other, kObjectType), 9, 0);
    SetTrackValue(TrackAt(*other, kCutAlphaChannel), 1, 0);
    WritePresetImage(*other, image.data());
    const auto before = std::make_unique<TLensSettings>(*s_);

    // Two and a half track images: two tracks change, the partial one does not.
    WriteAll(Path("short.vt3"), std::vector<unsigned char>(image.begin(), image.begin() + 2 * 3160 + 1580));
    int loaded = -1;
    ASSERT_TRUE(LoadPreset(*s_, Path("short.vt3"), &loaded));
    // The file has 2 * 3160 + 1580 = 7900 bytes, which makes two whole tracks.
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(TrackAt(*s_, kPreviewQuality).Value, 3);
    EXPECT_EQ(TrackAt(*s_, kObjectType).Value, 9);
    // The other record has Cut Alpha Channel set to 1, so copying even the partial image could
    // change this track.
    EXPECT_EQ(std::memcmp(&TrackAt(*s_, 2), &TrackAt(*before, 2), sizeof(TParamTrack)), 0);
    // Nothing outside the tracks is touched.
    EXPECT_EQ(std::memcmp(s_.get(), before.get(), TrackOffset(0)), 0);
    EXPECT_EQ(s_->ModelLoaded, before->ModelLoaded);

    // An oversize file fills all 111 tracks and nothing more.
    std::vector<unsigned char> big = image;
    big.resize(kPresetFileSize + 5000, 0xEE);
    WriteAll(Path("big.vt3"), big);
    auto guarded = std::make_unique<TLensSettings>(*before);
    ASSERT_TRUE(LoadPreset(*guarded, Path("big.vt3"), &loaded));
    EXPECT_EQ(loaded, 111);
    // The model counts directly follow the last track in the record, so a copy that ran past track
    // 110 would overwrite them with 0xEE bytes first.
    EXPECT_EQ(guarded->ModelPointCount, before->ModelPointCount);
    EXPECT_EQ(guarded->ModelFaceCount, before->ModelFaceCount);

    // Garbage counts and names are made safe on the way in.
    std::vector<unsigned char> bad = image;
    const int32_t hugeCount = 0x7FFF0000, negativeCount = -3;
    // Offset 40 within a track image is the key count. Track 3 gets a huge count and track 4 a
    // negative one, which must end up as 255 and 0.
    std::memcpy(bad.data() + 3 * 3160 + 40, &hugeCount, 4);
    std::memcpy(bad.data() + 4 * 3160 + 40, &negativeCount, 4);
    // Fills all 32 bytes of the name, leaving no terminator. Loading has to cut it to 31
    // characters.
    std::memset(bad.data() + 5 * 3160, 'z', 32);
    WriteAll(Path("bad.vt3"), bad);
    ASSERT_TRUE(LoadPreset(*s_, Path("bad.vt3")));
    EXPECT_EQ(TrackAt(*s_, 3).KeyCount, 255);
    EXPECT_EQ(TrackAt(*s_, 4).KeyCount, 0);
    EXPECT_EQ(std::strlen(TrackAt(*s_, 5).Name), 31u);

    // Empty file: read, nothing changes.
    WriteAll(Path("empty.vt3"), {});
    ASSERT_TRUE(LoadPreset(*s_, Path("empty.vt3"), &loaded));
    // The variable still held 111 from the oversize file, so the 0 was written by this call. An
    // empty file counts as a success, unlike the missing file in the next test.
    EXPECT_EQ(loaded, 0);
}

TEST_F(Presets, UnreadableAndUnwritablePathsReportFailure) {
    const auto before = std::make_unique<TLensSettings>(*s_);
    int loaded = -1;
    EXPECT_FALSE(LoadPreset(*s_, Path("missing.vt3"), &loaded));
    // The count is set on failure too, replacing the -1.
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(LoadPreset(*s_, dir_.string() + "/")); // a folder, not a file
    EXPECT_EQ(std::memcmp(s_.get(), before.get(), sizeof *s_), 0);
    EXPECT_FALSE(SavePreset(*s_, Path("no/such/folder/p.vt3")));

    // A target that cannot be replaced leaves no stray file behind.
    fs::create_directory(Path("taken.vt3"));
    EXPECT_FALSE(SavePreset(*s_, Path("taken")));
    // The one entry left is the folder taken.vt3 itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);

    // Saving again replaces an older preset completely.
    WriteAll(Path("old.vt3"), std::vector<unsigned char>(kPresetFileSize + 999, 0x11));
    ASSERT_TRUE(SavePreset(*s_, Path("old.vt3")));
    EXPECT_EQ(fs::file_size(Path("old.vt3")), kPresetFileSize);
}

// Random bytes taken as track images: every operation stays inside the record
// and evaluation stays finite.
TEST_F(Presets, RandomImagesAreSafeToUse) {
    // The fixed seed gives the same bytes on each run. The generator's raw output is defined by
    // the standard, while the results of the library's distributions may differ between platforms.
    std::mt19937 rng(1234);
    std::vector<unsigned char> image(kPresetFileSize + 100);
    for (int round = 0; round < 4; ++round) {
        for (auto& b : image)
            b = static_cast<unsigned char>(rng());
        // Sometimes plausible counts and times, so the interpolation paths run.
        for (int i = 0; round % 2 && i < kParamCount; ++i) {
            unsigned char* t = image.data() + std::size_t(i) * 3160;
            // Counts run from 0 to 259, so some exceed the limit of 255 and exercise the clamping
            // as well.
            const int32_t count = int32_t(rng() % 260), interp = int32_t(rng() % 4);
            t[37] = t[38] = 1;
            std::memcpy(t + 40, &count, 4);
            std::memcpy(t + 44, &interp, 4);
        }
        // The cut can fall anywhere, from an empty image to 99 bytes more than a preset. Tracks
        // behind the cut keep what earlier rounds left in them.
        const std::size_t size = std::size_t(rng() % image.size());
        ReadPresetImage(*s_, image.data(), size);
        for (int i = 0; i < kParamCount; ++i) {
            TParamTrack& t = TrackAt(*s_, i);
            for (double x : {-1.0, 0.0, 3.5, 1e5})
                EXPECT_TRUE(std::isfinite(EvaluateTrack(t, x)));
            // The results of these calls don't matter here. They run over damaged keys to show
            // that searching, inserting, deleting and scaling cope with them.
            PreviousKeyTime(t, 7);
            NextKeyTime(t, 7);
            SetTrackValue(t, 3, 7);
            DeleteKeyAt(t, 7);
            AdjustAngleRange(t);
            ScaleKeyTimes(t, 0.5);
            EXPECT_LE(std::strlen(t.Name), 31u);
        }
    }
}

TEST_F(Presets, OnlyWholePresetsOfOursAreLoaded) {
    auto other = std::make_unique<TLensSettings>(*s_);
    SetTrackValue(TrackAt(*other, kObjectType), 9, 0);
    std::vector<unsigned char> good(kPresetFileSize);
    WritePresetImage(*other, good.data());
    const auto before = std::make_unique<TLensSettings>(*s_);

    struct TCase {
        const char* Name;
        std::vector<unsigned char> Bytes;
    };
    // The statements below damage entries 2 to 5 by index, so the order of this list must match
    // them.
    std::vector<TCase> damaged = {
        {"empty", {}},
        {"one track short", std::vector<unsigned char>(good.begin(), good.end() - 3160)},
        {"one byte long", good},
        {"foreign name", good},
        {"wrong kind", good},
        {"key count past 255", good},
    };
    // One extra byte is enough for a refusal, whereas LoadPreset ignores what follows the last
    // track.
    damaged[2].Bytes.push_back(0);
    // "Declination" is a real parameter name, but track 40 is "Facet Light Color". The name must
    // fit its position, not merely be known. The 12 bytes include the terminator.
    std::memcpy(damaged[3].Bytes.data() + TrackOffsetInPreset(40), "Declination", 12);
    const int32_t badKind = kKindColour;
    std::memcpy(damaged[4].Bytes.data() + TrackOffsetInPreset(3) + offsetof(TParamTrack, Kind), &badKind, 4);
    // 256 is the first count past the limit. It sits in the last track, so the check must reach
    // the end of the image to find it.
    const int32_t badCount = 256;
    std::memcpy(damaged[5].Bytes.data() + TrackOffsetInPreset(110) + offsetof(TParamTrack, KeyCount), &badCount, 4);
    for (const TCase& c : damaged) {
        SCOPED_TRACE(c.Name);
        WriteAll(Path("bad.vt3"), c.Bytes);
        EXPECT_FALSE(PresetImageIsWhole(c.Bytes.data(), c.Bytes.size()));
        EXPECT_FALSE(LoadWholePreset(*s_, Path("bad.vt3")));
        EXPECT_EQ(std::memcmp(s_.get(), before.get(), sizeof *s_), 0);
    }
    // The undamaged image loads, so the refusals above come from the damage and not from the
    // shared contents.
    WriteAll(Path("good.vt3"), good);
    ASSERT_TRUE(LoadWholePreset(*s_, Path("good")));
    EXPECT_EQ(TrackAt(*s_, kObjectType).Value, 9);
}

// Plays the user's part in the file dialog: Answer is the chosen path and Confirm says whether the
// choice was accepted. Calls go through the inherited Log, so a question asked from inside
// WriteRecord fails the test.
struct TScriptedHooks : TRecordingHooks {
    using TRecordingHooks::TRecordingHooks;
    std::string Answer;
    bool Confirm = true;
    void EnableWindows(bool on) override { Log(on ? "enable" : "disable"); }
    bool ChoosePresetPath(bool forSave, std::string& path) override {
        Log(forSave ? "ask save" : "ask load");
        path = Answer;
        return Confirm;
    }
    void PresetRejected(const std::string& path) override { Log("rejected " + path); }
};

TEST_F(Presets, Commands) {
    auto history = std::make_unique<TEditHistory>();
    TScriptedHooks hooks(*s_);
    hooks.Answer = Path("cmd");
    EXPECT_TRUE(SavePresetCommand(*s_, hooks));
    EXPECT_EQ(hooks.Calls, (std::vector<std::string>{"disable", "ask save", "focus", "enable"}));
    EXPECT_TRUE(fs::exists(Path("cmd.vt3")));

    // An edit without a change is enough to make CanUndo true, which then shows whether a load has
    // cleared the history.
    RecordBefore(*history, *s_, kSize);
    RecordAfter(*history, *s_, kSize);
    hooks.Calls.clear();
    hooks.Confirm = false;
    EXPECT_FALSE(LoadPresetCommand(*s_, *history, hooks));
    // A cancelled choice ends early: there is no rejection and no focus change, but the windows
    // are enabled again.
    EXPECT_EQ(hooks.Calls, (std::vector<std::string>{"disable", "ask load", "enable"}));
    EXPECT_TRUE(CanUndo(*history));

    hooks.Calls.clear();
    hooks.Confirm = true;
    hooks.Answer = Path("missing");
    EXPECT_FALSE(LoadPresetCommand(*s_, *history, hooks));
    // The rejection reports the path with its extension completed, although the answer was just
    // "missing".
    EXPECT_EQ(hooks.Calls, (std::vector<std::string>{"disable", "ask load", "rejected " + Path("missing.vt3"),
                                                     "focus", "enable"}));
    EXPECT_TRUE(CanUndo(*history)); // nothing was loaded, so the edits can still be undone

    // A damaged preset is refused as a whole: tracks and history stay.
    WriteAll(Path("torn.vt3"), std::vector<unsigned char>(1000, 7));
    const auto before = std::make_unique<TLensSettings>(*s_);
    hooks.Calls.clear();
    hooks.Answer = Path("torn.vt3");
    EXPECT_FALSE(LoadPresetCommand(*s_, *history, hooks));
    EXPECT_EQ(hooks.Calls, (std::vector<std::string>{"disable", "ask load", "rejected " + Path("torn.vt3"),
                                                     "focus", "enable"}));
    EXPECT_EQ(std::memcmp(s_.get(), before.get(), sizeof *s_), 0);
    EXPECT_TRUE(CanUndo(*history));

    // Loading writes the record only inside WriteRecord (the dialog's preview renders from it meanwhile).
    SetTrackValue(TrackAt(*s_, kSize), 321, 0);
    const auto edited = std::make_unique<TLensSettings>(*s_);
    hooks.Calls.clear();
    hooks.Answer = Path("cmd");
    EXPECT_TRUE(LoadPresetCommand(*s_, *history, hooks));
    EXPECT_EQ(hooks.Calls, (std::vector<std::string>{"disable", "ask load", "write", "rows", "refresh -1 127",
                                                     "focus", "enable"}));
    // A successful load clears the history, whose entries belong to the tracks that were replaced.
    EXPECT_FALSE(CanUndo(*history));
    EXPECT_NE(TrackAt(*s_, kSize).Value, 321);
    EXPECT_EQ(std::memcmp(hooks.BeforeWrite.get(), edited.get(), sizeof *s_), 0);
    EXPECT_TRUE(hooks.Holds(*hooks.AfterWrite));
}

} // namespace
