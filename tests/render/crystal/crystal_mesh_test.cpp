/*
 * Exercises what happens to a mesh besides generation: rotation, vertex noise and loading a model
 * from the settings. Small arrays are wrapped as meshes so that expected values can be worked out
 * by hand, and many results are compared exactly, because rounding to float at each step is part
 * of the outcome. The model tests lay out settings, points and faces in one block, the form
 * LoadModelMesh reads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "params/settings.h"
#include "platform/sys/page_alloc.h"
#include "render/crystal/crystal_generators.h"
#include "render/crystal/model_mesh.h"

namespace {
// A mesh over caller-owned arrays (not page-allocated; never freed).
TCrystalMesh Wrap(std::vector<float>& v, std::vector<std::int32_t>& f) {
    // The mesh points into the vectors, so they have to outlive it and must not be resized
    // meanwhile.
    TCrystalMesh m;
    m.VertexCount = static_cast<int>(v.size() / 3);
    m.FaceCount = static_cast<int>(f.size() / 3);
    m.Vertices = v.data();
    m.Faces = f.data();
    return m;
}
} // namespace

TEST(RotateMesh, StepOrderAndSinglePrecision) {
    constexpr double q = 1.5707963267948966;
    struct TCase {
        double X, Y, Z;
        float Expect[3];
    };
    // Start at (1, 2, 3); quarter turns about one axis at a time, then all three
    // (y first, then x, then z).
    const TCase cases[] = {
        {q, 0, 0, {1, -3, 2}},
        {0, q, 0, {-3, 2, 1}},
        {0, 0, q, {-2, 1, 3}},
        {q, q, q, {1, -3, 2}},
    };
    // The last row goes from (1, 2, 3) to (-3, 2, 1) about y, (-3, -1, 2) about x and (1, -3, 2)
    // about z. Turning about x first would end at (3, -2, 1).
    for (const auto& c : cases) {
        std::vector<float> v = {1, 2, 3};
        std::vector<std::int32_t> f = {0, 0, 0};
        TCrystalMesh m = Wrap(v, f);
        RotateMesh(m, c.X, c.Y, c.Z);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], c.Expect[i], 1e-6) << c.X << c.Y << c.Z << " " << i;
    }
    // Zero angles leave every bit, also of values a turn would round.
    std::vector<float> v = {0.1f, -7.3f, 1e-30f};
    std::vector<std::int32_t> f = {0, 0, 0};
    const std::vector<float> before = v;
    TCrystalMesh m = Wrap(v, f);
    RotateMesh(m, 0, 0, 0);
    EXPECT_EQ(0, std::memcmp(before.data(), v.data(), 12));
    // Each step is stored as float before the next.
    std::vector<float> w = {1, 0, 0};
    TCrystalMesh mw = Wrap(w, f);
    RotateMesh(mw, 0, 0.3, 0.7);
    // After the y turn x is cos 0.3 rounded to float and y is still 0, so the z turn only scales
    // that rounded value. Carrying the double on could change the last bit.
    const float x1 = static_cast<float>(std::cos(0.3)), z1 = static_cast<float>(std::sin(0.3));
    (void)z1;
    EXPECT_EQ(w[0], static_cast<float>(double(x1) * std::cos(0.7)));
    EXPECT_EQ(w[1], static_cast<float>(double(x1) * std::sin(0.7)));
}

TEST(VertexNoise, ZeroAmountKeepsEveryBit) {
    for (int type = 7; type <= 21; ++type) {
        TCrystalShape s;
        s.Size = 123.4;
        s.VertexCount = 7;
        s.Height = 0.4;
        s.Base = 0.3;
        s.BackBase = 0.2;
        s.BackHeight = 0.5;
        s.Bevel = 0.1;
        TCrystalMeshHolder a, b;
        BuildCrystalMesh(a.Mesh, type, s);
        BuildCrystalMesh(b.Mesh, type, s);
        ApplyVertexNoise(b.Mesh, 17.3, 0);
        EXPECT_EQ(0, std::memcmp(a.Mesh.Vertices, b.Mesh.Vertices, 12 * std::size_t(a.Mesh.VertexCount)))
            << type;
    }
}

TEST(VertexNoise, MovesCornersInFaceOrder) {
    // Two faces sharing vertex 1; the second face sees the first one's moves.
    std::vector<float> v = {0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 10};
    std::vector<std::int32_t> f = {0, 1, 2, 1, 3, 2};
    TCrystalMesh m = Wrap(v, f);
    const double phase = 0.25, amount = 1.7; // amount is limited to 1
    ApplyVertexNoise(m, phase, amount);

    auto lerp = [](double o, double p, double q) { return static_cast<float>((1 - o) * p + o * q); };
    double p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0}, p2[3] = {0, 10, 0}, p3[3] = {0, 0, 10};
    // Face j moves its corners with weight cos(phase + j) at full amount: about 0.969 for face 0
    // and 0.315 for face 1.
    const double o0 = std::cos(phase), o1 = std::cos(phase + 1);
    float e0[3], e1[3], e2[3], e3[3];
    for (int c = 0; c < 3; ++c) {
        // Corners move in turn, each toward the next and the third toward the new place of the
        // first. e0 is about (9.69, 0, 0), and e2 is built from it, not from p0.
        e0[c] = lerp(o0, p0[c], p1[c]);
        e1[c] = lerp(o0, p1[c], p2[c]);
        e2[c] = lerp(o0, p2[c], e0[c]);
    }
    float g1[3], g3[3], g2[3];
    for (int c = 0; c < 3; ++c) {
        // The second face lists 1, 3, 2. It starts from the moved e1 and e2, while vertex 3 is
        // still in its original place.
        g1[c] = lerp(o1, e1[c], p3[c]);
        g3[c] = lerp(o1, p3[c], e2[c]);
        g2[c] = lerp(o1, e2[c], g1[c]);
        e3[c] = g3[c];
    }
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(v[c], e0[c]);
        EXPECT_EQ(v[3 + c], g1[c]);
        EXPECT_EQ(v[6 + c], g2[c]);
        EXPECT_EQ(v[9 + c], e3[c]);
    }
}

TEST(VertexNoise, SkipsFacesPointingPastTheVertices) {
    std::vector<float> v = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    // Index 7 is past the last vertex and -1 below the first. Such faces are skipped whole, so
    // their valid corners stay put too.
    std::vector<std::int32_t> f = {0, 1, 7, -1, 1, 2};
    const std::vector<float> before = v;
    TCrystalMesh m = Wrap(v, f);
    ApplyVertexNoise(m, 0, 0.5);
    EXPECT_EQ(before, v);
}

namespace {
// A settings handle with a model trailer, as the host keeps it.
struct TSettingsHandle {
    // The zeroed block holds the settings, then 12 bytes per point, then 12 per face; with 3
    // points the faces start 36 bytes after the settings. Bytes has to stay declared before Block,
    // whose initialiser uses it. The destructor frees Block, so a handle must not be copied.
    explicit TSettingsHandle(int points, int faces)
        : Bytes(kSettingsSize + 12 * std::size_t(points) + 12 * std::size_t(faces)),
          Block(static_cast<unsigned char*>(std::calloc(1, Bytes))) {
        Settings()->ModelLoaded = 1;
        Settings()->ModelPointCount = points;
        Settings()->ModelFaceCount = faces;
    }
    ~TSettingsHandle() { std::free(Block); }
    TLensSettings* Settings() { return reinterpret_cast<TLensSettings*>(Block); }
    float* Points() { return reinterpret_cast<float*>(Block + kSettingsSize); }
    std::int32_t* Faces(int points) {
        return reinterpret_cast<std::int32_t*>(Block + kSettingsSize + 12 * points);
    }
    std::size_t Bytes;
    unsigned char* Block;
};
} // namespace

TEST(LoadModelMesh, CopiesAndScalesTheTrailer) {
    TSettingsHandle handle(3, 2);
    const float points[9] = {100, 50, -25, -100, 0, 10, 0, -100, 100};
    const std::int32_t faces[6] = {0, 1, 2, 2, 1, 9};
    std::memcpy(handle.Points(), points, sizeof points);
    std::memcpy(handle.Faces(3), faces, sizeof faces);
    TCrystalMeshHolder m;
    LoadModelMesh(m.Mesh, handle.Settings(), 300);
    ASSERT_EQ(3, m.Mesh.VertexCount);
    ASSERT_EQ(2, m.Mesh.FaceCount);
    // Size 300 gives a factor of 3, so (100, 50, -25) becomes (300, -150, -75) with y negated.
    const double s = 300 * 0.01;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m.Mesh.Vertices[3 * i], static_cast<float>(points[3 * i] * s));
        EXPECT_EQ(m.Mesh.Vertices[3 * i + 1], static_cast<float>(-points[3 * i + 1] * s));
        EXPECT_EQ(m.Mesh.Vertices[3 * i + 2], static_cast<float>(points[3 * i + 2] * s));
    }
    EXPECT_EQ(0, std::memcmp(m.Mesh.Faces, faces, sizeof faces));
    // Face (2, 1, 9) is copied as it stands although there are 3 vertices; FaceIsValid is what
    // rejects it.
    EXPECT_TRUE(FaceIsValid(m.Mesh, 0));
    EXPECT_FALSE(FaceIsValid(m.Mesh, 1));
}

TEST(LoadModelMesh, NoModelGivesAnEmptyMesh) {
    struct TCase {
        int Loaded, Points, Faces;
        long FailAfter;
    };
    // The first four rows describe no usable model. The last one does, but its second page
    // allocation fails.
    const TCase cases[] = {{0, 3, 1, -1}, {1, 0, 1, -1}, {1, 3, 0, -1}, {1, -3, 1, -1}, {1, 3, 1, 1}};
    for (const auto& c : cases) {
        TSettingsHandle handle(3, 1);
        handle.Settings()->ModelLoaded = static_cast<std::uint8_t>(c.Loaded);
        handle.Settings()->ModelPointCount = c.Points;
        handle.Settings()->ModelFaceCount = c.Faces;
        const long live = PageAllocLiveBlocks();
        PageAllocFailAfter(c.FailAfter);
        TCrystalMeshHolder m;
        LoadModelMesh(m.Mesh, handle.Settings(), 100);
        PageAllocResetFailure();
        EXPECT_FALSE(MeshIsDrawable(m.Mesh));
        EXPECT_EQ(0, m.Mesh.VertexCount);
        // Checked while m is still in scope, so a failed load has to free its first block itself
        // and not leave it to the holder.
        EXPECT_EQ(live, PageAllocLiveBlocks());
    }
    TCrystalMeshHolder m;
    LoadModelMesh(m.Mesh, nullptr, 100);
    EXPECT_EQ(0, m.Mesh.VertexCount);
}
