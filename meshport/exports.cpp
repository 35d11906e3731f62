// The C exports of libmeshport.so over the one figure record, and the
// non-interactive import that fills it from a file.
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "meshport/figure_export.h"
#include "meshport/file3ds.h"
#include "meshport/message.h"
#ifndef MESHPORT_CONSOLE_ONLY
#include "meshport/model_dialog.h"
#endif
#include "meshport/meshport_api.h"
#include "meshport/model_kind.h"
#include "meshport/vrml_reader.h"

namespace {

/// Why the last file import failed; the caller reports it in its own words.
std::string& ImportFailure() {
    static std::string text;
    return text;
}

int Failed(int result, const std::string& why) {
    ImportFailure() = why;
    return result;
}

int BuildFromFile(const char* path, float scale, int centring) {
    if (!path || !std::isfinite(scale) || centring < MESHPORT_CENTRE_NONE || centring > MESHPORT_CENTRE_AVERAGE)
        return Failed(MESHPORT_ERROR_ARGUMENT, "bad arguments");
    const TModelKind kind = ModelKindOf(path);
    if (kind == TModelKind::None) return Failed(MESHPORT_ERROR_FILE_TYPE, "not a 3DS or VRML file");

    TFigure merged;
    TMergeResult merge;
    try {
        std::unique_ptr<TFile3DS> reader = OpenModelReader(path, kind);
        // The dialog shows what a broken VRML file held before the break; an import
        // without a dialog would pass a part off as the whole model.
        if (auto* vrml = dynamic_cast<TFileVRML*>(reader.get()); vrml && vrml->ReadFailed())
            return Failed(MESHPORT_ERROR_READ, vrml->ReadError());
        if (reader->MeshCount() == 0) return Failed(MESHPORT_ERROR_NO_MESHES, "it holds no mesh");
        merge = MergeTickedMeshes(*reader, std::vector<bool>(static_cast<std::size_t>(reader->MeshCount()), true), merged);
    } catch (const EFileOpenError& e) {
        return Failed(MESHPORT_ERROR_OPEN, e.what());
    } catch (const E3DSError& e) {
        return Failed(e.Kind() == E3DSError::OutOfMemory ? MESHPORT_ERROR_MEMORY : MESHPORT_ERROR_READ, e.what());
    } catch (const EStreamError& e) {
        return Failed(MESHPORT_ERROR_READ, e.what());
    } catch (const std::bad_alloc&) {
        return Failed(MESHPORT_ERROR_MEMORY, "out of memory");
    }
    if (!merge.Ok) return Failed(MESHPORT_ERROR_MEMORY, "out of memory");
    if (merge.DroppedFaces > 0)
        MeshportAlert(TMeshportAlert::Warning,
                      std::to_string(merge.DroppedFaces) + " faces left out: their point indices lie outside their mesh",
                      path);
    int result = MESHPORT_OK;
    if (merged.PointCount == 0)
        result = Failed(MESHPORT_ERROR_EMPTY, "its meshes hold no points");
    else {
        CentreFigure(merged, static_cast<TCentring>(centring));
        if (!PublishFigure(merged, scale)) result = Failed(MESHPORT_ERROR_MEMORY, "out of memory");
    }
    ReleaseFigure(merged);
    return result;
}

} // namespace

extern "C" {

void Get3DSFigure(float scale, const char* initialFolder) {
    ClearExportedFigure();
#ifndef MESHPORT_CONSOLE_ONLY
    if (!std::isfinite(scale)) return;
    try {
        TOpen3DSDialog dialog;
        dialog.InitialDir = initialFolder ? initialFolder : "";
        // The caller's window (the setup dialog) owns the open dialog and waits for it.
        if (dialog.Execute(GetActiveWindow()) && dialog.ObjectCount() > 0 &&
            !PublishFigure(dialog.MergedFigure(), scale))
            ClearExportedFigure();
    } catch (const std::exception& e) {
        MeshportAlert(TMeshportAlert::Error, e.what(), "Model import");
        ClearExportedFigure();
    }
#else
    (void)scale, (void)initialFolder; // the fuzz build has no window system: always Cancel
#endif
}

int32_t Get3DSNP(void) { return ExportedFigure().PointCount; }
int32_t Get3DSNTr(void) { return ExportedFigure().TriangleCount; }
float* Get3DSPointPtr(void) { return ExportedFigure().Points; }
int32_t* Get3DSFacePtr(void) { return ExportedFigure().Faces; }

// A stray index copies nothing rather than reading past the figure.
int32_t Get3DSPoint(uint16_t index, void* dest) {
    if (dest && ExportedFigure().Points && index < ExportedFigure().PointCount)
        std::memcpy(dest, ExportedFigure().Points + 3 * std::size_t{index}, 12);
    return index * 3;
}

int32_t Get3DSFace(uint16_t index, void* dest) {
    if (dest && ExportedFigure().Faces && index < ExportedFigure().TriangleCount)
        std::memcpy(dest, ExportedFigure().Faces + 3 * std::size_t{index}, 12);
    return index * 3;
}

int32_t Free3DSFigure(void) {
    TFigure& figure = ExportedFigure();
    const std::int32_t triangles = figure.TriangleCount;
    ReleaseFigure(figure);
    figure.TriangleCount = triangles; // only the point count says "no figure"
    return 0;
}

int Get3DSFigureFromFile(const char* path, float scale, int centring) {
    const TConsoleAlerts console;
    ClearExportedFigure();
    ImportFailure().clear();
    try {
        return BuildFromFile(path, scale, centring);
    } catch (const std::exception& e) {
        ClearExportedFigure();
        return Failed(MESHPORT_ERROR_READ, e.what());
    }
}

const char* Get3DSImportFailure(void) { return ImportFailure().c_str(); }

} // extern "C"
