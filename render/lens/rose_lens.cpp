// Rose (object type 6): a flower whose radius follows a sine of the polar angle.
// Every ring is a circle whose points are pulled toward the centre between petals.
#include <algorithm>
#include <cmath>
#include <vector>

#include "render/lens/circle_walks.h"
#include "render/lens/mask_plotter.h"
#include "render/lens/pixel_math.h"
#include "render/lens/ring_lens_scheme.h"
#include "render/lens/ring_pixel_sink.h"
#include "render/object_renderer.h"

namespace {

constexpr double kPi = 3.141592653589793;
const TLensShape kRose{2, 300, true, TLensBand::None};

struct TPetals {
    double Count;     ///< petal frequency (Vertex Count, halved for Rose Type 2)
    double Turn;      ///< rotation of the petals (radians)
    double Amplitude; ///< 0 = disc, 1 = radius falls to 0 between petals
    bool Type2;       ///< |sin| petals instead of raised-sine petals

    /// Radius factor at polar angle phi.
    double FactorAt(double phi) const {
        const double g = Type2 ? std::fabs(std::sin(Count * (phi + Turn) + kPi / 4))
                               : (std::sin(Count * (phi + Turn)) + 1) / 2;
        return Amplitude * (g - 1) + 1;
    }
    /// Radius factor at the angle of (px, py): the literal reference.
    double Factor(double px, double py) const { return FactorAt(PolarAngle(0, 0, px, py)); }
};

/// The circle of radius `radius` (half units) as eight-fold symmetric points in whole units,
/// each with its petal factor. The reference takes every point's polar angle on its own.
template <class Emit> void WalkRoseRingLiteral(int radius, const TPetals& petals, Emit&& emit) {
    WalkCircleOctant(radius, [&](int x, int y) {
        const double hx = x / 2.0, hy = y / 2.0;
        const double points[8][2] = {{hx, hy}, {-hx, hy}, {hx, -hy}, {-hx, -hy},
                                     {hy, hx}, {-hy, hx}, {hy, -hx}, {-hy, -hx}};
        for (const auto& p : points)
            emit(p[0], p[1], petals.Factor(p[0], p[1]));
        return true;
    });
}

/// The same points and factors, with the polar angles of the eight mirror images sharing
/// one radius and two arccosines: every image has the same squared length (the sum of the
/// same two squares) and its |dx| / r is hx / r or hy / r, so these are the values PolarAngle
/// would compute for it; only its quadrant formula differs.
template <class Emit> void WalkRoseRing(int radius, const TPetals& petals, Emit&& emit) {
    constexpr double kHalfPi = kPi / 2, kThreeHalfPi = 3 * kPi / 2, kTwoPi = 2 * kPi;
    WalkCircleOctant(radius, [&](int x, int y) {
        const double hx = x / 2.0, hy = y / 2.0;
        const double points[8][2] = {{hx, hy}, {-hx, hy}, {hx, -hy}, {-hx, -hy},
                                     {hy, hx}, {-hy, hx}, {hy, -hx}, {-hy, -hx}};
        const double r = std::sqrt(hx * hx + hy * hy);
        if (!(r > 0)) { // the centre: every image is the point itself, at angle 0
            const double f = petals.FactorAt(0);
            for (const auto& p : points)
                emit(p[0], p[1], f);
            return true;
        }
        const double acosX = std::acos(std::min(1.0, hx / r)), acosY = std::acos(std::min(1.0, hy / r));
        const auto wrapped = [](double angle) { return angle >= kTwoPi ? 0 : angle; };
        if (hy > 0) {
            // Off the axes (hx >= hy > 0) every image's quadrant follows from its signs alone.
            // The eight factors first, then the eight points: little lives across the sines.
            const double angles[8] = {acosX,          acosY + kHalfPi, acosY + kThreeHalfPi, acosX + kPi,
                                      acosY,          acosX + kHalfPi, acosX + kThreeHalfPi, acosY + kPi};
            double f[8];
            for (int i = 0; i < 8; ++i)
                f[i] = petals.FactorAt(wrapped(angles[i]));
            emit(hx, hy, f[0]), emit(-hx, hy, f[1]), emit(hx, -hy, f[2]), emit(-hx, -hy, f[3]);
            emit(hy, hx, f[4]), emit(-hy, hx, f[5]), emit(hy, -hx, f[6]), emit(-hy, -hx, f[7]);
            return true;
        }
        for (int i = 0; i < 8; ++i) {
            const double px = points[i][0], py = points[i][1];
            // Images 0-3 keep |dx| = hx, images 4-7 swap the roles of hx and hy.
            const double cx = i < 4 ? acosX : acosY, cy = i < 4 ? acosY : acosX;
            double angle;
            if (px >= 0 && py > 0)
                angle = cx;
            else if (px < 0 && py > 0)
                angle = cy + kHalfPi;
            else if (px < 0)
                angle = cx + kPi;
            else
                angle = cy + kThreeHalfPi;
            emit(px, py, petals.FactorAt(angle >= kTwoPi ? 0 : angle));
        }
        return true;
    });
}

/// Walks one rose ring by the optimised or, on request, the literal path.
template <class Emit> void WalkRoseRingBy(bool literal, int radius, const TPetals& petals, Emit&& emit) {
    if (literal)
        WalkRoseRingLiteral(radius, petals, emit);
    else
        WalkRoseRing(radius, petals, emit);
}

} // namespace

void RenderRoseLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    TRingLensScheme lens(state, frame, object, kRose);
    if (!lens.Prepare(object.RotationX)) return;
    const double M = lens.M;
    const int L = TruncToInt(M);
    if (!lens.Acquire(TRimLayout{8 * L + 4, 2 * L + 2, 2 * L + 1})) return;
    lens.Decorate();
    lens.DeferRefraction(L + 2);

    // The scheme, its sprite scales included, turns with the angle input (Direction X + 360)
    // like every lens; only the petals turn the other way.
    const TPetals petals{object.VertexCount, -lens.Theta, object.Amplitude, object.RoseType2 != 0};
    const double sX = lens.ScaleX < 1 ? lens.ScaleX : 1, sY = lens.ScaleY < 1 ? lens.ScaleY : 1;
    const int cxi = TruncToInt(object.CenterX), cyi = TruncToInt(object.CenterY);

    for (double rho = std::trunc(M) - 1; rho >= 0 && lens.DrawsRing(rho); rho -= 0.5) {
        lens.SetRingFactors(M > 1 ? rho / (M - 1) : 0, rho / M, rho);
        WalkRoseRingBy(state.LiteralKernels, TruncToInt(2 * rho), petals,
                       [&](double px, double py, double f) {
                           RefractRingPixel(state, lens.Refract, cxi + TruncToInt(px * f * sX),
                                            cyi + TruncToInt(py * f * sY));
                       });
    }
    lens.FinishRings();

    lens.DrawHighlightTypeSprites();
    if (!lens.DrawsRim()) return;
    const int maskX = 4 * L + TruncToInt(4 * state.CenterFracX);
    const int maskY = 4 * L + TruncToInt(4 * state.CenterFracY);
    lens.SetMaskCenter(maskX, maskY);
    const double start = 4 * M - 13;
    std::vector<double> rings;
    for (double rho = start; rho >= 0; rho -= 1)
        rings.push_back(rho);
    lens.PlotMaskRings(rings, [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask) {
        lens.SetRingDepth(ringState, start * start - rho * rho);
        WithMaskPlot(ringState, mask, [&](auto&& plot) {
            WalkRoseRingBy(ringState.LiteralKernels, TruncToInt(2 * rho + 0.5), petals,
                           [&](double px, double py, double f) {
                               plot(maskY + TruncToInt(py * f * sY), maskX + TruncToInt(px * f * sX));
                           });
        });
    });
    lens.ApplyRim(2 * L + 1, 2 * L + 1, cyi - L, cxi - L, 2 * L + 1, 2 * L + 2);
}
