#include "ui/dialog/setup_classes.h"

#include "platform/gui/cursor.h"
#include "ui/dialog/placeholder_window.h"

const std::vector<TSetupClass>& SetupClasses() {
    // Placeholders stand in for the windows whose units do not exist yet.
    static const std::vector<TSetupClass> classes = {
        {"Frame Ruler", PlaceholderWindowProc},   {"Adobe Color", PlaceholderWindowProc},
        {"Adobe Slider", PlaceholderWindowProc},  {"Adobe Edit", PlaceholderWindowProc},
        {"Adobe Rotor", PlaceholderWindowProc},   {"Scale TrackBar", PlaceholderWindowProc},
        {"My ScrollBar", PlaceholderWindowProc},  {"Adobe ComboBox", PlaceholderWindowProc},
        {"My Player", PlaceholderWindowProc},     {"TimeLine", PlaceholderWindowProc},
        {"My Tree", PlaceholderWindowProc},       {"TimeLineItems", PlaceholderWindowProc},
    };
    return classes;
}

bool RegisterSetupClasses() {
    bool all = true;
    for (const TSetupClass& c : SetupClasses()) {
        TWindowClass cls;
        cls.name = c.Name;
        cls.style = kSetupClassStyle;
        cls.proc = c.Proc;
        cls.windowExtra = kSetupClassExtraBytes;
        cls.cursor = LoadStandardCursor(TStandardCursor::Arrow);
        cls.background = GetStockBrush(TStockBrush::White);
        all = RegisterWindowClass(cls) && all;
    }
    return all;
}

void UnregisterSetupClasses() {
    for (const TSetupClass& c : SetupClasses()) UnregisterWindowClass(c.Name);
}
