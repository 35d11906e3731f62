/*
 * Keeps one process-wide table of system colours with a matching brush for each. Lookups read the
 * table, and a change updates colour and brush together before the top-level windows are told and
 * invalidated.
 */
#include "platform/gui/syscolors.h"

#include "platform/gui/window.h"

#include <array>

namespace {

// Both arrays share the same index. Callers hold pointers into brushes, so its elements are
// changed in place and not replaced by new objects.
struct TSysColorTable {
    std::array<TColor, COLOR_COUNT> colors{};
    std::array<TBrush, COLOR_COUNT> brushes{};
    TSysColorTable() {
        auto set = [&](int i, TColor c) { colors[i] = c; };
        set(COLOR_SCROLLBAR, RGBColor(200, 200, 200));
        set(COLOR_BACKGROUND, RGBColor(58, 110, 165));
        set(COLOR_ACTIVECAPTION, RGBColor(40, 84, 150));
        set(COLOR_INACTIVECAPTION, RGBColor(150, 160, 175));
        set(COLOR_MENU, RGBColor(240, 240, 240));
        set(COLOR_WINDOW, RGBColor(255, 255, 255));
        set(COLOR_WINDOWFRAME, RGBColor(100, 100, 100));
        set(COLOR_MENUTEXT, RGBColor(0, 0, 0));
        set(COLOR_WINDOWTEXT, RGBColor(0, 0, 0));
        set(COLOR_CAPTIONTEXT, RGBColor(255, 255, 255));
        set(10, RGBColor(212, 208, 200));
        set(11, RGBColor(212, 208, 200));
        set(12, RGBColor(128, 128, 128));
        set(COLOR_HIGHLIGHT, RGBColor(51, 102, 187));
        set(COLOR_HIGHLIGHTTEXT, RGBColor(255, 255, 255));
        set(COLOR_BTNFACE, RGBColor(236, 233, 226));
        set(COLOR_BTNSHADOW, RGBColor(160, 156, 148));
        set(COLOR_GRAYTEXT, RGBColor(128, 128, 128));
        set(COLOR_BTNTEXT, RGBColor(0, 0, 0));
        set(COLOR_INACTIVECAPTIONTEXT, RGBColor(230, 230, 230));
        set(COLOR_BTNHIGHLIGHT, RGBColor(255, 255, 255));
        set(COLOR_3DDKSHADOW, RGBColor(96, 94, 90));
        set(COLOR_3DLIGHT, RGBColor(246, 245, 242));
        set(COLOR_INFOTEXT, RGBColor(0, 0, 0));
        set(COLOR_INFOBK, RGBColor(255, 255, 225));
        // Has to follow the colour assignments, because each brush copies its colour.
        for (int i = 0; i < COLOR_COUNT; ++i) brushes[i] = TBrush{colors[i], false, true};
    }
};

TSysColorTable& Table() {
    // Built on first use, so a colour can be requested even while other static objects are being
    // initialised.
    static TSysColorTable table;
    return table;
}

} // namespace

TColor GetSysColor(int index) {
    // An index outside the table reads as 0, which is black and cannot be told apart from a real
    // black entry.
    if (index < 0 || index >= COLOR_COUNT) return 0;
    return Table().colors[index];
}

// The pointer stays the same after SetSysColors, so a brush fetched earlier draws in the new
// colour.
HBrush GetSysColorBrush(int index) {
    if (index < 0 || index >= COLOR_COUNT) return nullptr;
    return &Table().brushes[index];
}

void SetSysColors(int count, const int* indexes, const TColor* colors) {
    for (int i = 0; i < count; ++i) {
        int k = indexes[i];
        // Unknown indexes are skipped and the rest of the request still applies.
        if (k < 0 || k >= COLOR_COUNT) continue;
        Table().colors[k] = colors[i];
        Table().brushes[k].color = colors[i];
    }
    // Runs after all colours are stored, so no handler sees a half-changed scheme. The windows are
    // only invalidated and repaint later.
    for (HWindow w : TopLevelWindows()) {
        SendMessage(w, WM_SYSCOLORCHANGE, 0, 0);
        RedrawWindow(w, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_FRAME);
    }
}
