#include "meshport/figure_export.h"

TFigure& ExportedFigure() {
    static TFigure figure;
    return figure;
}

void ClearExportedFigure() {
    TFigure& figure = ExportedFigure();
    ReleaseFigure(figure);
}

bool PublishFigure(const TFigure& merged, float scale) {
    TFigure& figure = ExportedFigure();
    // The previous arrays are released rather than left behind: callers that
    // skip Free3DSFigure would otherwise leak one figure per import.
    if (!CopyFigure(merged, figure)) return false;
    ScaleFigure(figure, scale);
    figure.Scale = scale;
    return true;
}
