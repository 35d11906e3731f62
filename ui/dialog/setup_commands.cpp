// Reset, Undo, Redo, preset Save and Load, Help and the rows' "Load..."
// buttons of the setup dialog.
#include "ui/dialog/setup_commands.h"

#include <functional>
#include <memory>
#include <mutex>

#include "params/history.h"
#include "params/presets.h"
#include "params/tracks.h"
#include "platform/gui/dialogs.h"
#include "platform/sys/system.h"
#include "ui/dialog/gradient_chooser.h"
#include "ui/dialog/model_import.h"
#include "ui/dialog/setup_help.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_view_hooks.h"
#include "ui/dialog/setup_views.h"

namespace {

constexpr int kObjectTypeIndex = 1;
constexpr int kSourceIndex = 63;
constexpr double kGradientSource = 2; ///< Source: the gradient bitmap

} // namespace

void ResetSetupDialog() {
    TSetupState& setup = SetupState();
    if (!setup.Settings) return;
    TSetupViewHooks hooks;
    BuildTrackTable(*setup.Settings, setup.Tracks);
    ResetSettings(*setup.Settings, setup.ClipLength, setup.History, &hooks);
}

void UndoSetupEdit() {
    TSetupState& setup = SetupState();
    if (!setup.History || !setup.Settings) return;
    TSetupViewHooks hooks;
    UndoEdit(*setup.History, *setup.Settings, &hooks);
}

void RedoSetupEdit() {
    TSetupState& setup = SetupState();
    if (!setup.History || !setup.Settings) return;
    TSetupViewHooks hooks;
    RedoEdit(*setup.History, *setup.Settings, &hooks);
}

void SavePresetFromDialog() {
    TSetupState& setup = SetupState();
    if (!setup.Settings) return;
    TSetupViewHooks hooks;
    SavePresetCommand(*setup.Settings, hooks);
}

void LoadPresetIntoDialog() {
    TSetupState& setup = SetupState();
    if (!setup.Settings) return;
    TSetupViewHooks hooks;
    if (setup.History) {
        LoadPresetCommand(*setup.Settings, *setup.History, hooks);
    } else {
        // Without a history (it is made with the windows) loading still works; there is just nothing to clear.
        auto none = std::make_unique<TEditHistory>();
        LoadPresetCommand(*setup.Settings, *none, hooks);
    }
}

void OpenUserGuide() {
    const std::string guide = UserGuidePath();
    if (ShellOpenHandler()(guide)) return;
    // No viewer could be started: the user still learns where the guide is.
    MessageBox(SetupState().Dialog, "No program could open the user guide. Open it in a web browser:\n\n" + guide,
               "Vitrelle Help", MB_OK | MB_ICONINFORMATION);
}

void RunRowLoadCommand(int index) {
    if (index == kObjectTypeIndex) {
        ImportModelFromDialog();
    } else if (index == kSourceIndex) {
        TSetupState& setup = SetupState();
        if (RunGradientChooser(setup.Dialog) && setup.Settings) {
            // The chosen bitmap becomes the mirror's source, as one undoable edit.
            if (setup.History) RecordBefore(*setup.History, *setup.Settings, kSourceIndex);
            {
                std::lock_guard lock(HostEntryState().RenderLock);
                SetTrackValue(TrackAt(*setup.Settings, kSourceIndex), kGradientSource, setup.CurrentFrame);
            }
            if (setup.History) RecordAfter(*setup.History, *setup.Settings, kSourceIndex);
        }
        // Chosen or cancelled (which switches the gradient off), every view and cached frame follows.
        RefreshViews(kSourceIndex, kRefreshAll);
    }
}
