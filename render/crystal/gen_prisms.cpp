// Prism family: Prism, Prism Multi-Facet, and the bevelled multi-facet prisms.
#include <algorithm>
#include <cmath>

#include "render/crystal/crystal_generators.h"
#include "render/crystal/mesh_writer.h"

namespace {
// The isosceles triangle (l, f), (0, -f), (-l, f) at height z, in ring order.
int Triangle(TMeshWriter& w, double l, double f, double z) {
    // The corners run by falling angle, as TMeshWriter::Ring places them, so the same cap and
    // strip rules fit both.
    const int first = w.Vertex(l, f, z);
    w.Vertex(0, -f, z);
    w.Vertex(-l, f, z);
    return first;
}
} // namespace

// The triangle scaled by b lies in front for h >= 0 and behind for h < 0, and its tip offset p1
// moves with it. Two tips and two triangles make 8 vertices; the caps and the band between them
// make 3 + 6 + 3 = 12 faces.
void BuildPrism(TCrystalMesh& mesh, double a, double h, double v2, double b, double p1, double p2) {
    if (!AllocateCrystalMesh(mesh, 8, 12)) return;
    const double k = 1.5 * a * std::fabs(h);
    const double d = 2 * a;
    const double l = a * v2;
    // The two slanted sides stay 2a long whatever v2 is, because (2f)² + l² = d². With a = 100 and
    // v2 = 1, l is 100 and f is 86.6, an equilateral triangle. The root is real only while |v2| <=
    // 2.
    const double f = std::sqrt(d * d - l * l) / 2;
    const double e = b * l;
    const double fb = std::sqrt((d * b) * (d * b) - e * e) / 2;
    TMeshWriter w(mesh, true);
    if (h >= 0) {
        const int front = w.Vertex(0, 0, k + 2 * a * p1);
        const int a0 = Triangle(w, e, fb, k);
        const int b0 = Triangle(w, l, f, -k);
        const int back = w.Vertex(0, 0, -k - 2 * a * p2);
        w.FrontCap(front, a0, 3);
        w.RingToRing(a0, b0, 3);
        w.BackCap(back, b0, 3);
    } else {
        const int front = w.Vertex(0, 0, k + 2 * a * p2);
        const int a0 = Triangle(w, l, f, k);
        const int b0 = Triangle(w, e, fb, -k);
        const int back = w.Vertex(0, 0, -k - 2 * a * p1);
        w.FrontCap(front, a0, 3);
        w.RingToRing(a0, b0, 3);
        w.BackCap(back, b0, 3);
    }
    w.Finish();
}

void BuildPrismMultiFacet(TCrystalMesh& mesh, double a, int n, double h, double b, double bb, double p1,
                          double p2) {
    // Turning the prism round swaps the radii and the tip offsets together. The height passed on
    // is positive, so this recurses once at most.
    if (h < 0) {
        BuildPrismMultiFacet(mesh, a, n, -h, bb, b, p2, p1);
        return;
    }
    if (!AllocateCrystalMesh(mesh, 2 * n + 2, 4 * n)) return;
    // A radius of zero would collapse the back ring to a point. After the swap above, b is the
    // caller's bb.
    if (b <= 0) b = 0.0001;
    const double k = 1.5 * a * h;
    TMeshWriter w(mesh, true);
    const int front = w.Vertex(0, 0, k + 2 * a * p2);
    const int ring1 = w.Ring(a * bb, k, n);
    const int ring2 = w.Ring(a * b, -k, n);
    const int back = w.Vertex(0, 0, -k - 2 * a * p1);
    w.FrontCap(front, ring1, n);
    w.RingToRing(ring1, ring2, n);
    w.BackCap(back, ring2, n);
    w.Finish();
}

void BuildPrismMultiFacetBevel(TCrystalMesh& mesh, double a, int n, double h, double b, double bb, double p1,
                               double p2, double v) {
    // Without a bevel the band rings collapse: the plain prism, front radius B.
    if (v == 0) {
        // The plain builder takes the back radius and the back tip offset first, so both pairs
        // cross over here. A negative h is passed on and handled there.
        BuildPrismMultiFacet(mesh, a, n, h, bb, b, p2, p1);
        return;
    }
    if (h < 0) {
        BuildPrismMultiFacetBevel(mesh, a, n, -h, bb, b, p2, p1, v);
        return;
    }
    if (!AllocateCrystalMesh(mesh, 6 * n + 2, 12 * n)) return;
    if (bb <= 0) bb = 0.0001;
    const double o = a * std::fabs(v);
    // The half length is at least the bevel depth o, so the front bevel ring cannot fall behind
    // the back one. With a = 100, h = 0.1 and v = 0.25, 15 is raised to 25 and both bevel rings
    // meet at z = 0.
    const double k = std::max(1.5 * a * h, o);
    TMeshWriter w(mesh, true);
    const int front = w.Vertex(0, 0, k + 2 * a * p1);
    const int ring1 = w.Ring((1 - v) * a * b, k, n);
    const int bevel1 = w.BevelRing(a * b, k - o, v, n);
    const int bevel2 = w.BevelRing(a * bb, -k + o, v, n);
    const int ring2 = w.Ring((1 - v) * a * bb, -k, n);
    const int back = w.Vertex(0, 0, -k - 2 * a * p2);
    w.FrontCap(front, ring1, n);
    w.RingToBevel(ring1, bevel1, n);
    w.RingToRing(bevel1, bevel2, 2 * n);
    w.BevelToRing(bevel2, ring2, n);
    w.BackCap(back, ring2, n);
    w.Finish();
}

void BuildPrismMultiFacetBevelBack(TCrystalMesh& mesh, double a, int n, double h, double sh, double b,
                                   double bb, double bh, double p1, double p2, double v) {
    if (bb == 0 || bh == 0) {
        BuildPrismMultiFacetBevel(mesh, a, n, h, b, bb, p1, p2, v);
        return;
    }
    if (!AllocateCrystalMesh(mesh, 10 * n + 2, 20 * n)) return;
    if (b <= 0) b = 0.0001;
    const double o = a * std::fabs(v);
    const double k = std::max(1.5 * a * std::fabs(h), o);
    // The back part needs room for two bevel depths, or bevel4 would lie in front of bevel3. At
    // exactly 2 * o both sit at -k - o.
    const double l = std::max(2 * o, 2 * a * bh);
    TMeshWriter w(mesh, true);
    const int front = w.Vertex(0, 0, k + 2 * a * p1);
    const int ring1 = w.Ring((1 - v) * a * sh, k, n);
    const int bevel1 = w.BevelRing(a * sh, k - o, v, n);
    const int bevel2 = w.BevelRing(a * b, -k + o, v, n);
    const int bevel3 = w.BevelRing(a * b, -k - o, v, n);
    const int bevel4 = w.BevelRing(a * bb, -k - l + o, v, n);
    const int ring2 = w.Ring((1 - v) * a * bb, -k - l, n);
    const int back = w.Vertex(0, 0, -k - l - 2 * a * p2);
    w.FrontCap(front, ring1, n);
    w.RingToBevel(ring1, bevel1, n);
    w.RingToRing(bevel1, bevel2, 2 * n);
    w.RingToRing(bevel2, bevel3, 2 * n);
    w.RingToRing(bevel3, bevel4, 2 * n);
    w.BevelToRing(bevel4, ring2, n);
    w.BackCap(back, ring2, n);
    w.Finish();
    // The solid was built as for a positive h. The mirror negates the stored z, which is the final
    // z only once Finish has run.
    if (h < 0) MirrorMeshFrontToBack(mesh);
}
