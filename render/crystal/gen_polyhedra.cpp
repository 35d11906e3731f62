// Cube-based solids: Cube, Cube Bevel, Tetrahexahedron, Hexooctahedron, Resolit.
#include <array>
#include <utility>

#include "render/crystal/crystal_generators.h"
#include "render/crystal/mesh_writer.h"

namespace {
// Cube corners as signs of x, y, z.
constexpr int kCorner[8][3] = {{-1, 1, 1},  {1, 1, 1},  {1, -1, 1},  {-1, -1, 1},
                               {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}, {-1, -1, -1}};
constexpr int kCubeFaces[12][3] = {{0, 1, 2}, {0, 2, 3}, {1, 6, 2}, {1, 5, 6}, {0, 4, 5}, {0, 5, 1},
                                   {0, 3, 7}, {0, 7, 4}, {3, 2, 6}, {3, 6, 7}, {4, 6, 5}, {4, 7, 6}};
// The cube's faces as corner quads wound like the cube's triangles, in the order
// of the face-centre vertices: +z, +y, +x, -x, -y, -z.
constexpr int kQuad[6][4] = {{0, 1, 2, 3}, {0, 4, 5, 1}, {1, 5, 6, 2},
                             {0, 3, 7, 4}, {3, 2, 6, 7}, {4, 7, 6, 5}};
// Outward axis (0 x, 1 y, 2 z) and sign of each quad.
constexpr int kQuadAxis[6][2] = {{2, 1}, {1, 1}, {0, 1}, {0, -1}, {1, -1}, {2, -1}};
constexpr int kEdge[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                              {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

int EdgeIndex(int c0, int c1) {
    for (int e = 0; e < 12; ++e)
        if ((kEdge[e][0] == c0 && kEdge[e][1] == c1) || (kEdge[e][0] == c1 && kEdge[e][1] == c0)) return e;
    return 0;
}

void CubeCorners(TMeshWriter& w, double half) {
    for (const auto& c : kCorner)
        w.Vertex(c[0] * half, c[1] * half, c[2] * half);
}

void FaceCentres(TMeshWriter& w, double distance) {
    for (const auto& q : kQuadAxis) {
        double p[3] = {0, 0, 0};
        p[q[0]] = q[1] * distance;
        w.Vertex(p[0], p[1], p[2]);
    }
}

void EdgeMidpoints(TMeshWriter& w, double half, double scale) {
    for (const auto& e : kEdge) {
        double p[3];
        for (int i = 0; i < 3; ++i)
            p[i] = (kCorner[e[0]][i] + kCorner[e[1]][i]) * 0.5 * half * scale;
        w.Vertex(p[0], p[1], p[2]);
    }
}

// The eight boundary points of quad f: corner, edge midpoint, corner, ...
std::array<int, 8> Boundary(int f) {
    std::array<int, 8> b{};
    for (int i = 0; i < 4; ++i) {
        const int c0 = kQuad[f][i], c1 = kQuad[f][(i + 1) % 4];
        b[2 * i] = c0;
        b[2 * i + 1] = 14 + EdgeIndex(c0, c1);
    }
    return b;
}

// Unit-cube position of boundary point k of quad f (corners ±1, midpoints with one 0).
std::array<double, 3> BoundaryUnit(int f, int k) {
    const int c0 = kQuad[f][k / 2];
    std::array<double, 3> p{};
    for (int i = 0; i < 3; ++i)
        p[i] = kCorner[c0][i];
    if (k % 2) {
        const int c1 = kQuad[f][(k / 2 + 1) % 4];
        for (int i = 0; i < 3; ++i)
            p[i] = (kCorner[c0][i] + kCorner[c1][i]) * 0.5;
    }
    return p;
}

// Cube Bevel: vertex i of face square s, in face order -y, +x, +y, -x, +z, -z.
constexpr int kBevelAxis[6][2] = {{1, -1}, {0, 1}, {1, 1}, {0, -1}, {2, 1}, {2, -1}};
constexpr int kSquareSign[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};

void TangentAxes(int axis, int& t1, int& t2) {
    t1 = axis == 0 ? 1 : 0;
    t2 = axis == 2 ? 1 : 2;
}

// Position of square vertex (s, i) with the squares at half-width `w` on faces at distance 1.
std::array<double, 3> BevelPoint(int s, int i, double w) {
    std::array<double, 3> p{};
    int t1, t2;
    TangentAxes(kBevelAxis[s][0], t1, t2);
    p[kBevelAxis[s][0]] = kBevelAxis[s][1];
    p[t1] = kSquareSign[i][0] * w;
    p[t2] = kSquareSign[i][1] * w;
    return p;
}

struct TFaceTable {
    int Count = 0;
    int Faces[44][3];
};

// Orders (p0, p1, p2) so that (p1 - p0) x (p2 - p0) points into the solid,
// judged on the bevel at half depth.
void AddInward(TFaceTable& t, const int (&idx)[3]) {
    std::array<double, 3> p[3];
    for (int k = 0; k < 3; ++k)
        p[k] = BevelPoint(idx[k] / 4, idx[k] % 4, 0.5);
    double u[3], v[3], n[3], c[3];
    for (int i = 0; i < 3; ++i) {
        u[i] = p[1][i] - p[0][i];
        v[i] = p[2][i] - p[0][i];
        c[i] = p[0][i] + p[1][i] + p[2][i];
    }
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    int* f = t.Faces[t.Count++];
    f[0] = idx[0];
    f[1] = idx[1];
    f[2] = idx[2];
    if (n[0] * c[0] + n[1] * c[1] + n[2] * c[2] > 0) std::swap(f[1], f[2]);
}

TFaceTable MakeCubeBevelFaces() {
    TFaceTable t;
    for (int s = 0; s < 6; ++s) {
        AddInward(t, {4 * s, 4 * s + 1, 4 * s + 2});
        AddInward(t, {4 * s, 4 * s + 2, 4 * s + 3});
    }
    // One quad per cube edge: the two vertices of each square nearest the other square.
    for (int s1 = 0; s1 < 6; ++s1) {
        for (int s2 = s1 + 1; s2 < 6; ++s2) {
            const int ax1 = kBevelAxis[s1][0], ax2 = kBevelAxis[s2][0];
            if (ax1 == ax2) continue;
            const int third = 3 - ax1 - ax2;
            int near1[2] = {0, 0}, near2[2] = {0, 0};
            for (int i = 0; i < 4; ++i) {
                const auto p1 = BevelPoint(s1, i, 0.5), p2 = BevelPoint(s2, i, 0.5);
                if (p1[ax2] * kBevelAxis[s2][1] > 0) near1[p1[third] > 0] = 4 * s1 + i;
                if (p2[ax1] * kBevelAxis[s1][1] > 0) near2[p2[third] > 0] = 4 * s2 + i;
            }
            AddInward(t, {near1[0], near1[1], near2[1]});
            AddInward(t, {near1[0], near2[1], near2[0]});
        }
    }
    // One triangle per cube corner joining the three squares.
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2)
            for (int sz = -1; sz <= 1; sz += 2) {
                const int sign[3] = {sx, sy, sz};
                int idx[3], found = 0;
                for (int s = 0; s < 6; ++s) {
                    if (kBevelAxis[s][1] != sign[kBevelAxis[s][0]]) continue;
                    for (int i = 0; i < 4; ++i) {
                        const auto p = BevelPoint(s, i, 0.5);
                        if (p[0] * sx > 0 && p[1] * sy > 0 && p[2] * sz > 0) idx[found++] = 4 * s + i;
                    }
                }
                AddInward(t, {idx[0], idx[1], idx[2]});
            }
    return t;
}
} // namespace

void BuildCube(TCrystalMesh& mesh, double a) {
    if (!AllocateCrystalMesh(mesh, 8, 12)) return;
    TMeshWriter w(mesh, false);
    CubeCorners(w, a / 2);
    for (const auto& f : kCubeFaces)
        w.Face(f[0], f[1], f[2]);
}

void BuildCubeBevel(TCrystalMesh& mesh, double a, double v) {
    static const TFaceTable faces = MakeCubeBevelFaces();
    if (!AllocateCrystalMesh(mesh, 24, 44)) return;
    TMeshWriter w(mesh, false);
    const double half = a / 2;
    for (int s = 0; s < 6; ++s)
        for (int i = 0; i < 4; ++i) {
            const auto p = BevelPoint(s, i, 1 - v);
            w.Vertex(p[0] * half, p[1] * half, p[2] * half);
        }
    for (int j = 0; j < faces.Count; ++j)
        w.Face(faces.Faces[j][0], faces.Faces[j][1], faces.Faces[j][2]);
}

void BuildTetrahexahedron(TCrystalMesh& mesh, double a, double p1) {
    if (!AllocateCrystalMesh(mesh, 14, 24)) return;
    TMeshWriter w(mesh, false);
    CubeCorners(w, a / 2);
    FaceCentres(w, a / 2 * (1 - p1));
    for (int f = 0; f < 6; ++f)
        for (int i = 0; i < 4; ++i)
            w.Face(8 + f, kQuad[f][i], kQuad[f][(i + 1) % 4]);
}

void BuildHexooctahedron(TCrystalMesh& mesh, double a, double p1, double p2) {
    if (!AllocateCrystalMesh(mesh, 26, 48)) return;
    TMeshWriter w(mesh, false);
    CubeCorners(w, a / 2);
    FaceCentres(w, a / 2 * (1 - p1));
    EdgeMidpoints(w, a / 2, 1 + p2);
    for (int f = 0; f < 6; ++f) {
        const auto b = Boundary(f);
        for (int k = 0; k < 8; ++k)
            w.Face(8 + f, b[k], b[(k + 1) % 8]);
    }
}

void BuildResolit(TCrystalMesh& mesh, double a, double p1, double p2, double b, double sh) {
    if (!AllocateCrystalMesh(mesh, 74, 144)) return;
    TMeshWriter w(mesh, false);
    const double half = a / 2;
    CubeCorners(w, half);
    FaceCentres(w, half * (1 - p1));
    EdgeMidpoints(w, half, 1 + p2);
    // Octagon point k of a face lies between boundary points k and k+1, lifted
    // off the face plane by (a/2)·SH.
    for (int f = 0; f < 6; ++f) {
        const int axis = kQuadAxis[f][0], sign = kQuadAxis[f][1];
        for (int k = 0; k < 8; ++k) {
            const auto p = BoundaryUnit(f, k), q = BoundaryUnit(f, (k + 1) % 8);
            double o[3];
            for (int i = 0; i < 3; ++i)
                o[i] = half * b * (p[i] + q[i]) / 2;
            o[axis] = sign * half * (1 + sh);
            w.Vertex(o[0], o[1], o[2]);
        }
    }
    for (int f = 0; f < 6; ++f) {
        const auto bd = Boundary(f);
        const int centre = 8 + f, octagon = 26 + 8 * f;
        for (int k = 0; k < 8; ++k)
            w.Face(bd[k], bd[(k + 1) % 8], octagon + k);
        for (int k = 0; k < 8; ++k) {
            w.Face(centre, bd[k], octagon + k);
            w.Face(centre, octagon + k, bd[(k + 1) % 8]);
        }
    }
}
