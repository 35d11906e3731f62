// Pyramid family: Pyramid, Pyramid Back and the multi-facet pyramids.
#include <cmath>

#include "render/crystal/crystal_generators.h"
#include "render/crystal/mesh_writer.h"

namespace {
// Callers keep only the first index; caps and strips reach the other corners as first + 1 and
// first + 2, so the three must be written in a row.
int Triangle(TMeshWriter& w, double l, double f, double z) {
    const int first = w.Vertex(l, f, z);
    w.Vertex(0, -f, z);
    w.Vertex(-l, f, z);
    return first;
}
} // namespace

// Both caps share the single base ring, hence 5 vertices and 6 faces. p1 moves the centre of the
// base outwards, and 0 leaves the base flat. With a = 100, h = 1 puts the tip at 150 and the base
// at -150; h = -1 exchanges the two.
void BuildPyramid(TCrystalMesh& mesh, double a, double h, double v2, double p1) {
    if (!AllocateCrystalMesh(mesh, 5, 6)) return;
    const double k = 1.5 * a * std::fabs(h);
    const double d = 2 * a;
    const double l = a * v2;
    const double f = std::sqrt(d * d - l * l) / 2;
    TMeshWriter w(mesh, true);
    // Negative Height turns the pyramid round: base in front, tip behind.
    const int front = w.Vertex(0, 0, h >= 0 ? k : k + 2 * a * p1);
    const int base = Triangle(w, l, f, h >= 0 ? -k : k);
    const int back = w.Vertex(0, 0, h >= 0 ? -k - 2 * a * p1 : -k);
    w.FrontCap(front, base, 3);
    w.BackCap(back, base, 3);
    w.Finish();
}

void BuildPyramidBack(TCrystalMesh& mesh, double a, double h, double v2, double bb, double bh, double p1) {
    if (bb == 0 || bh == 0) {
        BuildPyramid(mesh, a, h, v2, p1);
        return;
    }
    if (!AllocateCrystalMesh(mesh, 8, 12)) return;
    const double k = 1.5 * a * std::fabs(h);
    const double m = 2 * a * v2;
    const double half = m / 2;
    // Here v2 scales the whole triangle, equilateral with side m, while BuildPyramid holds the
    // slanted sides at 2a. With a = 100 and v2 = 0.5, f is 43.3 here and 96.8 there.
    const double f = std::sqrt(m * m - half * half) / 2;
    const double backZ = -k - 2 * a * bh;
    TMeshWriter w(mesh, true);
    const int apex = w.Vertex(0, 0, k);
    const int middle = Triangle(w, half, f, -k);
    const int back = Triangle(w, half * bb, f * bb, backZ);
    const int tip = w.Vertex(0, 0, backZ - 2 * a * p1);
    w.FrontCap(apex, middle, 3);
    w.RingToRing(middle, back, 3);
    w.BackCap(tip, back, 3);
    w.Finish();
    // This has to follow Finish: before it, the z slot of a turned mesh still holds y.
    if (h < 0) MirrorMeshFrontToBack(mesh);
}

void BuildPyramidMultiFacet(TCrystalMesh& mesh, double a, int n, double h, double b, double p1) {
    if (!AllocateCrystalMesh(mesh, n + 2, 2 * n)) return;
    // A zero radius would shrink the ring to a point and leave both caps without area.
    if (b <= 0) b = 0.0001;
    const double k = 1.5 * a * std::fabs(h);
    TMeshWriter w(mesh, true);
    const int front = w.Vertex(0, 0, h >= 0 ? k : k + 2 * a * p1);
    const int ring = w.Ring(a * b, h >= 0 ? -k : k, n);
    const int back = w.Vertex(0, 0, h >= 0 ? -k - 2 * a * p1 : -k);
    w.FrontCap(front, ring, n);
    w.BackCap(back, ring, n);
    w.Finish();
}

void BuildPyramidMultiFacetBack(TCrystalMesh& mesh, double a, int n, double h, double b, double bb, double bh,
                                double p1) {
    // Back Height only switches the back part on.
    if (bb == 0 || bh == 0) {
        BuildPyramidMultiFacet(mesh, a, n, h, b, p1);
        return;
    }
    if (!AllocateCrystalMesh(mesh, 2 * n + 2, 4 * n)) return;
    const double k = 1.5 * a * std::fabs(h);
    // bb sets the depth of the back ring as well as its radius: with a = 100 and bb = 0.5 the ring
    // has radius 50 and lies 100 behind ring1.
    const double backZ = -k - 2 * a * bb;
    TMeshWriter w(mesh, true);
    const int apex = w.Vertex(0, 0, k);
    const int ring1 = w.Ring(a * b, -k, n);
    const int ring2 = w.Ring(a * bb, backZ, n);
    const int tip = w.Vertex(0, 0, backZ - 2 * a * p1);
    w.FrontCap(apex, ring1, n);
    w.RingToRing(ring1, ring2, n);
    w.BackCap(tip, ring2, n);
    w.Finish();
    if (h < 0) MirrorMeshFrontToBack(mesh);
}
