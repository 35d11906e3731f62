// The Undo and Redo buttons of the dialog and of the timeline follow the edit
// history: each is enabled with its normal picture or disabled with its grey one.
#include "params/history.h"
#include "platform/gui/controls.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_views.h"

namespace {

void SetButtonState(HWindow button, bool enabled, HBitmap normal, HBitmap disabled) {
    if (!button) return;
    HBitmap image = enabled ? normal : disabled;
    if (image) SendMessage(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LParam>(image));
    EnableWindow(button, enabled);
}

} // namespace

void UpdateUndoRedoButtons() {
    TSetupState& setup = SetupState();
    const TDrawResources& r = DrawResources();
    const bool undo = setup.History && CanUndo(*setup.History);
    const bool redo = setup.History && CanRedo(*setup.History);
    for (HWindow button : {setup.UndoButton, setup.TimelineUndoButton})
        SetButtonState(button, undo, r.UndoImage, r.UndoDisabledImage);
    for (HWindow button : {setup.RedoButton, setup.TimelineRedoButton})
        SetButtonState(button, redo, r.RedoImage, r.RedoDisabledImage);
}
