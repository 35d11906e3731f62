#pragma once
// The imported model ("3D Object") as a mesh.
#include "render/crystal/crystal_mesh.h"

struct TLensSettings;

/// Copies the model trailer behind the settings record into the mesh and
/// scales it to the object size a (x·s, -y·s, z·s with s = a × 0.01). No model,
/// negative counts or a failed allocation give an empty mesh. The record's
/// trailer must hold the counts it states (the host entry checks the handle
/// size); face indices are copied as they are and checked where they are used.
void LoadModelMesh(TCrystalMesh& mesh, const TLensSettings* settings, double a);
