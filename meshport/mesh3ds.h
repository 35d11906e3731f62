#pragma once
// One mesh of a model file as the readers deliver it (3DS and VRML alike).
#include <cstdint>
#include <string>
#include <vector>

#include "meshport/chunk3ds.h"

struct TMesh3DS {
    std::string MeshName;
    std::uint16_t MeshPointCount = 0;
    std::vector<TPoint3DS> MeshPoints; ///< MeshPointCount entries
    std::uint16_t MeshFaceCount = 0;
    std::vector<TFace3DS> MeshFaces;   ///< MeshFaceCount entries, indices as stored
};
