/*
 * Runs model file bytes through the 3DS or VRML reader and then through one shared routine. That
 * routine collects the meshes that build, merges every second one by ticks and then the full set,
 * and traps on a face index outside the points. The message hook is replaced before a reader is
 * constructed.
 */
#include "tests/fuzz/fuzz_entries.h"

#include <memory>
#include <vector>

#include "meshport/figure.h"
#include "meshport/file3ds.h"
#include "meshport/message.h"
#include "meshport/vrml_reader.h"

namespace {

void BuildFigures(TFile3DS& reader) {
    std::vector<const TMesh3DS*> meshes;
    const int count = reader.MeshCount();
    for (int i = 0; i < count; ++i) {
        // Each mesh has its own try, so one that fails is left out and the rest still reach the
        // merge.
        try {
            meshes.push_back(reader.Mesh(i));
        } catch (const E3DSError&) {
        } catch (const EStreamError&) {
        }
    }
    reader.Mesh(count); // one past the end gives none
    {
        TFigure ticked;
        try {
            std::vector<bool> every(static_cast<std::size_t>(count), true);
            // Five meshes leave 0, 2 and 4 ticked.
            for (std::size_t i = 1; i < every.size(); i += 2) every[i] = false;
            MergeTickedMeshes(reader, every, ticked);
        } catch (const E3DSError&) {
        } catch (const EStreamError&) {
        }
        ReleaseFigure(ticked);
    }
    // Centring and scaling work on the figure in place, so each mode merges a new one.
    for (int mode = 0; mode < 3; ++mode) {
        TFigure figure;
        if (MergeMeshes(meshes, figure).Ok) {
            for (std::int32_t f = 0; f < figure.TriangleCount * 3; ++f)
                if (figure.Faces[f] < 0 || figure.Faces[f] >= figure.PointCount) __builtin_trap();
            CentreFigure(figure, static_cast<TCentring>(mode));
            ScaleFigure(figure, 70.0);
        }
        ReleaseFigure(figure);
    }
}

void Silence() {
    // The static initialiser runs once per process, so later inputs skip the installation.
    static const bool once = [] {
        SetMeshportMessageHook([](TMeshportAlert, const std::string&, const std::string&) {});
        return true;
    }();
    (void)once;
}

} // namespace

void FuzzRead3DS(const std::uint8_t* data, std::size_t size) {
    Silence();
    try {
        TFile3DS reader(TByteSource::FromMemory(data, size), "fuzz.3ds");
        BuildFigures(reader);
    } catch (const E3DSError&) {
    } catch (const EStreamError&) {
    }
}

void FuzzReadVRML(const std::uint8_t* data, std::size_t size) {
    Silence();
    try {
        TFileVRML reader(TByteSource::FromMemory(data, size), "fuzz.wrl");
        BuildFigures(reader);
    } catch (const EStreamError&) {
    }
}
