#pragma once
// Common dialogs and desktop services: message boxes, open and save file
// dialogs (with an extra panel from a template and hook notifications), the
// colour chooser, beeps and the colour of the screen under the pointer.
// Memory load, tick count and opening documents live in platform/sys/system.h.
#include "platform/gui/dialog.h"
#include "platform/gui/window.h"
#include "platform/sys/system.h"

#include <string>
#include <vector>

// ----- Message box -----
constexpr unsigned MB_OK = 0x0000;
constexpr unsigned MB_OKCANCEL = 0x0001;
constexpr unsigned MB_YESNO = 0x0004;
constexpr unsigned MB_ICONERROR = 0x0010;
constexpr unsigned MB_ICONQUESTION = 0x0020;
constexpr unsigned MB_ICONWARNING = 0x0030;
constexpr unsigned MB_ICONINFORMATION = 0x0040;
/// Shows a modal message box (beeping with its icon's sound) and returns IDOK, IDCANCEL, IDYES or IDNO.
int MessageBox(HWindow owner, const std::string& text, const std::string& caption, unsigned type = MB_OK);
/// Plays a system sound (MB_ICON* or 0 for the default beep).
void MessageBeep(unsigned type = 0);

// ----- Open and save file dialogs -----
struct TFileFilter {
    std::string description; ///< "3DS files (*.3ds)"
    std::string patterns;    ///< "*.vrl;*.wrl;*.vrml"
};
/// Splits "Description|patterns|Description|patterns" into filters.
std::vector<TFileFilter> ParseFilterString(const std::string& text);

constexpr unsigned OFN_OVERWRITEPROMPT = 0x00000002;
constexpr unsigned OFN_HIDEREADONLY = 0x00000004;
constexpr unsigned OFN_ENABLEHOOK = 0x00000020;
constexpr unsigned OFN_ENABLETEMPLATE = 0x00000040;
constexpr unsigned OFN_PATHMUSTEXIST = 0x00000800;
constexpr unsigned OFN_FILEMUSTEXIST = 0x00001000;
constexpr unsigned OFN_EXPLORER = 0x00080000;

struct TOpenFileName {
    HWindow owner = nullptr;
    std::vector<TFileFilter> filters;
    int filterIndex = 1;        ///< 1-based; updated with the type in use at the end
    std::string file;           ///< in: the name field's first text; out: the chosen full path
    std::size_t maxFile = 1024; ///< longest path accepted
    std::string initialDir;
    std::string title;
    std::string defExt; ///< without the dot; added to names without an extension
    unsigned flags = OFN_EXPLORER | OFN_HIDEREADONLY;
    const TDialogTemplate* tmpl = nullptr; ///< with OFN_ENABLETEMPLATE: an extra panel below the standard controls
    TDlgProc hook = nullptr;               ///< with OFN_ENABLEHOOK: the procedure of the extra panel
    LParam custData = 0;
};

// Notifications sent to the hook as WM_NOTIFY (lParam -> TOfNotify).
constexpr unsigned CDN_INITDONE = 0xFFFFFDA7u;
constexpr unsigned CDN_SELCHANGE = 0xFFFFFDA6u;
constexpr unsigned CDN_FOLDERCHANGE = 0xFFFFFDA5u;
constexpr unsigned CDN_TYPECHANGE = 0xFFFFFDA1u;
struct TOfNotify {
    TNotifyHeader hdr;
    TOpenFileName* ofn = nullptr;
};
// Messages the hook may send to the file dialog (the panel's parent); lParam std::string*.
constexpr unsigned CDM_GETFILEPATH = WM_USER + 101;
constexpr unsigned CDM_GETFOLDERPATH = WM_USER + 102;
/// Id of the file dialog's list of files, name field and type box.
constexpr int kFileListId = 1120;
constexpr int kFileNameId = 1152;
constexpr int kFileTypeId = 1136;
constexpr int kFolderUpId = 1184;

/// Runs the open dialog; true when a file was chosen (its path in `ofn.file`).
bool GetOpenFileName(TOpenFileName& ofn);
bool GetSaveFileName(TOpenFileName& ofn);

// ----- Colour chooser -----
constexpr unsigned CC_RGBINIT = 0x1;
constexpr unsigned CC_FULLOPEN = 0x2;
constexpr unsigned CC_PREVENTFULLOPEN = 0x4;
struct TChooseColor {
    HWindow owner = nullptr;
    TColor rgbResult = 0;          ///< in with CC_RGBINIT: the starting colour; out: the chosen one
    TColor* custColors = nullptr;  ///< 16 custom colours, read and written back
    unsigned flags = 0;
};
/// Runs the colour chooser; true when a colour was chosen.
bool ChooseColor(TChooseColor& cc);
/// Ids inside the colour chooser (for tests and hooks).
constexpr int kColorBasicId = 720;
constexpr int kColorCustomId = 721;
constexpr int kColorSpectrumId = 710;
constexpr int kColorLuminanceId = 702;
constexpr int kColorRedId = 706;
constexpr int kColorGreenId = 707;
constexpr int kColorBlueId = 708;
constexpr int kColorAddCustomId = 712;
constexpr int kColorDefineId = 719;
/// The 48 basic colours, row by row (8 per row).
const TColor* BasicColors();

// ----- Screen -----
/// Colour of the screen pixel at a screen point.
TColor GetScreenPixel(TPoint screen);
