/*
 * Exercises the parameter track functions: evaluating a value at a time, writing and deleting
 * keys, finding neighbouring keys, scaling key times and fitting an angle's range. MakeTrack
 * builds a track directly in its fields, the function under test runs on it, and Keys or the
 * fields themselves show the outcome. Building by hand lets the tests start from states such as
 * NaN values or an impossible key count. The replaced operator new feeds a counter shared by the
 * whole binary, which one test reads before and after a run of track calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "params/tracks.h"

// Counts every operator new of this test binary, to show that evaluation and
// key edits never allocate.
namespace {
// Constant initialisation sets this to 0 before any dynamic initialiser runs, so allocations made
// during start-up are counted too. Tests compare two readings and must not expect an absolute
// value.
long gAllocations = 0;
}
// Takes memory from malloc, because a new expression in here would call this function again. A
// request for 0 bytes is raised to 1: malloc(0) may return null, while operator new must return a
// non-null pointer or throw.
void* operator new(std::size_t size) {
    ++gAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
// The sized form needs replacing along with the plain one, so that whichever the compiler picks,
// memory from malloc goes back to free.
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// NaN compares unequal even to itself, so results that might be NaN are tested with isfinite, and
// unchanged tracks with memcmp.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

using TKeys = std::vector<std::pair<int32_t, double>>;

// Both keyframing switches start on, so a track given keys evaluates from them and SetTrackValue
// adds keys unless a test turns a switch off. Keys are copied in the order given, without sorting
// or a limit check: pass them by ascending time and no more than the arrays hold.
TParamTrack MakeTrack(int32_t kind, double lo, double hi, double value = 0, TKeys keys = {},
                      int32_t interp = kInterpLinear) {
    TParamTrack t;
    // Zeroes the entries past KeyCount as well, so tests that look beyond the count start from
    // known contents.
    std::memset(&t, 0, sizeof t);
    t.Kind = kind;
    t.MinValue = lo;
    t.MaxValue = hi;
    t.Value = value;
    t.Animatable = 1;
    t.KeyframingOn = 1;
    t.Interpolation = interp;
    t.KeyCount = int32_t(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        t.KeyTime[i] = keys[i].first;
        t.KeyValue[i] = keys[i].second;
    }
    return t;
}

// Copies only the entries below KeyCount, so leftovers from deleted keys stay out of comparisons.
// The count must be valid, and the vector allocates, so keep this out of the stretch where
// allocations are counted.
TKeys Keys(const TParamTrack& t) {
    TKeys k;
    for (int i = 0; i < t.KeyCount; ++i)
        k.emplace_back(t.KeyTime[i], t.KeyValue[i]);
    return k;
}

TEST(Tracks, EvaluateCases) {
    const TKeys ramp = {{0, 0}, {10, 100}};
    // The peak is symmetric, yet the spline gives 62.5 at 5 and 56.25 at the mirrored time 15: the
    // first and last segments are not treated alike, and these numbers pin that down.
    const TKeys peak = {{0, 0}, {10, 100}, {20, 0}};
    // Number kinds round 7.5 down to 7 but 7.6 up to 8. Colours blend each channel separately and
    // drop the fraction: a quarter of 0xFF is 63.75, which becomes 0x3F. Blending the packed
    // number as a whole would let one channel spill into the next.
    const struct {
        const char* What;
        int32_t Kind;
        int32_t Interp;
        TKeys K;
        double X, Expected;
    } cases[] = {
        {"linear middle", kKindNumber, kInterpLinear, ramp, 5, 50},
        {"before first key", kKindNumber, kInterpLinear, ramp, -3, 0},
        {"on last key", kKindNumber, kInterpLinear, ramp, 10, 100},
        {"after last key", kKindNumber, kInterpLinear, ramp, 12, 100},
        {"linear fractional", kKindNumber, kInterpLinear, ramp, 2.5, 25},
        {"hold", kKindNumber, kInterpHold, ramp, 9.9, 0},
        {"hold second segment", kKindNumber, kInterpHold, peak, 19, 100},
        {"spline two keys", kKindNumber, kInterpSpline, ramp, 5, 56.25},
        {"spline first of three", kKindNumber, kInterpSpline, peak, 5, 62.5},
        {"spline last of three", kKindNumber, kInterpSpline, peak, 15, 56.25},
        {"spline on inner key", kKindNumber, kInterpSpline, peak, 10, 100},
        {"unknown interpolation", kKindNumber, 7, ramp, 5, 0},
        {"integer rounds half toward zero", kKindInteger, kInterpLinear, {{0, 5}, {10, 10}}, 5, 7},
        {"integer rounds up past half", kKindInteger, kInterpLinear, {{0, 5}, {10, 10}}, 5.2, 8},
        {"clamped to max", kKindNumber, kInterpLinear, {{0, 0}, {10, 4000}}, 5, 1000},
        {"clamped to min", kKindNumber, kInterpLinear, {{0, -4000}, {10, 0}}, 0, -1000},
        {"angle not clamped", kKindAngle, kInterpLinear, {{0, 0}, {10, 7200}}, 5, 3600},
        {"colour linear", kKindColour, kInterpLinear, {{0, 0x0000FF}, {10, 0x00FF00}}, 5, 0x007F7F},
        {"colour linear blue", kKindColour, kInterpLinear, {{0, 0x000000}, {4, 0xFF0000}}, 1, 0x3F0000},
        {"colour hold", kKindColour, kInterpHold, {{0, 0x123456}, {4, 0xFF0000}}, 3, 0x123456},
        {"colour spline", kKindColour, kInterpSpline, {{0, 0x000000}, {10, 0x0000FF}}, 5, 0x00008F},
    };
    for (const auto& c : cases) {
        // Colours need the full 24-bit range; the other kinds get -1000 to 1000, narrow enough for
        // the clamping cases to reach 2000 or -4000 and be cut back.
        const double lo = c.Kind == kKindColour ? 0 : -1000, hi = c.Kind == kKindColour ? 0xFFFFFF : 1000;
        const TParamTrack t = MakeTrack(c.Kind, lo, hi, 0, c.K, c.Interp);
        EXPECT_EQ(EvaluateTrack(t, c.X), c.Expected) << c.What;
    }
}

TEST(Tracks, EvaluationAndKeyEditsDoNotAllocate) {
    TParamTrack t = MakeTrack(kKindColour, 0, 0xFFFFFF, 0);
    // Read after the track is built, with no gtest check until the second reading, so only track
    // calls and plain arithmetic lie between the two.
    const long before = gAllocations;
    double sum = 0;
    for (int32_t interp : {kInterpLinear, kInterpHold, kInterpSpline}) {
        t.Interpolation = interp;
        for (int f = 0; f < 300; f += 3)
            SetTrackValue(t, f * 1000.0, f);
        for (double x = -5; x < 310; x += 0.7)
            sum += EvaluateTrack(t, x);
        // Removes every second key: of the 100 at 0, 3, ... 297, the 50 at odd multiples of 3
        // remain, so the neighbour searches around 50 find 45 and 51.
        for (int f = 0; f < 300; f += 6)
            DeleteKeyAt(t, f);
        sum += PreviousKeyTime(t, 50) + NextKeyTime(t, 50);
        ClearKeys(t);
    }
    EXPECT_EQ(gAllocations, before);
    EXPECT_GT(sum, 0);
}

TEST(Tracks, StaticValueWhenNotKeyframed) {
    // The keys would give 50 at time 5, so a result of 42 proves that Value was used. Each of the
    // three conditions is broken alone, with the other two restored.
    TParamTrack t = MakeTrack(kKindNumber, 0, 100, 42, {{0, 0}, {10, 100}});
    t.KeyframingOn = 0;
    EXPECT_EQ(EvaluateTrack(t, 5), 42);
    t.KeyframingOn = 1;
    t.Animatable = 0;
    EXPECT_EQ(EvaluateTrack(t, 5), 42);
    t.Animatable = 1;
    t.KeyCount = 0;
    EXPECT_EQ(EvaluateTrack(t, 5), 42);

    // Stored values outside the range still evaluate into it, rounded by kind.
    const struct {
        int32_t Kind;
        double Value, Lo, Hi, Expected;
    } cases[] = {{kKindChoice, 2.5, 0, 3, 2},
                 {kKindChoice, 9, 0, 3, 3},
                 {kKindFlag, 0.7, 0, 1, 1},
                 {kKindFlag, -2, 0, 1, 0},
                 {kKindNumber, 7.25, 0, 10, 7.25},
                 {kKindAngle, 900, -360, 360, 900},
                 {kKindColour, 0x1FFFFFF, 0, 0xFFFFFF, 0xFFFFFF}};
    for (const auto& c : cases)
        EXPECT_EQ(EvaluateTrack(MakeTrack(c.Kind, c.Lo, c.Hi, c.Value), 0), c.Expected)
            << c.Kind << " " << c.Value;
}

TEST(Tracks, SetTrackValueWritesValueAndKeys) {
    // Keys arrive at frames 10, 0 and 5 and must be stored in ascending order, whatever the order
    // of the calls.
    TParamTrack t = MakeTrack(kKindNumber, 0, 1000, 0);
    SetTrackValue(t, 100, 10);
    SetTrackValue(t, 0, 0);
    SetTrackValue(t, 50, 5);
    EXPECT_EQ(Keys(t), (TKeys{{0, 0}, {5, 50}, {10, 100}}));
    SetTrackValue(t, 60, 5); // replaces, count stays
    EXPECT_EQ(Keys(t), (TKeys{{0, 0}, {5, 60}, {10, 100}}));
    EXPECT_EQ(t.Value, 60);
    SetTrackValue(t, 5000, 20); // clamped before it is keyed
    EXPECT_EQ(Keys(t).back(), (std::pair<int32_t, double>{20, 1000}));
    EXPECT_EQ(t.Value, 1000);

    TParamTrack i = MakeTrack(kKindInteger, 3, 50, 5);
    i.KeyframingOn = 0;
    SetTrackValue(i, 7.5, 3);
    EXPECT_EQ(i.Value, 7);
    EXPECT_EQ(i.KeyCount, 0);
    TParamTrack n = MakeTrack(kKindNumber, 0, 10, 0);
    n.Animatable = 0; // keyframing switched on but not allowed
    SetTrackValue(n, 7.5, 3);
    EXPECT_EQ(n.Value, 7.5);
    EXPECT_EQ(n.KeyCount, 0);
    TParamTrack c = MakeTrack(kKindColour, 0, 0xFFFFFF, 0);
    SetTrackValue(c, 255.5, 0);
    EXPECT_EQ(c.KeyValue[0], 255);
}

// A full track still takes the new Value; only the key is refused, and the last stored key stays
// as it was.
TEST(Tracks, SetTrackValueRefusesThe256thKey) {
    TParamTrack t = MakeTrack(kKindNumber, 0, 1000, 0);
    for (int f = 0; f < 255; ++f)
        SetTrackValue(t, f, f);
    ASSERT_EQ(t.KeyCount, 255);
    SetTrackValue(t, 999, 300);
    EXPECT_EQ(t.KeyCount, 255);
    EXPECT_EQ(t.KeyTime[254], 254);
    EXPECT_EQ(t.Value, 999);
    EXPECT_FALSE(HasKeyAt(t, 300));
}

TEST(Tracks, SetTrackValueIgnoresNonFiniteValues) {
    // An angle is used because SetTrackValue also moves its range. Frame 3 has no key, so a stray
    // insertion, a changed Value or a moved limit would all show in the byte comparison.
    TParamTrack t = MakeTrack(kKindAngle, -360, 360, 40, {{0, 40}});
    const TParamTrack before = t;
    for (double v : {kNaN, kInf, -kInf})
        SetTrackValue(t, v, 3);
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
}

TEST(Tracks, AngleRangeFollowsTheValues) {
    // Limits land on multiples of 360 around Value and the keys: -30 and 400 together give -360 to
    // 720. An exact 720 stays at the top of its turn. The span is not always one turn for a single
    // value: -725 gives -1080 to -360.
    const struct {
        const char* What;
        double Lo, Hi;
        TKeys K;
        double V;
        int32_t F;
        double ExpLo, ExpHi;
    } cases[] = {
        {"single value 40", -360, 360, {}, 40, 0, 0, 360},
        {"all zero", -360, 360, {}, 0, 0, -360, 360},
        {"grows past a turn", -360, 360, {}, 400, 0, 360, 720},
        {"keys count", -360, 360, {{0, -30}}, 400, 10, -360, 720},
        {"negative", -360, 360, {}, -725, 0, -1080, -360},
        {"exact turn", -360, 360, {}, 720, 0, 360, 720},
    };
    for (const auto& c : cases) {
        TParamTrack t = MakeTrack(kKindAngle, c.Lo, c.Hi, 0, c.K);
        SetTrackValue(t, c.V, c.F);
        EXPECT_EQ(t.MinValue, c.ExpLo) << c.What;
        EXPECT_EQ(t.MaxValue, c.ExpHi) << c.What;
        EXPECT_EQ(t.Value, c.V) << c.What;
    }
    TParamTrack t = MakeTrack(kKindAngle, -360, 360, 40);
    AdjustAngleRange(t, 0); // no step, no change
    AdjustAngleRange(t, kNaN);
    EXPECT_EQ(t.MinValue, -360);
    EXPECT_EQ(t.MaxValue, 360);
    // Value is still 40, so with the NaN key ignored the range comes out as for a single 40.
    t.KeyValue[0] = kNaN; // a NaN key is passed over
    t.KeyCount = 1;
    AdjustAngleRange(t, 360);
    EXPECT_EQ(t.MinValue, 0);
    EXPECT_EQ(t.MaxValue, 360);
}

TEST(Tracks, DeleteAndClearKeys) {
    TParamTrack t = MakeTrack(kKindNumber, 0, 100, 0, {{0, 1}, {5, 2}, {10, 3}});
    DeleteKeyAt(t, 7); // no key there
    EXPECT_EQ(t.KeyCount, 3);
    // Later entries move down one place: times 0, 5, 10 become 0, 10, 10 with a count of 2. Code
    // reading the arrays must therefore stop at KeyCount.
    DeleteKeyAt(t, 5);
    EXPECT_EQ(Keys(t), (TKeys{{0, 1}, {10, 3}}));
    EXPECT_EQ(t.KeyTime[2], 10); // the vacated entry keeps its old contents
    EXPECT_EQ(t.KeyValue[2], 3);
    EXPECT_TRUE(HasKeyAt(t, 10));
    EXPECT_FALSE(HasKeyAt(t, 5));
    ClearKeys(t);
    EXPECT_EQ(t.KeyCount, 0);
    EXPECT_EQ(t.KeyTime[0], 0);
    EXPECT_EQ(t.KeyValue[1], 0);
    EXPECT_EQ(t.KeyTime[2], 10); // only entries below the count are zeroed
}

TEST(Tracks, PreviousAndNextKeyTime) {
    const TParamTrack t = MakeTrack(kKindNumber, 0, 100, 0, {{10, 0}, {20, 0}, {30, 0}});
    // The search is strict, so a frame on a key finds its neighbours. Past either end it falls
    // back to the nearest end key, which makes the "previous" key of frame 5 the later one at 10.
    // Without keys the frame itself comes back.
    const struct {
        int32_t F, Prev, Next;
    } cases[] = {{5, 10, 10},  {10, 10, 20}, {15, 10, 20}, {20, 10, 30},
                 {25, 20, 30}, {30, 20, 30}, {35, 30, 30}};
    for (const auto& c : cases) {
        EXPECT_EQ(PreviousKeyTime(t, c.F), c.Prev) << c.F;
        EXPECT_EQ(NextKeyTime(t, c.F), c.Next) << c.F;
    }
    const TParamTrack empty = MakeTrack(kKindNumber, 0, 100, 0);
    EXPECT_EQ(PreviousKeyTime(empty, 17), 17);
    EXPECT_EQ(NextKeyTime(empty, 17), 17);
}

TEST(Tracks, ScaleKeyTimes) {
    TParamTrack t = MakeTrack(kKindNumber, 0, 100, 0, {{0, 0}, {3, 0}, {10, 0}});
    ScaleKeyTimes(t, 2.0);
    EXPECT_EQ(Keys(t), (TKeys{{0, 0}, {6, 0}, {20, 0}}));
    ScaleKeyTimes(t, 0.25); // 1.5 and 5 -> 1 and 5
    EXPECT_EQ(Keys(t), (TKeys{{0, 0}, {1, 0}, {5, 0}}));
    // A NaN factor sends each time to 0 but keeps all three keys, so key times can coincide after
    // scaling.
    ScaleKeyTimes(t, kNaN);
    EXPECT_EQ(Keys(t), (TKeys{{0, 0}, {0, 0}, {0, 0}}));
}

// Damaged tracks (from a file or a host project) must neither read nor write
// past the key arrays, nor hand a NaN or infinity to the renderers.
TEST(Tracks, DamagedTracksStayInBounds) {
    for (int32_t count : {-7, 256, 100000, INT32_MAX, INT32_MIN}) {
        for (int32_t interp : {kInterpLinear, kInterpHold, kInterpSpline, -1}) {
            TParamTrack t = MakeTrack(kKindColour, 0, 0xFFFFFF, 5);
            for (int i = 0; i < kMaxKeys; ++i) {
                t.KeyTime[i] = (i * 7919) % 1000 - 500; // not in order
                t.KeyValue[i] = i % 3 ? 1e300 * i : -double(i);
            }
            // Set after MakeTrack, which derives the count from its key list and could not produce
            // these values.
            t.KeyCount = count;
            t.Interpolation = interp;
            for (double x : {-1e9, -3.0, 0.5, 250.0, 1e9, kNaN}) {
                const double v = EvaluateTrack(t, x);
                EXPECT_TRUE(std::isfinite(v));
                EXPECT_GE(v, 0);
                EXPECT_LE(v, 0xFFFFFF);
            }
            // These calls run in sequence on one track, each starting from what the previous one
            // left, and ClearKeys must still end at a count of 0.
            HasKeyAt(t, 3);
            PreviousKeyTime(t, 3);
            NextKeyTime(t, 3);
            ScaleKeyTimes(t, 2.0);
            AdjustAngleRange(t, 360);
            DeleteKeyAt(t, t.KeyTime[0]);
            SetTrackValue(t, 9, 12345);
            ClearKeys(t);
            EXPECT_EQ(t.KeyCount, 0);
        }
    }
}

TEST(Tracks, NaNValuesEvaluateFinite) {
    // A NaN becomes 0 and is then brought into range, hence 5 for limits 5 to 10. Infinity stops
    // at a usable limit, but becomes 0 for angles, which are not clamped, and when the limits are
    // NaN.
    const struct {
        int32_t Kind;
        double Value, Lo, Hi, Expected;
    } cases[] = {
        {kKindNumber, kNaN, -10, 10, 0},     {kKindNumber, kNaN, 5, 10, 5},
        {kKindAngle, kNaN, -360, 360, 0},    {kKindAngle, kInf, -360, 360, 0},
        {kKindNumber, kInf, kNaN, kNaN, 0},  {kKindInteger, 3, kNaN, kNaN, 3},
        {kKindColour, kNaN, 0, 0xFFFFFF, 0}, {kKindNumber, -kInf, -10, 10, -10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EvaluateTrack(MakeTrack(c.Kind, c.Lo, c.Hi, c.Value), 0), c.Expected)
            << c.Kind << " " << c.Value;
    // Samples the NaN key itself, the spline segment it feeds into, and the sound key at the end.
    const TParamTrack keyed = MakeTrack(kKindNumber, -100, 100, 0, {{0, kNaN}, {10, 50}}, kInterpSpline);
    for (double x : {0.0, 5.0, 10.0})
        EXPECT_TRUE(std::isfinite(EvaluateTrack(keyed, x)));
}

} // namespace
