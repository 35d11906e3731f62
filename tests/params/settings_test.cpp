/*
 * Checks the layout of the settings record, its defaults, the repair of damaged records and the
 * parameter catalogue. The expected values come from a table and from offsets written out here, so
 * an accidental change to the catalogue or the struct shows up as a mismatch. ReferenceRows parses
 * the table, RefTrackOffset gives the position of each track, and the byte-for-byte test brings
 * both together on a defaulted record. The remaining tests cover rounding, rescaling of key times,
 * choice names and group paths, and finally SanitizeSettings, which must leave intact records
 * alone and repair broken ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "params/catalogue.h"
#include "params/settings.h"
#include "params/tracks.h"

namespace {

// Reference parameter rows, kept apart from the code's catalogue on purpose:
// index | name | kind | keyframable | default | min | max.
const char* const kReferenceRows = R"(
0|Preview Quality|choice|0|0|0|3
1|Object Type|choice|0|0|0|22
2|Cut Alpha Channel|flag|0|0|0|1
3|Size|number|1|450|0|1000
4|Direction X|angle|1|0|-360|360
5|Direction Y|angle|1|0|-360|360
6|Direction Z|angle|1|0|-360|360
7|Center X|number|1|0|-1000|1000
8|Center Y|number|1|0|-1000|1000
9|Vertex Count|integer|1|5|3|50
10|Inner Size|number|1|450|0|1000
11|Height|number|1|400|0|1000
12|Side Height|number|1|0|-1000|1000
13|Back Height|number|1|500|-100|1000
14|Base|number|1|300|0|1000
15|Back Base|number|1|200|0|1000
16|Peak 1|number|1|0|-1000|1000
17|Peak 2|number|1|0|-1000|1000
18|Bevel|number|1|100|0|1000
19|Skew|number|1|0|-1000|1000
20|Cubature|number|1|400|0|1200
21|ZigZag|number|1|0|0|1000
22|Amplitude|number|1|10|0|100
23|Proportion|number|1|0|-1000|1000
24|Proportion 2|number|1|0|-1000|1000
25|Perspective|number|1|0|-100|100
26|Vertex Noise|number|1|0|0|1
27|Noise Frequency|number|1|0|0|1
28|Rose Type 2|flag|0|0|0|1
29|Transposition|flag|0|0|0|1
30|Show Back Faces|flag|0|1|0|1
31|Refraction|number|1|0|-100|100
32|Curvature|number|1|-1|-1000|1000
33|Aberration|number|1|30|0|150
34|Color|colour|1|0x808080|0x000000|0xFFFFFF
35|Color|colour|1|0xFFFFFF|0x000000|0xFFFFFF
36|Direction|angle|1|35|-360|360
37|Declination|number|1|75|0|90
38|Size|number|1|65|0|100
39|Intensity|number|1|100|0|150
40|Facet Light Color|colour|1|0xFFFFFF|0x000000|0xFFFFFF
41|Facet Light Direction|angle|1|45|-360|360
42|Facet Light Declination|number|1|45|-90|90
43|Facet Light Intensity|number|1|0.75|0|2
44|Light Type|choice|0|2|0|16
45|Facet Light Type|choice|0|1|0|3
46|Declination|number|1|1.5|0.5|4
47|Size|number|1|1|0.1|5
48|Intensity|number|1|1|0.1|5
49|Rotation|angle|1|0|-360|360
50|Surface Curvature|number|1|500|250|1000
51|Declination Correction|number|1|1.5|0.5|4
52|Size Correction|number|1|1|0.1|5
53|Shine Correction|number|1|1|0.1|5
54|Highlight Type|choice|0|0|0|4
55|Blend|number|1|500|0|1000
56|Blend in Screen Mode|number|1|500|0|1000
57|Blend Depending on  Thickness|number|1|500|0|1000
58|Source Curvature|number|1|500|-1000|1000
59|Offset X|number|1|0|-1000|1000
60|Offset Y|number|1|0|-1000|1000
61|Mirror Model|choice|0|0|0|3
62|Tessellation|flag|0|0|0|1
63|Source|choice|0|0|0|2
64|Particles|flag|0|0|0|1
65|Z-Buffer|flag|0|0|0|1
66|Seed of Random|number|1|0|0|1000
67|Object Type Dispersion|choice|0|0|0|5
68|Emitter Behavior|choice|0|0|0|1
69|Center X|number|1|0|-1000|1000
70|Center Y|number|1|0|-1000|1000
71|Width|number|1|0.4|0.02|1
72|Direction|angle|1|0|-360|360
73|Density|number|1|0.5|0.1|1
74|Speed|number|1|0.5|0.1|1
75|Loft Time|number|1|10|0|90
76|Birth Time|number|1|-0.3|-1|0
77|Emitter Swing|choice|0|0|0|4
78|X-Rotation Type|choice|0|0|0|4
79|Y-Rotation Type|choice|0|0|0|1
80|Z-Rotation Type|choice|0|0|0|1
81|Link Swing Depth to Size|flag|0|0|0|1
82|Swing Speed|number|1|0.2|0|1
83|Swing Amplitude|number|1|0.2|0|1
84|Depth Swing Speed|number|1|0.2|0|1
85|Depth Swing Amplitude|number|1|0.2|0|1
86|X-Rotation Amplitude|number|1|0|0|1
87|X-Rotation Speed|number|1|0|0|1
88|Y-Rotation Amplitude|number|1|0|0|0.5
89|Y-Rotation Speed|number|1|0|0|0.5
90|Z-Rotation Amplitude|number|1|0|0|0.5
91|Z-Rotation Speed|number|1|0|0|0.5
92|Skew Type|choice|0|1|0|4
93|Skew Amplitude|number|1|0.2|0|1
94|Skew Speed|number|1|0.2|0|1
95|Size Dispersion|number|1|0.1|0|1
96|Size Change Speed|number|1|0.2|0|1
97|Inner Size Dispersion|number|1|0.1|0|1
98|Inner Size Change Speed|number|1|0.2|0|1
99|Proportion Dispersion|number|1|0|0|1
100|Proportion Change Speed|number|1|0.2|0|1
101|Color Dispersion|number|1|0|0|1
102|Color Change Speed|number|1|0|0|1
103|Height Dispersion|number|1|0.2|0|1
104|Height Change Speed|number|1|0.2|0|1
105|Base Dispersion|number|1|0.2|0|1
106|Bevel Dispersion|number|1|0.2|0|1
107|ZigZag Dispersion|number|1|0.2|0|1
108|Cubature Dispersion|number|1|0.2|0|1
109|Amplitude Dispersion|number|1|0.2|0|1
110|Vertex Count Dispersion|number|1|0.2|0|1
)";

struct TRefRow {
    int Index;
    std::string Name;
    int32_t Kind;
    uint8_t Keyframable;
    double Default, Min, Max;
};

// The position of a word in the list is the kind's stored code, so "number" is 0 and "angle" is 5.
// Reordering the list would change what the layout test expects at offset 32 of each track.
int32_t KindCode(const std::string& word) {
    const char* const words[] = {"number", "integer", "choice", "flag", "colour", "angle"};
    for (int32_t k = 0; k < 6; ++k)
        if (word == words[k]) return k;
    // Reports a failure but lets parsing go on. The -1 matches none of the stored codes.
    ADD_FAILURE() << "unknown kind " << word;
    return -1;
}

// Splits each line of the table at its bars. The row "3|Size|number|1|450|0|1000" becomes seven
// cells, and the last three turn into default 450, minimum 0 and maximum 1000.
std::vector<TRefRow> ReferenceRows() {
    std::vector<TRefRow> rows;
    std::istringstream in(kReferenceRows);
    std::string line;
    while (std::getline(in, line)) {
        // The raw string starts with a line break, so its first line is empty.
        if (line.empty()) continue;
        std::vector<std::string> cell;
        std::size_t start = 0;
        // Each pass cuts the text up to the next bar. The cell after the last bar has no bar to
        // end it and is added after the loop.
        for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1)
            cell.push_back(line.substr(start, bar - start));
        cell.push_back(line.substr(start));
        // strtod reads hexadecimal too, so the colour 0x808080 becomes 8421504 and needs no case
        // of its own.
        rows.push_back({std::atoi(cell[0].c_str()), cell[1], KindCode(cell[2]),
                        uint8_t(std::atoi(cell[3].c_str())), std::strtod(cell[4].c_str(), nullptr),
                        std::strtod(cell[5].c_str(), nullptr), std::strtod(cell[6].c_str(), nullptr)});
    }
    return rows;
}

// Copying the bytes avoids reading through a pointer of the wrong type or alignment. T must be
// trivially copyable.
template <typename T> T At(const unsigned char* base, std::size_t offset) {
    T v;
    std::memcpy(&v, base + offset, sizeof v);
    return v;
}

// Start of track k inside the record, from the documented byte layout.
std::size_t RefTrackOffset(int k) {
    // The tracks lie in three runs. Tracks 0 and 1 end at 1856 + 2 * 3160 = 8176, where a single
    // byte and padding precede track 2 at 8184. Tracks 2 to 63 end at 8184 + 62 * 3160 = 204104,
    // followed by another byte and the gradient path before track 64 at 205136.
    if (k < 2) return 1856 + std::size_t(k) * 3160;
    if (k < 64) return 8184 + std::size_t(k - 2) * 3160;
    return 205136 + std::size_t(k - 64) * 3160;
}

// Fills the whole record, padding included. A pattern such as 0xA5 shows which bytes a call leaves
// alone, while 0 gives a neutral start.
std::unique_ptr<TLensSettings> FilledRecord(unsigned char fill) {
    auto s = std::make_unique<TLensSettings>();
    std::memset(s.get(), fill, sizeof *s);
    return s;
}

TEST(Settings, DefaultedRecordMatchesReferenceByteForByte) {
    auto s = FilledRecord(0xA5);
    s->DialogRect = {0, 100, 640, 580}; // H = 480
    DefaultSettings(*s, 250);
    const auto* b = reinterpret_cast<const unsigned char*>(s.get());

    // With a height of 480, the first rectangle's bottom and the third one's top are both 20 + 480
    // = 500. The second rectangle is the dialog's own: its left and top move to 350 and 20, while
    // right 640 and bottom 580 stay.
    const int32_t rects[12] = {20, 20, 350, 500, 350, 20, 640, 580, 20, 500, 1020, 800};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(At<int32_t>(b, 4 * std::size_t(i)), rects[i]) << "rect word " << i;
    EXPECT_EQ(b[48], 1);
    EXPECT_EQ(b[49], 0);
    EXPECT_EQ(At<int32_t>(b, 52), 0);
    // The duration passed in, 250, has to arrive here and again at offset 1848.
    EXPECT_EQ(At<int32_t>(b, 56), 250);
    EXPECT_EQ(At<double>(b, 1840), 10.0);
    EXPECT_EQ(At<int32_t>(b, 1848), 250);
    EXPECT_EQ(b[8176], 0);
    EXPECT_EQ(b[204104], 0);
    EXPECT_EQ(At<int32_t>(b, 353656), 0);
    EXPECT_EQ(At<int32_t>(b, 353660), 0);
    // Tree states and the gradient path are not touched.
    EXPECT_EQ(b[60], 0xA5);
    // Offset 1835 lies just before the double at 1840, so this and byte 60 sample the two ends of
    // the tree states.
    EXPECT_EQ(b[948 + 887], 0xA5);
    EXPECT_EQ(b[204105], 0xA5);

    const std::vector<TRefRow> rows = ReferenceRows();
    ASSERT_EQ(rows.size(), 111u);
    for (const TRefRow& r : rows) {
        SCOPED_TRACE("track " + std::to_string(r.Index) + " " + r.Name);
        const unsigned char* t = b + RefTrackOffset(r.Index);
        // Names must leave room for a terminator in their 32 bytes.
        ASSERT_LT(r.Name.size(), 32u);
        // Compares one byte more than the name's length, so a missing terminator would fail.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(t), r.Name.size() + 1), r.Name + '\0');
        EXPECT_EQ(At<int32_t>(t, 32), r.Kind);
        EXPECT_EQ(t[36], 0);
        EXPECT_EQ(t[37], r.Keyframable);
        EXPECT_EQ(t[38], 0);
        EXPECT_EQ(At<int32_t>(t, 40), 0);
        EXPECT_EQ(At<int32_t>(t, 44), 0);
        EXPECT_EQ(At<int32_t>(t, 48), int32_t(0xA5A5A5A5)); // key arrays are not cleared
        EXPECT_EQ(At<double>(t, 3120), 0.0);
        // The default is stored twice in a track, here and at 3152, with the range between the
        // two.
        EXPECT_EQ(At<double>(t, 3128), r.Default);
        EXPECT_EQ(At<double>(t, 3136), r.Min);
        EXPECT_EQ(At<double>(t, 3144), r.Max);
        EXPECT_EQ(At<double>(t, 3152), r.Default);
    }
}

// Without keys a track has its current value at any time, so times before the start, between
// frames and far beyond the end all give the default.
TEST(Settings, DefaultedRecordEvaluatesToDefaultsAtAnyTime) {
    auto s = FilledRecord(0);
    DefaultSettings(*s, 100);
    for (int i = 0; i < kParamCount; ++i)
        for (double x : {-5.0, 0.0, 37.5, 1e6})
            EXPECT_EQ(EvaluateTrack(TrackAt(*s, i), x), ParamInfo(i).Default) << i;
}

// Compares two ways of finding a track, the pointer table and TrackOffset, with the written-out
// layout. Track 2 is the first that would fail if the gap behind track 1 were missed.
TEST(Settings, TrackAddressing) {
    auto s = FilledRecord(0);
    TTrackTable table;
    BuildTrackTable(*s, table);
    const auto* base = reinterpret_cast<const unsigned char*>(s.get());
    for (int k = 0; k < kParamCount; ++k) {
        EXPECT_EQ(reinterpret_cast<const unsigned char*>(table.Track[k]) - base,
                  std::ptrdiff_t(RefTrackOffset(k)));
        EXPECT_EQ(TrackOffset(k), RefTrackOffset(k));
    }
}

TEST(Settings, RoundValueHalvesGoTowardZero) {
    // 1.5 gives 1 and 2.5 gives 2, which sets this apart from std::round with 2 and 3, and from
    // rounding to even, where 1.5 gives 2. The value 1e300 must come through unchanged, so the
    // rounding can't go by way of an integer type.
    const struct {
        double In, Out;
    } cases[] = {{0.5, 0},   {1.5, 1},  {-1.5, -1}, {1.5000001, 2}, {-7, -7},       {2.5, 2},
                 {-2.5, -2}, {2.51, 3}, {0, 0},     {-0.49, 0},     {1e300, 1e300}, {-3.7, -4}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundValue(c.In), c.Out) << c.In;
}

TEST(Settings, RescaleKeyTimes) {
    auto s = FilledRecord(0);
    DefaultSettings(*s, 100);
    // Times are multiplied and rounded with halves toward zero: at 0.5, key 3 gives 1.5 and
    // becomes 1, and the play end 5 gives 2.5 and becomes 2. At 0.1, the play end 7 gives 0.7 and
    // becomes 1. Products beyond the int32_t range are held at its limits, as the factor 1e12
    // shows.
    const struct {
        double Factor;
        std::vector<int32_t> Keys, Expected;
        int32_t PlayStart, PlayEnd, ExpStart, ExpEnd;
    } cases[] = {
        {2.0, {0, 3, 10}, {0, 6, 20}, 5, 100, 10, 200},
        {0.5, {1, 3}, {0, 1}, 3, 5, 1, 2},
        {0.1, {1, 2, 3}, {0, 0, 0}, 0, 7, 0, 1}, // keys may collapse onto one frame and all stay
        {1e12, {-2, 5}, {INT32_MIN, INT32_MAX}, 1, 1, INT32_MAX, INT32_MAX},
    };
    for (const auto& c : cases) {
        TParamTrack& t = TrackAt(*s, kSize);
        t.KeyCount = int32_t(c.Keys.size());
        for (std::size_t i = 0; i < c.Keys.size(); ++i) {
            t.KeyTime[i] = c.Keys[i];
            // Each key gets a value of its own, so the check of KeyValue[1] below would notice
            // keys that were merged, moved or scaled along with their times.
            t.KeyValue[i] = 7.0 * double(i);
        }
        t.KeyTime[c.Keys.size()] = 999; // past KeyCount: must stay
        s->PlayStart = c.PlayStart;
        s->PlayEnd = c.PlayEnd;
        RescaleKeyTimes(c.Factor, *s);
        EXPECT_EQ(std::vector<int32_t>(t.KeyTime, t.KeyTime + c.Keys.size()), c.Expected) << c.Factor;
        EXPECT_EQ(t.KeyTime[c.Keys.size()], 999);
        EXPECT_EQ(t.KeyValue[1], 7.0);
        EXPECT_EQ(s->PlayStart, c.ExpStart);
        EXPECT_EQ(s->PlayEnd, c.ExpEnd);
    }
}

TEST(Catalogue, ChoiceListsCoverTheirRanges) {
    for (int i = 0; i < kParamCount; ++i) {
        const TParamInfo& p = ParamInfo(i);
        if (p.Kind != kKindChoice) {
            EXPECT_TRUE(p.Choices.empty()) << i;
            continue;
        }
        // Source's last code (the gradient bitmap) has no name.
        const std::size_t expected = std::size_t(p.Max) + (i == kSource ? 0 : 1);
        // Codes run from 0 to Max, so a list normally has Max + 1 names. Source has Max 2 and just
        // two names.
        EXPECT_EQ(p.Choices.size(), expected) << p.Name;
        EXPECT_EQ(p.Min, 0.0) << p.Name;
    }
    EXPECT_STREQ(ChoiceName(kObjectType, kObj3DObject), "3D Object");
    EXPECT_STREQ(ChoiceName(kLightType, 16), "Star Static and Window");
    EXPECT_STREQ(ChoiceName(kSkewType, 4), "Link to X-Rotation");
    // A null result covers different cases: a valid code without a name, a parameter that isn't a
    // choice, a negative code and an index past the last parameter. Callers have to check for it.
    EXPECT_EQ(ChoiceName(kSource, kSourceGradient), nullptr);
    EXPECT_EQ(ChoiceName(kSize, 0), nullptr);
    EXPECT_EQ(ChoiceName(kObjectType, -1), nullptr);
    EXPECT_EQ(ChoiceName(111, 0), nullptr);
}

TEST(Catalogue, GroupPaths) {
    // The levels of a path are joined by " / ", and a parameter outside the groups has an empty
    // path. Names alone are not unique: Center X exists under Position and again under Particle
    // System.
    const struct {
        int Index;
        const char* Group;
    } cases[] = {{kPreviewQuality, ""},
                 {kCenterX, "Position"},
                 {kLensColor, "Optics"},
                 {kLightColor, "Lighting"},
                 {kFacetLightType, "Lighting / Facet Lighting"},
                 {kHighlightType, "Lighting / Highlighting"},
                 {kEmitterCenterX, "Particle System"},
                 {kXRotationSpeed, "Particle System / Swing / X-Rotation"},
                 {kColorDispersion, "Particle System / Dispersion / Lens Color"},
                 {kVertexCountDispersion, "Particle System / Dispersion"}};
    for (const auto& c : cases)
        EXPECT_STREQ(ParamInfo(c.Index).Group, c.Group) << c.Index;
}

TEST(Settings, SanitizeKeepsOwnRecordsAndRepairsDamagedOnes) {
    auto s = FilledRecord(0);
    DefaultSettings(*s, 100);
    auto copy = std::make_unique<TLensSettings>(*s);
    // Compares the whole record afterwards, so sanitizing may not touch a single byte of an intact
    // one.
    SanitizeSettings(*s, kSettingsSize);
    EXPECT_EQ(std::memcmp(s.get(), copy.get(), sizeof *s), 0);

    // A model that fits its handle stays.
    s->ModelLoaded = 1;
    s->ModelPointCount = 3;
    s->ModelFaceCount = 1;
    // Three points and one face take 48 bytes behind the record. Exactly that much fits, and one
    // byte less does not.
    EXPECT_EQ(SettingsHandleSize(*s), kSettingsSize + 48);
    EXPECT_TRUE(ModelTrailerFits(*s, kSettingsSize + 48));
    EXPECT_FALSE(ModelTrailerFits(*s, kSettingsSize + 47));
    SanitizeSettings(*s, kSettingsSize + 48);
    EXPECT_EQ(s->ModelLoaded, 1);

    // Counts that claim more than the handle holds, negative counts and
    // unterminated texts are repaired.
    SanitizeSettings(*s, kSettingsSize + 47);
    // A model that doesn't fit is dropped as a whole: the loaded flag and the point count go back
    // to 0 together.
    EXPECT_EQ(s->ModelLoaded, 0);
    EXPECT_EQ(s->ModelPointCount, 0);
    s->ModelLoaded = 1;
    s->ModelPointCount = -1;
    s->ModelFaceCount = 2;
    // The handle size is a full gigabyte here, so the refusal is due to the negative count and not
    // to a lack of room.
    EXPECT_FALSE(ModelTrailerFits(*s, 1u << 30));
    SanitizeSettings(*s, 1u << 30);
    EXPECT_EQ(s->ModelLoaded, 0);

    // Fills the path to its last byte. The repair ends it there, which leaves one character less
    // than the array holds.
    std::memset(s->GradientPath, 'x', sizeof s->GradientPath);
    TParamTrack& t = TrackAt(*s, 70);
    std::memset(t.Name, 'y', sizeof t.Name);
    t.KeyCount = 1000;
    TrackAt(*s, 3).KeyCount = -4;
    SanitizeSettings(*s, kSettingsSize);
    EXPECT_EQ(std::strlen(s->GradientPath), sizeof s->GradientPath - 1);
    EXPECT_EQ(std::strlen(t.Name), 31u);
    EXPECT_EQ(t.KeyCount, 255);
    EXPECT_EQ(TrackAt(*s, 3).KeyCount, 0);
}

TEST(Settings, SanitizeRestoresKindsAndRangesSoEvaluationClamps) {
    auto s = FilledRecord(0);
    DefaultSettings(*s, 100);
    // A damaged range or kind would let a choice evaluate to any number.
    TParamTrack& light = TrackAt(*s, kLightType);
    // Range and value are both broken, so clamping to the stored range would still return 1e300.
    // Once the range is back to the catalogue's, evaluation gives at most 16.
    light.MaxValue = 1e300;
    light.Value = 1e300;
    TParamTrack& size = TrackAt(*s, kSize);
    // An angle may keep a range that differs from the catalogue, so the wrong kind would let the
    // broken minimum through. With the kind restored, the range is 0 to 1000 again and -5e9
    // evaluates to 0.
    size.Kind = kKindAngle;
    size.MinValue = -1e308;
    size.Value = -5e9;
    TrackAt(*s, kCutAlphaChannel).Animatable = 1;
    // Angle ranges widen with their values and stay; broken ones do not.
    TParamTrack& turned = TrackAt(*s, kDirectionX);
    // Both limits lie outside the catalogue's -360..360, yet they are finite and in order, so they
    // stay.
    turned.MinValue = -720;
    turned.MaxValue = 1080;
    // Comparisons with NaN are false, so a test for minimum greater than maximum alone would let
    // this range pass.
    TrackAt(*s, kDirectionY).MinValue = std::nan("");
    // Both limits are ordinary numbers, but in the wrong order.
    TrackAt(*s, kDirectionZ).MinValue = 360;
    TrackAt(*s, kDirectionZ).MaxValue = -360;

    SanitizeSettings(*s, kSettingsSize);
    EXPECT_EQ(EvaluateTrack(light, 0), ParamInfo(kLightType).Max);
    EXPECT_EQ(size.Kind, kKindNumber);
    EXPECT_EQ(EvaluateTrack(size, 0), ParamInfo(kSize).Min);
    EXPECT_EQ(TrackAt(*s, kCutAlphaChannel).Animatable, ParamInfo(kCutAlphaChannel).Animatable);
    EXPECT_EQ(turned.MinValue, -720);
    EXPECT_EQ(turned.MaxValue, 1080);
    for (int index : {kDirectionY, kDirectionZ}) {
        // Both limits return to the catalogue's values, even for Direction Y, where just the
        // minimum was broken.
        EXPECT_EQ(TrackAt(*s, index).MinValue, ParamInfo(index).Min);
        EXPECT_EQ(TrackAt(*s, index).MaxValue, ParamInfo(index).Max);
    }
}

} // namespace
