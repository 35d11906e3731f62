#pragma once
// The operations every view of the open setup dialog calls after a change.
#include "platform/gui/types.h"

/// Builds the dialog's windows: position, bitmap buttons, parameter tree,
/// timeline, player, tree contents, edit history, tooltips.
void BuildSetupWindows(HWindow dialog);
/// Re-applies the row visibility rules to both trees and lays both out.
void UpdateRowVisibility();
/// The one refresh operation of all views; index -1 for none.
void RefreshViews(int index, int flags);
/// Undo and Redo buttons of the dialog and the timeline follow the edit history.
void UpdateUndoRedoButtons();
