#include "render/crystal/crystal_generators.h"

void BuildCrystalMesh(TCrystalMesh& mesh, int objectType, double a, int n, double h, double sh, double bh,
                      double b, double bb, double p1, double p2, double v) {
    mesh = TCrystalMesh{};
    const double v2 = 2 * v;
    switch (objectType) {
    case 7:
        BuildCube(mesh, a);
        break;
    case 8:
        BuildCubeBevel(mesh, a, v);
        break;
    case 9:
        BuildPrism(mesh, a, h, v2, b, p1, p2);
        break;
    case 10:
        BuildPrismMultiFacet(mesh, a, n, h, b, bb, p1, p2);
        break;
    case 11:
        BuildPrismMultiFacetBevel(mesh, a, n, h, b, bb, p1, p2, v);
        break;
    case 12:
        BuildPrismMultiFacetBevelBack(mesh, a, n, h, sh, b, bb, bh, p1, p2, v);
        break;
    case 13:
        BuildPyramid(mesh, a, h, v2, p1);
        break;
    case 14:
        BuildPyramidBack(mesh, a, h, v2, bb, bh, p1);
        break;
    case 15:
        BuildPyramidMultiFacet(mesh, a, n, h, b, p1);
        break;
    case 16:
        BuildPyramidMultiFacetBack(mesh, a, n, h, b, bb, bh, p1);
        break;
    case 17:
        BuildDiamond(mesh, a, n, h, sh, b, bb, bh, p1, p2, v);
        break;
    case 18:
        BuildStar(mesh, a, n, h, b, p1, v);
        break;
    case 19:
        BuildTetrahexahedron(mesh, a, p1);
        break;
    case 20:
        BuildHexooctahedron(mesh, a, p1, p2);
        break;
    case 21:
        BuildResolit(mesh, a, p1, p2, b, sh);
        break;
    default:
        break;
    }
}
