// Droplet (object type 4): a half disc on top of a pointed tail. The tail is two
// circular arcs that meet on the axis below the head; Height lengthens it and
// Skew bends it sideways, more the deeper a point lies.
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "render/lens/circle_walks.h"
#include "render/lens/mask_plotter.h"
#include "render/lens/pixel_math.h"
#include "render/lens/ring_lens_scheme.h"
#include "render/lens/ring_walk_threads.h"
#include "render/object_renderer.h"

namespace {

const TLensShape kDroplet{2, 300, false, TLensBand::None};

/// Proportion, rotation and the Proportion 2 squeeze applied to every point of the outline.
struct TDropletMapping {
    double ScaleX, ScaleY, SinT, CosT, Squeeze;

    void Map(double x, double y, double& outX, double& outY) const {
        if (ScaleX < 1) x *= ScaleX;
        if (ScaleY < 1) y *= ScaleY;
        if (SinT != 0) {
            const double turnedX = x * CosT - y * SinT;
            y = x * SinT + y * CosT;
            x = turnedX;
        }
        if (Squeeze < 1) y *= Squeeze;
        outX = x, outY = y;
    }
};

/// Both signs of Proportion 2 squeeze, down to a half.
double DropletSqueeze(double proportion2) {
    if (proportion2 == 0) return 1;
    const double e = proportion2 < 0 ? 1 + proportion2 / 2000 : 1 - proportion2 / 2000;
    return e < 0.5 ? 0.5 : (e > 1 ? 1 : e);
}

/// The upper half of the head ring of radius ring: (x, y) points, y upward negative.
template <class Emit> void WalkHeadRing(double ring, Emit&& emit) {
    WalkDropletArc(TruncToInt(ring), 0, [&](int u, int n) {
        emit(-u / 2.0, -n / 2.0);
        emit(u / 2.0, -n / 2.0);
        return true;
    });
}

/// One tail ring: the arcs of radius ring / 2 centred (head - tail) off the axis
/// on either side, below the head, each point turned by its bend angle.
/// tail and head are the tail length and head radius in the ring's units,
/// skipBelow the smallest n/2 that belongs to the tail.
template <class Emit>
void WalkTailRing(double ring2, int lowerBound, double tail, double head, double skipBelow, double skew,
                  Emit&& emit) {
    WalkDropletArc(TruncToInt(ring2), lowerBound, [&](int u, int n) {
        const double half = n / 2.0;
        if (half < skipBelow) return true;
        const double a = half - tail + head, s = u / 2.0;
        const double bend = tail > 0 ? s * skew / tail : 0;
        if (bend != 0) {
            const double c = std::cos(bend), sn = std::sin(bend);
            emit(a * c - s * sn, s * c + a * sn);
            emit(-a * c - s * sn, s * c - a * sn);
        } else {
            emit(a, s);
            emit(-a, s);
        }
        return true;
    });
}


/// One coordinate of a walk's points for every index it takes (u or n), through the
/// mapping's proportion scale, with its products with the cosine and sine of the turn.
/// A point whose x and y each come from one index then maps by look-ups and the two
/// sums of the turn, the same operations on the same operands as TDropletMapping::Map;
/// a negated coordinate negates its products exactly.
struct TMappedAxis {
    std::vector<double> Value, Cos, Sin;

    template <class Coordinate>
    void Build(int count, double scale, const TDropletMapping& mapping, Coordinate&& coordinate) {
        Value.resize(count), Cos.resize(count), Sin.resize(count);
        for (int i = 0; i < count; ++i) {
            double v = coordinate(i);
            if (scale < 1) v *= scale;
            Value[i] = v, Cos[i] = v * mapping.CosT, Sin[i] = v * mapping.SinT;
        }
    }
    int Size() const { return static_cast<int>(Value.size()); }
    /// Every entry finite and far inside the int range, so that sums of two entries
    /// truncate alike with TruncToInt and with a lane conversion.
    bool Bounded() const {
        for (const std::vector<double>* column : {&Value, &Cos, &Sin})
            for (double v : *column)
                if (!(std::fabs(v) < kLaneBound)) return false;
        return true;
    }
    static constexpr double kLaneBound = 1 << 28;
};

/// Maps the point (sign · x-axis[i], y-axis[j]) as TDropletMapping::Map maps it; Turns
/// and Squeezes are its SinT != 0 and Squeeze < 1.
template <bool Turns, bool Squeezes>
inline void MapSeparable(const TDropletMapping& mapping, const TMappedAxis& xs, int i, double sign,
                         const TMappedAxis& ys, int j, double& outX, double& outY) {
    if constexpr (Turns) {
        outX = sign * xs.Cos[i] - ys.Sin[j];
        outY = sign * xs.Sin[i] + ys.Cos[j];
    } else {
        outX = sign * xs.Value[i], outY = ys.Value[j];
    }
    if constexpr (Squeezes) outY *= mapping.Squeeze;
}

/// f(turns, squeezes) with the mapping's two switches as compile-time constants.
template <class F> void WithMappingKind(const TDropletMapping& mapping, F&& f) {
    const bool turns = mapping.SinT != 0, squeezes = mapping.Squeeze < 1;
    if (turns && squeezes)
        f(std::true_type{}, std::true_type{});
    else if (turns)
        f(std::true_type{}, std::false_type{});
    else if (squeezes)
        f(std::false_type{}, std::true_type{});
    else
        f(std::false_type{}, std::false_type{});
}

/// The head points for every u and n up to a largest arc radius.
struct THeadTables {
    TMappedAxis X, Y; ///< x = u/2 (negated for the left point), y = -n/2

    THeadTables(int maxRadius, const TDropletMapping& mapping) {
        // The arc ends a little beyond its radius on the u axis.
        const int count = std::max(maxRadius, 0) + 8;
        X.Build(count, mapping.ScaleX, mapping, [](int u) { return u / 2.0; });
        Y.Build(count, mapping.ScaleY, mapping, [](int n) { return -n / 2.0; });
    }
};

/// WalkHeadRing with the points mapped, from the tables.
template <class Emit>
void WalkHeadRingMapped(double ring, const TDropletMapping& mapping, const THeadTables& t, Emit&& emit) {
    const int size = std::min(t.X.Size(), t.Y.Size());
    WithMappingKind(mapping, [&](auto turns, auto squeezes) {
        constexpr bool kTurns = decltype(turns)::value, kSqueezes = decltype(squeezes)::value;
        WalkDropletArc(TruncToInt(ring), 0, [&](int u, int n) {
            double x, y;
            if (u >= size || n >= size) { // beyond the tables: the literal mapping
                mapping.Map(-u / 2.0, -n / 2.0, x, y), emit(x, y);
                mapping.Map(u / 2.0, -n / 2.0, x, y), emit(x, y);
                return true;
            }
            MapSeparable<kTurns, kSqueezes>(mapping, t.X, u, -1, t.Y, n, x, y), emit(x, y);
            MapSeparable<kTurns, kSqueezes>(mapping, t.X, u, 1, t.Y, n, x, y), emit(x, y);
            return true;
        });
    });
}

/// The tail points of one walk (tail length, head radius and skip bound fixed) for every u and n.
struct TTailTables {
    std::vector<double> A;                     ///< a = n/2 - tail + head
    std::vector<std::uint8_t> Skip;            ///< n/2 lies above the tail
    int FirstInTail = 0;                       ///< the smallest n not skipped: Skip holds below it only
    std::vector<double> S, Bend, BendCos, BendSin, SCos, SSin; ///< s = u/2, its bend angle and products
    TMappedAxis MappedA, MappedS;              ///< the points of an unbent u: (±a, s)

    double Tail, Head, SkipBelow, Skew;

    TTailTables(int maxRadius, double tail, double head, double skipBelow, double skew,
                const TDropletMapping& mapping)
        : Tail(tail), Head(head), SkipBelow(skipBelow), Skew(skew) {
        const int count = std::max(maxRadius, 0) + 8;
        A.resize(count), Skip.resize(count);
        for (int n = 0; n < count; ++n) {
            const double half = n / 2.0;
            Skip[n] = half < skipBelow;
            A[n] = half - tail + head;
        }
        while (FirstInTail < count && Skip[FirstInTail])
            ++FirstInTail;
        S.resize(count), Bend.resize(count), BendCos.resize(count), BendSin.resize(count);
        SCos.resize(count), SSin.resize(count);
        for (int u = 0; u < count; ++u) {
            const double s = u / 2.0;
            const double bend = tail > 0 ? s * skew / tail : 0;
            S[u] = s, Bend[u] = bend;
            if (bend != 0) {
                BendCos[u] = std::cos(bend), BendSin[u] = std::sin(bend);
                SCos[u] = s * BendCos[u], SSin[u] = s * BendSin[u];
            }
        }
        MappedA.Build(count, mapping.ScaleX, mapping, [&](int n) { return A[n]; });
        MappedS.Build(count, mapping.ScaleY, mapping, [&](int u) { return S[u]; });
    }
};

/// Tail arc step (u, n) beyond the tables: the literal walk's two points through the mapping;
/// false where the walk skips it.
template <class Emit>
bool EmitLiteralTailStep(const TTailTables& t, const TDropletMapping& mapping, int u, int n, Emit&& emit) {
    const double half = n / 2.0;
    if (half < t.SkipBelow) return false;
    const double a = half - t.Tail + t.Head, s = u / 2.0;
    const double bend = t.Tail > 0 ? s * t.Skew / t.Tail : 0;
    double x, y;
    if (bend != 0) {
        const double c = std::cos(bend), sn = std::sin(bend);
        mapping.Map(a * c - s * sn, s * c + a * sn, x, y), emit(x, y);
        mapping.Map(-a * c - s * sn, s * c - a * sn, x, y), emit(x, y);
    } else {
        mapping.Map(a, s, x, y), emit(x, y);
        mapping.Map(-a, s, x, y), emit(x, y);
    }
    return true;
}

/// A bent tail arc step (Skew) within the tables: its two points through the mapping.
template <class Emit>
void EmitBentTailStep(const TTailTables& t, const TDropletMapping& mapping, int u, int n, Emit&& emit) {
    double x, y;
    const double a = t.A[n];
    const double ac = a * t.BendCos[u], as = a * t.BendSin[u];
    mapping.Map(ac - t.SSin[u], t.SCos[u] + as, x, y), emit(x, y);
    mapping.Map(-ac - t.SSin[u], t.SCos[u] - as, x, y), emit(x, y);
}

/// WalkTailRing with the points mapped, from the tables. n never rises along the arc, so
/// the first point above the tail ends the walk: every later one would be skipped too.
template <class Emit>
void WalkTailRingMapped(double ring2, int lowerBound, const TDropletMapping& mapping, const TTailTables& t,
                        Emit&& emit) {
    const int size = static_cast<int>(t.A.size());
    WithMappingKind(mapping, [&](auto turns, auto squeezes) {
        constexpr bool kTurns = decltype(turns)::value, kSqueezes = decltype(squeezes)::value;
        WalkDropletArc(TruncToInt(ring2), lowerBound, [&](int u, int n) {
            if (u >= size || n >= size) return EmitLiteralTailStep(t, mapping, u, n, emit);
            if (t.Skip[n]) return false;
            if (t.Bend[u] != 0) {
                EmitBentTailStep(t, mapping, u, n, emit);
            } else {
                double x, y;
                MapSeparable<kTurns, kSqueezes>(mapping, t.MappedA, n, 1, t.MappedS, u, x, y), emit(x, y);
                MapSeparable<kTurns, kSqueezes>(mapping, t.MappedA, n, -1, t.MappedS, u, x, y), emit(x, y);
            }
            return true;
        });
    });
}

/// The lanes (-v, +v) and (+v, -v): a negation is exact, as the scalar sign product is.
inline __m128d LanesNegLow(double v) { return _mm_xor_pd(_mm_set1_pd(v), _mm_set_pd(0.0, -0.0)); }
inline __m128d LanesNegHigh(double v) { return _mm_xor_pd(_mm_set1_pd(v), _mm_set_pd(-0.0, 0.0)); }

/// Sets the bits of the two lanes' points (row, col) in lane order.
[[gnu::always_inline]] inline void PlotLanes(const TMaskBits& bits, __m128i rows, __m128i cols) {
    bits.Plot(_mm_cvtsi128_si32(rows), _mm_cvtsi128_si32(cols));
    bits.Plot(_mm_cvtsi128_si32(_mm_srli_si128(rows, 4)), _mm_cvtsi128_si32(_mm_srli_si128(cols, 4)));
}

/// The mask rows and columns a plot can set: those of the mask's window.
struct TPlotWindow {
    long long Row0, Row1, Col0, Col1; ///< rows Row0 .. Row1 - 1, columns Col0 .. Col1 - 1

    explicit TPlotWindow(const TMaskTarget& mask)
        : Row0(mask.RowOrigin), Row1(static_cast<long long>(mask.RowOrigin) + mask.Rows),
          Col0(8LL * mask.ByteOrigin), Col1(8LL * (static_cast<long long>(mask.ByteOrigin) + mask.Stride)) {}
    bool Misses(long long rowLo, long long rowHi, long long colLo, long long colHi) const {
        return rowHi < Row0 || rowLo >= Row1 || colHi < Col0 || colLo >= Col1;
    }
};

/// The steps of a droplet arc in runs of up to kArcRun, run(us, ns, count) returning false to
/// end the walk. Along the arc u never falls and n never rises, so a run's first and last
/// steps bound every step of it.
inline constexpr int kArcRun = 32;
template <class Run> void WalkDropletArcRuns(int r, int lowerBound, Run&& run) {
    int us[kArcRun], ns[kArcRun];
    int count = 0;
    bool going = true;
    WalkDropletArc(r, lowerBound, [&](int u, int n) {
        us[count] = u, ns[count] = n;
        if (++count == kArcRun) going = run(us, ns, count), count = 0;
        return going;
    });
    if (going && count > 0) run(us, ns, count);
}

/// Lowest and highest of a monotonic table column over indices lo .. hi.
inline void ColumnRange(const std::vector<double>& column, int lo, int hi, double& low, double& high) {
    low = std::min(column[lo], column[hi]), high = std::max(column[lo], column[hi]);
}

/// Bounds of x = ±p − q and y = (±p′ + q′)·squeeze over both signs, p and p′ from the columns
/// of `signed` over its indices i0 .. i1 and q, q′ from those of `plain` over j0 .. j1 (the
/// turned points; unturned ones are x = ±p, y = q′·squeeze). Every column is monotonic in
/// its index and each operation is monotonic in its operands, so the corners bound the
/// values the lanes compute, bit for bit.
template <bool Turns, bool Squeezes>
void SeparableRange(const TMappedAxis& sign, int i0, int i1, const TMappedAxis& plain, int j0, int j1,
                    double squeeze, double& xLo, double& xHi, double& yLo, double& yHi) {
    double pLo, pHi, qLo, qHi;
    if constexpr (Turns) {
        ColumnRange(sign.Cos, i0, i1, pLo, pHi), ColumnRange(plain.Sin, j0, j1, qLo, qHi);
        xLo = std::min(pLo - qHi, -pHi - qHi), xHi = std::max(pHi - qLo, -pLo - qLo);
        ColumnRange(sign.Sin, i0, i1, pLo, pHi), ColumnRange(plain.Cos, j0, j1, qLo, qHi);
        yLo = std::min(pLo + qLo, -pHi + qLo), yHi = std::max(pHi + qHi, -pLo + qHi);
    } else {
        ColumnRange(sign.Value, i0, i1, pLo, pHi), ColumnRange(plain.Value, j0, j1, qLo, qHi);
        xLo = std::min(pLo, -pHi), xHi = std::max(pHi, -pLo);
        yLo = qLo, yHi = qHi;
    }
    if constexpr (Squeezes) yLo *= squeeze, yHi *= squeeze;
}

/// SeparableRange for one sign of the signed column (x = sign·p − q, y = (sign·p′ + q′)·squeeze):
/// the box of the points on one side of the axis.
template <bool Turns, bool Squeezes>
void SignedRange(const TMappedAxis& sign, int i0, int i1, double s, const TMappedAxis& plain, int j0, int j1,
                 double squeeze, double& xLo, double& xHi, double& yLo, double& yHi) {
    double pLo, pHi, qLo, qHi;
    // Negating a range swaps its ends, exactly.
    const auto signedRange = [&](const std::vector<double>& column, double& lo, double& hi) {
        ColumnRange(column, i0, i1, lo, hi);
        if (s < 0) std::swap(lo, hi), lo = -lo, hi = -hi;
    };
    if constexpr (Turns) {
        signedRange(sign.Cos, pLo, pHi), ColumnRange(plain.Sin, j0, j1, qLo, qHi);
        xLo = pLo - qHi, xHi = pHi - qLo;
        signedRange(sign.Sin, pLo, pHi), ColumnRange(plain.Cos, j0, j1, qLo, qHi);
        yLo = pLo + qLo, yHi = pHi + qHi;
    } else {
        signedRange(sign.Value, pLo, pHi), ColumnRange(plain.Value, j0, j1, qLo, qHi);
        xLo = pLo, xHi = pHi, yLo = qLo, yHi = qHi;
    }
    if constexpr (Squeezes) yLo *= squeeze, yHi *= squeeze;
}

/// Whether the points of an arc of radius r (u up to a little beyond r, n up to r) seem to lie
/// inside the window, judged from the tables (headLike: x from u as the head's; else x from n
/// as the tail's). Only chooses between two walks that plot the same bits: one that looks for
/// runs to pass over and one that does not.
template <bool Turns, bool Squeezes>
bool RingWithinWindow(const TMappedAxis& sign, const TMappedAxis& plain, int r, double squeeze,
                      const TPlotWindow& window, int maskX, int maskY, bool headLike) {
    const int size = std::min(sign.Size(), plain.Size());
    if (r < 0 || r + 4 >= size) return false;
    double xLo, xHi, yLo, yHi;
    if (headLike)
        SeparableRange<Turns, Squeezes>(sign, 0, r + 4, plain, 0, r, squeeze, xLo, xHi, yLo, yHi);
    else
        SeparableRange<Turns, Squeezes>(sign, 0, r, plain, 0, r + 4, squeeze, xLo, xHi, yLo, yHi);
    return maskY + yLo - 2 > window.Row0 && maskY + yHi + 2 < window.Row1 && maskX + xLo - 2 > window.Col0 &&
           maskX + xHi + 2 < window.Col1;
}

/// A head mask ring straight into the bits (no depth buffer), both points of an arc step in
/// the two lanes of the same operations as MapSeparable; the tables are Bounded, so a lane's
/// truncation is TruncToInt's. A run of steps whose points all fall beside the mask's window
/// is passed over.
template <bool Turns, bool Squeezes>
void PlotHeadRingBits(const TMaskBits& bits, const TPlotWindow& window, double ring, const TDropletMapping& mapping,
                      const THeadTables& t, int maskX, int maskY) {
    const int size = std::min(t.X.Size(), t.Y.Size());
    const __m128i mx = _mm_set1_epi32(maskX), my = _mm_set1_epi32(maskY);
    const __m128d squeeze = _mm_set1_pd(mapping.Squeeze);
    const auto plotStep = [&](int u, int n) __attribute__((always_inline)) {
        __m128d x, y;
        if constexpr (Turns) {
            x = _mm_sub_pd(LanesNegLow(t.X.Cos[u]), _mm_set1_pd(t.Y.Sin[n]));
            y = _mm_add_pd(LanesNegLow(t.X.Sin[u]), _mm_set1_pd(t.Y.Cos[n]));
        } else {
            x = LanesNegLow(t.X.Value[u]), y = _mm_set1_pd(t.Y.Value[n]);
        }
        if constexpr (Squeezes) y = _mm_mul_pd(y, squeeze);
        PlotLanes(bits, _mm_add_epi32(my, _mm_cvttpd_epi32(y)), _mm_add_epi32(mx, _mm_cvttpd_epi32(x)));
    };
    // A step beyond the tables takes the literal mapping.
    const auto plotAnyStep = [&](int u, int n) {
        if (u < size && n < size) return plotStep(u, n);
        double x, y;
        mapping.Map(-u / 2.0, -n / 2.0, x, y), bits.Plot(maskY + TruncToInt(y), maskX + TruncToInt(x));
        mapping.Map(u / 2.0, -n / 2.0, x, y), bits.Plot(maskY + TruncToInt(y), maskX + TruncToInt(x));
    };
    const int radius = TruncToInt(ring);
    if (RingWithinWindow<Turns, Squeezes>(t.X, t.Y, radius, mapping.Squeeze, window, maskX, maskY, true)) {
        // Nothing to pass over: the steps straight into the bits.
        WalkDropletArc(radius, 0, [&](int u, int n) {
            plotAnyStep(u, n);
            return true;
        });
        return;
    }
    WalkDropletArcRuns(radius, 0, [&](const int* us, const int* ns, int count) {
        const int uLast = us[count - 1], nFirst = ns[0];
        if (uLast < size && nFirst < size) {
            double xLo, xHi, yLo, yHi;
            SeparableRange<Turns, Squeezes>(t.X, us[0], uLast, t.Y, ns[count - 1], nFirst, mapping.Squeeze, xLo,
                                            xHi, yLo, yHi);
            if (window.Misses(maskY + static_cast<long long>(TruncToInt(yLo)),
                              maskY + static_cast<long long>(TruncToInt(yHi)),
                              maskX + static_cast<long long>(TruncToInt(xLo)),
                              maskX + static_cast<long long>(TruncToInt(xHi))))
                return true;
            for (int k = 0; k < count; ++k)
                plotStep(us[k], ns[k]);
            return true;
        }
        for (int k = 0; k < count; ++k)
            plotAnyStep(us[k], ns[k]);
        return true;
    });
}

/// Whether no step of an unbent tail walk after the step (u, n) can reach the window: its
/// points' rows (columns) move one way as u grows, by the same monotonic operations as the
/// tables' (beyond the tables too), so the later steps, with u at least this one's and n
/// between lowerBound and this one's, lie beyond the window when the bound at this u does.
template <bool Turns, bool Squeezes>
bool TailLeavesWindow(const TTailTables& t, const TDropletMapping& mapping, const TPlotWindow& window, int u, int n,
                      int lowerBound, int maskX, int maskY) {
    const int size = static_cast<int>(t.A.size());
    const int nLow = std::max(lowerBound, 0);
    if (u >= size || n >= size || nLow > n) return false;
    double xLo, xHi, yLo, yHi;
    SeparableRange<Turns, Squeezes>(t.MappedA, nLow, n, t.MappedS, u, u, mapping.Squeeze, xLo, xHi, yLo, yHi);
    const int rowLo = TruncToInt(maskY + yLo), rowHi = TruncToInt(maskY + yHi);
    const int colLo = TruncToInt(maskX + xLo), colHi = TruncToInt(maskX + xHi);
    if constexpr (Turns) {
        // y grows with u where the turn's cosine is positive, x falls where its sine is.
        if (mapping.CosT >= 0 ? rowLo >= window.Row1 : rowHi < window.Row0) return true;
        return mapping.SinT >= 0 ? colHi < window.Col0 : colLo >= window.Col1;
    } else {
        // y = s (scaled) grows with u; x depends on n alone.
        return rowLo >= window.Row1 || colHi < window.Col0 || colLo >= window.Col1;
    }
}

/// A tail mask ring straight into the bits (no depth buffer): an unbent arc step's two points
/// in lanes as PlotHeadRingBits, a bent one (Skew) through the mapping as WalkTailRingMapped.
/// A run of unbent steps within the tail whose points all fall beside the window, or with a
/// cover on bits all set already on both sides of the axis, is passed over, and an unbent walk
/// ends once every later step lies beyond the window. A run's points are worked out first and
/// then plotted in one go: plots through the mask's own pointer cost a reload of it after
/// every byte they set, since a byte store may alias anything.
template <bool Turns, bool Squeezes>
void PlotTailRingBits(const TMaskBits& bits, const TPlotWindow& window, double ring2, int lowerBound,
                      const TDropletMapping& mapping, const TTailTables& t, int maskX, int maskY,
                      const TMaskCover* cover = nullptr) {
    const int size = static_cast<int>(t.A.size());
    const bool unbent = t.Skew == 0;
    const __m128d mx = _mm_set1_pd(maskX), my = _mm_set1_pd(maskY), squeeze = _mm_set1_pd(mapping.Squeeze);
    const auto plot = [&](double x, double y) { bits.Plot(TruncToInt(maskY + y), TruncToInt(maskX + x)); };
    // The two points of step (u, n), right then left, into rows and cols at 2k, 2k + 1.
    const auto mapStep = [&](int u, int n, int k, int* rows, int* cols) __attribute__((always_inline)) {
        __m128d x, y;
        if constexpr (Turns) {
            x = _mm_sub_pd(LanesNegHigh(t.MappedA.Cos[n]), _mm_set1_pd(t.MappedS.Sin[u]));
            y = _mm_add_pd(LanesNegHigh(t.MappedA.Sin[n]), _mm_set1_pd(t.MappedS.Cos[u]));
        } else {
            x = LanesNegHigh(t.MappedA.Value[n]), y = _mm_set1_pd(t.MappedS.Value[u]);
        }
        if constexpr (Squeezes) y = _mm_mul_pd(y, squeeze);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows + 2 * k), _mm_cvttpd_epi32(_mm_add_pd(my, y)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(cols + 2 * k), _mm_cvttpd_epi32(_mm_add_pd(mx, x)));
    };
    // The two points of a step lie on either side of the axis: one box each, not one across.
    const auto sidesCovered = [&](int n0, int n1, int u0, int u1) {
        for (const double side : {1.0, -1.0}) {
            double xLo, xHi, yLo, yHi;
            SignedRange<Turns, Squeezes>(t.MappedA, n0, n1, side, t.MappedS, u0, u1, mapping.Squeeze, xLo, xHi,
                                         yLo, yHi);
            if (!cover->Covered(TruncToInt(maskY + yLo), TruncToInt(maskY + yHi), TruncToInt(maskX + xLo),
                           TruncToInt(maskX + xHi)))
                return false;
        }
        return true;
    };
    const int radius = TruncToInt(ring2);
    // One step of the tail: beyond the tables the literal mapping, a skipped row ends the walk
    // (false), a bent step its own mapping, else the tables.
    const auto tailStep = [&](int u, int n) {
        if (u >= size || n >= size) return EmitLiteralTailStep(t, mapping, u, n, plot);
        if (t.Skip[n]) return false;
        if (t.Bend[u] != 0) {
            EmitBentTailStep(t, mapping, u, n, plot);
        } else {
            alignas(16) int rows[2], cols[2];
            mapStep(u, n, 0, rows, cols);
            bits.PlotMany(rows, cols, 2);
        }
        return true;
    };
    // The unbent steps of a run within the tables: points first, then the plots in one go.
    const auto plotRun = [&](const int* us, const int* ns, int count) {
        alignas(16) int rows[2 * kArcRun], cols[2 * kArcRun];
        for (int k = 0; k < count; ++k)
            mapStep(us[k], ns[k], k, rows, cols);
        bits.PlotMany(rows, cols, 2 * count);
    };
    // Nothing to pass over when the whole ring lies within the window and nothing is covered.
    const bool within = cover == nullptr && RingWithinWindow<Turns, Squeezes>(t.MappedA, t.MappedS, radius,
                                                                              mapping.Squeeze, window, maskX, maskY,
                                                                              false);
    WalkDropletArcRuns(radius, lowerBound, [&](const int* us, const int* ns, int count) {
        const int uFirst = us[0], uLast = us[count - 1], nFirst = ns[0], nLast = ns[count - 1];
        // n never rises and u never falls: the last step inside the tail and the bend's size
        // growing with u settle the whole run.
        if (uLast < size && nFirst < size && !t.Skip[nLast] && t.Bend[uFirst] == 0 && t.Bend[uLast] == 0) {
            if (within) {
                plotRun(us, ns, count);
                return true;
            }
            double xLo, xHi, yLo, yHi;
            SeparableRange<Turns, Squeezes>(t.MappedA, nLast, nFirst, t.MappedS, uFirst, uLast, mapping.Squeeze,
                                            xLo, xHi, yLo, yHi);
            if (!window.Misses(TruncToInt(maskY + yLo), TruncToInt(maskY + yHi), TruncToInt(maskX + xLo),
                               TruncToInt(maskX + xHi))) {
                if (!(cover != nullptr && sidesCovered(nLast, nFirst, uFirst, uLast))) plotRun(us, ns, count);
                return true;
            }
            // A run beside the window: the walk ends once every later step lies beyond it too.
            return !(unbent && TailLeavesWindow<Turns, Squeezes>(t, mapping, window, uLast, nLast, lowerBound,
                                                                 maskX, maskY));
        }
        for (int k = 0; k < count; ++k)
            if (!tailStep(us[k], ns[k])) return false;
        return true;
    });
}

/// Whether every bit an unbent tail mask ring could set is set already, judged without walking
/// it: its steps in pieces of n, each piece's u bounded by DropletArcSpan, the points on either
/// side of the axis boxed from the tables' corners as SeparableRange does. False when any box
/// is open or leaves the tables; the ring is then walked.
template <bool Turns, bool Squeezes>
bool TailRingCovered(const TMaskCover& cover, int radius, int lowerBound, const TDropletMapping& mapping,
                     const TTailTables& t, int maskX, int maskY) {
    // Pieces of 64 rows: in the filled inside of the tail a box that large is covered as often as a
    // thin one, and a ring takes four times fewer looks.
    constexpr int kPiece = 64;
    const int size = static_cast<int>(t.A.size());
    if (t.Skew != 0 || radius < 0 || radius >= size) return false;
    // The first step above the tail ends the walk, and n never rises along it.
    const int nLow = std::max({lowerBound, 0, t.FirstInTail});
    for (int n1 = radius; n1 >= nLow; n1 -= kPiece) {
        const int n0 = std::max(nLow, n1 - kPiece + 1);
        int u0, u1;
        DropletArcSpan(radius, n0, n1, u0, u1);
        if (u1 >= size) return false;
        for (const double side : {1.0, -1.0}) {
            double xLo, xHi, yLo, yHi;
            SignedRange<Turns, Squeezes>(t.MappedA, n0, n1, side, t.MappedS, u0, u1, mapping.Squeeze, xLo, xHi, yLo,
                                         yHi);
            if (!cover.Covered(TruncToInt(maskY + yLo), TruncToInt(maskY + yHi), TruncToInt(maskX + xLo),
                               TruncToInt(maskX + xHi)))
                return false;
        }
    }
    return true;
}

/// WalkHeadRingMapped's pixels (cxi + trunc(x), cyi + trunc(y)), each run of steps within the
/// tables worked out two points at a time in lanes first, as PlotHeadRingBits does: the tables
/// are Bounded and the centre small, so a lane truncates as TruncToInt and the sums do not
/// overflow. The pixels of one ring all take the same factors, so their order does not matter.
template <bool Turns, bool Squeezes, class Pixel>
void WalkHeadRingPixels(double ring, const TDropletMapping& mapping, const THeadTables& t, int cxi, int cyi,
                        Pixel&& pixel) {
    const int size = std::min(t.X.Size(), t.Y.Size());
    const __m128i cx = _mm_set1_epi32(cxi), cy = _mm_set1_epi32(cyi);
    const __m128d squeeze = _mm_set1_pd(mapping.Squeeze);
    WalkDropletArcRuns(TruncToInt(ring), 0, [&](const int* us, const int* ns, int count) {
        if (us[count - 1] < size && ns[0] < size) {
            alignas(16) int xs[2 * kArcRun], ys[2 * kArcRun];
            for (int k = 0; k < count; ++k) {
                const int u = us[k], n = ns[k];
                __m128d x, y;
                if constexpr (Turns) {
                    x = _mm_sub_pd(LanesNegLow(t.X.Cos[u]), _mm_set1_pd(t.Y.Sin[n]));
                    y = _mm_add_pd(LanesNegLow(t.X.Sin[u]), _mm_set1_pd(t.Y.Cos[n]));
                } else {
                    x = LanesNegLow(t.X.Value[u]), y = _mm_set1_pd(t.Y.Value[n]);
                }
                if constexpr (Squeezes) y = _mm_mul_pd(y, squeeze);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(xs + 2 * k), _mm_add_epi32(cx, _mm_cvttpd_epi32(x)));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(ys + 2 * k), _mm_add_epi32(cy, _mm_cvttpd_epi32(y)));
            }
            pixel.Many(xs, ys, 2 * count);
            return true;
        }
        for (int k = 0; k < count; ++k) {
            const int u = us[k], n = ns[k];
            double x, y;
            for (const double sign : {-1.0, 1.0}) {
                if (u >= size || n >= size) // beyond the tables: the literal mapping
                    mapping.Map(sign * u / 2.0, -n / 2.0, x, y);
                else
                    MapSeparable<Turns, Squeezes>(mapping, t.X, u, sign, t.Y, n, x, y);
                pixel(cxi + TruncToInt(x), cyi + TruncToInt(y));
            }
        }
        return true;
    });
}

/// WalkTailRingMapped's pixels (trunc(trunc(x) + cx), trunc(trunc(y) + cy)), each run of unbent
/// steps within the tail and the tables worked out two points at a time in lanes first; the
/// tables are Bounded and the centre small, so each lane truncation is TruncToInt's.
template <bool Turns, bool Squeezes, class Pixel>
void WalkTailRingPixels(double ring2, int lowerBound, const TDropletMapping& mapping, const TTailTables& t,
                        double cx, double cy, Pixel&& pixel) {
    const int size = static_cast<int>(t.A.size());
    const __m128d centreX = _mm_set1_pd(cx), centreY = _mm_set1_pd(cy), squeeze = _mm_set1_pd(mapping.Squeeze);
    const auto emit = [&](double x, double y) {
        pixel(TruncToInt(TruncToInt(x) + cx), TruncToInt(TruncToInt(y) + cy));
    };
    WalkDropletArcRuns(TruncToInt(ring2), lowerBound, [&](const int* us, const int* ns, int count) {
        const int uFirst = us[0], uLast = us[count - 1], nFirst = ns[0], nLast = ns[count - 1];
        // n never rises and u never falls: as in PlotTailRingBits, the run's ends settle it.
        if (uLast < size && nFirst < size && !t.Skip[nLast] && t.Bend[uFirst] == 0 && t.Bend[uLast] == 0) {
            alignas(16) int xs[2 * kArcRun], ys[2 * kArcRun];
            for (int k = 0; k < count; ++k) {
                const int u = us[k], n = ns[k];
                __m128d x, y;
                if constexpr (Turns) {
                    x = _mm_sub_pd(LanesNegHigh(t.MappedA.Cos[n]), _mm_set1_pd(t.MappedS.Sin[u]));
                    y = _mm_add_pd(LanesNegHigh(t.MappedA.Sin[n]), _mm_set1_pd(t.MappedS.Cos[u]));
                } else {
                    x = LanesNegHigh(t.MappedA.Value[n]), y = _mm_set1_pd(t.MappedS.Value[u]);
                }
                if constexpr (Squeezes) y = _mm_mul_pd(y, squeeze);
                const __m128d px = _mm_add_pd(_mm_cvtepi32_pd(_mm_cvttpd_epi32(x)), centreX);
                const __m128d py = _mm_add_pd(_mm_cvtepi32_pd(_mm_cvttpd_epi32(y)), centreY);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(xs + 2 * k), _mm_cvttpd_epi32(px));
                _mm_storel_epi64(reinterpret_cast<__m128i*>(ys + 2 * k), _mm_cvttpd_epi32(py));
            }
            pixel.Many(xs, ys, 2 * count);
            return true;
        }
        for (int k = 0; k < count; ++k) {
            const int u = us[k], n = ns[k];
            if (u >= size || n >= size) {
                if (!EmitLiteralTailStep(t, mapping, u, n, emit)) return false;
                continue;
            }
            if (t.Skip[n]) return false;
            if (t.Bend[u] != 0) {
                EmitBentTailStep(t, mapping, u, n, emit);
            } else {
                double x, y;
                MapSeparable<Turns, Squeezes>(mapping, t.MappedA, n, 1, t.MappedS, u, x, y), emit(x, y);
                MapSeparable<Turns, Squeezes>(mapping, t.MappedA, n, -1, t.MappedS, u, x, y), emit(x, y);
            }
        }
        return true;
    });
}

/// About the number of points of an arc of radius r walked from its top down to n = low (its
/// length): how the rings share out among the threads. A tail arc stops well above the
/// axis, the outer ones far later than the inner ones.
double ArcWork(double r, double low) {
    if (!(r > 0)) return 1;
    return r * std::acos(std::clamp(low / r, -1.0, 1.0)) + 1;
}

} // namespace

void RenderDropletLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    TRingLensScheme lens(state, frame, object, kDroplet);
    if (!lens.Prepare(object.RotationX)) return;
    const double M = lens.M;
    const double h = 1 + object.Height / 300;
    const int T = TruncToInt(M * h + 0.5), R = TruncToInt(M);
    const double cx = object.CenterX, cy = object.CenterY;
    const int cxi = TruncToInt(cx), cyi = TruncToInt(cy);
    if (!lens.Acquire(TRimLayout::CenteredBox(T, cxi, cyi))) return;
    lens.Decorate();
    lens.DeferRefraction(T + 2);

    const double skew = object.Skew / 1000;
    const TDropletMapping mapping{lens.ScaleX, lens.ScaleY, lens.SinT, lens.CosT,
                                  DropletSqueeze(object.Proportion2)};
    const auto ringPosition = [&](double rho) { return M > 1 ? rho / (M - 1) : 0; };
    const bool literal = state.LiteralKernels;
    const double head = 4 * M - 13;
    const double tail = std::trunc(head * h + 0.5);
    // Every point of a ring is mapped alike, so the fast walks take each coordinate's part of
    // the mapping from tables built once for the largest arc of the lens and of its mask.
    std::optional<THeadTables> headTables;
    if (!literal)
        headTables.emplace(std::max(TruncToInt(2 * (R - 1)), TruncToInt(2 * head + 0.5)), mapping);

    std::optional<TTailTables> tailTables;
    if (!literal) tailTables.emplace(TruncToInt(2 * (T - 1)), T, R, T - R, skew, mapping);
    // The head rings, then the tail rings.
    struct TRing {
        double Rho;
        bool Tail;
    };
    std::vector<TRing> pixelRings;
    for (double rho = R - 1; rho >= 0 && lens.DrawsRing(rho); rho -= 0.5)
        pixelRings.push_back({rho, false});
    for (double rho = T - 1; rho >= T - R && (!lens.Contour || rho >= T - 1); rho -= 0.5)
        pixelRings.push_back({rho, true});
    const auto setRing = [&](const TRing& ring) {
        if (!ring.Tail) return lens.SetRingFactors(ringPosition(ring.Rho), ring.Rho / M, ring.Rho);
        const double headRho = R - (T - ring.Rho); // the head ring this tail ring continues
        lens.SetRingFactors(ringPosition(headRho), headRho / R, 2 * ring.Rho - T);
    };
    // Lanes truncate like TruncToInt when every table entry, and the centre, is small.
    const bool centreSmall = std::fabs(cx) < (1 << 28) && std::fabs(cy) < (1 << 28);
    const bool headPixelLanes = !literal && centreSmall && headTables->X.Bounded() && headTables->Y.Bounded();
    const bool tailPixelLanes =
        !literal && centreSmall && tailTables->MappedA.Bounded() && tailTables->MappedS.Bounded();
    const auto walkRing = [&](const TRing& ring, auto&& pixel) {
        const double rho = ring.Rho;
        if (!ring.Tail) {
            const auto headPixel = [&](double x, double y) { pixel(cxi + TruncToInt(x), cyi + TruncToInt(y)); };
            if (literal)
                WalkHeadRing(2 * rho, [&](double x, double y) {
                    mapping.Map(x, y, x, y);
                    headPixel(x, y);
                });
            else if (headPixelLanes)
                WithMappingKind(mapping, [&](auto turns, auto squeezes) {
                    WalkHeadRingPixels<decltype(turns)::value, decltype(squeezes)::value>(
                        2 * rho, mapping, *headTables, cxi, cyi, pixel);
                });
            else
                WalkHeadRingMapped(2 * rho, mapping, *headTables, headPixel);
            return;
        }
        const int bound = TruncToInt(2 * (rho - rho / h) + 0.5);
        const auto tailPixel = [&](double x, double y) {
            pixel(TruncToInt(TruncToInt(x) + cx), TruncToInt(TruncToInt(y) + cy));
        };
        if (literal)
            WalkTailRing(2 * rho, bound, T, R, T - R, skew, [&](double x, double y) {
                mapping.Map(x, y, x, y);
                tailPixel(x, y);
            });
        else if (tailPixelLanes)
            WithMappingKind(mapping, [&](auto turns, auto squeezes) {
                WalkTailRingPixels<decltype(turns)::value, decltype(squeezes)::value>(2 * rho, bound, mapping,
                                                                                    *tailTables, cx, cy, pixel);
            });
        else
            WalkTailRingMapped(2 * rho, bound, mapping, *tailTables, tailPixel);
    };
    WalkRefractionRings(lens, pixelRings, setRing, walkRing, [&](const TRing& ring) {
        if (!ring.Tail) return ArcWork(2 * ring.Rho, 0);
        return ArcWork(2 * ring.Rho, std::max(2 * (ring.Rho - ring.Rho / h), 2.0 * (T - R)));
    });
    tailTables.reset();
    lens.FinishRings();

    lens.DrawHighlightTypeSprites();
    if (!lens.DrawsRim()) return;
    const int maskX = 4 * T + TruncToInt(4 * state.CenterFracX);
    const int maskY = 4 * T + TruncToInt(4 * state.CenterFracY);
    lens.SetMaskCenter(maskX, maskY);
    // Lanes truncate like TruncToInt when every table entry, and the mask centre, is small.
    const bool maskCentreSmall = std::abs(maskX) < (1 << 28) && std::abs(maskY) < (1 << 28);
    const bool headLanes = !literal && maskCentreSmall && headTables->X.Bounded() && headTables->Y.Bounded();
    std::vector<double> rings, costs;
    for (double rho = head; rho >= 0; rho -= 1)
        rings.push_back(rho), costs.push_back(ArcWork(2 * rho + 0.5, 0));
    lens.PlotMaskRings(rings, [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask) {
        lens.SetRingDepth(ringState, (head - rho) * (head - rho));
        if (literal) {
            const TMaskPlotter plotter(ringState, mask);
            WalkHeadRing(2 * rho + 0.5, [&](double x, double y) {
                mapping.Map(x, y, x, y);
                plotter.Plot(maskY + TruncToInt(y), maskX + TruncToInt(x));
            });
        } else if (ringState.ZBuffer == nullptr && headLanes) {
            WithMappingKind(mapping, [&](auto turns, auto squeezes) {
                PlotHeadRingBits<decltype(turns)::value, decltype(squeezes)::value>(
                    TMaskBits(mask), TPlotWindow(mask), 2 * rho + 0.5, mapping, *headTables, maskX, maskY);
            });
        } else
            WithMaskPlot(ringState, mask, [&](auto&& plot) {
                WalkHeadRingMapped(2 * rho + 0.5, mapping, *headTables, [&](double x, double y) {
                    plot(maskY + TruncToInt(y), maskX + TruncToInt(x));
                });
            });
    }, costs, /*hold=*/true); // the tail's first pass plots on into the same thread masks
    headTables.reset();
    const double skipBelow = tail - std::trunc(head);
    rings.clear(), costs.clear();
    for (double rho = tail; rho >= tail - head; rho -= 0.5)
        rings.push_back(rho), costs.push_back(ArcWork(2 * rho, std::max(2 * (rho - rho / h), 2 * skipBelow)));
    if (!literal) tailTables.emplace(TruncToInt(2 * tail), tail, head, skipBelow, skew, mapping);
    const bool tailLanes =
        !literal && maskCentreSmall && tailTables->MappedA.Bounded() && tailTables->MappedS.Bounded();
    // Tail rings lie half a sub-pixel apart: every other one sets nearly all the bits of the
    // ring between, which then only checks its runs against them.
    const auto plotTailCovered = [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask,
                                     const TMaskCover& cover) {
        const int bound = TruncToInt(2 * (rho - rho / h) + 0.5);
        WithMappingKind(mapping, [&](auto turns, auto squeezes) {
            constexpr bool kTurns = decltype(turns)::value, kSqueezes = decltype(squeezes)::value;
            if (TailRingCovered<kTurns, kSqueezes>(cover, TruncToInt(2 * rho), bound, mapping, *tailTables, maskX,
                                                   maskY))
                return;
            PlotTailRingBits<kTurns, kSqueezes>(TMaskBits(mask), TPlotWindow(mask), 2 * rho, bound, mapping,
                                                *tailTables, maskX, maskY, &cover);
        });
        (void)ringState;
    };
    const auto plotTail = [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask) {
        lens.SetRingDepth(ringState, (tail - rho) * (tail - rho));
        const int bound = TruncToInt(2 * (rho - rho / h) + 0.5);
        if (literal) {
            const TMaskPlotter plotter(ringState, mask);
            WalkTailRing(2 * rho, bound, tail, head, skipBelow, skew, [&](double x, double y) {
                mapping.Map(x, y, x, y);
                plotter.Plot(TruncToInt(maskY + y), TruncToInt(maskX + x));
            });
        } else if (ringState.ZBuffer == nullptr && tailLanes) {
            WithMappingKind(mapping, [&](auto turns, auto squeezes) {
                PlotTailRingBits<decltype(turns)::value, decltype(squeezes)::value>(
                    TMaskBits(mask), TPlotWindow(mask), 2 * rho, bound, mapping, *tailTables, maskX, maskY);
            });
        } else
            WithMaskPlot(ringState, mask, [&](auto&& plot) {
                WalkTailRingMapped(2 * rho, bound, mapping, *tailTables, [&](double x, double y) {
                    plot(TruncToInt(maskY + y), TruncToInt(maskX + x));
                });
            });
    };
    if (tailLanes)
        lens.PlotMaskRingsCovering(rings, plotTail, plotTailCovered, costs);
    else
        lens.PlotMaskRings(rings, plotTail, costs);
    lens.ApplyRim();
}
