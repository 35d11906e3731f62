#pragma once
// Construction helpers shared by the shape generators: vertices are written in
// final coordinates, faces follow the ring rules (caps, ring-to-ring strips,
// ring-to-bevel-ring bands). A "turned" writer stores every vertex as it lies
// before the generators' closing quarter turn about x and applies that turn in
// Finish, so shapes built along y come out along z.
#include <cstdint>

#include "render/crystal/crystal_mesh.h"

class TMeshWriter {
  public:
    TMeshWriter(TCrystalMesh& mesh, bool turned) : Mesh(mesh), Turned(turned) {}

    /// Appends a vertex and returns its index.
    int Vertex(double x, double y, double z);
    /// Overwrites vertex `index` (used where slots are reserved ahead).
    void SetVertex(int index, double x, double y, double z);
    /// Appends the face (p0, p1, p2).
    void Face(int p0, int p1, int p2);
    int NextVertex() const { return VertexCursor; }

    /// N vertices (r·cos θk, r·sin θk, z), θk = -2πk/N. Returns the first index.
    int Ring(double r, double z, int n);
    /// The N-gon of circumradius r with every corner cut by the bevel fraction c: 2N vertices.
    int BevelRing(double r, double z, double c, int n);

    /// Fan (apex, ring[N-1], ring[0]), (apex, ring[0], ring[1]), ...
    void FrontCap(int apex, int ring, int n);
    /// Fan (ring[N-1], apex, ring[0]), (ring[0], apex, ring[1]), ...
    void BackCap(int apex, int ring, int n);
    /// (A[k], B[k], B[k+1]) and (A[k], B[k+1], A[k+1]) for each k, indices modulo m.
    void RingToRing(int a, int b, int m);
    /// Ring a (N) in front of bevel ring b (2N): edge trapezoids, then corner triangles.
    void RingToBevel(int a, int b, int n);
    /// Bevel ring a (2N) in front of ring b (N): the mirror image of RingToBevel.
    void BevelToRing(int a, int b, int n);

    /// Applies the closing turn of a turned writer.
    void Finish();

  private:
    TCrystalMesh& Mesh;
    bool Turned;
    int VertexCursor = 0;
    int FaceCursor = 0;
};

/// The closing turn about x of the ring-built generators (a truncated quarter turn).
inline constexpr double kGeneratorTurn = -1.5707963;

/// Mirrors the mesh through z = 0 and reverses every face's winding, so the
/// mirrored solid keeps outward-facing windings.
void MirrorMeshFrontToBack(TCrystalMesh& mesh);
