#pragma once
// Rose ring offsets in lanes, checked against their reference. The eight images of an
// off-axis point (hx >= hy > 0) lie at the polar angles ±a + k·π/2 with a = atan(hy/hx),
// so each image's sine is sin(±n·a + C) = ±sin(n·a)·cos C + cos(n·a)·sin C with a
// constant C per image. One sine and one cosine per point, from lanes, give all eight
// sines within a margin of what the reference computes (see TRoseLanes::Margin); an
// offset is taken from the lanes only where both ends of that margin truncate alike,
// otherwise the reference's own std::sin decides it.
#include <climits>
#include <cmath>
#include <cstdint>

#include "render/lens/rose_points.h"
#include "render/lens/sine_lanes.h"

#ifdef VT_LANES_AVX2
namespace rose_detail {

/// Image i of (hx, hy): position (SignX·(hx or hy), SignY·(hy or hx)), hx first for i < 4,
/// in the order of WalkRoseRing; polar angle Sign·a + Quarter·π/2.
constexpr double kImageSignX[8] = {1, -1, 1, -1, 1, -1, 1, -1};
constexpr double kImageSignY[8] = {1, 1, -1, -1, 1, 1, -1, -1};
constexpr double kImageSign[8] = {1, -1, -1, 1, -1, 1, 1, -1};
constexpr int kImageQuarter[8] = {0, 2, 4, 2, 1, 1, 3, 3};

/// What every ring of one Rose shares in the lanes.
struct TRoseLanes {
    TPetals Petals;
    TRoseScales Scales;
    double MarginScale;              ///< 1; tests widen the margin or take it away
    bool Usable;                     ///< petals whose arithmetic the margin below covers
    alignas(64) double SignedCos[8]; ///< Sign·cos C of each image
    alignas(64) double Sin[8];       ///< sin C of each image

    TRoseLanes(const TPetals& petals, const TRoseScales& scales, double marginScale)
        : Petals(petals), Scales(scales), MarginScale(marginScale) {
        const double n = std::fabs(petals.Count);
        Usable = std::isfinite(petals.Count) && std::isfinite(petals.Turn) &&
                 n * (kHalfPi / 2) + 4 <= avx2::kSineLaneRange && ArgumentBound() <= 0x1p40;
        const double quarters[5] = {0, kHalfPi, TPetals::kPi, kThreeHalfPi, kTwoPi};
        for (int i = 0; i < 8; ++i) {
            double c = petals.Count * (quarters[kImageQuarter[i]] + petals.Turn);
            if (petals.Type2) c += TPetals::kPi / 4;
            SignedCos[i] = Usable ? kImageSign[i] * std::cos(c) : 0;
            Sin[i] = Usable ? std::sin(c) : 0;
        }
    }

    /// Whether a ring of this radius stays in the lanes: integer squares below 2^52, and the
    /// smallest off-axis angle (at least 0.5 / (radius/2 + 1)) keeps every image short of the
    /// full turn where PolarAngle would wrap to 0.
    bool Takes(int radius) const { return Usable && radius >= 0 && radius <= (1 << 20); }

    /// |n|·(2π + |Turn| + 1) + 1: above every sine argument and constant C.
    double ArgumentBound() const {
        return std::fabs(Petals.Count) * (kTwoPi + std::fabs(Petals.Turn) + 1) + 1;
    }

    /// How far a lane sine may lie from the reference's std::sin for a ring of this radius,
    /// with u = 2^-53, n = |Count|, B = ArgumentBound(), r <= radius/2 + 1, hy >= 1/2:
    /// - the reference: fl(hx/r) is within 2u relative of hx/r (exact squares, one rounded
    ///   sqrt and division), and acos turns that into at most ~2u·r/hy <= 4u·r of angle; with
    ///   std::acos, the quarter constants and the sum, its angle is within 8u·(radius/2 + 3)
    ///   of ±a + k·π/2. Adding Turn, multiplying by n, adding π/4 and std::sin add at most
    ///   8u·B + 2u to the sine.
    /// - the lanes: a = π/2 − AcosLanes(hy/r) (conditioned by r/hx <= √2), and the sine and
    ///   cosine lanes of n·a are within n·(kAcosLaneError + 10u) + kSineLaneError + 2u·B.
    /// - each C in doubles and std::cos, std::sin of it: within 8u·B + 2u.
    /// - the sum of two products: 4u.
    /// Twice the lane and constant terms (S, K and cos C, sin C each), all four times over.
    double Margin(int radius) const {
        constexpr double u = 0x1p-53;
        const double n = std::fabs(Petals.Count), B = ArgumentBound();
        const double reference = n * 8 * u * (radius / 2.0 + 3) + 8 * u * B + 2 * u;
        const double lanes = n * (avx2::kAcosLaneError + 10 * u) + avx2::kSineLaneError + 2 * u * B;
        const double constants = 8 * u * B + 2 * u;
        return MarginScale * 4 * (reference + 2 * lanes + 2 * constants + 4 * u);
    }
};

/// The points of one ring walk, a batch at a time, and the offsets of their images.
struct TRoseBatch {
    static constexpr int kPoints = 64;
    static constexpr int kPadded = kPoints + 8; ///< room for a last group of eight
    alignas(32) int X[kPadded];
    alignas(32) int Y[kPadded];
    int Count = 0;
    alignas(64) double S[kPadded]; ///< sin(n·a) of each point
    alignas(64) double K[kPadded]; ///< cos(n·a) of each point
    alignas(64) int Dx[8 * kPoints];
    alignas(64) int Dy[8 * kPoints];
    std::uint8_t Open[kPoints]; ///< the images left to the reference
};

/// sin(n·a) and cos(n·a) of four points (an axis point's values are not used).
[[gnu::target("avx2")]] inline void PointSines(const int* x, const int* y, double count, double* s,
                                               double* k) {
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d hx =
        _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(x))), half);
    const __m256d hy =
        _mm256_mul_pd(_mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(y))), half);
    const __m256d r =
        _mm256_max_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(hx, hx), _mm256_mul_pd(hy, hy))), half);
    const __m256d cy = _mm256_min_pd(_mm256_div_pd(hy, r), _mm256_set1_pd(1));
    const __m256d halfPi = _mm256_set1_pd(kHalfPi);
    const __m256d angle = _mm256_mul_pd(_mm256_set1_pd(count), _mm256_sub_pd(halfPi, avx2::AcosLanes(cy)));
    __m256d sine, cosine;
    avx2::SineCosineLanes(angle, sine, cosine);
    _mm256_store_pd(s, sine);
    _mm256_store_pd(k, cosine);
}

/// The radius factors at both ends of sine ± m, for four images: the factor's arithmetic
/// (add, halve or take the magnitude, scale, add) is monotonic in the sine, or in |sine|
/// for Rose Type 2, so the reference's factor lies between the two.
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
        // Halving by a product gives the quotient's bits, at a fraction of a division's cost.
        const __m256d half = _mm256_set1_pd(0.5);
        gLo = _mm256_mul_pd(_mm256_add_pd(lo, one), half);
        gHi = _mm256_mul_pd(_mm256_add_pd(hi, one), half);
    }
    const __m256d a = _mm256_set1_pd(petals.Amplitude);
    low = _mm256_add_pd(_mm256_mul_pd(a, _mm256_sub_pd(gLo, one)), one);
    high = _mm256_add_pd(_mm256_mul_pd(a, _mm256_sub_pd(gHi, one)), one);
}

/// The truncation lanes give for NaN and for anything from 2^31 on (TruncToInt: 0 and
/// INT_MAX); below it, and only there, it is TruncToInt's.
constexpr int kTruncationFailed = INT_MIN;

/// trunc((p·f)·scale) at both factor bounds; the lanes where both agree on a value other than
/// kTruncationFailed (a product is monotonic in f, so that is the reference's offset).
[[gnu::target("avx2")]] inline int AgreedOffsets(__m256d p, __m256d fLo, __m256d fHi, double scale,
                                                 int* offset) {
    const __m256d s = _mm256_set1_pd(scale);
    const __m256d lo = _mm256_mul_pd(_mm256_mul_pd(p, fLo), s), hi = _mm256_mul_pd(_mm256_mul_pd(p, fHi), s);
    const __m128i tLo = _mm256_cvttpd_epi32(lo), tHi = _mm256_cvttpd_epi32(hi);
    _mm_store_si128(reinterpret_cast<__m128i*>(offset), tLo);
    return avx2::BitsEpi32(
        _mm_andnot_si128(_mm_cmpeq_epi32(tLo, _mm_set1_epi32(kTruncationFailed)), _mm_cmpeq_epi32(tLo, tHi)));
}

/// Four images (first is 0 or 4) of the point (hx, hy): their offsets, and the lanes left open.
[[gnu::target("avx2")]] inline int FourImages(const TRoseLanes& c, __m256d margin, int first, double hx,
                                              double hy, double s, double k, int* dx, int* dy) {
    const __m256d sine = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(s), _mm256_load_pd(c.SignedCos + first)),
                                       _mm256_mul_pd(_mm256_set1_pd(k), _mm256_load_pd(c.Sin + first)));
    __m256d fLo, fHi;
    FactorBounds(c.Petals, sine, margin, fLo, fHi);
    const double along = first == 0 ? hx : hy, across = first == 0 ? hy : hx;
    const __m256d px = _mm256_mul_pd(_mm256_set1_pd(along), _mm256_loadu_pd(kImageSignX + first));
    const __m256d py = _mm256_mul_pd(_mm256_set1_pd(across), _mm256_loadu_pd(kImageSignY + first));
    const int agreed =
        AgreedOffsets(px, fLo, fHi, c.Scales.X, dx) & AgreedOffsets(py, fLo, fHi, c.Scales.Y, dy);
    return ~agreed & 0xF;
}

/// The batch's offsets four lanes at a time; an axis point's are left to the walk.
[[gnu::target("avx2")]] inline void BatchOffsetsAvx2(const TRoseLanes& c, double margin, TRoseBatch& b) {
    const __m256d m = _mm256_set1_pd(margin);
    for (int i = 0; i < b.Count; i += 4)
        PointSines(b.X + i, b.Y + i, c.Petals.Count, b.S + i, b.K + i);
    for (int i = 0; i < b.Count; ++i) {
        if (b.Y[i] == 0) {
            b.Open[i] = 0;
            continue;
        }
        const double hx = b.X[i] / 2.0, hy = b.Y[i] / 2.0;
        const int low = FourImages(c, m, 0, hx, hy, b.S[i], b.K[i], b.Dx + 8 * i, b.Dy + 8 * i);
        const int high = FourImages(c, m, 4, hx, hy, b.S[i], b.K[i], b.Dx + 8 * i + 4, b.Dy + 8 * i + 4);
        b.Open[i] = static_cast<std::uint8_t>(low | high << 4);
    }
}

/// The reference's offsets of the open images of an off-axis point.
inline void CloseOpenImages(const TRoseLanes& c, double hx, double hy, int open, int* dx, int* dy) {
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
#endif
