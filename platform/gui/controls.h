#pragma once
// The standard controls: class names, styles, messages and notifications.
// Each control is a window class; its parent hears from it through WM_COMMAND
// (low word = control id, high word = notification code, lParam = control),
// WM_HSCROLL / WM_VSCROLL (scroll bars) or WM_DRAWITEM (owner-drawn buttons).
#include "platform/gui/window.h"

#include <string>
#include <vector>

inline constexpr const char* kButtonClass = "BUTTON";
inline constexpr const char* kStaticClass = "STATIC";
inline constexpr const char* kEditClass = "EDIT";
inline constexpr const char* kScrollBarClass = "SCROLLBAR";
inline constexpr const char* kListBoxClass = "LISTBOX";
inline constexpr const char* kComboBoxClass = "COMBOBOX";
inline constexpr const char* kStatusBarClass = "msctls_statusbar32";
inline constexpr const char* kProgressBarClass = "msctls_progress32";
inline constexpr const char* kToolTipClass = "tooltips_class32";
inline constexpr const char* kScrollBoxClass = "ScrollBox";
inline constexpr const char* kPanelClass = "Panel";
inline constexpr const char* kLabelClass = "Label";
inline constexpr const char* kImageClass = "Image";

/// Registers every standard control class (done automatically before the first window).
void RegisterStandardControls();

// ----- Buttons and check boxes -----
constexpr std::uint32_t BS_PUSHBUTTON = 0x0;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x1;
constexpr std::uint32_t BS_CHECKBOX = 0x2;
constexpr std::uint32_t BS_AUTOCHECKBOX = 0x3;
constexpr std::uint32_t BS_GROUPBOX = 0x7;
constexpr std::uint32_t BS_OWNERDRAW = 0xB;
constexpr std::uint32_t BS_TYPEMASK = 0xF;
constexpr std::uint32_t BS_BITMAP = 0x80;
constexpr std::uint32_t BS_CENTER = 0x300;
constexpr std::uint32_t BS_PUSHLIKE = 0x1000;
constexpr std::uint32_t BS_FLAT = 0x8000;

constexpr unsigned BM_GETCHECK = 0x00F0;
constexpr unsigned BM_SETCHECK = 0x00F1;
constexpr unsigned BM_GETSTATE = 0x00F2;
constexpr unsigned BM_SETSTATE = 0x00F3;
constexpr unsigned BM_SETSTYLE = 0x00F4;
constexpr unsigned BM_CLICK = 0x00F5;
constexpr unsigned BM_GETIMAGE = 0x00F6;
constexpr unsigned BM_SETIMAGE = 0x00F7; ///< wParam IMAGE_BITMAP, lParam HBitmap (not owned)
constexpr unsigned IMAGE_BITMAP = 0;
constexpr unsigned BST_UNCHECKED = 0;
constexpr unsigned BST_CHECKED = 1;
constexpr unsigned BST_PUSHED = 4;
constexpr unsigned BST_FOCUS = 8;
constexpr unsigned BN_CLICKED = 0;

constexpr unsigned ODT_BUTTON = 4;
constexpr unsigned ODA_DRAWENTIRE = 1;
constexpr unsigned ODS_SELECTED = 0x0001;
constexpr unsigned ODS_DISABLED = 0x0004;
constexpr unsigned ODS_FOCUS = 0x0010;
/// WM_DRAWITEM's lParam (wParam = control id).
struct TDrawItemStruct {
    unsigned ctlType = ODT_BUTTON;
    unsigned ctlId = 0;
    unsigned itemAction = ODA_DRAWENTIRE;
    unsigned itemState = 0;
    HWindow hwndItem = nullptr;
    HCanvas hdc = nullptr;
    TGuiRect rcItem;
};

// ----- Static text -----
constexpr std::uint32_t SS_LEFT = 0x0;
constexpr std::uint32_t SS_CENTER = 0x1;
constexpr std::uint32_t SS_RIGHT = 0x2;
constexpr std::uint32_t SS_NOPREFIX = 0x80;
constexpr std::uint32_t SS_CENTERIMAGE = 0x200; ///< text centred vertically
constexpr std::uint32_t SS_ENDELLIPSIS = 0x4000;

// ----- Single-line edit box -----
constexpr std::uint32_t ES_LEFT = 0x0;
constexpr std::uint32_t ES_CENTER = 0x1;
constexpr std::uint32_t ES_RIGHT = 0x2;
constexpr std::uint32_t ES_AUTOHSCROLL = 0x80;
constexpr std::uint32_t ES_READONLY = 0x800;
constexpr unsigned EM_GETSEL = 0x00B0;       ///< returns MakeLParam(start, end)
constexpr unsigned EM_SETSEL = 0x00B1;       ///< wParam start, lParam end (-1: to the end)
constexpr unsigned EM_REPLACESEL = 0x00C2;   ///< lParam const char*
constexpr unsigned EM_LIMITTEXT = 0x00C5;
constexpr unsigned EM_SETREADONLY = 0x00CF;
constexpr unsigned EN_SETFOCUS = 0x0100;
constexpr unsigned EN_KILLFOCUS = 0x0200;
constexpr unsigned EN_CHANGE = 0x0300;

// ----- Scroll bar -----
constexpr std::uint32_t SBS_HORZ = 0x0;
constexpr std::uint32_t SBS_VERT = 0x1;
constexpr unsigned SIF_RANGE = 0x1;
constexpr unsigned SIF_PAGE = 0x2;
constexpr unsigned SIF_POS = 0x4;
constexpr unsigned SIF_DISABLENOSCROLL = 0x8;
constexpr unsigned SIF_TRACKPOS = 0x10;
constexpr unsigned SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
struct TScrollInfo {
    unsigned mask = SIF_ALL;
    int min = 0;
    int max = 100;
    unsigned page = 0;
    int pos = 0;
    int trackPos = 0;
};
constexpr unsigned ESB_ENABLE_BOTH = 0;
constexpr unsigned ESB_DISABLE_BOTH = 3;
constexpr unsigned SBM_ENABLE_ARROWS = 0x00E4;
constexpr unsigned SBM_SETSCROLLINFO = 0x00E9; ///< wParam redraw, lParam const TScrollInfo*
constexpr unsigned SBM_GETSCROLLINFO = 0x00EA; ///< lParam TScrollInfo*
/// Sets range, page and position of a scroll-bar control (position kept within range); returns the position.
int SetScrollInfo(HWindow bar, const TScrollInfo& info, bool redraw = true);
bool GetScrollInfo(HWindow bar, TScrollInfo* info);
bool EnableScrollBar(HWindow bar, unsigned arrows);
/// Delay before a held arrow or page area repeats, then the repeat interval (ms).
constexpr unsigned kScrollRepeatDelay = 400;
constexpr unsigned kScrollRepeatInterval = 50;

// ----- List box (used by the file dialogs) -----
constexpr std::uint32_t LBS_NOTIFY = 0x1;
constexpr unsigned LB_ADDSTRING = 0x0180;
constexpr unsigned LB_RESETCONTENT = 0x0184;
constexpr unsigned LB_SETCURSEL = 0x0186;
constexpr unsigned LB_GETCURSEL = 0x0188;
constexpr unsigned LB_GETTEXT = 0x0189; ///< lParam std::string*
constexpr unsigned LB_GETCOUNT = 0x018B;
constexpr unsigned LB_GETITEMDATA = 0x0199;
constexpr unsigned LB_SETITEMDATA = 0x019A;
constexpr unsigned LB_GETITEMHEIGHT = 0x01A1;
constexpr unsigned LBN_SELCHANGE = 1;
constexpr unsigned LBN_DBLCLK = 2;

// ----- Combo box (drop-down list) -----
constexpr std::uint32_t CBS_DROPDOWNLIST = 0x3;
constexpr unsigned CB_ADDSTRING = 0x0143;   ///< lParam const char*; returns the index
constexpr unsigned CB_GETCOUNT = 0x0146;
constexpr unsigned CB_GETCURSEL = 0x0147;
constexpr unsigned CB_GETLBTEXT = 0x0148;   ///< wParam index, lParam std::string*
constexpr unsigned CB_RESETCONTENT = 0x014B;
constexpr unsigned CB_SETCURSEL = 0x014E;
constexpr unsigned CB_SHOWDROPDOWN = 0x014F;
constexpr unsigned CBN_SELCHANGE = 1;
constexpr unsigned CBN_SELENDOK = 9;

// ----- Status bar -----
constexpr std::uint32_t SBARS_SIZEGRIP = 0x0100;
constexpr unsigned SB_SETTEXT = WM_USER + 1;  ///< wParam part, lParam const char*
constexpr unsigned SB_GETTEXT = WM_USER + 2;  ///< wParam part, lParam std::string*
constexpr unsigned SB_SETPARTS = WM_USER + 4; ///< wParam count, lParam const int* right edges (-1: to the end)
constexpr unsigned SB_GETPARTS = WM_USER + 6;
constexpr unsigned SB_GETRECT = WM_USER + 10; ///< wParam part, lParam TGuiRect*
constexpr int kStatusBarHeight = 22;

// ----- Progress bar -----
constexpr std::uint32_t PBS_SMOOTH = 0x1;
constexpr unsigned PBM_SETRANGE = WM_USER + 1; ///< lParam MakeLParam(min, max)
constexpr unsigned PBM_SETPOS = WM_USER + 2;
constexpr unsigned PBM_DELTAPOS = WM_USER + 3;
constexpr unsigned PBM_SETSTEP = WM_USER + 4;
constexpr unsigned PBM_STEPIT = WM_USER + 5;
constexpr unsigned PBM_GETPOS = WM_USER + 8;

// ----- Tooltips -----
constexpr std::uint32_t TTS_ALWAYSTIP = 0x01;
constexpr std::uint32_t TTS_NOPREFIX = 0x02;
constexpr unsigned TTF_IDISHWND = 0x0001;
constexpr unsigned TTF_SUBCLASS = 0x0010;
struct TToolInfo {
    unsigned flags = TTF_IDISHWND | TTF_SUBCLASS;
    HWindow hwnd = nullptr;   ///< the window that owns the tool (the control itself with TTF_IDISHWND)
    std::uintptr_t id = 0;    ///< with TTF_IDISHWND: the control
    TGuiRect rect;               ///< without TTF_IDISHWND: the tool's area in hwnd's client
    std::string text;
};
constexpr unsigned TTM_ACTIVATE = WM_USER + 1;
constexpr unsigned TTM_ADDTOOL = WM_USER + 50;      ///< lParam const TToolInfo*
constexpr unsigned TTM_DELTOOL = WM_USER + 51;
constexpr unsigned TTM_RELAYEVENT = WM_USER + 7;    ///< lParam const TMsg*
constexpr unsigned TTM_UPDATETIPTEXT = WM_USER + 57;
constexpr unsigned TTM_GETTOOLCOUNT = WM_USER + 13;
/// Delay before a tip shows under a resting pointer (ms).
constexpr unsigned kToolTipDelay = 500;

// ----- Scroll box, panel, label, image -----
constexpr unsigned SBXM_UPDATE = WM_USER + 100;   ///< recompute the scroll range from the children
constexpr unsigned SBXM_GETOFFSET = WM_USER + 101; ///< current vertical scroll offset (>= 0)
constexpr std::uint32_t PNS_RAISED = 0x1;
constexpr std::uint32_t PNS_LOWERED = 0x2;
/// The picture of an "Image" control: draw into it, then InvalidateRect the control.
/// It keeps the size of the control's client area.
TBitmap* GetImageBitmap(HWindow image);

// Shared helpers for the controls' painting.
/// Font a control draws with (its WM_SETFONT font, else the default GUI font).
HFont ControlFont(HWindow control);
/// The brush a control's surroundings are painted with: its parent's class background, else the button face.
HBrush ParentBackground(HWindow control);
/// Sends WM_COMMAND to the parent of `control`.
void NotifyParent(HWindow control, unsigned code);
/// A small bitmap of a transparent-keyed picture drawn at (x, y); pixels of `transparent` are skipped.
void DrawTransparentBitmap(TCanvas& canvas, int x, int y, const TBitmap& bitmap, TColor transparent);
