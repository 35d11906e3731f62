// FALLBACK views until the parameter tree's unit provides them: weak
// definitions, replaced by the tree's own at link time. They build only what
// the dialog itself owns (position, button pictures, history, tooltips).
#include "params/history.h"
#include "ui/dialog/setup_dialog.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_views.h"
#include "ui/dialog/tooltips.h"

__attribute__((weak)) void BuildSetupWindows(HWindow dialog) {
    TSetupState& setup = SetupState();
    if (setup.Settings) {
        const TIntRect& r = setup.Settings->DialogRect;
        if (r.Right > r.Left && r.Bottom > r.Top)
            SetWindowPos(dialog, nullptr, r.Left, r.Top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW);
    }
    SetDialogButtonImages(dialog);
    setup.History = new TEditHistory;
    UpdateUndoRedoButtons();
    CreateSetupToolTips(dialog);
}

__attribute__((weak)) void UpdateRowVisibility() {}

__attribute__((weak)) void RefreshViews(int, int flags) {
    if (flags & 0x10) UpdateUndoRedoButtons();
}
