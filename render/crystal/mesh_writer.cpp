/*
 * Fills an already allocated mesh through two cursors, one for vertices and one for faces. The
 * vertex methods return the index of their first vertex, and the cap and band methods take those
 * indices to emit faces, so rings come before the faces that join them. Finish belongs after the
 * last vertex, since it turns the whole mesh, and MirrorMeshFrontToBack works on the finished
 * result.
 */
#include "render/crystal/mesh_writer.h"

#include <cmath>
#include <numbers>
#include <utility>

int TMeshWriter::Vertex(double x, double y, double z) {
    SetVertex(VertexCursor, x, y, z);
    return VertexCursor++;
}

void TMeshWriter::SetVertex(int index, double x, double y, double z) {
    // An index out of range writes nothing, yet Vertex still advances its cursor, so later indices
    // keep their meaning.
    if (index < 0 || index >= Mesh.VertexCount) return;
    float* v = Mesh.Vertices + 3 * index;
    v[0] = static_cast<float>(x);
    if (Turned) {
        v[1] = static_cast<float>(-z);
        v[2] = static_cast<float>(y);
    } else {
        v[1] = static_cast<float>(y);
        v[2] = static_cast<float>(z);
    }
}

void TMeshWriter::Face(int p0, int p1, int p2) {
    // Surplus faces are dropped silently, so a generator must allocate exactly as many as its caps
    // and bands emit.
    if (FaceCursor >= Mesh.FaceCount) return;
    std::int32_t* f = Mesh.Faces + 3 * FaceCursor++;
    f[0] = p0;
    f[1] = p1;
    f[2] = p2;
}

int TMeshWriter::Ring(double r, double z, int n) {
    const int first = VertexCursor;
    for (int k = 0; k < n; ++k) {
        const double theta = -2 * std::numbers::pi * k / n;
        Vertex(r * std::cos(theta), r * std::sin(theta), z);
    }
    return first;
}

int TMeshWriter::BevelRing(double r, double z, double c, int n) {
    const int first = VertexCursor;
    const double alpha = std::atan(c / (2 - c));
    // Each point lies r(1 - c/2) along its corner's direction and rc/2 to the side. With n = 4, r
    // = 100 and c = 0.5, the first two are (75, -25) and (25, -75).
    const double e = (1 - c / 2) * r / std::cos(alpha);
    for (int k = 0; k < n; ++k) {
        const double theta = -2 * std::numbers::pi * k / n;
        const double next = -2 * std::numbers::pi * (k + 1) / n;
        Vertex(e * std::cos(theta - alpha), e * std::sin(theta - alpha), z);
        Vertex(e * std::cos(next + alpha), e * std::sin(next + alpha), z);
    }
    return first;
}

void TMeshWriter::FrontCap(int apex, int ring, int n) {
    // Adding n before the modulo keeps the index from going negative at k = 0.
    for (int k = 0; k < n; ++k)
        Face(apex, ring + (k + n - 1) % n, ring + k);
}

void TMeshWriter::BackCap(int apex, int ring, int n) {
    for (int k = 0; k < n; ++k)
        Face(ring + (k + n - 1) % n, apex, ring + k);
}

void TMeshWriter::RingToRing(int a, int b, int m) {
    for (int k = 0; k < m; ++k) {
        const int k1 = (k + 1) % m;
        Face(a + k, b + k, b + k1);
        Face(a + k, b + k1, a + k1);
    }
}

void TMeshWriter::RingToBevel(int a, int b, int n) {
    const int m = 2 * n;
    for (int k = 0; k < n; ++k) {
        const int ak1 = a + (k + 1) % n;
        Face(a + k, b + 2 * k, b + 2 * k + 1);
        Face(a + k, b + 2 * k + 1, ak1);
    }
    // Corner k is cut between bevel vertices 2k - 1 and 2k; for k = 0 the first wraps to m - 1.
    for (int k = 0; k < n; ++k)
        Face(a + k, b + (2 * k + m - 1) % m, b + 2 * k);
}

void TMeshWriter::BevelToRing(int a, int b, int n) {
    const int m = 2 * n;
    for (int k = 0; k < n; ++k) {
        const int bk1 = b + (k + 1) % n;
        Face(a + 2 * k, b + k, bk1);
        Face(a + 2 * k, bk1, a + 2 * k + 1);
    }
    for (int k = 0; k < n; ++k)
        Face(a + (2 * k + m - 1) % m, b + k, a + 2 * k);
}

void TMeshWriter::Finish() {
    if (Turned) RotateMesh(Mesh, kGeneratorTurn, 0, 0);
}

void MirrorMeshFrontToBack(TCrystalMesh& mesh) {
    for (int i = 0; i < mesh.VertexCount; ++i)
        mesh.Vertices[3 * i + 2] = -mesh.Vertices[3 * i + 2];
    for (int j = 0; j < mesh.FaceCount; ++j)
        std::swap(mesh.Faces[3 * j + 1], mesh.Faces[3 * j + 2]);
}
