/*
 * Turns an object type and one common set of shape parameters into a mesh, passing on just the
 * values each shape uses. The mesh is reset first and then filled by the chosen generator; a type
 * without a generator leaves it empty, which MeshIsDrawable reports as nothing to draw.
 */
#include "render/crystal/crystal_generators.h"

#include "params/catalogue.h"

void BuildCrystalMesh(TCrystalMesh& mesh, int objectType, double a, int n, double h, double sh, double bh,
                      double b, double bb, double p1, double p2, double v) {
    // The reset drops the pointers without releasing them, so a mesh that still owns arrays must
    // go through FreeCrystalMesh first.
    mesh = TCrystalMesh{};
    const double v2 = 2 * v;
    switch (objectType) {
    case kObjCube:
        BuildCube(mesh, a);
        break;
    case kObjCubeBevel:
        BuildCubeBevel(mesh, a, v);
        break;
    case kObjPrism:
        BuildPrism(mesh, a, h, v2, b, p1, p2);
        break;
    case kObjPrismMultiFacet:
        BuildPrismMultiFacet(mesh, a, n, h, b, bb, p1, p2);
        break;
    case kObjPrismMultiFacetBevel:
        BuildPrismMultiFacetBevel(mesh, a, n, h, b, bb, p1, p2, v);
        break;
    case kObjPrismMultiFacetBevelAndBack:
        BuildPrismMultiFacetBevelBack(mesh, a, n, h, sh, b, bb, bh, p1, p2, v);
        break;
    case kObjPyramid:
        BuildPyramid(mesh, a, h, v2, p1);
        break;
    case kObjPyramidBack:
        BuildPyramidBack(mesh, a, h, v2, bb, bh, p1);
        break;
    case kObjPyramidMultiFacet:
        BuildPyramidMultiFacet(mesh, a, n, h, b, p1);
        break;
    case kObjPyramidMultiFacetAndBack:
        BuildPyramidMultiFacetBack(mesh, a, n, h, b, bb, bh, p1);
        break;
    case kObjDiamond:
        // The generators take these doubles in their own orders (here b, bb, bh, not bh, b, bb),
        // and the compiler cannot notice a swap.
        BuildDiamond(mesh, a, n, h, sh, b, bb, bh, p1, p2, v);
        break;
    case kObjStar:
        BuildStar(mesh, a, n, h, b, p1, v);
        break;
    case kObjTetrahexahedron:
        BuildTetrahexahedron(mesh, a, p1);
        break;
    case kObjHexooctahedron:
        BuildHexooctahedron(mesh, a, p1, p2);
        break;
    case kObjResolit:
        BuildResolit(mesh, a, p1, p2, b, sh);
        break;
    default:
        break;
    }
}
