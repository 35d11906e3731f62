// Cut gems: Diamond and Star.
#include <cmath>
#include <numbers>

#include "render/crystal/crystal_generators.h"
#include "render/crystal/mesh_writer.h"

namespace {
// Builds two closed gem meshes around the z axis, working out outlines as points in the plane and
// giving them heights when vertices are written. Both builders clear the mesh, stop for fewer than
// three sides, reserve exact vertex and face counts, then write vertices before the faces that
// index them. Sector k spans directions k and k + 1, wrapping at n. Where a table or back ring is
// absent, its indices collapse onto one centre vertex, so the same face loops serve every shape.
struct TPoint2 {
    double X = 0, Y = 0;
};

TPoint2 operator+(TPoint2 a, TPoint2 b) {
    return {a.X + b.X, a.Y + b.Y};
}
TPoint2 operator-(TPoint2 a, TPoint2 b) {
    return {a.X - b.X, a.Y - b.Y};
}
TPoint2 operator*(double s, TPoint2 a) {
    return {s * a.X, s * a.Y};
}
double Cross(TPoint2 a, TPoint2 b) {
    return a.X * b.Y - a.Y * b.X;
}

// Crossing of the lines p + s·d and q + t·e; p when they are parallel.
TPoint2 Intersect(TPoint2 p, TPoint2 d, TPoint2 q, TPoint2 e) {
    // From p + s·d = q + t·e, crossing both sides with e removes t and leaves s = Cross(q - p, e)
    // / Cross(d, e).
    const double den = Cross(d, e);
    if (den == 0) return p;
    return p + (Cross(q - p, e) / den) * d;
}

double ManhattanDistance(TPoint2 a, TPoint2 b) {
    return std::fabs(a.X - b.X) + std::fabs(a.Y - b.Y);
}

// Vertex indices of the diamond's sector layout.
struct TDiamondIndex {
    int N = 0;
    int Girdle0 = 0; // first girdle/crown vertex
    int Back = 0;    // first back-ring vertex
    // Wraps k, so G(n) is G(0). From k = 1 on, G(k + 1) sits directly before Ia(k): with Girdle0 =
    // 10, G(2) is 15 and Ia(1), Ib(1), F(1) are 16, 17, 18.
    int G(int k) const {
        k %= N;
        if (k == 0) return Girdle0;
        if (k == 1) return Girdle0 + 1;
        return Girdle0 + 5 + 4 * (k - 2);
    }
    // Takes k from 0 to n - 1 only; unlike G it does not wrap, and Ib and F inherit that.
    int Ia(int k) const { return k == 0 ? Girdle0 + 2 : Girdle0 + 5 + 4 * (k - 1) + 1; }
    int Ib(int k) const { return Ia(k) + 1; }
    int F(int k) const { return Ia(k) + 2; }
};
} // namespace

void BuildDiamond(TCrystalMesh& mesh, double a, int n, double h, double sh, double b, double bb, double bh,
                  double p1, double p2, double v) {
    mesh = TCrystalMesh{};
    if (n < 3) return;
    const double r = a / 2;
    const double t = a * b / 2;
    const double backRadius = a * bb / 2;
    const bool table = t > 0;
    const bool backRing = backRadius != 0;
    // Each sector has six crown and four back triangles; the table and the back ring add n each.
    const int faces = 10 * n + (table ? n : 0) + (backRing ? n : 0);
    if (!AllocateCrystalMesh(mesh, 6 * n + 3 - (table ? 0 : n), faces)) return;

    // Reducing k first makes u(n) bit-identical to u(0), so the last sector closes without a seam.
    auto u = [n](int k) {
        const double phi = 2 * std::numbers::pi * (k % n) / n;
        return TPoint2{std::cos(phi), std::sin(phi)};
    };
    auto circle = [&](int k) { return r * u(k); };
    auto tableVertex = [&](int k) { return table ? t * u(k) : TPoint2{}; };
    auto girdle = [&](int k) { return (1 - sh) * circle(k) + sh * tableVertex(k); };

    TMeshWriter w(mesh, false);
    const int centre = w.Vertex(0, 0, a * (h + p1));
    const int tableFirst = w.NextVertex();
    if (table)
        for (int k = 0; k < n; ++k) {
            const TPoint2 q = tableVertex(k);
            w.Vertex(q.X, q.Y, a * h);
        }
    TDiamondIndex ix{n, w.NextVertex(), 0};
    // The sectors take 4n + 1 slots, one more than they fill: G(n) wraps to G(0), leaving slot
    // Girdle0 + 4n - 3 unwritten. The allocated vertex count includes it.
    const int sectorEnd = ix.Girdle0 + 4 * n + 1;
    ix.Back = sectorEnd;

    for (int k = 0; k < n; ++k) {
        const TPoint2 uk = u(k), uk1 = u(k + 1);
        const TPoint2 gk = girdle(k), gk1 = girdle(k + 1);
        const TPoint2 ck = circle(k), ck1 = circle(k + 1);
        const TPoint2 lk{-uk.Y, uk.X}, lk1{-uk1.Y, uk1.X};
        // The tangents at the two girdle points cut the outline chord. For n = 4, r = 1, t = 0.5
        // and sh = 0.4 the girdle radius is 0.8, so sector 0 gets ia = (0.8, 0.2) and ib = (0.2,
        // 0.8).
        TPoint2 ia = Intersect(gk, lk, ck, ck1 - ck);
        TPoint2 ib = Intersect(gk1, lk1, ck, ck1 - ck);
        // Once the cuts meet or pass each other along the chord, both become the crossing of the
        // two tangents, which keeps the girdle outline from folding over itself.
        if (ManhattanDistance(ib, ck) <= ManhattanDistance(ia, ck)) ia = ib = Intersect(gk, lk, gk1, lk1);

        const TPoint2 tk = tableVertex(k), tk1 = tableVertex(k + 1);
        TPoint2 f = (1.0 / 6) * (gk + tk + tk1 + gk1 + ia + ib);
        // Positive v slides the point towards the middle of the table edge, negative v towards the
        // middle of the outline chord; 1 and -1 land exactly there.
        if (v > 0) f = (1 - v) * f + v * (0.5 * (tk + tk1));
        if (v < 0) f = (1 - std::fabs(v)) * f + std::fabs(v) * (0.5 * (ck + ck1));
        // Crown facet plane through C(k+1), C(k) at z = 0 and T(k) at z = a·H.
        const double ax = tk.X - ck1.X, ay = tk.Y - ck1.Y, az = a * h;
        const double bx = ck.X - ck1.X, by = ck.Y - ck1.Y;
        const double nx = ay * 0 - az * by, ny = az * bx - ax * 0, nz = ax * by - ay * bx;
        // Solves the plane equation for z at f. The plane is vertical when the table is as wide as
        // the outline (b = 1), and z then falls back to 0.
        double fz = nz == 0 ? 0 : -(nx * (f.X - ck1.X) + ny * (f.Y - ck1.Y)) / nz;
        double fx = f.X, fy = f.Y;
        if (p2 != 0) {
            // Dividing by the sum of absolute components makes the shift's own absolute components
            // add up to r·|p2|; a zero normal gives no shift.
            double sum = std::fabs(nx) + std::fabs(ny) + std::fabs(nz);
            if (sum == 0) sum = 1;
            const double s = r * p2 / sum;
            fx += s * nx;
            fy += s * ny;
            fz += s * nz;
        }
        if (k == 0) w.SetVertex(ix.G(0), gk.X, gk.Y, 0);
        // Each sector writes the girdle point it ends on; the last one ends on G(0), already
        // written by the first.
        if (k + 1 < n) w.SetVertex(ix.G(k + 1), gk1.X, gk1.Y, 0);
        w.SetVertex(ix.Ia(k), ia.X, ia.Y, 0);
        w.SetVertex(ix.Ib(k), ib.X, ib.Y, 0);
        w.SetVertex(ix.F(k), fx, fy, fz);
    }
    for (int k = 0; k < n; ++k) {
        const TPoint2 q = backRing ? backRadius * u(k) : TPoint2{};
        // Without a back ring these n slots are still filled, though no face uses them, so the
        // culet index stays the same.
        w.SetVertex(ix.Back + k, q.X, q.Y, backRing ? -a * bh : 0);
    }
    const int culet = ix.Back + n;
    w.SetVertex(culet, 0, 0, -a * bh);

    auto tv = [&](int k) { return table ? tableFirst + k % n : centre; };
    auto rv = [&](int k) { return backRing ? ix.Back + k % n : culet; };
    if (table)
        for (int k = 0; k < n; ++k)
            w.Face(tv(k + 1), tv(k), centre);
    for (int k = 0; k < n; ++k) {
        const int g = ix.G(k), g1 = ix.G(k + 1), f = ix.F(k), ia = ix.Ia(k), ib = ix.Ib(k);
        w.Face(g, tv(k), f);
        // Without a table both tv indices are the centre, so this triangle has no area but still
        // counts towards the 10n faces.
        w.Face(f, tv(k), tv(k + 1));
        w.Face(tv(k + 1), g1, f);
        w.Face(g1, ib, f);
        w.Face(f, ib, ia);
        w.Face(f, ia, g);
    }
    for (int k = 0; k < n; ++k) {
        const int g = ix.G(k), g1 = ix.G(k + 1), ia = ix.Ia(k), ib = ix.Ib(k);
        w.Face(g, ia, rv(k));
        w.Face(ia, ib, rv(k));
        // Likewise collapses to no area when rv gives the culet for both ends.
        w.Face(rv(k), ib, rv(k + 1));
        w.Face(g1, rv(k + 1), ib);
    }
    if (backRing)
        for (int k = 0; k < n; ++k)
            w.Face(culet, rv(k), rv(k + 1));
}

void BuildStar(TCrystalMesh& mesh, double a, int n, double h, double b, double p1, double v) {
    mesh = TCrystalMesh{};
    if (n < 3) return;
    const double t = a * b / 2;
    const bool table = t > 0;
    if (!AllocateCrystalMesh(mesh, table ? 4 * n + 2 : 2 * n + 2, table ? 8 * n : 6 * n)) return;
    // Maps v = 0.5 to 0, v = 1 to 1 and v = 0 to -1, the blend used for the inner corners.
    const double j = 2 * (v - 0.5);
    const double apexZ = a * (h + p1), tableZ = a * h;
    auto u = [n](int k) {
        const double phi = 2 * std::numbers::pi * (k % n) / n;
        return TPoint2{std::cos(phi), std::sin(phi)};
    };
    auto tableVertex = [&](int k) { return table ? t * u(k) : TPoint2{}; };

    TMeshWriter w(mesh, true);
    const int apex = w.Vertex(0, 0, apexZ);
    const int frontTable = w.NextVertex();
    if (table)
        for (int k = 0; k < n; ++k) {
            const TPoint2 q = tableVertex(k);
            w.Vertex(q.X, q.Y, tableZ);
        }
    const int tips = w.NextVertex();
    for (int k = 0; k < n; ++k) {
        const TPoint2 q = (a / 2) * u(k);
        w.Vertex(q.X, q.Y, 0);
    }
    const int inner = w.NextVertex();
    for (int k = 0; k < n; ++k) {
        const TPoint2 m = 0.5 * ((a / 2) * u(k) + (a / 2) * u(k + 1));
        const TPoint2 tm = 0.5 * (tableVertex(k) + tableVertex(k + 1));
        // At j = 0 the notch lies on the middle of the chord between two tips, at j = 1 on the
        // middle of the table edge (the axis without a table), and negative j pushes it outwards.
        const TPoint2 q = (1 - j) * m + j * tm;
        w.Vertex(q.X, q.Y, 0);
    }
    const int backTable = w.NextVertex();
    if (table)
        for (int k = 0; k < n; ++k) {
            const TPoint2 q = tableVertex(k);
            w.Vertex(q.X, q.Y, -tableZ);
        }
    const int backApex = w.Vertex(0, 0, -apexZ);

    // Without a table the front and back faces run straight to their apexes, and the middle
    // triangle of each three has no area.
    auto ft = [&](int k) { return table ? frontTable + k % n : apex; };
    auto bt = [&](int k) { return table ? backTable + k % n : backApex; };
    auto tip = [&](int k) { return tips + k % n; };
    auto in = [&](int k) { return inner + k % n; };
    if (table)
        for (int k = 0; k < n; ++k)
            w.Face(apex, ft(k + 1), ft(k));
    for (int k = 0; k < n; ++k) {
        w.Face(ft(k), in(k), tip(k));
        w.Face(ft(k + 1), in(k), ft(k));
        w.Face(ft(k + 1), tip(k + 1), in(k));
    }
    for (int k = 0; k < n; ++k) {
        // The back repeats the front with the winding reversed, since mirroring in z flips the
        // side a triangle faces. Both halves share the tips and inner corners at z = 0.
        w.Face(bt(k), tip(k), in(k));
        w.Face(bt(k + 1), bt(k), in(k));
        w.Face(bt(k + 1), in(k), tip(k + 1));
    }
    if (table)
        for (int k = 0; k < n; ++k)
            w.Face(backApex, bt(k), bt(k + 1));
    w.Finish();
}
