#pragma once
// The triangle mesh of one faceted object, rebuilt for every object on every
// frame. Coordinates are pixels relative to the object centre: x to the right,
// y downward, z toward the viewer. For a face (p0, p1, p2) the cross product
// (p1 - p0) x (p2 - p0) points into the solid.
#include <cstdint>

struct TCrystalMesh {
    std::int32_t VertexCount = 0;
    std::int32_t FaceCount = 0;
    float* Vertices = nullptr;     ///< VertexCount × (x, y, z)
    std::int32_t* Faces = nullptr; ///< FaceCount × three vertex indices
};

/// Gives the mesh page-allocated arrays for the counts (contents zero). On an
/// allocation failure, or for a count below 1, the mesh is left empty.
bool AllocateCrystalMesh(TCrystalMesh& mesh, int vertexCount, int faceCount);
/// Releases the arrays and empties the mesh.
void FreeCrystalMesh(TCrystalMesh& mesh);
/// True when the mesh has vertices and faces to draw.
inline bool MeshIsDrawable(const TCrystalMesh& mesh) {
    return mesh.VertexCount > 0 && mesh.FaceCount > 0 && mesh.Vertices && mesh.Faces;
}
/// True when all three indices of face `face` name vertices of the mesh
/// (an imported model may carry faces that do not).
inline bool FaceIsValid(const TCrystalMesh& mesh, int face) {
    const std::int32_t* f = mesh.Faces + 3 * face;
    return f[0] >= 0 && f[0] < mesh.VertexCount && f[1] >= 0 && f[1] < mesh.VertexCount && f[2] >= 0 &&
           f[2] < mesh.VertexCount;
}

/// Owns a mesh for one scope.
class TCrystalMeshHolder {
  public:
    TCrystalMeshHolder() = default;
    TCrystalMeshHolder(const TCrystalMeshHolder&) = delete;
    TCrystalMeshHolder& operator=(const TCrystalMeshHolder&) = delete;
    ~TCrystalMeshHolder() { FreeCrystalMesh(Mesh); }
    TCrystalMesh Mesh;
};

/// Rotates every vertex in place: about y by angleY, then about x by angleX,
/// then about z by angleZ; a step whose angle is exactly 0 is skipped.
/// Coordinates are rounded to single precision after each step.
void RotateMesh(TCrystalMesh& mesh, double angleX, double angleY, double angleZ);

/// Vertex noise: for face j (in order) with o = min(amount, 1)·cos(phase + j), each corner moves
/// toward the next one by o (the third toward the already moved first). Nothing when amount is 0.
void ApplyVertexNoise(TCrystalMesh& mesh, double phase, double amount);
