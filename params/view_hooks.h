#pragma once

// What the whole-parameter-set commands (undo, redo, reset, preset load and
// save) need from the dialog that hosts them. The defaults do nothing, so a
// command-line host or a test can pass a plain TParamsViewHooks.

#include <functional>
#include <string>

#include "params/refresh_flags.h"

class TParamsViewHooks {
  public:
    virtual ~TParamsViewHooks() = default;

    // Every write the commands make to the record runs inside this call, and
    // no other hook is called from inside it: a dialog whose record is read
    // on another thread meanwhile (its preview renders) serializes it here.
    virtual void WriteRecord(const std::function<void()>& write) { write(); }

    // Re-apply the row visibility rules to both parameter trees.
    virtual void UpdateRowVisibility() {}
    // The one refresh operation of all views; index -1 for none.
    virtual void RefreshViews(int /*index*/, int /*flags*/) {}
    // Give the keyboard focus back to the setup dialog.
    virtual void FocusDialog() {}
    // Disable (false) or enable (true) the dialog, player and timeline windows.
    virtual void EnableWindows(bool /*enabled*/) {}
    // Ask the user for a preset file path (save or open dialog); false when
    // cancelled. `path` receives the chosen path.
    virtual bool ChoosePresetPath(bool /*forSave*/, std::string& /*path*/) { return false; }
    // Tell the user that `path` could not be loaded as a preset.
    virtual void PresetRejected(const std::string& /*path*/) {}
};
