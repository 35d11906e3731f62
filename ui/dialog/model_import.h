#pragma once
// Model import from the setup dialog: the model library's open dialog builds a
// figure, which is appended behind the settings record in a grown handle.
#include "meshport/meshport_api.h"

/// The exports of the model library the import uses.
struct TFigureExports {
    TGet3DSFigureProc Get3DSFigure = nullptr;
    TGet3DSCountProc Get3DSNP = nullptr;
    TGet3DSCountProc Get3DSNTr = nullptr;
    TGet3DSPointPtrProc Get3DSPointPtr = nullptr;
    TGet3DSFacePtrProc Get3DSFacePtr = nullptr;
    TFree3DSFigureProc Free3DSFigure = nullptr;
};

/// Scale of an imported figure: its largest absolute coordinate.
inline constexpr float kModelImportScale = 70.0f;

/// Fills PluginFolder, PresetFolder, ModelFolder and the import library path of
/// the setup state from the plug-in's own folder.
void ComputeSetupFolders();

/// The whole import: folders, library loaded from the import library path,
/// ImportModelWith, library released. A library that cannot be loaded or lacks
/// an export changes nothing.
void ImportModelFromDialog();

/// Runs the library's dialog and takes its figure into the open dialog's
/// settings: a figure with points grows the settings handle and appends points
/// and triangles; no figure (cancelled, empty) clears the model flag. True when
/// a model was attached.
bool ImportModelWith(const TFigureExports& exports);
