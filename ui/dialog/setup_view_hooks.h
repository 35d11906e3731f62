#pragma once
// The setup dialog's side of the whole-parameter-set commands (undo, redo,
// reset, preset load and save): refreshes, focus, enabling the three windows
// and the preset file dialogs.
#include <string>

#include "params/view_hooks.h"
#include "platform/gui/dialogs.h"

class TSetupViewHooks : public TParamsViewHooks {
  public:
    /// Under the render lock: the player's worker renders from the record.
    void WriteRecord(const std::function<void()>& write) override;
    void UpdateRowVisibility() override;
    void RefreshViews(int index, int flags) override;
    void FocusDialog() override;
    void EnableWindows(bool enabled) override;
    bool ChoosePresetPath(bool forSave, std::string& path) override;
    void PresetRejected(const std::string& path) override;
};

/// The file dialog set-up of preset Save (forSave) and Load: titles, filters,
/// default extension, name field and flags.
TOpenFileName PresetFileDialog(bool forSave, HWindow owner);
