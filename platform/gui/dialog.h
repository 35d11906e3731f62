#pragma once
// Dialogs built from templates in code. Positions and sizes are dialog units:
// a quarter of the dialog font's average character width horizontally and an
// eighth of its height vertically, so layouts follow the font.
#include "platform/gui/window.h"

#include <string>
#include <vector>

constexpr std::uint32_t DS_SETFONT = 0x0040;
constexpr std::uint32_t DS_MODALFRAME = 0x0080;
constexpr std::uint32_t DS_CONTROL = 0x0400;
constexpr std::uint32_t DS_CENTER = 0x0800;

/// Class name of dialog windows.
inline constexpr const char* kDialogClass = "#32770";

struct TDialogItem {
    std::string className; ///< "BUTTON", "EDIT", "STATIC", ... or any registered class
    std::string text;
    int id = 0;
    int x = 0, y = 0, cx = 0, cy = 0; ///< dialog units
    std::uint32_t style = WS_VISIBLE; ///< WS_CHILD is added
    std::uint32_t exStyle = 0;
};

struct TDialogTemplate {
    std::uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0; ///< dialog units
    std::string caption;
    std::string fontFace = "MS Sans Serif";
    int pointSize = 8;
    std::vector<TDialogItem> items;
};

/// Dialog procedure: returns non-zero when it handled the message (for
/// WM_INITDIALOG: non-zero lets the dialog focus its first tab stop).
using TDlgProc = LResult (*)(HWindow, unsigned, WParam, LParam);

/// Runs a modal dialog: the owner's top-level window is disabled until EndDialog.
/// In headless mode a loop that nothing drives is cancelled (WM_COMMAND IDCANCEL,
/// then -1 if the procedure does not end it).
LResult DialogBoxIndirectParam(const TDialogTemplate& tmpl, HWindow owner, TDlgProc proc, LParam param = 0);
/// Creates a modeless dialog; with WS_CHILD (or DS_CONTROL) in the template it is a child of `parent`.
HWindow CreateDialogIndirectParam(const TDialogTemplate& tmpl, HWindow parent, TDlgProc proc, LParam param = 0);
bool EndDialog(HWindow dialog, LResult result);
LResult DefDlgProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);
/// Converts a rectangle from dialog units to pixels with the dialog's font.
void MapDialogRect(HWindow dialog, TGuiRect* rect);
/// Average character width and height of the dialog font, in pixels.
TSize GetDialogBaseUnits(HWindow dialog);
/// Base units of a face and point size without a dialog.
TSize DialogBaseUnitsOf(const std::string& face, int pointSize);
HFont GetDialogFont(HWindow dialog);
/// The value a dialog procedure returns for the message being handled (WM_NOTIFY answers).
void SetDialogMsgResult(HWindow dialog, LResult result);

LResult SendDlgItemMessage(HWindow dialog, int id, unsigned msg, WParam wp = 0, LParam lp = 0);
void SetDlgItemText(HWindow dialog, int id, const std::string& text);
std::string GetDlgItemText(HWindow dialog, int id);
void SetDlgItemInt(HWindow dialog, int id, int value);
int GetDlgItemInt(HWindow dialog, int id, bool* ok = nullptr);
void CheckDlgButton(HWindow dialog, int id, unsigned check);
unsigned IsDlgButtonChecked(HWindow dialog, int id);

void RegisterDialogClass();
