/*
 * Pairs each window class name with its window procedure in one table, and registers or
 * unregisters the classes by walking it. Both directions use the same table, so a class added
 * there is covered by both. Registration has to come before any window of these classes is
 * created, and it also installs the player's links if none are set.
 */
#include "ui/dialog/setup_classes.h"

#include "platform/gui/cursor.h"
#include "ui/dialog/controls/choice_box.h"
#include "ui/dialog/controls/color_control.h"
#include "ui/dialog/controls/rotor.h"
#include "ui/dialog/controls/slider.h"
#include "ui/dialog/controls/value_edit.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/player.h"
#include "ui/dialog/placeholder_window.h"
#include "ui/dialog/setup_view_links.h"
#include "ui/timeline/frame_ruler.h"
#include "ui/timeline/param_row.h"
#include "ui/timeline/range_scroll_bar.h"
#include "ui/timeline/timeline_state.h"
#include "ui/timeline/zoom_bar.h"

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const std::vector<TSetupClass>& SetupClasses() {
    // Placeholders stand in for the windows whose units do not exist yet.
    static const std::vector<TSetupClass> classes = {
        {kFrameRulerClass, FrameRulerProc},
        {kColorControlClass, ColorControlWndProc},
        {kSliderClass, SliderWndProc},
        {kValueEditClass, ValueEditWndProc},
        {kRotorClass, RotorWndProc},
        {kZoomBarClass, ZoomBarProc},
        {kRangeScrollBarClass, RangeScrollProc},
        {kChoiceBoxClass, ChoiceBoxWndProc},
        {kPlayerClass, PlayerWndProc},
        {kTimelineClass, TimelineProc},
        {kMyTreeClass, MyTreeProc},
        {kParamRowClass, ParamRowProc},
    };
    return classes;
}

bool RegisterSetupClasses() {
    // The player is part of this library: the dialog builds it unless a test put a stand-in there.
    if (!SetupViewLinks().CreatePlayer) InstallPlayerLinks();
    bool all = true;
    for (const TSetupClass& c : SetupClasses()) {
        TWindowClass cls;
        cls.name = c.Name;
        cls.style = kSetupClassStyle;
        cls.proc = c.Proc;
        cls.windowExtra = kSetupClassExtraBytes;
        cls.cursor = LoadStandardCursor(TStandardCursor::Arrow);
        cls.background = GetStockBrush(TStockBrush::White);
        // The registration call stands left of &&, so it still runs after an earlier failure; the
        // other way round, the first failure would skip all later classes.
        all = RegisterWindowClass(cls) && all;
    }
    return all;
}

void UnregisterSetupClasses() {
    // Walks the whole table, including names whose registration failed.
    for (const TSetupClass& c : SetupClasses()) UnregisterWindowClass(c.Name);
}
