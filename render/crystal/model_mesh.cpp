/*
 * Loads the model's points and faces into a mesh and scales the points in place.
 */
#include "render/crystal/model_mesh.h"

#include <cstring>

#include "params/settings.h"

void LoadModelMesh(TCrystalMesh& mesh, const TLensSettings* settings, double a) {
    // Cleared first, so the early returns below leave no old mesh behind.
    mesh = TCrystalMesh{};
    if (!settings || settings->ModelLoaded == 0) return;
    const int points = settings->ModelPointCount;
    const int faces = settings->ModelFaceCount;
    if (points <= 0 || faces <= 0) return;
    if (!AllocateCrystalMesh(mesh, points, faces)) return;
    std::memcpy(mesh.Vertices, ModelPoints(*settings), static_cast<std::size_t>(points) * 12);
    std::memcpy(mesh.Faces, ModelFaces(*settings), static_cast<std::size_t>(faces) * 12);
    const double s = a * 0.01;
    for (int i = 0; i < points; ++i) {
        float* v = mesh.Vertices + 3 * i;
        v[0] = static_cast<float>(v[0] * s);
        // Only y changes sign: with a = 150, (10, 20, 30) becomes (15, -30, 45).
        v[1] = static_cast<float>(-v[1] * s);
        v[2] = static_cast<float>(v[2] * s);
    }
}
