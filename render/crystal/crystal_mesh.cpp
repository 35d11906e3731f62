/*
 * Allocates, releases, rotates and perturbs the triangle mesh of one object. AllocateCrystalMesh
 * sets both arrays or neither, so no half-filled mesh comes out of it. Rotation and noise
 * overwrite the vertex array and leave the faces alone, so a caller that needs the earlier
 * positions must copy them first.
 */
#include "render/crystal/crystal_mesh.h"

#include <algorithm>
#include <cmath>

#include "platform/sys/page_alloc.h"

bool AllocateCrystalMesh(TCrystalMesh& mesh, int vertexCount, int faceCount) {
    mesh = TCrystalMesh{};
    if (vertexCount < 1 || faceCount < 1) return false;
    // A vertex is three floats and a face three 32-bit indices, 12 bytes either way; the count is
    // widened first so that the product is not computed in int.
    auto* vertices = static_cast<float*>(PageAlloc(static_cast<std::size_t>(vertexCount) * 12));
    auto* faces = static_cast<std::int32_t*>(PageAlloc(static_cast<std::size_t>(faceCount) * 12));
    if (!vertices || !faces) {
        PageFree(vertices);
        PageFree(faces);
        return false;
    }
    mesh.VertexCount = vertexCount;
    mesh.FaceCount = faceCount;
    mesh.Vertices = vertices;
    mesh.Faces = faces;
    return true;
}

void FreeCrystalMesh(TCrystalMesh& mesh) {
    PageFree(mesh.Vertices);
    PageFree(mesh.Faces);
    mesh = TCrystalMesh{};
}

void RotateMesh(TCrystalMesh& mesh, double angleX, double angleY, double angleZ) {
    if (mesh.VertexCount <= 0 || !mesh.Vertices) return;
    const double sx = std::sin(angleX), cx = std::cos(angleX);
    const double sy = std::sin(angleY), cy = std::cos(angleY);
    const double sz = std::sin(angleZ), cz = std::cos(angleZ);
    for (int i = 0; i < mesh.VertexCount; ++i) {
        float* v = mesh.Vertices + 3 * i;
        if (angleY != 0) {
            // Both old coordinates are read before either is written, since the second line still
            // needs the unrotated x.
            const double x = v[0], z = v[2];
            v[0] = static_cast<float>(x * cy - z * sy);
            v[2] = static_cast<float>(x * sy + z * cy);
        }
        if (angleX != 0) {
            const double y = v[1], z = v[2];
            v[1] = static_cast<float>(y * cx - z * sx);
            v[2] = static_cast<float>(y * sx + z * cx);
        }
        if (angleZ != 0) {
            const double x = v[0], y = v[1];
            v[0] = static_cast<float>(x * cz - y * sz);
            v[1] = static_cast<float>(y * cz + x * sz);
        }
    }
}

void ApplyVertexNoise(TCrystalMesh& mesh, double phase, double amount) {
    if (amount == 0 || !MeshIsDrawable(mesh)) return;
    const double limited = std::min(amount, 1.0);
    for (int j = 0; j < mesh.FaceCount; ++j) {
        if (!FaceIsValid(mesh, j)) continue;
        const std::int32_t* f = mesh.Faces + 3 * j;
        float* q0 = mesh.Vertices + 3 * f[0];
        float* q1 = mesh.Vertices + 3 * f[1];
        float* q2 = mesh.Vertices + 3 * f[2];
        // With amount 0.5, phase 0 and face 0, o is 0.5 and the first corner lands midway to the
        // second. A negative o pushes a corner away from the next one.
        const double o = limited * std::cos(phase + j);
        // Corners shared with earlier faces are read as those faces left them, so the result
        // depends on the face order.
        const double p0[3] = {q0[0], q0[1], q0[2]};
        const double p1[3] = {q1[0], q1[1], q1[2]};
        const double p2[3] = {q2[0], q2[1], q2[2]};
        float moved0[3];
        for (int c = 0; c < 3; ++c)
            moved0[c] = static_cast<float>((1 - o) * p0[c] + o * p1[c]);
        for (int c = 0; c < 3; ++c)
            q0[c] = moved0[c];
        for (int c = 0; c < 3; ++c)
            q1[c] = static_cast<float>((1 - o) * p1[c] + o * p2[c]);
        for (int c = 0; c < 3; ++c)
            q2[c] = static_cast<float>((1 - o) * p2[c] + o * moved0[c]);
    }
}
