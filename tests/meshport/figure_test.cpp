// Merging ticked meshes into one figure, centring and scaling.
#include <gtest/gtest.h>

#include "meshport/figure.h"
#include "meshport/file3ds.h"
#include "platform/sys/page_alloc.h"
#include "tests/meshport/meshport_test_support.h"

namespace {

// The counts are taken before the lists are moved, since a moved-from vector no longer promises
// its size. They are 16 bits wide, so a list may hold at most 65535 entries for count and list to
// agree.
TMesh3DS MakeMesh(std::vector<TPoint3DS> points, std::vector<TFace3DS> faces) {
    TMesh3DS m;
    m.MeshPointCount = static_cast<std::uint16_t>(points.size());
    m.MeshPoints = std::move(points);
    m.MeshFaceCount = static_cast<std::uint16_t>(faces.size());
    m.MeshFaces = std::move(faces);
    return m;
}

std::vector<float> PointsOf(const TFigure& f) { return {f.Points, f.Points + 3 * f.PointCount}; }
std::vector<std::int32_t> FacesOf(const TFigure& f) { return {f.Faces, f.Faces + 3 * f.TriangleCount}; }

} // namespace

TEST(Figure, MergeOffsetsIndicesAndDropsFacesOutsideTheirMesh) {
    const TMesh3DS a = MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 7}, {2, 1, 0, 0}});
    // Index 2 exists in the merged figure but not in this mesh: dropped.
    const TMesh3DS b = MakeMesh({{5, 5, 5}, {6, 6, 6}}, {{1, 0, 1, 0}, {0, 1, 2, 0}});
    const TMesh3DS noPoints = MakeMesh({}, {{0, 0, 0, 0}});
    // The mesh without points adds nothing to the offset, so b's points still start at 3. Its face
    // 0, 0, 0 names a point it does not hold; that face and b's 0, 1, 2 are the two dropped ones.
    const TMesh3DS* ticked[] = {&a, &noPoints, &b};
    TFigure merged;
    const TMergeResult result = MergeMeshes(ticked, merged);
    ASSERT_TRUE(result.Ok);
    EXPECT_EQ(result.DroppedFaces, 2);
    ASSERT_EQ(merged.PointCount, 5);
    ASSERT_EQ(merged.TriangleCount, 3);
    EXPECT_EQ(PointsOf(merged), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 6, 6, 6}));
    // b's face 1, 0, 1 moves up by the three points of a to 4, 3, 4. A face that repeats an index
    // is kept, while the flags, such as the 7 in a's first face, are left out.
    EXPECT_EQ(FacesOf(merged), (std::vector<std::int32_t>{0, 1, 2, 2, 1, 0, 4, 3, 4}));

    // Merging again replaces the arrays; nothing ticked gives an empty figure.
    const long live = PageAllocLiveBlocks();
    EXPECT_TRUE(MergeMeshes({}, merged).Ok);
    EXPECT_EQ(merged.PointCount, 0);
    EXPECT_EQ(merged.TriangleCount, 0);
    EXPECT_EQ(PageAllocLiveBlocks(), live - 2);
    ReleaseFigure(merged);
}

TEST(Figure, AllocationFailureLeavesAnEmptyFigure) {
    const TMesh3DS a = MakeMesh({{1, 2, 3}}, {{0, 0, 0, 0}});
    const TMesh3DS* ticked[] = {&a};
    TFigure merged;
    PageAllocFailAfter(1); // the points succeed, the faces do not
    const TMergeResult result = MergeMeshes(ticked, merged);
    PageAllocResetFailure();
    EXPECT_FALSE(result.Ok);
    EXPECT_EQ(merged.PointCount, 0);
    // The points block was obtained before the faces failed, yet the figure must not keep it.
    EXPECT_EQ(merged.Points, nullptr);
    EXPECT_EQ(merged.Faces, nullptr);
}

TEST(Figure, CentringModes) {
    // Bounding box middle (2, 5, -1.5); mean (1.25, 3.5, -1.5).
    const TMesh3DS a = MakeMesh({{0, 2, -3}, {0, 2, 0}, {1, 2, 0}, {4, 8, -3}}, {});
    const TMesh3DS* ticked[] = {&a};
    struct TCase {
        TCentring Mode;
        std::vector<float> Want;
    };
    // Middle and mean differ in X and Y, so mixed-up modes show. The first point 0, 2, -3 becomes
    // 0 - 2, 2 - 5, -3 + 1.5 with MiniMax and 0 - 1.25, 2 - 3.5, -3 + 1.5 with Average.
    const TCase cases[] = {
        {TCentring::None, {0, 2, -3, 0, 2, 0, 1, 2, 0, 4, 8, -3}},
        {TCentring::MiniMax, {-2, -3, -1.5, -2, -3, 1.5, -1, -3, 1.5, 2, 3, -1.5}},
        {TCentring::Average, {-1.25, -1.5, -1.5, -1.25, -1.5, 1.5, -0.25, -1.5, 1.5, 2.75, 4.5, -1.5}},
    };
    // CentreFigure moves the points in place, so each mode starts from a fresh merge.
    for (const TCase& c : cases) {
        TFigure f;
        ASSERT_TRUE(MergeMeshes(ticked, f).Ok);
        CentreFigure(f, c.Mode);
        EXPECT_EQ(PointsOf(f), c.Want) << static_cast<int>(c.Mode);
        ReleaseFigure(f);
    }
    // One triangle with average centring sits on its centroid.
    const TMesh3DS tri = MakeMesh({{0, 0, 0}, {3, 0, 0}, {0, 6, 3}}, {{0, 1, 2, 0}});
    const TMesh3DS* one[] = {&tri};
    TFigure f;
    ASSERT_TRUE(MergeMeshes(one, f).Ok);
    CentreFigure(f, TCentring::Average);
    // The centroid is (1, 2, 1), so 3, 0, 0 becomes 2, -2, -1.
    EXPECT_EQ(PointsOf(f), (std::vector<float>{-1, -2, -1, 2, -2, -1, -1, 4, 2}));
    ReleaseFigure(f);
}

TEST(Figure, ScaleToTheLargestAbsoluteCoordinate) {
    const TMesh3DS a = MakeMesh({{1, -4, 2}, {0.5f, 3, -2}}, {});
    const TMesh3DS origin = MakeMesh({{0, 0, 0}, {0, 0, 0}}, {});
    const TMesh3DS* ticked[] = {&a};
    const TMesh3DS* atOrigin[] = {&origin};
    TFigure f;
    ASSERT_TRUE(MergeMeshes(ticked, f).Ok);
    ScaleFigure(f, 70.0);
    // The largest absolute value is 4, from -4, so the factor is 70 / 4 = 17.5 and signs survive:
    // -4 becomes -70.
    EXPECT_EQ(PointsOf(f), (std::vector<float>{17.5f, -70, 35, 8.75f, 52.5f, -35}));
    ASSERT_TRUE(MergeMeshes(atOrigin, f).Ok);
    ScaleFigure(f, 70.0); // M = 1: stays at the origin
    EXPECT_EQ(PointsOf(f), (std::vector<float>(6, 0.0f)));

    TFigure copy;
    f.Scale = 3;
    ASSERT_TRUE(CopyFigure(f, copy));
    // The copy owns its own arrays, so both figures need a release.
    EXPECT_NE(copy.Points, f.Points);
    EXPECT_EQ(PointsOf(copy), PointsOf(f));
    EXPECT_EQ(copy.Scale, 3);
    ReleaseFigure(copy);
    ReleaseFigure(f);
}

TEST(Figure, OnlyTickedMeshesOfAReaderAreMerged) {
    const TBytes file = ModelFile({MeshObject("A", {Chunk(0x4110, PointData({{1, 1, 1}}))}),
                                   MeshObject("B", {Chunk(0x4110, PointData({{2, 2, 2}}))}),
                                   MeshObject("C", {Chunk(0x4110, PointData({{3, 3, 3}, {4, 4, 4}})),
                                                    Chunk(0x4120, FaceData({{0, 1, 1, 0}}))})});
    TFile3DS reader(TByteSource::FromMemory(file), "ticks.3ds");
    TFigure f;
    ASSERT_TRUE(MergeTickedMeshes(reader, {true, false, true}, f).Ok);
    EXPECT_EQ(PointsOf(f), (std::vector<float>{1, 1, 1, 3, 3, 3, 4, 4, 4}));
    // B is unticked and adds no offset: C's face 0, 1, 1 moves up only by A's single point.
    EXPECT_EQ(FacesOf(f), (std::vector<std::int32_t>{1, 2, 2}));
    ASSERT_TRUE(MergeTickedMeshes(reader, {false, true}, f).Ok); // C has no entry: unticked
    EXPECT_EQ(PointsOf(f), (std::vector<float>{2, 2, 2}));
    ASSERT_TRUE(MergeTickedMeshes(reader, {}, f).Ok);
    EXPECT_EQ(f.PointCount, 0);
    ReleaseFigure(f);
}
