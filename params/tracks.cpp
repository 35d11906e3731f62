/*
 * Evaluates and edits the keyframes of a single track. EvaluateTrack picks the segment around a
 * time, interpolates it, with SplineSegment for the cubic case, then rounds and limits the result
 * by kind. SetTrackValue is the matching write path: it stores the static value, then replaces or
 * inserts a key so that times stay strictly increasing. The remaining functions delete, search and
 * rescale keys or refit an angle range. Loops over keys are bounded by ValidKeyCount, not by the
 * stored count.
 */
#include "params/tracks.h"

#include <cmath>

namespace {

// A colour value as a packed whole number. Values written by this system are
// already whole and in range; anything else is truncated and limited so the
// channel split stays defined.
int32_t PackedColour(double v) {
    // The negated test also sends NaN to 0, which a plain v <= 0 would let through to the integer
    // conversion.
    if (!(v > 0)) return 0;
    if (v >= double(0xFFFFFF)) return 0xFFFFFF;
    return int32_t(v);
}

int Channel(int32_t c, int shift) {
    return (c >> shift) & 0xFF;
}

// A channel limited to 0..255; NaN (only from a NaN time) gives 0.
double ClampChannel(double ch) {
    return ch > 0 ? (ch < 255 ? ch : 255) : 0;
}

// NaN fails both comparisons and comes back unchanged, so callers must deal with it beforehand.
double ClampToRange(const TParamTrack& t, double r) {
    if (r < t.MinValue) r = t.MinValue;
    if (r > t.MaxValue) r = t.MaxValue;
    return r;
}

} // namespace

bool IsKeyframed(const TParamTrack& t) {
    return t.Animatable != 0 && t.KeyframingOn != 0 && t.KeyCount > 0;
}

double SplineSegment(double x, double t0, double t1, double t2, double t3, double y0, double y1, double y2,
                     double y3) {
    double u, a, b;
    // Time is rescaled so that t1 is 0 and t2 is 1; a and b are the neighbours on that scale, and
    // slopes are in value per segment.
    if (t1 != t2) {
        const double len = t2 - t1;
        u = (x - t1) / len;
        a = (t0 - t1) / len;
        b = (t3 - t1) / len;
    } else {
        u = x - t1;
        a = t0 - t1;
        b = t3 - t1;
    }
    const double d = y2 - y1;
    // A neighbour that coincides with the segment's own end has no chord, so the segment's slope d
    // stands in and the division by zero is avoided.
    const double s1 = a == 0 ? d : (y1 - y0) / -a;
    const double m1 = s1 + (d - s1) * 0.5;
    const double s2 = b == 1 ? d : (y3 - y2) / (b - 1);
    const double m2 = d + (s2 - d) * 0.5;
    // The cubic gives y1 at u = 0 and y2 at u = 1. For times 0, 10, 20, 30 and values 0, 0, 10,
    // 10, x = 12.5 gives u = 0.25, d = 10, m1 = m2 = 5 and a result of about 2.03, where a
    // straight line gives 2.5.
    return y1 + u * (m1 + u * (3 * d - 2 * m1 - m2 + u * (m1 + m2 - 2 * d)));
}

double EvaluateTrack(const TParamTrack& t, double x) {
    double r;
    if (!IsKeyframed(t)) {
        r = t.Value;
    } else {
        const int n = ValidKeyCount(t);
        if (x >= t.KeyTime[n - 1]) {
            r = t.KeyValue[n - 1];
        } else if (x <= t.KeyTime[0]) {
            r = t.KeyValue[0];
        } else {
            // KeyTime[0] < x < KeyTime[n-1], so the scan stops at some i in 1..n-1
            // whatever order the stored times are in.
            int i = 1;
            while (t.KeyTime[i] <= x)
                ++i;
            const double t1 = t.KeyTime[i - 1], t2 = t.KeyTime[i];
            const double y1 = t.KeyValue[i - 1], y2 = t.KeyValue[i];
            const bool colour = t.Kind == kKindColour;
            switch (t.Interpolation) {
            case kInterpLinear: {
                const double u = t2 == t1 ? 1.0 : (x - t1) / (t2 - t1);
                // Channels are blended separately because the packed number carries between them:
                // halfway from 0x000100 to 0 would be 128 in the lowest channel. The result is
                // already whole and within 24 bits, so it is returned directly.
                if (colour) {
                    const int32_t c1 = PackedColour(y1), c2 = PackedColour(y2);
                    int32_t packed = 0;
                    for (int shift = 0; shift <= 16; shift += 8) {
                        const double a = Channel(c1, shift), b = Channel(c2, shift);
                        packed |= int32_t(ClampChannel(std::trunc(a + u * (b - a)))) << shift;
                    }
                    return packed;
                }
                r = y1 + u * (y2 - y1);
                break;
            }
            case kInterpHold:
                r = y1;
                break;
            case kInterpSpline: {
                // In the first segment p0 is the segment's own start, so t0 equals t1 and
                // SplineSegment falls back to the chord slope there.
                const int p0 = i >= 2 ? i - 2 : 0;
                const int p3 = i + 1 <= n - 1 ? i + 1 : n - 1;
                const double t0 = t.KeyTime[p0];
                // In the last segment p3 is the end key itself. The extra 0.01 keeps b away from
                // 1, so the outer slope is 0 instead of d and the curve arrives at half the chord
                // slope. Keys 0 at frame 0 and 10 at frame 10 give 5.625 at frame 5.
                const double t3 = i == n - 1 ? t.KeyTime[p3] + 0.01 : double(t.KeyTime[p3]);
                const double y0 = t.KeyValue[p0], y3 = t.KeyValue[p3];
                if (colour) {
                    const int32_t c0 = PackedColour(y0), c1 = PackedColour(y1);
                    const int32_t c2 = PackedColour(y2), c3 = PackedColour(y3);
                    int32_t packed = 0;
                    for (int shift = 0; shift <= 16; shift += 8) {
                        const double ch =
                            SplineSegment(x, t0, t1, t2, t3, Channel(c0, shift), Channel(c1, shift),
                                          Channel(c2, shift), Channel(c3, shift));
                        // A spline can overshoot its keys, so each channel is limited before it is
                        // shifted; otherwise it would spill into the next one.
                        packed |= int32_t(RoundValue(ClampChannel(ch))) << shift;
                    }
                    r = packed;
                } else {
                    r = SplineSegment(x, t0, t1, t2, t3, y0, y1, y2, y3);
                }
                break;
            }
            default:
                // An unknown interpolation code yields 0, which the range clamp below may still
                // move: a number track with range 10..100 returns 10.
                r = 0;
                break;
            }
        }
    }

    // A NaN from a damaged record must not reach the renderers, whose
    // float-to-int conversions would then be undefined.
    if (std::isnan(r)) r = 0;
    switch (t.Kind) {
    case kKindInteger:
    case kKindChoice:
    case kKindFlag:
    case kKindColour:
        r = RoundValue(r);
        break;
    case kKindAngle:
        return std::isfinite(r) ? r : 0;
    default:
        break;
    }
    r = ClampToRange(t, r);
    return std::isfinite(r) ? r : 0;
}

void SetTrackValue(TParamTrack& t, double v, int32_t f) {
    if (!std::isfinite(v)) return;
    if (t.Kind == kKindInteger || t.Kind == kKindColour) v = RoundValue(v);
    // AdjustAngleRange reads Value, so the new value has to be stored before the range is refitted
    // and v is clamped against it.
    t.Value = v;
    if (t.Kind == kKindAngle) AdjustAngleRange(t, 360.0);
    v = ClampToRange(t, v);
    t.Value = v;

    if (t.Animatable == 0 || t.KeyframingOn == 0) return;
    // Each exit below writes back a count derived from n, which also replaces an out-of-range
    // stored count.
    const int n = ValidKeyCount(t);
    if (n >= kMaxKeys) {
        t.KeyCount = n;
        return;
    }
    if (n == 0) {
        t.KeyTime[0] = f;
        t.KeyValue[0] = v;
        t.KeyCount = 1;
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (t.KeyTime[i] == f) {
            t.KeyValue[i] = v;
            t.KeyCount = n;
            return;
        }
    }
    int at = 0;
    while (at < n && t.KeyTime[at] < f)
        ++at;
    // Moving from the top down copies each key before its slot is overwritten. Inserting 15 into
    // 0, 10, 20 gives at = 2: 20 moves to slot 3 and 15 takes slot 2. Slot n exists because a full
    // track has already returned.
    for (int i = n; i > at; --i) {
        t.KeyTime[i] = t.KeyTime[i - 1];
        t.KeyValue[i] = t.KeyValue[i - 1];
    }
    t.KeyTime[at] = f;
    t.KeyValue[at] = v;
    t.KeyCount = n + 1;
}

void DeleteKeyAt(TParamTrack& t, int32_t f) {
    const int n = ValidKeyCount(t);
    for (int i = 0; i < n; ++i) {
        if (t.KeyTime[i] != f) continue;
        for (int j = i; j + 1 < n; ++j) {
            t.KeyTime[j] = t.KeyTime[j + 1];
            t.KeyValue[j] = t.KeyValue[j + 1];
        }
        t.KeyCount = n - 1;
        return;
    }
}

// Only counted entries are zeroed, so leftovers beyond KeyCount stay. KeyframingOn and Value stay
// too, and the track then evaluates to Value.
void ClearKeys(TParamTrack& t) {
    const int n = ValidKeyCount(t);
    for (int i = 0; i < n; ++i) {
        t.KeyTime[i] = 0;
        t.KeyValue[i] = 0.0;
    }
    t.KeyCount = 0;
}

bool HasKeyAt(const TParamTrack& t, int32_t f) {
    const int n = ValidKeyCount(t);
    for (int i = 0; i < n; ++i)
        if (t.KeyTime[i] == f) return true;
    return false;
}

int32_t PreviousKeyTime(const TParamTrack& t, int32_t f) {
    const int n = ValidKeyCount(t);
    if (n == 0) return f;
    if (f > t.KeyTime[n - 1]) return t.KeyTime[n - 1];
    if (f < t.KeyTime[0]) return t.KeyTime[0];
    // best starts at f, which no earlier time can exceed, so found lets the first candidate in.
    // With keys 10, 20, 30, f = 20 gives 10, f = 10 gives 10 and f = 5 gives 10.
    bool found = false;
    int32_t best = f;
    for (int i = 0; i < n; ++i) {
        if (t.KeyTime[i] < f && (!found || t.KeyTime[i] > best)) {
            best = t.KeyTime[i];
            found = true;
        }
    }
    return best;
}

int32_t NextKeyTime(const TParamTrack& t, int32_t f) {
    const int n = ValidKeyCount(t);
    if (n == 0) return f;
    if (f > t.KeyTime[n - 1]) return t.KeyTime[n - 1];
    if (f < t.KeyTime[0]) return t.KeyTime[0];
    bool found = false;
    int32_t best = f;
    for (int i = 0; i < n; ++i) {
        if (t.KeyTime[i] > f && (!found || t.KeyTime[i] < best)) {
            best = t.KeyTime[i];
            found = true;
        }
    }
    return best;
}

void AdjustAngleRange(TParamTrack& t, double step) {
    if (!(step > 0) || !std::isfinite(step)) return;
    // The old bounds start swapped so that values can pull them inwards. With 0..360, a key of 90
    // and Value 400, hi becomes 400 and lo 90, which a step of 360 turns into 0..720.
    double hi = t.MinValue, lo = t.MaxValue;
    auto take = [&](double v) {
        // Written so that a NaN (stored or in the old bounds) is passed over.
        if (v > hi || std::isnan(hi)) hi = std::isnan(v) ? hi : v;
        if (v < lo || std::isnan(lo)) lo = std::isnan(v) ? lo : v;
    };
    const int n = ValidKeyCount(t);
    for (int i = 0; i < n; ++i)
        take(t.KeyValue[i]);
    take(t.Value);
    if (!std::isfinite(hi) || !std::isfinite(lo)) return;
    t.MaxValue = step * std::ceil(hi / step);
    t.MinValue = step * std::floor(lo / step);
    // A lone Value of 360 in 0..360 puts both ends on 360; they are spread to 0..720 so the range
    // never has zero width.
    if (t.MinValue == t.MaxValue) {
        t.MinValue -= step;
        t.MaxValue += step;
    }
}

void ScaleKeyTimes(TParamTrack& t, double factor) {
    const int n = ValidKeyCount(t);
    for (int i = 0; i < n; ++i)
        t.KeyTime[i] = SaturateToInt32(RoundValue(double(t.KeyTime[i]) * factor));
}
