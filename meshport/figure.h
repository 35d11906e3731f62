#pragma once
// The triangle figure handed to the plug-in, and the steps that build it from
// a reader's meshes: merge the ticked meshes, centre, scale.
#include <cstdint>
#include <span>

#include <vector>

#include "meshport/mesh3ds.h"

class TFile3DS;

/// The figure record behind the library's exports. Arrays come from PageAlloc.
struct TFigure {
    std::int32_t PointCount = 0;    ///< 0 means there is no figure
    std::int32_t TriangleCount = 0;
    std::int32_t* Faces = nullptr;  ///< TriangleCount × 3 indices into Points, 0-based
    float* Points = nullptr;        ///< PointCount × 3 floats x, y, z
    double Scale = 0.0;
};

enum class TCentring : int {
    None = 0,    ///< "Do not  Center"
    MiniMax = 1, ///< "MiniMax Center": middle of the bounding box to the origin
    Average = 2, ///< "Average Center": mean point to the origin
};

struct TMergeResult {
    bool Ok = false;            ///< false: the arrays could not be allocated (figure left empty)
    std::int64_t DroppedFaces = 0; ///< faces with an index outside their own mesh's points
};

/// Releases both arrays and zeroes the counts.
void ReleaseFigure(TFigure& figure);

/// Replaces `merged` by the meshes in order: their points one after the other,
/// their faces with indices raised by the points appended before them. Faces
/// that point outside their own mesh are left out and counted.
TMergeResult MergeMeshes(std::span<const TMesh3DS* const> meshes, TFigure& merged);

/// Merges the meshes of `reader` whose entry in `ticked` is true (missing
/// entries count as unticked), in list order. Throws what reader.Mesh throws;
/// `merged` is then left empty.
TMergeResult MergeTickedMeshes(TFile3DS& reader, const std::vector<bool>& ticked, TFigure& merged);

/// Moves the figure so that the chosen centre lies at the origin.
void CentreFigure(TFigure& figure, TCentring mode);

/// Scales uniformly so that the largest absolute coordinate equals `scale`
/// (a figure at the origin only is left as it is).
void ScaleFigure(TFigure& figure, double scale);

/// Replaces `to` by fresh copies of `from`'s arrays; false when they cannot be allocated.
bool CopyFigure(const TFigure& from, TFigure& to);
