#pragma once
// The process-wide figure behind the exports, and the one way to fill it
// (used by the file import now and by the open dialog on OK).
#include "meshport/figure.h"

/// The library's figure record (zero at load).
TFigure& ExportedFigure();

/// Replaces the exported figure by a copy of `merged` scaled to `scale`.
/// The previous arrays are released first. On failure the figure is empty.
bool PublishFigure(const TFigure& merged, float scale);

/// Empties the exported figure and releases its arrays.
void ClearExportedFigure();
