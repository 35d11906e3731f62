#pragma once
// The procedural shapes of object types 7 (Cube) to 21 (Resolit). Every
// generator fills the mesh from scratch with arrays of the exact final size;
// an allocation failure leaves it empty.
#include "render/crystal/crystal_mesh.h"

/// The geometry of one object: a is the size in pixels, the rest are fractions
/// (parameter / 1000) except n, the vertex count.
struct TCrystalShape {
    double Size = 0;       ///< a
    int VertexCount = 3;   ///< N
    double Height = 0;     ///< H
    double SideHeight = 0; ///< SH
    double BackHeight = 0; ///< BH
    double Base = 0;       ///< B
    double BackBase = 0;   ///< BB
    double Peak1 = 0;      ///< P1
    double Peak2 = 0;      ///< P2
    double Bevel = 0;      ///< V (types 9, 13 and 14 use 2V)
};

/// Fills the mesh for object types 7 … 21; any other type gives an empty mesh.
void BuildCrystalMesh(TCrystalMesh& mesh, int objectType, double a, int n, double h, double sh, double bh,
                      double b, double bb, double p1, double p2, double v);
inline void BuildCrystalMesh(TCrystalMesh& mesh, int objectType, const TCrystalShape& s) {
    BuildCrystalMesh(mesh, objectType, s.Size, s.VertexCount, s.Height, s.SideHeight, s.BackHeight, s.Base,
                     s.BackBase, s.Peak1, s.Peak2, s.Bevel);
}

// The generators one by one (BuildCrystalMesh dispatches to them).
void BuildCube(TCrystalMesh& mesh, double a);
void BuildCubeBevel(TCrystalMesh& mesh, double a, double v);
void BuildPrism(TCrystalMesh& mesh, double a, double h, double v2, double b, double p1, double p2);
void BuildPrismMultiFacet(TCrystalMesh& mesh, double a, int n, double h, double b, double bb, double p1,
                          double p2);
void BuildPrismMultiFacetBevel(TCrystalMesh& mesh, double a, int n, double h, double b, double bb, double p1,
                               double p2, double v);
void BuildPrismMultiFacetBevelBack(TCrystalMesh& mesh, double a, int n, double h, double sh, double b,
                                   double bb, double bh, double p1, double p2, double v);
void BuildPyramid(TCrystalMesh& mesh, double a, double h, double v2, double p1);
void BuildPyramidBack(TCrystalMesh& mesh, double a, double h, double v2, double bb, double bh, double p1);
void BuildPyramidMultiFacet(TCrystalMesh& mesh, double a, int n, double h, double b, double p1);
void BuildPyramidMultiFacetBack(TCrystalMesh& mesh, double a, int n, double h, double b, double bb, double bh,
                                double p1);
void BuildDiamond(TCrystalMesh& mesh, double a, int n, double h, double sh, double b, double bb, double bh,
                  double p1, double p2, double v);
void BuildStar(TCrystalMesh& mesh, double a, int n, double h, double b, double p1, double v);
void BuildTetrahexahedron(TCrystalMesh& mesh, double a, double p1);
void BuildHexooctahedron(TCrystalMesh& mesh, double a, double p1, double p2);
void BuildResolit(TCrystalMesh& mesh, double a, double p1, double p2, double b, double sh);
