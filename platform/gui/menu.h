#pragma once
// Popup menus: text items with check or radio marks, a bold default item,
// disabled items, separators and one level of submenus. TrackPopupMenu runs a
// modal loop and returns the chosen command.
#include "platform/gui/window.h"

#include <string>
#include <vector>

constexpr unsigned MF_STRING = 0x0000;
constexpr unsigned MF_GRAYED = 0x0001;
constexpr unsigned MF_DISABLED = 0x0002;
constexpr unsigned MF_CHECKED = 0x0008;
constexpr unsigned MF_POPUP = 0x0010;
constexpr unsigned MFT_RADIOCHECK = 0x0200;
constexpr unsigned MF_SEPARATOR = 0x0800;
constexpr unsigned MF_DEFAULT = 0x1000; ///< drawn bold
constexpr unsigned MF_BYCOMMAND = 0x0000;
constexpr unsigned MF_BYPOSITION = 0x0400;

constexpr unsigned TPM_LEFTALIGN = 0x0000;
constexpr unsigned TPM_NONOTIFY = 0x0080;
constexpr unsigned TPM_RETURNCMD = 0x0100;
/// Our own: a drop-down list (no mark column, at least `minWidth` wide, first highlight on the checked item).
constexpr unsigned TPM_DROPDOWN = 0x8000;
/// Our own: the menu opens with its checked item highlighted, so the keys step on from it.
constexpr unsigned TPM_HIGHLIGHTCHECKED = 0x4000;

inline constexpr const char* kMenuClass = "#32768";

struct TMenu;
using HMenu = TMenu*;
struct TMenuItem {
    unsigned flags = MF_STRING;
    std::uintptr_t id = 0;
    std::string text;
    HMenu submenu = nullptr; ///< owned: destroyed with the menu
};
struct TMenu {
    std::vector<TMenuItem> items;
};

HMenu CreatePopupMenu();
/// Destroys a menu and its submenus.
void DestroyMenu(HMenu menu);
/// MF_POPUP: `idOrSubmenu` is an HMenu that the menu then owns.
bool AppendMenu(HMenu menu, unsigned flags, std::uintptr_t idOrSubmenu, const std::string& text);
bool CheckMenuItem(HMenu menu, unsigned id, bool checked);
bool EnableMenuItem(HMenu menu, unsigned id, bool enabled);
/// Radio-checks the item `check` among the items first..last (by command).
bool CheckMenuRadioItem(HMenu menu, unsigned first, unsigned last, unsigned check);
bool SetMenuDefaultItem(HMenu menu, unsigned id);
int GetMenuItemCount(HMenu menu);

/// Shows the menu at screen (x, y) and waits for a choice. With TPM_RETURNCMD returns the
/// chosen command (0 when dismissed); otherwise posts WM_COMMAND to `owner` and returns
/// non-zero when something was chosen. `minWidth` applies with TPM_DROPDOWN. With `exclude`
/// (a screen rectangle, the control that opened it) the menu opens at x below it, or above
/// it when there is no room below, and never covers it.
///
/// A button release chooses only once the pointer has moved since the menu opened or a
/// button was pressed on it: the release of the click that opened the menu keeps it open,
/// while press, drag and release still chooses in one gesture.
int TrackPopupMenu(HMenu menu, unsigned flags, int x, int y, HWindow owner, int minWidth = 0,
                   const TGuiRect* exclude = nullptr);

/// The open menu window of a level (0 = the menu itself, 1 = its open submenu), or null.
HWindow GetOpenMenuWindow(int level);
/// Client rectangle of item `index` in an open menu window.
TGuiRect GetMenuItemRect(HWindow menuWindow, int index);
