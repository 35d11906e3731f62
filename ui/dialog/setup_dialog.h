#pragma once
// Dialog 1000: the modal setup dialog with the parameter tree and the command
// buttons. The timeline and the player are tool windows beside it.
#include "platform/gui/dialog.h"
#include "platform/host/video_record.h"

// Control and command ids.
inline constexpr int kSetupHelpId = 1310;
inline constexpr int kSetupAboutId = 1016;
inline constexpr int kSetupSaveId = 1438;
inline constexpr int kSetupLoadId = 1439;
inline constexpr int kSetupUndoId = 1440;
inline constexpr int kSetupRedoId = 1441;
inline constexpr int kSetupResetId = 1017;
/// "Load..." button of a parameter row; the high word of wParam is the parameter index.
inline constexpr int kRowLoadCommand = 46;

/// The dialog's caption; the timeline and the player add " - Timeline" and " - Preview".
inline constexpr const char kSetupCaption[] = "Orvanne Vitrelle";

/// The template of dialog 1000.
const TDialogTemplate& SetupDialogTemplate();

LResult SetupDialogProc(HWindow dialog, unsigned message, WParam wParam, LParam lParam);

/// Runs dialog 1000 modally over `record`, owned by `owner`. Returns 1 after
/// OK, 0 after Cancel, -1 when it could not be shown.
LResult RunSetupDialog(TVideoHandle record, HWindow owner);

/// Gives the dialog's Save, Load, Undo and Redo buttons their pictures.
void SetDialogButtonImages(HWindow dialog);
