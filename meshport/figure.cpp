/*
 * Builds one indexed triangle figure out of separate meshes and then moves or scales its points in
 * place. Merging counts first, allocates both arrays at their exact size and fills them in a
 * second pass. The counts and pointers of a figure change together, through AllocateArrays and
 * ReleaseFigure, so a failed allocation leaves an empty figure and not a half-filled one.
 */
#include "meshport/figure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "meshport/file3ds.h"
#include "platform/sys/page_alloc.h"

namespace {

// Keeps every byte count of the arrays well inside 32-bit indices.
constexpr std::int64_t kMaxEntries = std::numeric_limits<std::int32_t>::max() / 3;

// The old arrays go first, so each failure path ends with an empty figure. An entry is three
// 4-byte values, hence 12 bytes; at the limit of 715827882 entries, three times the count still
// fits an int32. A count of zero leaves its pointer null.
bool AllocateArrays(TFigure& figure, std::int64_t points, std::int64_t triangles) {
    ReleaseFigure(figure);
    if (points > kMaxEntries || triangles > kMaxEntries) return false;
    if (points > 0) figure.Points = static_cast<float*>(PageAlloc(static_cast<std::size_t>(points) * 12));
    if (triangles > 0) figure.Faces = static_cast<std::int32_t*>(PageAlloc(static_cast<std::size_t>(triangles) * 12));
    if ((points > 0 && !figure.Points) || (triangles > 0 && !figure.Faces)) {
        ReleaseFigure(figure);
        return false;
    }
    figure.PointCount = static_cast<std::int32_t>(points);
    figure.TriangleCount = static_cast<std::int32_t>(triangles);
    return true;
}

bool FaceInside(const TFace3DS& face, const TMesh3DS& mesh) {
    return face.A < mesh.MeshPointCount && face.B < mesh.MeshPointCount && face.C < mesh.MeshPointCount;
}

} // namespace

// Nulling the pointers makes a second release harmless to the arrays already freed. Scale keeps
// its old value.
void ReleaseFigure(TFigure& figure) {
    PageFree(figure.Points);
    PageFree(figure.Faces);
    figure.Points = nullptr;
    figure.Faces = nullptr;
    figure.PointCount = figure.TriangleCount = 0;
}

// Both passes must skip the same null meshes and the same faces: the first sizes the arrays, the
// second writes without checking bounds again. The dropped count is filled in even when the
// allocation then fails.
TMergeResult MergeMeshes(std::span<const TMesh3DS* const> meshes, TFigure& merged) {
    TMergeResult result;
    std::int64_t points = 0, triangles = 0;
    for (const TMesh3DS* mesh : meshes) {
        if (!mesh) continue;
        points += std::min<std::size_t>(mesh->MeshPointCount, mesh->MeshPoints.size());
        for (std::size_t f = 0; f < mesh->MeshFaceCount && f < mesh->MeshFaces.size(); ++f)
            FaceInside(mesh->MeshFaces[f], *mesh) ? ++triangles : ++result.DroppedFaces;
    }
    if (!AllocateArrays(merged, points, triangles)) return result;

    std::int64_t base = 0, p = 0, t = 0;
    for (const TMesh3DS* mesh : meshes) {
        if (!mesh) continue;
        const std::size_t count = std::min<std::size_t>(mesh->MeshPointCount, mesh->MeshPoints.size());
        for (std::size_t i = 0; i < count; ++i, ++p) {
            merged.Points[3 * p] = mesh->MeshPoints[i].X;
            merged.Points[3 * p + 1] = mesh->MeshPoints[i].Y;
            merged.Points[3 * p + 2] = mesh->MeshPoints[i].Z;
        }
        for (std::size_t f = 0; f < mesh->MeshFaceCount && f < mesh->MeshFaces.size(); ++f) {
            const TFace3DS& face = mesh->MeshFaces[f];
            if (!FaceInside(face, *mesh)) continue;
            merged.Faces[3 * t] = static_cast<std::int32_t>(base + face.A);
            merged.Faces[3 * t + 1] = static_cast<std::int32_t>(base + face.B);
            merged.Faces[3 * t + 2] = static_cast<std::int32_t>(base + face.C);
            ++t;
        }
        // Raised only after the mesh's faces are written, since their indices are relative to its
        // own first point. After a mesh of 8 points, face 0, 1, 2 of the next one becomes 8, 9,
        // 10.
        base += static_cast<std::int64_t>(count);
    }
    result.Ok = true;
    return result;
}

// The collected pointers still belong to the reader, which must outlive the merge. A null from
// Mesh is passed on and skipped there.
TMergeResult MergeTickedMeshes(TFile3DS& reader, const std::vector<bool>& ticked, TFigure& merged) {
    std::vector<const TMesh3DS*> meshes;
    try {
        const int count = reader.MeshCount();
        for (int i = 0; i < count && static_cast<std::size_t>(i) < ticked.size(); ++i)
            if (ticked[static_cast<std::size_t>(i)]) meshes.push_back(reader.Mesh(i));
    } catch (...) {
        ReleaseFigure(merged);
        throw;
    }
    return MergeMeshes(meshes, merged);
}

// For x values 1, 5 and 6, MiniMax subtracts 3.5 and any other mode the mean, 4. The centre is
// worked out in full before a point moves, and in double so that long sums lose little precision.
void CentreFigure(TFigure& figure, TCentring mode) {
    if (figure.PointCount <= 0 || mode == TCentring::None) return;
    const std::size_t n = static_cast<std::size_t>(figure.PointCount);
    double centre[3];
    if (mode == TCentring::MiniMax) {
        for (int axis = 0; axis < 3; ++axis) {
            double lo = figure.Points[axis], hi = lo;
            for (std::size_t i = 1; i < n; ++i) {
                const double v = figure.Points[3 * i + axis];
                lo = std::min(lo, v), hi = std::max(hi, v);
            }
            centre[axis] = (lo + hi) / 2;
        }
    } else {
        for (int axis = 0; axis < 3; ++axis) {
            double sum = 0;
            for (std::size_t i = 0; i < n; ++i) sum += figure.Points[3 * i + axis];
            centre[axis] = sum / static_cast<double>(n);
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        for (int axis = 0; axis < 3; ++axis)
            figure.Points[3 * i + axis] = static_cast<float>(figure.Points[3 * i + axis] - centre[axis]);
}

// With a largest absolute coordinate of 4 and a scale of 2, each value is multiplied by 0.5. An
// all-zero or empty figure takes 1 as its largest value, which avoids dividing by zero.
void ScaleFigure(TFigure& figure, double scale) {
    const std::size_t values = static_cast<std::size_t>(std::max(figure.PointCount, 0)) * 3;
    double largest = 0;
    for (std::size_t i = 0; i < values; ++i) largest = std::max(largest, std::fabs(double{figure.Points[i]}));
    if (largest == 0) largest = 1;
    const double factor = scale / largest;
    for (std::size_t i = 0; i < values; ++i) figure.Points[i] = static_cast<float>(figure.Points[i] * factor);
}

bool CopyFigure(const TFigure& from, TFigure& to) {
    // Without this test a self-copy would release the very arrays it is about to read.
    if (&from == &to) return true;
    if (!AllocateArrays(to, from.PointCount, from.TriangleCount)) return false;
    if (from.PointCount > 0) std::memcpy(to.Points, from.Points, static_cast<std::size_t>(from.PointCount) * 12);
    if (from.TriangleCount > 0) std::memcpy(to.Faces, from.Faces, static_cast<std::size_t>(from.TriangleCount) * 12);
    to.Scale = from.Scale;
    return true;
}
