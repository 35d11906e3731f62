/*
 * Builds meshes from crystal shapes and inspects their vertex and face arrays. The helpers supply
 * a default shape, an owning mesh and mesh-wide checks for bitwise equality, signed volume and
 * closedness. The tests compare counts with formulas, compare shapes that fall back to or mirror
 * one another, and measure single vertices by index, so they depend on the order in which the
 * generators emit vertices. The last test makes page allocations fail, a setting that has to be
 * reset after each build.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "platform/sys/page_alloc.h"
#include "render/crystal/crystal_generators.h"

namespace {
// The catalogue defaults as fractions: Height 400, Side Height 0, Back Height 500,
// Base 300, Back Base 200, Peaks 0, Bevel 100.
TCrystalShape Defaults(int n = 5) {
    TCrystalShape s;
    s.Size = 200;
    s.VertexCount = n;
    s.Height = 0.4;
    s.SideHeight = 0;
    s.BackHeight = 0.5;
    s.Base = 0.3;
    s.BackBase = 0.2;
    s.Bevel = 0.1;
    return s;
}

// M is bound to Holder.Mesh, so Holder has to stay declared first, and a copy of TMesh would still
// refer to the original's mesh.
struct TMesh {
    TCrystalMeshHolder Holder;
    TCrystalMesh& M = Holder.Mesh;
    const float* V(int i) const { return M.Vertices + 3 * i; }
};

void Build(TMesh& m, int type, const TCrystalShape& s) {
    BuildCrystalMesh(m.M, type, s);
}

// Copying the indices lets EXPECT_EQ compare contents; the raw pointers would compare as
// addresses.
std::vector<int> Faces(const TCrystalMesh& m) {
    return std::vector<int>(m.Faces, m.Faces + 3 * m.FaceCount);
}

// A differing count returns from this helper before memcmp could read past the shorter array, but
// the calling test goes on. The vertices are compared as 12 bytes (three floats) each, so 0 and -0
// differ.
void ExpectSameMesh(const TCrystalMesh& a, const TCrystalMesh& b) {
    ASSERT_EQ(a.VertexCount, b.VertexCount);
    ASSERT_EQ(a.FaceCount, b.FaceCount);
    EXPECT_EQ(0, std::memcmp(a.Vertices, b.Vertices, 12 * static_cast<std::size_t>(a.VertexCount)));
    EXPECT_EQ(Faces(a), Faces(b));
}

// Six times the signed volume enclosed by the faces; negative when every
// face is wound with its cross product pointing into the solid.
double SignedVolume6(const TCrystalMesh& m) {
    // Each face adds the determinant of its corners, six times the signed volume of the
    // tetrahedron it forms with the origin. For (1,0,0), (0,1,0), (0,0,1) that is 1. The parts
    // outside the solid cancel only on a closed surface, so the sign is meaningful together with
    // IsClosed.
    double sum = 0;
    for (int j = 0; j < m.FaceCount; ++j) {
        const float* p = m.Vertices + 3 * m.Faces[3 * j];
        const float* q = m.Vertices + 3 * m.Faces[3 * j + 1];
        const float* r = m.Vertices + 3 * m.Faces[3 * j + 2];
        sum += p[0] * (double(q[1]) * r[2] - double(q[2]) * r[1]) -
               p[1] * (double(q[0]) * r[2] - double(q[2]) * r[0]) +
               p[2] * (double(q[0]) * r[1] - double(q[1]) * r[0]);
    }
    return sum;
}

// True when every edge is used once in each direction (a closed, consistently wound surface).
bool IsClosed(const TCrystalMesh& m) {
    // Face (0, 1, 2) enters the directed edges 0-1, 1-2 and 2-0, and the neighbour across the
    // first has to enter 1-0. A missing reverse edge means a hole, a count of 2 a neighbour wound
    // the wrong way. A mesh without faces passes.
    std::map<std::pair<int, int>, int> edges;
    for (int j = 0; j < m.FaceCount; ++j)
        for (int e = 0; e < 3; ++e)
            ++edges[{m.Faces[3 * j + e], m.Faces[3 * j + (e + 1) % 3]}];
    for (const auto& [edge, count] : edges)
        if (count != 1 || edges.count({edge.second, edge.first}) == 0 ||
            edges.at({edge.second, edge.first}) != 1)
            return false;
    return true;
}
} // namespace

// Except for type 17 the rows satisfy F = 2V - 4, the Euler relation for a closed triangle
// surface: type 10 at N = 5 has 12 vertices and 20 faces. Type 17 has one vertex more than that
// relation asks for, 33 for 60 faces.
TEST(CrystalGenerators, CountsOfEveryTypeAtThreeVertexCounts) {
    struct TCase {
        int Type;
        int (*Vertices)(int);
        int (*Faces)(int);
    };
    const TCase cases[] = {
        {7, [](int) { return 8; }, [](int) { return 12; }},
        {8, [](int) { return 24; }, [](int) { return 44; }},
        {9, [](int) { return 8; }, [](int) { return 12; }},
        {10, [](int n) { return 2 * n + 2; }, [](int n) { return 4 * n; }},
        {11, [](int n) { return 6 * n + 2; }, [](int n) { return 12 * n; }},
        {12, [](int n) { return 10 * n + 2; }, [](int n) { return 20 * n; }},
        {13, [](int) { return 5; }, [](int) { return 6; }},
        {14, [](int) { return 8; }, [](int) { return 12; }},
        {15, [](int n) { return n + 2; }, [](int n) { return 2 * n; }},
        {16, [](int n) { return 2 * n + 2; }, [](int n) { return 4 * n; }},
        {17, [](int n) { return 6 * n + 3; }, [](int n) { return 12 * n; }},
        {18, [](int n) { return 4 * n + 2; }, [](int n) { return 8 * n; }},
        {19, [](int) { return 14; }, [](int) { return 24; }},
        {20, [](int) { return 26; }, [](int) { return 48; }},
        {21, [](int) { return 74; }, [](int) { return 144; }},
    };
    for (const auto& c : cases)
        for (int n : {3, 5, 25}) {
            SCOPED_TRACE(testing::Message() << "type " << c.Type << " N " << n);
            TMesh m;
            Build(m, c.Type, Defaults(n));
            EXPECT_EQ(c.Vertices(n), m.M.VertexCount);
            EXPECT_EQ(c.Faces(n), m.M.FaceCount);
            for (int i = 0; i < 3 * m.M.FaceCount; ++i) {
                ASSERT_GE(m.M.Faces[i], 0);
                ASSERT_LT(m.M.Faces[i], m.M.VertexCount);
            }
        }
}

TEST(CrystalGenerators, EverySolidIsClosedAndWoundInward) {
    TCrystalShape s = Defaults(6);
    s.SideHeight = 0.5; // a front ring of its own for type 12
    for (int type = 7; type <= 21; ++type)
        for (double h : {0.4, -0.4}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " H " << h);
            s.Height = h;
            TMesh m;
            Build(m, type, s);
            EXPECT_TRUE(IsClosed(m.M));
            // The comparisons below are strict, so a solid collapsed to zero volume fails them as
            // well.
            const double volume = SignedVolume6(m.M);
            // The Star mirrors its positions but keeps its face list, so its windings turn
            // outward; the Diamond folds only its crown down, which encloses no volume sign.
            if (h < 0 && type == 18) {
                EXPECT_GT(volume, 0);
            } else if (!(h < 0 && type == 17)) {
                EXPECT_LT(volume, 0);
            }
        }
}

TEST(CrystalGenerators, NegativeHeightOfPrismsEqualsTheSwappedObject) {
    TCrystalShape s = Defaults(7);
    s.Peak1 = 0.15;
    s.Peak2 = -0.05;
    // Negating Height has to give the same bits as keeping it and exchanging the front and back
    // values. The pairs differ (0.3 and 0.2, 0.15 and -0.05), so a forgotten exchange would show.
    TCrystalShape neg = s;
    neg.Height = -s.Height;
    TCrystalShape swapped = s;
    std::swap(swapped.Base, swapped.BackBase);
    std::swap(swapped.Peak1, swapped.Peak2);
    for (int type : {10, 11}) {
        SCOPED_TRACE(type);
        TMesh a, b;
        Build(a, type, neg);
        Build(b, type, swapped);
        ExpectSameMesh(a.M, b.M);
    }
}

TEST(CrystalGenerators, ZeroBevelAndZeroBackFallBackToTheSimplerShape) {
    TCrystalShape s = Defaults(6);
    s.Peak1 = 0.1;
    s.Peak2 = 0.2;
    TCrystalShape noBevel = s;
    noBevel.Bevel = 0;
    TCrystalShape plain = s; // the plain prism carries B at the back, BB and Peak 2 at the front
    std::swap(plain.Base, plain.BackBase);
    std::swap(plain.Peak1, plain.Peak2);
    TCrystalShape noBack = s;
    noBack.BackBase = 0;
    TCrystalShape noBackHeight = s;
    noBackHeight.BackHeight = 0;

    struct TCase {
        int Type;
        TCrystalShape Shape;
        int SameAsType;
        TCrystalShape SameAsShape;
    };
    TCrystalShape plainNoBack = noBack;
    plainNoBack.Bevel = 0;
    // Two fallbacks in a row: without a back type 12 becomes type 11, and without a bevel that
    // becomes type 10 with bases and peaks exchanged. Base ends up 0 and BackBase 0.3.
    TCrystalShape plainOfNoBack = plainNoBack;
    std::swap(plainOfNoBack.Base, plainOfNoBack.BackBase);
    std::swap(plainOfNoBack.Peak1, plainOfNoBack.Peak2);
    const TCase cases[] = {
        {11, noBevel, 10, plain},
        {12, noBack, 11, noBack},
        {12, noBackHeight, 11, noBackHeight},
        {12, plainNoBack, 10, plainOfNoBack},
        {14, noBack, 13, noBack},
        {14, noBackHeight, 13, noBackHeight},
        {16, noBack, 15, noBack},
        {16, noBackHeight, 15, noBackHeight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type << " as " << c.SameAsType);
        TMesh a, b;
        Build(a, c.Type, c.Shape);
        Build(b, c.SameAsType, c.SameAsShape);
        ExpectSameMesh(a.M, b.M);
    }
    // Bevel 0 keeps the prism's size: front ring of radius a·B.
    TMesh m;
    Build(m, 11, noBevel);
    EXPECT_NEAR(std::hypot(m.V(1)[0], m.V(1)[1]), s.Size * s.Base, 1e-3);
}

TEST(CrystalGenerators, NegativeHeightMirrors) {
    TCrystalShape s = Defaults(5);
    s.SideHeight = 0.4;
    s.Peak1 = 0.1;
    // Types 12, 14 and 16 mirror front to back and keep outward windings.
    for (int type : {12, 14, 16}) {
        SCOPED_TRACE(type);
        TCrystalShape neg = s;
        neg.Height = -s.Height;
        TMesh a, b;
        Build(a, type, s);
        Build(b, type, neg);
        ASSERT_EQ(a.M.VertexCount, b.M.VertexCount);
        for (int i = 0; i < a.M.VertexCount; ++i) {
            EXPECT_EQ(a.V(i)[0], b.V(i)[0]);
            EXPECT_EQ(a.V(i)[1], b.V(i)[1]);
            EXPECT_EQ(a.V(i)[2], -b.V(i)[2]);
        }
        for (int j = 0; j < a.M.FaceCount; ++j) {
            // Mirroring alone would turn the solid inside out, so the winding is reversed with it:
            // (0, 1, 2) becomes (0, 2, 1).
            EXPECT_EQ(a.M.Faces[3 * j], b.M.Faces[3 * j]);
            EXPECT_EQ(a.M.Faces[3 * j + 1], b.M.Faces[3 * j + 2]);
        }
    }
    // The Star takes Height and Peak 1 with their signs and keeps its face list.
    TCrystalShape neg = s;
    neg.Height = -s.Height;
    neg.Peak1 = -s.Peak1;
    TMesh a, b;
    Build(a, 18, s);
    Build(b, 18, neg);
    EXPECT_EQ(Faces(a.M), Faces(b.M));
    for (int i = 0; i < a.M.VertexCount; ++i) {
        EXPECT_NEAR(a.V(i)[0], b.V(i)[0], 1e-3);
        EXPECT_NEAR(a.V(i)[1], b.V(i)[1], 1e-3);
        EXPECT_NEAR(a.V(i)[2], -b.V(i)[2], 1e-3);
    }
}

TEST(CrystalGenerators, PyramidFamilyGeometry) {
    TCrystalShape s = Defaults(5);
    // Gives k = 1.5 * 200 * 0.4 = 120. The blocks below change their own copies of s, so k keeps
    // belonging to the positive Height.
    const double a = s.Size, k = 1.5 * a * s.Height;
    {
        TMesh m; // Pyramid: apex at +K, base triangle with long sides 2a at -K
        Build(m, 13, s);
        EXPECT_NEAR(m.V(0)[2], k, 1e-3);
        EXPECT_NEAR(m.V(1)[2], -k, 1e-3);
        // Vertices 1 and 2 end a long side of 400. Vertices 1 and 3 lie 400 * 2 * 0.1 = 80 apart
        // in x, which is where Bevel enters.
        const double side = std::hypot(m.V(1)[0] - m.V(2)[0], m.V(1)[1] - m.V(2)[1]);
        EXPECT_NEAR(side, 2 * a, 1e-3);
        EXPECT_NEAR(m.V(1)[0] - m.V(3)[0], 2 * a * 2 * s.Bevel, 1e-3);
    }
    {
        TMesh m; // Pyramid Back without Back Base: the pyramid, tip still at +K
        TCrystalShape t = s;
        t.BackBase = 0;
        Build(m, 14, t);
        EXPECT_EQ(5, m.M.VertexCount);
        EXPECT_NEAR(m.V(0)[2], k, 1e-3);
    }
    {
        TMesh m; // negative Height: ring in front, tip behind, front centre beyond the ring
        TCrystalShape t = s;
        t.Height = -0.4;
        t.Peak1 = 0.25;
        Build(m, 15, t);
        // Peak 1 pushes the front centre 400 * 0.25 = 100 beyond the ring, to 220.
        EXPECT_NEAR(m.V(0)[2], k + 2 * a * 0.25, 1e-3);
        EXPECT_NEAR(m.V(1)[2], k, 1e-3);
        EXPECT_NEAR(m.V(m.M.VertexCount - 1)[2], -k, 1e-3);
    }
}

TEST(CrystalGenerators, FlatAndBevelDepthCases) {
    TCrystalShape s = Defaults(6);
    s.Height = 0;
    TMesh disc;
    Build(disc, 10, s);
    for (int i = 1; i <= 2 * s.VertexCount; ++i)
        EXPECT_NEAR(disc.V(i)[2], 0, 1e-3) << i;
    // Prism Multi-Facet Bevel keeps K' = a·|V| at Height 0, and with Bevel 0.8 over
    // Height 0.4 both bevel rings lie in z = 0.
    TMesh flat;
    // Height is still 0 and Bevel 0.1 here, so the front ring stands at 20. The shape is changed
    // in place afterwards, so the order of the builds matters.
    Build(flat, 11, s);
    EXPECT_NEAR(flat.V(1)[2], s.Size * s.Bevel, 1e-3);
    s.Height = 0.4;
    s.Bevel = 0.8;
    TMesh deep;
    Build(deep, 11, s);
    const int n = s.VertexCount;
    // For N = 6 these are indices 7 to 30, the four runs of N vertices after the front ring, which
    // itself moves out to 160.
    for (int i = 1 + n; i < 1 + 5 * n; ++i)
        EXPECT_NEAR(deep.V(i)[2], 0, 1e-3) << i;
    EXPECT_NEAR(deep.V(1)[2], 0.8 * s.Size, 1e-3);
}

TEST(CrystalGenerators, GemsWithoutTableOrBackRing) {
    struct TCase {
        int Type;
        double Base, BackBase;
        int Vertices, Faces; // for N = 5
    };
    // Against the full counts for N = 5, type 18 with Base 0 loses 10 vertices and 10 faces. Type
    // 17 loses 5 of both with Base 0, while BackBase 0 drops 5 faces and keeps the 33 vertices.
    const TCase cases[] = {
        {18, 0, 0.2, 12, 30}, {17, 0, 0.2, 28, 55},   {17, 0.3, 0, 33, 55},
        {17, 0, 0, 28, 50},   {17, 0.3, 0.2, 33, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.Type << " B " << c.Base << " BB " << c.BackBase);
        TCrystalShape s = Defaults(5);
        s.Base = c.Base;
        s.BackBase = c.BackBase;
        TMesh m;
        Build(m, c.Type, s);
        EXPECT_EQ(c.Vertices, m.M.VertexCount);
        EXPECT_EQ(c.Faces, m.M.FaceCount);
    }
    // Two corners enclose no area, so the mesh has to come back empty, without an array.
    for (int type : {17, 18}) {
        TMesh m;
        Build(m, type, Defaults(2));
        EXPECT_EQ(0, m.M.VertexCount);
        EXPECT_EQ(nullptr, m.M.Vertices);
    }
}

TEST(CrystalGenerators, CubeSolidsGeometry) {
    TCrystalShape s = Defaults();
    s.Peak1 = -0.2;
    s.Peak2 = 0.5;
    TMesh t;
    Build(t, 19, s);
    for (int i = 8; i < 14; ++i)
        EXPECT_NEAR(std::hypot(t.V(i)[0], t.V(i)[1], t.V(i)[2]), 0.6 * s.Size, 1e-3) << i;
    TMesh h;
    Build(h, 20, s);
    // Size / sqrt(2), about 141.4, is the distance from a cube's centre to the middle of an edge;
    // the factor 1.5 makes it about 212.1.
    for (int i = 14; i < 26; ++i)
        EXPECT_NEAR(std::hypot(h.V(i)[0], h.V(i)[1], h.V(i)[2]), 1.5 * s.Size / std::sqrt(2.0), 1e-3) << i;
    TMesh b;
    s.Bevel = 0.25;
    Build(b, 8, s);
    for (int i = 0; i < 24; ++i) {
        // The largest coordinate by magnitude has to be 100 for each vertex: they stay on the
        // faces of the cube, and the bevel does not shrink it.
        float m = 0;
        for (int c = 0; c < 3; ++c)
            m = std::max(m, std::fabs(b.V(i)[c]));
        EXPECT_FLOAT_EQ(m, s.Size / 2) << i;
    }
}

TEST(CrystalGenerators, AllocationFailureGivesAnEmptyMesh) {
    // With 0 the first page allocation fails. With 1 the second one does, so the block already
    // taken has to be given back.
    const long before = PageAllocLiveBlocks();
    for (int type = 7; type <= 21; ++type)
        for (long successes : {0L, 1L}) {
            PageAllocFailAfter(successes);
            TMesh m;
            Build(m, type, Defaults());
            // Reset before the checks, or the setting would carry over into later tests.
            PageAllocResetFailure();
            EXPECT_EQ(0, m.M.VertexCount) << type;
            EXPECT_EQ(0, m.M.FaceCount) << type;
            EXPECT_EQ(nullptr, m.M.Vertices);
        }
    EXPECT_EQ(before, PageAllocLiveBlocks());
}
