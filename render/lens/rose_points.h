#pragma once
// The points of one Rose ring: a circle traced by the midpoint method over one
// octant, every traced point giving eight mirror images that are pulled toward
// the centre by the petal factor of their polar angle. A walk hands each image's
// pixel offset from the centre, trunc(p·f·s) per axis, to a visitor.
#include <algorithm>
#include <cmath>

#include "render/lens/circle_walks.h"
#include "render/lens/pixel_math.h"
#include "render/lens/primitives.h"
#include "render/lens/sine_lanes.h"

struct TPetals {
    static constexpr double kPi = 3.141592653589793;

    double Count;     ///< petal frequency (Vertex Count, halved for Rose Type 2)
    double Turn;      ///< rotation of the petals (radians)
    double Amplitude; ///< 0 = disc, 1 = radius falls to 0 between petals
    bool Type2;       ///< |sin| petals instead of raised-sine petals

    /// The sine's argument at polar angle phi.
    double SineArgument(double phi) const {
        return Type2 ? Count * (phi + Turn) + kPi / 4 : Count * (phi + Turn);
    }
    /// Radius factor from the sine of SineArgument.
    double FactorOfSine(double sine) const {
        const double g = Type2 ? std::fabs(sine) : (sine + 1) / 2;
        return Amplitude * (g - 1) + 1;
    }
    /// Radius factor at polar angle phi.
    double FactorAt(double phi) const { return FactorOfSine(std::sin(SineArgument(phi))); }
    /// Radius factor at the angle of (px, py): the literal reference.
    double Factor(double px, double py) const { return FactorAt(PolarAngle(0, 0, px, py)); }
};

/// Scales of the offsets (the proportion scales, at most 1).
struct TRoseScales {
    double X, Y;
};

/// The reference walk: every image's polar angle on its own.
template <class Emit> void WalkRoseRingLiteral(int radius, const TPetals& petals, const TRoseScales& s, Emit&& emit) {
    WalkCircleOctant(radius, [&](int x, int y) {
        const double hx = x / 2.0, hy = y / 2.0;
        const double points[8][2] = {{hx, hy}, {-hx, hy}, {hx, -hy}, {-hx, -hy},
                                     {hy, hx}, {-hy, hx}, {hy, -hx}, {-hy, -hx}};
        for (const auto& p : points) {
            const double f = petals.Factor(p[0], p[1]);
            emit(TruncToInt(p[0] * f * s.X), TruncToInt(p[1] * f * s.Y));
        }
        return true;
    });
}

namespace rose_detail {

constexpr double kHalfPi = TPetals::kPi / 2, kThreeHalfPi = 3 * TPetals::kPi / 2, kTwoPi = 2 * TPetals::kPi;

/// The polar angles of the eight images of an off-axis point (hx >= hy > 0) from one radius
/// and two arccosines: every image has the same squared length (the sum of the same two
/// squares) and its |dx| / r is hx / r or hy / r, so these are the values PolarAngle computes
/// for it; its quadrant follows from its signs alone.
inline void ImageAngles(double hx, double hy, double angles[8]) {
    const double r = std::sqrt(hx * hx + hy * hy);
    const double acosX = std::acos(std::min(1.0, hx / r)), acosY = std::acos(std::min(1.0, hy / r));
    const double raw[8] = {acosX, acosY + kHalfPi, acosY + kThreeHalfPi, acosX + TPetals::kPi,
                           acosY, acosX + kHalfPi, acosX + kThreeHalfPi, acosY + TPetals::kPi};
    for (int i = 0; i < 8; ++i)
        angles[i] = raw[i] >= kTwoPi ? 0 : raw[i];
}

/// An image on an axis or the centre, where the quadrant depends on which coordinate is 0.
inline double AxisImageAngle(double px, double py, double acosX, double acosY, bool swapped) {
    const double cx = swapped ? acosY : acosX, cy = swapped ? acosX : acosY;
    double angle;
    if (px >= 0 && py > 0)
        angle = cx;
    else if (px < 0 && py > 0)
        angle = cy + kHalfPi;
    else if (px < 0)
        angle = cx + TPetals::kPi;
    else
        angle = cy + kThreeHalfPi;
    return angle >= kTwoPi ? 0 : angle;
}

/// The images of an axis point (hy = 0) or of the centre, as PolarAngle gives their angles.
template <class Emit>
void EmitAxisImages(double hx, double hy, const TPetals& petals, const TRoseScales& s, Emit&& emit) {
    const double points[8][2] = {{hx, hy}, {-hx, hy}, {hx, -hy}, {-hx, -hy},
                                 {hy, hx}, {-hy, hx}, {hy, -hx}, {-hy, -hx}};
    const double r = std::sqrt(hx * hx + hy * hy);
    if (!(r > 0)) { // the centre: every image is the point itself, at angle 0
        const double f = petals.FactorAt(0);
        for (const auto& p : points)
            emit(TruncToInt(p[0] * f * s.X), TruncToInt(p[1] * f * s.Y));
        return;
    }
    const double acosX = std::acos(std::min(1.0, hx / r)), acosY = std::acos(std::min(1.0, hy / r));
    for (int i = 0; i < 8; ++i) {
        const double f = petals.FactorAt(AxisImageAngle(points[i][0], points[i][1], acosX, acosY, i >= 4));
        emit(TruncToInt(points[i][0] * f * s.X), TruncToInt(points[i][1] * f * s.Y));
    }
}

} // namespace rose_detail

/// The reference's offsets with the eight images sharing their radius and arccosines.
template <class Emit> void WalkRoseRing(int radius, const TPetals& petals, const TRoseScales& s, Emit&& emit) {
    WalkCircleOctant(radius, [&](int x, int y) {
        const double hx = x / 2.0, hy = y / 2.0;
        if (!(hy > 0)) {
            rose_detail::EmitAxisImages(hx, hy, petals, s, emit);
            return true;
        }
        double angles[8];
        rose_detail::ImageAngles(hx, hy, angles);
        const double points[8][2] = {{hx, hy}, {-hx, hy}, {hx, -hy}, {-hx, -hy},
                                     {hy, hx}, {-hy, hx}, {hy, -hx}, {-hy, -hx}};
        for (int i = 0; i < 8; ++i) {
            const double f = petals.FactorAt(angles[i]);
            emit(TruncToInt(points[i][0] * f * s.X), TruncToInt(points[i][1] * f * s.Y));
        }
        return true;
    });
}

#ifdef VT_LANES_AVX2
namespace rose_detail {

/// Bounds within which an offset is worked out in lanes: its truncation is then TruncToInt's.
constexpr double kOffsetBound = 1 << 30;

/// The radius factors at both ends of the sine's bound, for four images: the factor's
/// arithmetic (add, halve or take the magnitude, scale, add) never decreases as the sine
/// grows, or as |sine| grows for Rose Type 2, so std::sin's factor lies between the two.
[[gnu::target("avx2")]] inline void FactorBounds(const TPetals& petals, __m256d sine, __m256d m, __m256d& low,
                                                 __m256d& high) {
    const __m256d one = _mm256_set1_pd(1);
    const __m256d lo = _mm256_sub_pd(sine, m), hi = _mm256_add_pd(sine, m);
    __m256d gLo, gHi;
    if (petals.Type2) {
        const __m256d sign = _mm256_set1_pd(-0.0);
        gLo = _mm256_max_pd(_mm256_max_pd(lo, _mm256_xor_pd(hi, sign)), _mm256_setzero_pd());
        gHi = _mm256_max_pd(_mm256_andnot_pd(sign, lo), _mm256_andnot_pd(sign, hi));
    } else {
        const __m256d two = _mm256_set1_pd(2);
        gLo = _mm256_div_pd(_mm256_add_pd(lo, one), two);
        gHi = _mm256_div_pd(_mm256_add_pd(hi, one), two);
    }
    const __m256d a = _mm256_set1_pd(petals.Amplitude);
    low = _mm256_add_pd(_mm256_mul_pd(a, _mm256_sub_pd(gLo, one)), one);
    high = _mm256_add_pd(_mm256_mul_pd(a, _mm256_sub_pd(gHi, one)), one);
}

/// trunc((p·f)·scale) at both factor bounds; the lanes where both agree and lie well inside
/// the int range (a product is monotonic in f, so the exact factor's offset is that value).
[[gnu::target("avx2")]] inline int AgreedOffsets(__m256d p, __m256d fLo, __m256d fHi, double scale, __m128i& offset) {
    const __m256d s = _mm256_set1_pd(scale), bound = _mm256_set1_pd(kOffsetBound);
    const __m256d lo = _mm256_mul_pd(_mm256_mul_pd(p, fLo), s), hi = _mm256_mul_pd(_mm256_mul_pd(p, fHi), s);
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(lo, absMask), bound, _CMP_LT_OQ),
                                         _mm256_cmp_pd(_mm256_and_pd(hi, absMask), bound, _CMP_LT_OQ));
    const __m128i tLo = _mm256_cvttpd_epi32(lo), tHi = _mm256_cvttpd_epi32(hi);
    offset = tLo;
    return _mm256_movemask_pd(inside) & avx2::BitsEpi32(_mm_cmpeq_epi32(tLo, tHi));
}

/// What every off-axis point's lanes share: the petal and scale constants, broadcast once.
struct TRoseLanes {
    const TPetals& Petals;
    TRoseScales Scales;
    double Margin;
};

/// The sine's argument at polar angles in lanes, as TPetals::SineArgument.
[[gnu::target("avx2")]] inline __m256d SineArguments(const TPetals& petals, __m256d angle) {
    const __m256d argument =
        _mm256_mul_pd(_mm256_set1_pd(petals.Count), _mm256_add_pd(angle, _mm256_set1_pd(petals.Turn)));
    return petals.Type2 ? _mm256_add_pd(argument, _mm256_set1_pd(TPetals::kPi / 4)) : argument;
}

/// 0 where an angle reached a full turn, as PolarAngle gives it.
[[gnu::target("avx2")]] inline __m256d WrapTurn(__m256d angle) {
    return _mm256_andnot_pd(_mm256_cmp_pd(angle, _mm256_set1_pd(kTwoPi), _CMP_GE_OQ), angle);
}

/// Offsets of four images (positions px, py) whose polar angles lie between angleLow and
/// angleHigh (before the wrap at a full turn) into dx, dy. The sine's argument is monotonic
/// in the angle, so the exact argument lies between the two ends' and its sine within their
/// distance of the sine at the low end; the factor bounds widen by that. Returns the lanes
/// left open: an angle range across the wrap, an argument out of the sine's range, or two
/// ends that truncate apart.
[[gnu::target("avx2")]] inline int ImageOffsets(const TRoseLanes& c, __m256d px, __m256d py, __m256d angleLow,
                                                __m256d angleHigh, int* dx, int* dy) {
    const __m256d full = _mm256_set1_pd(kTwoPi);
    const int across = _mm256_movemask_pd(_mm256_andnot_pd(_mm256_cmp_pd(angleLow, full, _CMP_GE_OQ),
                                                           _mm256_cmp_pd(angleHigh, full, _CMP_GE_OQ)));
    const __m256d low = SineArguments(c.Petals, WrapTurn(angleLow));
    const __m256d high = SineArguments(c.Petals, WrapTurn(angleHigh));
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    const __m256d range = _mm256_set1_pd(avx2::kSineLaneRange);
    const int inRange = _mm256_movemask_pd(_mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(low, absMask), range, _CMP_LE_OQ),
                                                         _mm256_cmp_pd(_mm256_and_pd(high, absMask), range, _CMP_LE_OQ)));
    const __m256d margin = _mm256_add_pd(_mm256_and_pd(_mm256_sub_pd(high, low), absMask), _mm256_set1_pd(c.Margin));
    __m256d fLo, fHi;
    FactorBounds(c.Petals, avx2::SineLanes(low), margin, fLo, fHi);
    __m128i ox, oy;
    const int agreed = ~across & inRange & AgreedOffsets(px, fLo, fHi, c.Scales.X, ox) &
                       AgreedOffsets(py, fLo, fHi, c.Scales.Y, oy);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dx), ox);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dy), oy);
    return ~agreed & 0xF;
}

/// The offsets of the eight images of an off-axis point (hx >= hy > 0), in the order of
/// WalkRoseRing. The two arccosines come from lanes within kAcosLaneError, their images'
/// angles (the sums of ImageAngles) at both ends of that bound; an image those leave open
/// takes ImageAngles' angles and std::sin.
[[gnu::target("avx2")]] inline void OffAxisOffsets(const TRoseLanes& c, double hx, double hy, int* dx, int* dy) {
    const double r = std::sqrt(hx * hx + hy * hy);
    const double cosX = std::min(1.0, hx / r), cosY = std::min(1.0, hy / r);
    alignas(32) double acosLanes[4];
    _mm256_store_pd(acosLanes, avx2::AcosLanes(_mm256_set_pd(cosY, cosX, cosY, cosX)));
    const double e = avx2::kAcosLaneError;
    const double xLo = acosLanes[0] - e, xHi = acosLanes[0] + e, yLo = acosLanes[1] - e, yHi = acosLanes[1] + e;
    const __m256d turns = _mm256_set_pd(TPetals::kPi, kThreeHalfPi, kHalfPi, 0);
    // Images 0-3: (hx, hy), (-hx, hy), (hx, -hy), (-hx, -hy); 4-7 the same with hx and hy swapped.
    const __m256d x = _mm256_set_pd(-hx, hx, -hx, hx), y = _mm256_set_pd(-hy, -hy, hy, hy);
    const __m256d xs = _mm256_set_pd(-hy, hy, -hy, hy), ys = _mm256_set_pd(-hx, -hx, hx, hx);
    const int open0 = ImageOffsets(c, x, y, _mm256_add_pd(_mm256_set_pd(xLo, yLo, yLo, xLo), turns),
                                   _mm256_add_pd(_mm256_set_pd(xHi, yHi, yHi, xHi), turns), dx, dy);
    const int open1 = ImageOffsets(c, xs, ys, _mm256_add_pd(_mm256_set_pd(yLo, xLo, xLo, yLo), turns),
                                   _mm256_add_pd(_mm256_set_pd(yHi, xHi, xHi, yHi), turns), dx + 4, dy + 4);
    const int open = open0 | open1 << 4;
    if (open == 0) return;
    double angles[8];
    ImageAngles(hx, hy, angles);
    const double px[8] = {hx, -hx, hx, -hx, hy, -hy, hy, -hy};
    const double py[8] = {hy, hy, -hy, -hy, hx, hx, -hx, -hx};
    for (int i = 0; i < 8; ++i)
        if (open >> i & 1) {
            const double f = c.Petals.FactorAt(angles[i]);
            dx[i] = TruncToInt(px[i] * f * c.Scales.X), dy[i] = TruncToInt(py[i] * f * c.Scales.Y);
        }
}

} // namespace rose_detail

/// WalkRoseRing with the sines of an off-axis point's eight images taken four at a time
/// within `margin` (kSineLaneError; larger in tests), and std::sin only for an image whose
/// offset that bound leaves open. Callers check avx2::HasAvx2() first.
/// emitEight(dx, dy) takes an off-axis point's eight offsets at once (arrays of eight, 16-byte
/// aligned), emit(dx, dy) the images of the points on an axis.
template <class Emit, class EmitEight>
void WalkRoseRingLanes(int radius, const TPetals& petals, const TRoseScales& s, double margin, Emit&& emit,
                       EmitEight&& emitEight) {
    const rose_detail::TRoseLanes lanes{petals, s, margin};
    WalkCircleOctant(radius, [&](int x, int y) {
        const double hx = x / 2.0, hy = y / 2.0;
        if (!(hy > 0)) {
            rose_detail::EmitAxisImages(hx, hy, petals, s, emit);
            return true;
        }
        alignas(16) int dx[8], dy[8];
        rose_detail::OffAxisOffsets(lanes, hx, hy, dx, dy);
        emitEight(dx, dy);
        return true;
    });
}

template <class Emit>
void WalkRoseRingLanes(int radius, const TPetals& petals, const TRoseScales& s, double margin, Emit&& emit) {
    WalkRoseRingLanes(radius, petals, s, margin, emit, [&](const int* dx, const int* dy) {
        for (int i = 0; i < 8; ++i)
            emit(dx[i], dy[i]);
    });
}
#endif

/// One Rose ring's offsets by the literal walk, or the fastest walk this processor has.
template <class Emit>
void WalkRoseOffsets(bool literal, int radius, const TPetals& petals, const TRoseScales& s, Emit&& emit) {
    if (literal) return WalkRoseRingLiteral(radius, petals, s, emit);
#ifdef VT_LANES_AVX2
    if (avx2::HasAvx2()) return WalkRoseRingLanes(radius, petals, s, avx2::kSineLaneError, emit);
#endif
    WalkRoseRing(radius, petals, s, emit);
}
