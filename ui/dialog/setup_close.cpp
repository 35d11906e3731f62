// OK and Cancel of the setup dialog, and the clean-up after it.
#include <cstring>
#include <mutex>

#include "params/history.h"
#include "platform/gui/dialog.h"
#include "ui/dialog/setup_commands.h"
#include "ui/dialog/setup_state.h"

namespace {

void StoreWindowRect(HWindow window, TIntRect& into) {
    TGuiRect r;
    if (window && GetWindowRect(window, &r)) into = TIntRect{r.left, r.top, r.right, r.bottom};
}

// Ends what the user is in the middle of while every window still exists: a
// drag (slider, edit, dial, eyedropper, row edge, keyframe) loses the mouse,
// a field being typed into loses the focus. Each control sends its end
// notification now rather than when it is destroyed.
void EndOpenGestures(HWindow dialog) {
    if (GetCapture()) ReleaseCapture();
    if (dialog && IsWindow(dialog) && GetFocus() != dialog) SetFocus(dialog);
}

// The player and the timeline close, the history goes, the dialog ends.
void EndSetupDialog(LResult result) {
    TSetupState& setup = SetupState();
    for (HWindow* w : {&setup.PlayerWindow, &setup.TimelineWindow}) {
        if (*w && IsWindow(*w)) SendMessage(*w, WM_CLOSE);
        *w = nullptr;
    }
    delete setup.History;
    setup.History = nullptr;
    setup.DialogOpen = false;
    if (setup.Dialog) EndDialog(setup.Dialog, result);
}

} // namespace

void ConfirmSetupDialog() {
    TSetupState& setup = SetupState();
    // A drag ends where it is and typed text is taken, as when the user clicks OK
    // with the mouse; from then on nothing the controls report reaches the record.
    EndOpenGestures(setup.Dialog);
    setup.Closing = true;
    if (TLensSettings* s = setup.Settings) {
        // The player still plays until it closes below.
        std::lock_guard lock(HostEntryState().RenderLock);
        StoreRowStates(*s);
        StoreWindowRect(setup.PlayerWindow, s->PlayerRect);
        StoreWindowRect(setup.Dialog, s->DialogRect);
        StoreWindowRect(setup.TimelineWindow, s->TimelineRect);
    }
    EndSetupDialog(1);
}

void CancelSetupDialog() {
    TSetupState& setup = SetupState();
    // The rows drop what the ending gestures report, and nothing is left open to
    // report later, from the windows' destruction, into the restored record.
    setup.Closing = true;
    EndOpenGestures(setup.Dialog);
    if (setup.Settings && setup.CancelCopy) {
        // The player's worker must not render from a half-restored record.
        std::lock_guard lock(HostEntryState().RenderLock);
        std::memcpy(static_cast<void*>(setup.Settings), setup.CancelCopy, kSettingsSize);
    }
    EndSetupDialog(0);
}

void ClearSetupState() {
    TSetupState& setup = SetupState();
    std::lock_guard lock(HostEntryState().RenderLock);
    delete setup.CancelCopy;
    setup.CancelCopy = nullptr;
    delete setup.History;
    setup.History = nullptr;
    setup.DialogOpen = false;
    setup.Closing = false;
    setup.HostRecord = nullptr;
    setup.Dialog = nullptr;
    setup.Settings = nullptr;
    setup.Tracks = TTrackTable{};
    setup.ParamTree = setup.TimelineTree = nullptr;
    for (int i = 0; i < kSetupParamCount; ++i) setup.ParamRows[i] = setup.TimelineRows[i] = nullptr;
    setup.Timeline = nullptr;
    setup.Player = nullptr;
    setup.TimelineWindow = setup.PlayerWindow = nullptr;
    setup.SaveButton = setup.LoadButton = setup.UndoButton = setup.RedoButton = setup.ResetButton = nullptr;
    setup.TimelineUndoButton = setup.TimelineRedoButton = nullptr;
    setup.ToolTip = nullptr;
}
