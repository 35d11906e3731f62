#pragma once

// Keyframe track operations: evaluation at a time, value and keyframe edits,
// angle range upkeep. None of them allocates; every one reads at most
// clamp(KeyCount, 0, 255) keys, so a garbage count cannot reach past the arrays.

#include <cstdint>

#include "params/settings.h"
#include "params/timecode.h"

// True when keys affect the value: Animatable, KeyframingOn and KeyCount > 0.
bool IsKeyframed(const TParamTrack& t);

// KeyCount limited to 0..255.
inline int ValidKeyCount(const TParamTrack& t) {
    return t.KeyCount < 0 ? 0 : t.KeyCount > kMaxKeys ? kMaxKeys : t.KeyCount;
}

// Value of the track at time x (frames, may be fractional): the static value
// when not keyframed, otherwise interpolated (Linear, Hold, Spline; colours
// channel by channel), then rounded for integer, choice, flag and colour kinds
// and clamped to the range for every kind but angle. Never returns NaN or an
// infinity: such a result becomes 0 (and is then clamped).
double EvaluateTrack(const TParamTrack& t, double x);

// Cubic segment from (t1, y1) to (t2, y2) with tangents averaged from the
// neighbouring chords (t0, y0) and (t3, y3), evaluated at x.
double SplineSegment(double x, double t0, double t1, double t2, double t3, double y0, double y1, double y2,
                     double y3);

// Writes value v: rounds integers and colours, widens an angle track's range
// to contain v, clamps, stores Value and, when the track is animatable with
// keyframing on, sets or inserts the keyframe at frame f (a 256th key is
// refused silently). A NaN or infinite v changes nothing.
void SetTrackValue(TParamTrack& t, double v, int32_t f);

// Removes the keyframe at frame f if there is one; later keys move down and
// the vacated last entry keeps its old contents.
void DeleteKeyAt(TParamTrack& t, int32_t f);

// Zeroes the time and value of every key and sets KeyCount to 0.
void ClearKeys(TParamTrack& t);

bool HasKeyAt(const TParamTrack& t, int32_t f);

// Key time before f: the last key's time when f is after it, the first key's
// when f is before it, else the greatest key time below f, or f itself when
// none is. A track without keys returns f.
int32_t PreviousKeyTime(const TParamTrack& t, int32_t f);

// Key time after f, mirrored: the last key's time when f is after it, the
// first key's when f is before it, else the smallest key time above f, or f
// itself when none is. A track without keys returns f.
int32_t NextKeyTime(const TParamTrack& t, int32_t f);

// Recomputes MinValue/MaxValue as whole multiples of `step` around Value and
// every key value (the range may shrink); equal ends are pushed one step
// apart. A step that is not positive and finite changes nothing.
void AdjustAngleRange(TParamTrack& t, double step = 360.0);

// Every key time t becomes RoundValue(t * factor), saturated to int32.
void ScaleKeyTimes(TParamTrack& t, double factor);
