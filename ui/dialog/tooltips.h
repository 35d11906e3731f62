#pragma once
// Tooltips of the setup dialog, the player and the timeline.
#include <string>

#include "platform/gui/window.h"

/// Creates a topmost tooltip window owned by `owner` that shows its tips even
/// for inactive windows and shows "&" as it is.
HWindow CreateToolTipWindow(HWindow owner);
/// Shows `text` while the pointer rests on `control` (its whole client area);
/// the tooltip watches the control's mouse messages itself.
void AddToolTip(HWindow control, HWindow tooltip, const std::string& text);

/// The setup dialog's tooltip window with the tips "Save", "Load", "Undo",
/// "Redo" and "Reset" on its five buttons; stored in the setup state.
void CreateSetupToolTips(HWindow dialog);
