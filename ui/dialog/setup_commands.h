#pragma once
// What the setup dialog does on opening and for each of its commands.
#include "platform/gui/types.h"
#include "platform/host/video_record.h"

/// Opening: fills the dialog state from the host record, creates or adopts the
/// settings, takes the Cancel copy, brings key times to the clip's length and
/// builds the windows. False when there are no settings to edit (the dialog
/// then ends as cancelled).
bool OpenSetupDialog(HWindow dialog, TVideoHandle record);

/// OK: keeps the edits, stores row states and window rectangles, closes the
/// tool windows and ends the dialog with 1.
void ConfirmSetupDialog();
/// Cancel: puts the copy taken at opening back byte for byte, closes the tool
/// windows and ends the dialog with 0.
void CancelSetupDialog();
/// Reset: every parameter back to its default; the model, the timeline zoom
/// and the play range stay.
void ResetSetupDialog();
void UndoSetupEdit();
void RedoSetupEdit();
void SavePresetFromDialog();
void LoadPresetIntoDialog();
/// Opens the user guide beside the plug-in with the desktop's default program.
void OpenUserGuide();
/// Command 46: index 1 imports a model, index 63 runs the gradient chooser.
void RunRowLoadCommand(int index);

/// Copies each tree's row flags into the settings' row-state arrays (first 222 rows).
struct TLensSettings;
void StoreRowStates(TLensSettings& settings);

/// Releases what the dialog state holds after the dialog is gone: the Cancel
/// copy, the history and every window pointer.
void ClearSetupState();
