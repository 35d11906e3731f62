// Droplet (object type 4): a half disc on top of a pointed tail. The tail is two
// circular arcs that meet on the axis below the head; Height lengthens it and
// Skew bends it sideways, more the deeper a point lies.
#include <cmath>
#include <vector>

#include "render/lens/circle_walks.h"
#include "render/lens/mask_plotter.h"
#include "render/lens/pixel_math.h"
#include "render/lens/ring_lens_scheme.h"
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

} // namespace

void RenderDropletLens(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    TRingLensScheme lens(state, frame, object, kDroplet);
    if (!lens.Prepare(object.RotationX)) return;
    const double M = lens.M;
    const double h = 1 + object.Height / 300;
    const int T = TruncToInt(M * h + 0.5), R = TruncToInt(M);
    if (!lens.Acquire(TRimLayout{(2 * T + 1) * 4, 2 * T + 2, 2 * T + 1})) return;
    lens.Decorate();
    lens.DeferRefraction(T + 2);

    const double skew = object.Skew / 1000;
    const TDropletMapping mapping{lens.ScaleX, lens.ScaleY, lens.SinT, lens.CosT,
                                  DropletSqueeze(object.Proportion2)};
    const double cx = object.CenterX, cy = object.CenterY;
    const int cxi = TruncToInt(cx), cyi = TruncToInt(cy);
    const auto ringPosition = [&](double rho) { return M > 1 ? rho / (M - 1) : 0; };

    for (double rho = R - 1; rho >= 0 && lens.DrawsRing(rho); rho -= 0.5) {
        lens.SetRingFactors(ringPosition(rho), rho / M, rho);
        WalkHeadRing(2 * rho, [&](double x, double y) {
            mapping.Map(x, y, x, y);
            RefractLensPixel(state, lens.Refract, cxi + TruncToInt(x), cyi + TruncToInt(y));
        });
    }
    for (double rho = T - 1; rho >= T - R && (!lens.Contour || rho >= T - 1); rho -= 0.5) {
        const double headRho = R - (T - rho); // the head ring this tail ring continues
        lens.SetRingFactors(ringPosition(headRho), headRho / R, 2 * rho - T);
        const int bound = TruncToInt(2 * (rho - rho / h) + 0.5);
        WalkTailRing(2 * rho, bound, T, R, T - R, skew, [&](double x, double y) {
            mapping.Map(x, y, x, y);
            RefractLensPixel(state, lens.Refract, TruncToInt(TruncToInt(x) + cx),
                             TruncToInt(TruncToInt(y) + cy));
        });
    }
    lens.FinishRings();

    lens.DrawHighlightTypeSprites();
    if (!lens.DrawsRim()) return;
    const int maskX = 4 * T + TruncToInt(4 * state.CenterFracX);
    const int maskY = 4 * T + TruncToInt(4 * state.CenterFracY);
    lens.SetMaskCenter(maskX, maskY);
    const double head = 4 * M - 13;
    std::vector<double> rings;
    for (double rho = head; rho >= 0; rho -= 1)
        rings.push_back(rho);
    lens.PlotMaskRings(rings, [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask) {
        lens.SetRingDepth(ringState, (head - rho) * (head - rho));
        const TMaskPlotter plotter(ringState, mask);
        WalkHeadRing(2 * rho + 0.5, [&](double x, double y) {
            mapping.Map(x, y, x, y);
            plotter.Plot(maskY + TruncToInt(y), maskX + TruncToInt(x));
        });
    });
    const double tail = std::trunc(head * h + 0.5);
    const double skipBelow = tail - std::trunc(head);
    rings.clear();
    for (double rho = tail; rho >= tail - head; rho -= 0.5)
        rings.push_back(rho);
    lens.PlotMaskRings(rings, [&](double rho, TLensRenderState& ringState, const TMaskTarget& mask) {
        lens.SetRingDepth(ringState, (tail - rho) * (tail - rho));
        const TMaskPlotter plotter(ringState, mask);
        const int bound = TruncToInt(2 * (rho - rho / h) + 0.5);
        WalkTailRing(2 * rho, bound, tail, head, skipBelow, skew, [&](double x, double y) {
            mapping.Map(x, y, x, y);
            plotter.Plot(TruncToInt(maskY + y), TruncToInt(maskX + x));
        });
    });
    lens.ApplyRim(2 * T + 1, 2 * T + 1, cyi - T, cxi - T, 2 * T + 1, 2 * T + 2);
}
