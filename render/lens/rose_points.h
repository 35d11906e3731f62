#pragma once
// The points of one Rose ring: a circle traced by the midpoint method over one
// octant, every traced point giving eight mirror images that are pulled toward
// the centre by the petal factor of their polar angle. A walk hands each image's
// pixel offset from the centre, trunc(p·f·s) per axis, to a visitor.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "render/lens/circle_walks.h"
#include "render/lens/pixel_math.h"
#include "render/lens/primitives.h"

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

/// WalkCircleOctant's points, with its midpoint test (2x − 1)² + 4y² − 4r² > 0 kept up to
/// date by differences instead of two products a step: the same integers, hence the same
/// points, without the products' latency in the loop's chain from one step to the next.
template <class Visit> void WalkOctantByDifferences(int r, Visit&& visit) {
    if (r < 0) return;
    std::int64_t x = r, y = 0;
    std::int64_t test = 1 - 4 * static_cast<std::int64_t>(r); // (2x − 1)² + 4y² − 4r² at (r, 0)
    while (y <= x) {
        visit(static_cast<int>(x), static_cast<int>(y));
        if (y == x) return;
        test += 8 * y + 4; // y + 1
        ++y;
        if (test > 0) {
            test += 8 - 8 * x; // x − 1
            --x;
        }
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
