/*
 * Connects the parameter commands to the open dialog by forwarding refreshes, guarding record
 * writes with the render lock and asking for preset paths. The windows are looked up in the setup
 * state at each call, so the object holds none itself.
 */
#include "ui/dialog/setup_view_hooks.h"

#include <mutex>

#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_views.h"

void TSetupViewHooks::WriteRecord(const std::function<void()>& write) {
    // Held until `write` returns or throws.
    std::lock_guard lock(HostEntryState().RenderLock);
    write();
}

// The leading :: picks the free function; without it the method would call itself.
void TSetupViewHooks::UpdateRowVisibility() {
    ::UpdateRowVisibility();
}

void TSetupViewHooks::RefreshViews(int index, int flags) {
    ::RefreshViews(index, flags);
}

void TSetupViewHooks::FocusDialog() {
    if (SetupState().Dialog) SetFocus(SetupState().Dialog);
}

void TSetupViewHooks::EnableWindows(bool enabled) {
    const TSetupState& setup = SetupState();
    for (HWindow w : {setup.Dialog, setup.PlayerWindow, setup.TimelineWindow})
        if (w) EnableWindow(w, enabled);
}

TOpenFileName PresetFileDialog(bool forSave, HWindow owner) {
    TOpenFileName ofn;
    ofn.owner = owner;
    ofn.filters = {{"Orvanne Vitrelle 3.7 (*.vt3)", "*.vt3"}, {"All files", "*.*"}};
    // Filter numbers start at 1, so this preselects the *.vt3 entry.
    ofn.filterIndex = 1;
    ofn.file = "*.vt3";
    ofn.maxFile = 1024;
    // Added to a name typed without an extension: "glass" becomes "glass.vt3".
    ofn.defExt = "vt3";
    if (forSave) {
        ofn.title = "Save Vitrelle 3.7 Parameters";
        ofn.flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    } else {
        ofn.title = "Load Vitrelle 3.7 Parameters";
        ofn.flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
    }
    return ofn;
}

bool TSetupViewHooks::ChoosePresetPath(bool forSave, std::string& path) {
    TOpenFileName ofn = PresetFileDialog(forSave, SetupState().Dialog);
    const bool chosen = forSave ? GetSaveFileName(ofn) : GetOpenFileName(ofn);
    // After a cancelled dialog the caller's path stays unchanged.
    if (chosen) path = ofn.file;
    return chosen;
}

void TSetupViewHooks::PresetRejected(const std::string& path) {
    MessageBox(SetupState().Dialog, "\"" + path + "\" is not a whole Vitrelle 3.7 preset; nothing was loaded.",
               "Load Vitrelle 3.7 Parameters", MB_OK | MB_ICONWARNING);
}
