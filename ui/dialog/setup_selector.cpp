/*
 * Runs one complete setup session: registers what the windows need, shows the modal dialog, then
 * releases it all. The call blocks until the dialog ends, so the cleanup cannot overtake it.
 */
#include "ui/dialog/setup_selector.h"

#include "platform/gui/controls.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/setup_classes.h"
#include "ui/dialog/setup_commands.h"
#include "ui/dialog/setup_dialog.h"
#include "ui/dialog/setup_state.h"
#include "ui/timeline/timeline_state.h"

namespace {

// The host's main window is the dialog's owner when it is one of ours.
HWindow HostMainWindow(TVideoRecord& record) {
    if (!record.Suites || !record.Suites->Window || !record.Suites->Window->GetMainWindow) return nullptr;
    auto main = static_cast<HWindow>(record.Suites->Window->GetMainWindow());
    return main && IsWindow(main) ? main : nullptr;
}

} // namespace

std::int32_t RunSetupSelector(TVideoHandle record) {
    // Checked before anything is registered, so this early return has nothing to undo.
    if (!record || !*record) return -1;
    RegisterStandardControls();
    RegisterSetupClasses();
    InstallTimelineLinks();
    CreateDrawResources();
    // Drops any record left from before; opening stores the new one.
    SetupState().HostRecord = nullptr;
    const LResult result = RunSetupDialog(record, HostMainWindow(**record));
    ClearSetupState();
    UnregisterSetupClasses();
    RemoveTimelineLinks();
    DeleteDrawResources();
    return std::int32_t(result);
}
