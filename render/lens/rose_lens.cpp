// Rose (object type 6): a flower whose radius follows a sine of the polar angle.
// Every ring is a circle whose points are pulled toward the centre between petals.
#include <cmath>

#include "pipeline/render_dispatch.h"
#include "render/lens/circle_walks.h"
#include "render/lens/pixel_math.h"
#include "render/lens/ring_lens_scheme.h"

namespace {

constexpr double kPi = 3.141592653589793;
const TLensShape kRose{2, 300, true, TLensBand::None};

struct TPetals {
    double Count;     ///< petal frequency (Vertex Count, halved for Rose Type 2)
    double Turn;      ///< rotation of the petals (radians)
    double Amplitude; ///< 0 = disc, 1 = radius falls to 0 between petals
    bool Type2;       ///< |sin| petals instead of raised-sine petals

    /// Radius factor at the angle of (px, py).
    double Factor(double px, double py) const {
        const double phi = PolarAngle(0, 0, px, py);
        const double g = Type2 ? std::fabs(std::sin(Count * (phi + Turn) + kPi / 4))
                               : (std::sin(Count * (phi + Turn)) + 1) / 2;
        return Amplitude * (g - 1) + 1;
    }
};

/// The circle of radius `radius` (half units) as eight-fold symmetric points in whole units.
template <class Emit> void WalkRoseRing(int radius, Emit&& emit) {
    WalkCircleOctant(radius, [&](int x, int y) {
        const double hx = x / 2.0, hy = y / 2.0;
        const double points[8][2] = {{hx, hy}, {-hx, hy}, {hx, -hy}, {-hx, -hy},
                                     {hy, hx}, {-hy, hx}, {hy, -hx}, {-hy, -hx}};
        for (const auto& p : points)
            emit(p[0], p[1]);
        return true;
    });
}

} // namespace

void RenderRoseLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    TRingLensScheme lens(state, frame, object, kRose);
    if (!lens.Prepare(object.RotationX)) return;
    const double M = lens.M;
    const int L = TruncToInt(M);
    if (!lens.Acquire(TRimLayout{8 * L + 4, 2 * L + 2, 2 * L + 1})) return;
    lens.Decorate();

    const TPetals petals{object.VertexCount, -lens.Theta, object.Amplitude, object.RoseType2 != 0};
    const double sX = lens.ScaleX < 1 ? lens.ScaleX : 1, sY = lens.ScaleY < 1 ? lens.ScaleY : 1;
    const int cxi = TruncToInt(object.CenterX), cyi = TruncToInt(object.CenterY);

    for (double rho = std::trunc(M) - 1; rho >= 0 && lens.DrawsRing(rho); rho -= 0.5) {
        lens.SetRingFactors(M > 1 ? rho / (M - 1) : 0, rho / M, rho);
        WalkRoseRing(TruncToInt(2 * rho), [&](double px, double py) {
            const double f = petals.Factor(px, py);
            RefractLensPixel(state, lens.Refract, cxi + TruncToInt(px * f * sX),
                             cyi + TruncToInt(py * f * sY));
        });
    }

    lens.DrawHighlightTypeSprites();
    if (!lens.DrawsRim()) return;
    const int maskX = 4 * L + TruncToInt(4 * state.CenterFracX);
    const int maskY = 4 * L + TruncToInt(4 * state.CenterFracY);
    lens.SetMaskCenter(maskX, maskY);
    const double start = 4 * M - 13;
    for (double rho = start; rho >= 0; rho -= 1) {
        lens.SetRingDepth(start * start - rho * rho);
        WalkRoseRing(TruncToInt(2 * rho + 0.5), [&](double px, double py) {
            const double f = petals.Factor(px, py);
            PlotMaskBit(state, maskY + TruncToInt(py * f * sY), maskX + TruncToInt(px * f * sX), lens.Mask);
        });
    }
    lens.ApplyRim(2 * L + 1, 2 * L + 1, cyi - L, cxi - L, 2 * L + 1, 2 * L + 2);
}
