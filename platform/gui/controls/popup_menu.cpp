// Popup menus: one "#32768" window per open level. The root window holds the
// mouse capture while the menu is open and the menu's loop reads the keyboard
// first, so the focus stays where it was.
#include "platform/gui/menu.h"
#include "platform/gui/syscolors.h"

#include <algorithm>

namespace {

// Layout in pixels, shared by measuring, painting and hit testing. Rows have a fixed height that
// does not follow the font, so a larger menu font needs a larger kItemHeight.
constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 7;
constexpr int kMarkColumn = 24;
constexpr int kArrowColumn = 18;
constexpr int kBorder = 2;

// One open menu window. The menu is borrowed from the caller of TrackPopupMenu and must outlive
// the tracking. highlight is an item index, or -1 for none.
struct TLevel {
    HMenu menu = nullptr;
    HWindow hwnd = nullptr;
    int highlight = -1;
};

// State of one open menu from TrackPopupMenu's start to its return. levels[0] is the root and each
// later entry is the submenu opened from the one before it. Setting done ends the loop; a result
// of 0 means that nothing was chosen.
struct TTracking {
    std::vector<TLevel> levels;
    unsigned flags = 0;
    bool done = false;
    std::uintptr_t result = 0;
    int minWidth = 0;
    TPoint openedAt;        ///< the pointer when the menu opened
    bool armed = false;     ///< a release may choose (the pointer moved, or a press on the menu)
    bool hasExclude = false;
    TGuiRect exclude;       ///< the root opens below or above this screen rectangle
};

// Points to a local variable of the running TrackPopupMenu and is null at other times. Most
// helpers below use it without a test, so they may be called only while a menu is open.
TTracking* gTracking = nullptr;

// Both fonts are made on first use and then shared by later calls, so callers must not delete
// them.
HFont MenuFont(bool bold) {
    static HFont normal = [] {
        HFont f = CreateFont("Tahoma", 13);
        f->stock = true;
        return f;
    }();
    static HFont heavy = [] {
        HFont f = CreateFont("Tahoma", 13, FW_BOLD);
        f->stock = true;
        return f;
    }();
    return bold ? heavy : normal;
}

// Separators are skipped by the keyboard and cannot be chosen. Disabled items do count as
// selectable: the highlight may rest on them, and Choose turns them down through Enabled.
bool Selectable(const TMenuItem& it) { return !(it.flags & MF_SEPARATOR); }
bool Enabled(const TMenuItem& it) { return !(it.flags & (MF_GRAYED | MF_DISABLED)); }

// Adds up the heights above an item: after one normal item and one separator, index 2 starts at 2
// + 22 + 7 = 31. An index equal to the item count gives the end of the last row, which MenuSize
// uses.
int ItemTop(HMenu menu, int index) {
    int y = kBorder;
    for (int i = 0; i < index; ++i) y += (menu->items[i].flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
    return y;
}

TSize MenuSize(HMenu menu, bool dropdown, int minWidth) {
    TBitmap scratch(1, 1);
    TCanvas c(&scratch);
    int w = 0;
    for (const TMenuItem& it : menu->items) {
        // Measured in the same font that PaintMenu uses, because the default item is bold and may
        // be wider.
        c.SelectFont(MenuFont(it.flags & MF_DEFAULT));
        w = std::max(w, c.GetTextExtent(it.text).cx);
    }
    // A normal menu adds 62 pixels to its widest text for the mark column, arrow column, padding
    // and borders, with a minimum of 120: a 50-pixel text gives 112 and ends at 120. A dropdown
    // has no such columns and is at least minWidth wide, so it can match the control it belongs
    // to.
    int width = dropdown ? w + 16 + 2 * kBorder : w + kMarkColumn + kArrowColumn + 16 + 2 * kBorder;
    width = std::max(width, dropdown ? minWidth : 120);
    return {width, ItemTop(menu, static_cast<int>(menu->items.size())) + kBorder};
}

// Finds a window's place in the open chain. The answer is -1 when no menu is open and also while a
// window is still being created, since its handle has not been stored yet.
int LevelOf(HWindow hwnd) {
    if (!gTracking) return -1;
    for (std::size_t i = 0; i < gTracking->levels.size(); ++i)
        if (gTracking->levels[i].hwnd == hwnd) return static_cast<int>(i);
    return -1;
}

// Closes the given level and the deeper ones, last first. The entry is removed before its window
// is destroyed, so messages sent during destruction no longer find the level; for the root, this
// keeps a capture change from being taken as a dismissal.
void CloseLevelsFrom(std::size_t level) {
    while (gTracking->levels.size() > level) {
        HWindow w = gTracking->levels.back().hwnd;
        gTracking->levels.pop_back();
        DestroyWindow(w);
    }
}

// Places and shows one more level. The root is recognised by an empty levels list, so the dropdown
// look and the exclude rectangle do not apply to submenus.
void OpenLevel(HMenu menu, int x, int y) {
    bool dropdown = (gTracking->flags & TPM_DROPDOWN) != 0 && gTracking->levels.empty();
    TSize s = MenuSize(menu, dropdown, gTracking->minWidth);
    TSize screen = GetScreenSize();
    if (x + s.cx > screen.cx) x = std::max(0, screen.cx - s.cx);
    if (gTracking->hasExclude && gTracking->levels.empty()) {
        // Below the control; above it when it does not fit below and does above.
        const TGuiRect& ex = gTracking->exclude;
        y = ex.bottom;
        // On a screen 600 high, a 70-pixel menu for a control at 560 to 580 would end at 650, so
        // it opens at 490 instead. When neither side has room, the larger side is taken, and above
        // the control the top is kept at 0 or lower on the screen.
        if (y + s.cy > screen.cy && ex.top - s.cy >= 0) y = ex.top - s.cy;
        else if (y + s.cy > screen.cy) y = screen.cy - ex.bottom >= ex.top ? ex.bottom : std::max(0, ex.top - s.cy);
    } else if (y + s.cy > screen.cy) {
        y = std::max(0, screen.cy - s.cy);
    }
    // Must come after the tests of levels.empty() above. The handle is filled in once the window
    // exists, and the entry is reached by index because the vector's storage may move.
    gTracking->levels.push_back({menu, nullptr, -1});
    std::size_t index = gTracking->levels.size() - 1;
    HWindow w = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, kMenuClass, "", WS_POPUP, x, y, s.cx,
                               s.cy, nullptr, 0, 0);
    gTracking->levels[index].hwnd = w;
    // A dropdown, or a root opened with TPM_HIGHLIGHTCHECKED, starts on its checked item; if
    // several are checked, the last one wins. This is done before the window is shown, so its
    // first painting has the highlight.
    const bool fromChecked = dropdown || ((gTracking->flags & TPM_HIGHLIGHTCHECKED) && index == 0);
    if (fromChecked)
        for (std::size_t i = 0; i < menu->items.size(); ++i)
            if (menu->items[i].flags & MF_CHECKED) gTracking->levels[index].highlight = static_cast<int>(i);
    ShowWindow(w, SW_SHOWNA);
}

// Opens the submenu of an item beside it, after closing whatever was open deeper than this level.
// Items without a submenu and disabled ones change nothing.
void OpenSubmenu(std::size_t level, int item) {
    TLevel& lv = gTracking->levels[level];
    const TMenuItem& it = lv.menu->items[static_cast<std::size_t>(item)];
    if (!(it.flags & MF_POPUP) || !it.submenu || !Enabled(it)) return;
    // The wanted submenu is already open. Leaving it alone keeps repeated mouse moves over the
    // same item from closing and rebuilding it.
    if (gTracking->levels.size() > level + 1 && gTracking->levels[level + 1].menu == it.submenu) return;
    CloseLevelsFrom(level + 1);
    TGuiRect wr;
    GetWindowRect(lv.hwnd, &wr);
    // The overlap is 3 pixels, and taking off kBorder lines up the submenu's first row with the
    // parent item. lv must not be used after this call, because adding a level may move the vector
    // it refers to.
    OpenLevel(it.submenu, wr.right - 3, wr.top + ItemTop(lv.menu, item) - kBorder);
}

void Highlight(std::size_t level, int item) {
    TLevel& lv = gTracking->levels[level];
    if (lv.highlight != item) {
        lv.highlight = item;
        InvalidateRect(lv.hwnd, nullptr, false);
    }
}

// Which level and item lie under a screen point (-1 when none).
std::pair<int, int> HitTest(TPoint screen) {
    // Goes from the deepest level to the root, because a submenu overlaps its parent and lies on
    // top. A point on a menu's border gives that level with item -1, while separators are reported
    // as items.
    for (int l = static_cast<int>(gTracking->levels.size()) - 1; l >= 0; --l) {
        const TLevel& lv = gTracking->levels[static_cast<std::size_t>(l)];
        TGuiRect wr;
        GetWindowRect(lv.hwnd, &wr);
        if (!wr.Contains(screen)) continue;
        int y = screen.y - wr.top;
        for (std::size_t i = 0; i < lv.menu->items.size(); ++i) {
            int top = ItemTop(lv.menu, static_cast<int>(i));
            int h = (lv.menu->items[i].flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
            if (y >= top && y < top + h) return {l, static_cast<int>(i)};
        }
        return {l, -1};
    }
    return {-1, -1};
}

// Acts on an item picked by mouse or Enter. A submenu item opens its submenu and tracking goes on;
// a command stores its id and sets done, leaving the closing of windows to TrackPopupMenu.
void Choose(std::size_t level, int item) {
    const TMenuItem& it = gTracking->levels[level].menu->items[static_cast<std::size_t>(item)];
    if (!Selectable(it) || !Enabled(it)) return;
    if (it.flags & MF_POPUP) {
        OpenSubmenu(level, item);
        return;
    }
    gTracking->result = it.id;
    gTracking->done = true;
}

void MoveHighlight(std::size_t level, int step) {
    TLevel& lv = gTracking->levels[level];
    int n = static_cast<int>(lv.menu->items.size());
    if (n == 0) return;
    int i = lv.highlight;
    // Walks in the direction of step, wrapping at the ends, until it meets something other than a
    // separator: with 4 items, stepping up from 0 gives (0 - 1 + 4) % 4 = 3. The limit of n steps
    // ends the walk even when the menu holds nothing but separators.
    for (int k = 0; k < n; ++k) {
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (Selectable(lv.menu->items[static_cast<std::size_t>(i)])) break;
    }
    Highlight(level, i);
}

// Handles input for the whole chain of menus from within the modal loop and returns true for the
// messages it takes. Positions come from the pointer in screen coordinates, since one window holds
// the capture while the pointer may be over another level.
bool Filter(const TMsg& msg) {
    if (!gTracking) return false;
    TPoint screen;
    GetCursorPos(&screen);
    switch (msg.message) {
    case WM_MOUSEMOVE: {
        if (screen.x != gTracking->openedAt.x || screen.y != gTracking->openedAt.y) gTracking->armed = true;
        auto [level, item] = HitTest(screen);
        // Outside the menus nothing changes, so highlights and open submenus survive a pointer
        // that strays off the edge.
        if (level < 0) return true;
        auto l = static_cast<std::size_t>(level);
        Highlight(l, item);
        if (item >= 0) {
            const TMenuItem& it = gTracking->levels[l].menu->items[static_cast<std::size_t>(item)];
            if (it.flags & MF_POPUP) OpenSubmenu(l, item);
            else CloseLevelsFrom(l + 1);
        }
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        if (HitTest(screen).first < 0) {
            gTracking->done = true; // a click elsewhere dismisses the menu
            gTracking->result = 0;
        }
        // A press does not choose anything by itself; it allows the release that follows to do so,
        // even if the pointer has not moved since the menu opened.
        gTracking->armed = true;
        return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        if (!gTracking->armed && screen.x == gTracking->openedAt.x && screen.y == gTracking->openedAt.y)
            return true; // the release of the click that opened the menu
        auto [level, item] = HitTest(screen);
        if (level >= 0 && item >= 0) Choose(static_cast<std::size_t>(level), item);
        return true;
    }
    case WM_KEYDOWN: {
        // Keys act on the deepest open level.
        std::size_t l = gTracking->levels.size() - 1;
        int hi = gTracking->levels[l].highlight;
        switch (msg.wParam) {
        case VK_DOWN: MoveHighlight(l, 1); break;
        case VK_UP: MoveHighlight(l, -1); break;
        case VK_RIGHT:
            if (hi >= 0) {
                OpenSubmenu(l, hi);
                // Level l was the deepest, so a longer list means that the submenu did open. Its
                // first selectable item is highlighted so the keyboard can carry on there.
                if (gTracking->levels.size() > l + 1) MoveHighlight(l + 1, 1);
            }
            break;
        case VK_LEFT:
            if (l > 0) CloseLevelsFrom(l);
            break;
        case VK_ESCAPE:
            // Escape goes back one level at a time and ends the menu at the root, where result is
            // still 0.
            if (l > 0) CloseLevelsFrom(l);
            else gTracking->done = true;
            break;
        case VK_RETURN:
            if (hi >= 0) {
                Choose(l, hi);
                if (gTracking->levels.size() > l + 1) MoveHighlight(l + 1, 1);
            }
            break;
        default: break;
        }
        return true;
    }
    case WM_KEYUP:
    case WM_CHAR:
        return true;
    default:
        return false;
    }
}

void PaintMenu(HWindow hwnd, TCanvas& c) {
    int level = LevelOf(hwnd);
    TGuiRect r;
    GetClientRect(hwnd, &r);
    c.FillRect(r, GetSysColorBrush(COLOR_MENU));
    TBrush border{RGBColor(151, 151, 151)};
    c.FrameRect(r, &border);
    // The window may be painted when it is not in the list of levels, for example during creation;
    // it then gets just its background and frame.
    if (level < 0) return;
    const TLevel& lv = gTracking->levels[static_cast<std::size_t>(level)];
    bool dropdown = (gTracking->flags & TPM_DROPDOWN) && level == 0;
    c.SetBkMode(TRANSPARENT);
    for (std::size_t i = 0; i < lv.menu->items.size(); ++i) {
        const TMenuItem& it = lv.menu->items[i];
        int top = ItemTop(lv.menu, static_cast<int>(i));
        if (it.flags & MF_SEPARATOR) {
            TBrush line{RGBColor(215, 215, 215)};
            // A one-pixel line in the middle of the 7-pixel separator, starting after the mark
            // column in a normal menu.
            c.FillRect({kBorder + (dropdown ? 2 : kMarkColumn), top + 3, r.right - kBorder - 2, top + 4}, &line);
            continue;
        }
        TGuiRect row{kBorder, top, r.right - kBorder, top + kItemHeight};
        bool hot = lv.highlight == static_cast<int>(i);
        bool enabled = Enabled(it);
        if (hot) {
            // A disabled item still shows the highlight, in grey, so keyboard users can see where
            // they are.
            TBrush hl{enabled ? RGBColor(204, 226, 252) : RGBColor(230, 230, 230)};
            TBrush hlBorder{enabled ? RGBColor(120, 174, 229) : RGBColor(200, 200, 200)};
            c.FillRect(row.Inflate(-1, 0), &hl);
            c.FrameRect(row.Inflate(-1, 0), &hlBorder);
        }
        TColor ink = enabled ? GetSysColor(COLOR_MENUTEXT) : GetSysColor(COLOR_GRAYTEXT);
        c.SetTextColor(ink);
        c.SelectFont(MenuFont(it.flags & MF_DEFAULT));
        int textLeft = dropdown ? kBorder + 6 : kBorder + kMarkColumn + 4;
        c.DrawText(it.text, {textLeft, top, r.right - kArrowColumn, top + kItemHeight},
                   DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        // A dropdown has no mark column; its checked item is shown by the initial highlight from
        // OpenLevel.
        if ((it.flags & MF_CHECKED) && !dropdown) {
            int cx = kBorder + kMarkColumn / 2, cy = top + kItemHeight / 2;
            TPen pen{PS_SOLID, it.flags & MFT_RADIOCHECK ? 1 : 2, ink};
            TBrush fill{ink};
            HPen op = c.SelectPen(&pen);
            HBrush ob = c.SelectBrush(&fill);
            if (it.flags & MFT_RADIOCHECK) {
                c.Ellipse(cx - 3, cy - 3, cx + 4, cy + 4);
            } else {
                c.MoveTo(cx - 4, cy);
                c.LineTo(cx - 1, cy + 3);
                c.LineTo(cx + 5, cy - 4);
            }
            // The pen and brush are local to this block, so the earlier ones must be selected
            // again before they go out of scope.
            c.SelectPen(op);
            c.SelectBrush(ob);
        }
        if (it.flags & MF_POPUP) {
            int ax = r.right - kBorder - 10, ay = top + kItemHeight / 2;
            TPoint tri[3] = {{ax - 2, ay - 4}, {ax - 2, ay + 4}, {ax + 2, ay}};
            TPen pen{PS_SOLID, 1, ink};
            TBrush fill{ink};
            HPen op = c.SelectPen(&pen);
            HBrush ob = c.SelectBrush(&fill);
            c.Polygon(tri, 3);
            c.SelectPen(op);
            c.SelectBrush(ob);
        }
    }
}

LResult MenuProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    switch (msg) {
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas c = BeginPaint(hwnd, &ps);
        PaintMenu(hwnd, *c);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    // Only the root matters here, since it is the window that takes the capture. Setting done lets
    // the loop in TrackPopupMenu end and clean up.
    case WM_CAPTURECHANGED:
        // Losing the capture to anyone else ends the menu.
        if (gTracking && !gTracking->levels.empty() && gTracking->levels[0].hwnd == hwnd &&
            reinterpret_cast<HWindow>(lp) != hwnd)
            gTracking->done = true;
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

} // namespace

// No extra window memory is requested: MenuProc finds a window's state by looking up its handle in
// gTracking.
void RegisterMenuClass() {
    TWindowClass cls;
    cls.name = kMenuClass;
    cls.style = CS_SAVEBITS;
    cls.proc = MenuProc;
    RegisterWindowClass(cls);
}

HMenu CreatePopupMenu() { return new TMenu(); }

// Deletes the submenus first, then the menu. A menu owns the submenus appended to it, so the same
// submenu must not be appended twice or destroyed separately. The null test also ends the
// recursion at items without a submenu.
void DestroyMenu(HMenu menu) {
    if (!menu) return;
    for (TMenuItem& it : menu->items) DestroyMenu(it.submenu);
    delete menu;
}

// idOrSubmenu is a menu handle when MF_POPUP is set and a command id otherwise. With MF_POPUP, the
// submenu passes into the ownership of this menu.
bool AppendMenu(HMenu menu, unsigned flags, std::uintptr_t idOrSubmenu, const std::string& text) {
    if (!menu) return false;
    TMenuItem it;
    it.flags = flags;
    it.text = text;
    if (flags & MF_POPUP) it.submenu = reinterpret_cast<HMenu>(idOrSubmenu);
    else it.id = idOrSubmenu;
    menu->items.push_back(it);
    return true;
}

// Searches depth first and returns the first match, so duplicate ids hide later ones. Submenu
// items and separators do not match by id. The pointer is valid only until items are added to that
// menu, because the vector may move.
static TMenuItem* FindItem(HMenu menu, unsigned id) {
    if (!menu) return nullptr;
    for (TMenuItem& it : menu->items) {
        if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == id) return &it;
        if (TMenuItem* sub = FindItem(it.submenu, id)) return sub;
    }
    return nullptr;
}

bool CheckMenuItem(HMenu menu, unsigned id, bool checked) {
    TMenuItem* it = FindItem(menu, id);
    if (!it) return false;
    it->flags = checked ? (it->flags | MF_CHECKED) : (it->flags & ~MF_CHECKED);
    return true;
}

bool EnableMenuItem(HMenu menu, unsigned id, bool enabled) {
    TMenuItem* it = FindItem(menu, id);
    if (!it) return false;
    // Enabling clears both flags that Enabled tests, while disabling needs to set just one of
    // them.
    it->flags = enabled ? (it->flags & ~(MF_GRAYED | MF_DISABLED)) : (it->flags | MF_GRAYED);
    return true;
}

// Moves the radio mark within the ids first to last, both included, looking at this menu's own
// items but not at its submenus. If check is not found there, the group ends up with no mark and
// the result is false.
bool CheckMenuRadioItem(HMenu menu, unsigned first, unsigned last, unsigned check) {
    if (!menu) return false;
    bool found = false;
    for (TMenuItem& it : menu->items) {
        if ((it.flags & (MF_POPUP | MF_SEPARATOR)) || it.id < first || it.id > last) continue;
        it.flags &= ~MF_CHECKED;
        if (it.id == check) {
            it.flags |= MF_CHECKED | MFT_RADIOCHECK;
            found = true;
        }
    }
    return found;
}

// Clears the old default while setting the new one, so an unknown id leaves the menu without a
// default item. The flag shows as bold text; it does not affect what Enter chooses.
bool SetMenuDefaultItem(HMenu menu, unsigned id) {
    if (!menu) return false;
    bool found = false;
    for (TMenuItem& it : menu->items) {
        it.flags &= ~MF_DEFAULT;
        if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == id) {
            it.flags |= MF_DEFAULT;
            found = true;
        }
    }
    return found;
}

int GetMenuItemCount(HMenu menu) { return menu ? static_cast<int>(menu->items.size()) : -1; }

// Runs the menu from opening to closing and returns only when it is finished. A null or empty menu
// gives 0, and so does a call made while another menu is open, because there is a single
// gTracking.
int TrackPopupMenu(HMenu menu, unsigned flags, int x, int y, HWindow owner, int minWidth, const TGuiRect* exclude) {
    if (!menu || menu->items.empty() || gTracking) return 0;
    TTracking tracking;
    tracking.flags = flags;
    tracking.minWidth = minWidth;
    GetCursorPos(&tracking.openedAt);
    if (exclude) {
        tracking.hasExclude = true;
        tracking.exclude = *exclude;
    }
    // OpenLevel reads the flags, width and exclude rectangle through this pointer, so it must be
    // set first.
    gTracking = &tracking;
    OpenLevel(menu, x, y);
    HWindow root = tracking.levels[0].hwnd;
    SetCapture(root);
    // Besides done, the loop watches the root window itself, so that tracking also ends if the
    // window is destroyed from elsewhere.
    RunModalLoopFiltered([&] { return tracking.done || !IsWindow(root); }, Filter);
    CloseLevelsFrom(0);
    if (GetCapture() == root) ReleaseCapture();
    // Cleared after the levels are closed, since CloseLevelsFrom still needs it, and before this
    // function returns, since it points to a local variable.
    gTracking = nullptr;
    std::uintptr_t chosen = tracking.result;
    // With TPM_RETURNCMD the caller receives the id and nothing is posted. A command with id 0
    // looks the same as a dismissed menu in either mode, so ids should start at 1.
    if (flags & TPM_RETURNCMD) return static_cast<int>(chosen);
    if (chosen && owner && !(flags & TPM_NONOTIFY)) PostMessage(owner, WM_COMMAND, MakeWParam(static_cast<unsigned>(chosen), 0), 0);
    return chosen ? 1 : 0;
}

HWindow GetOpenMenuWindow(int level) {
    if (!gTracking || level < 0 || level >= static_cast<int>(gTracking->levels.size())) return nullptr;
    return gTracking->levels[static_cast<std::size_t>(level)].hwnd;
}

// Gives the row in the menu window's client coordinates, matching what PaintMenu draws, or an
// empty result when the window is not an open level or the index is out of range.
TGuiRect GetMenuItemRect(HWindow menuWindow, int index) {
    int level = LevelOf(menuWindow);
    if (level < 0) return {};
    HMenu menu = gTracking->levels[static_cast<std::size_t>(level)].menu;
    if (index < 0 || index >= static_cast<int>(menu->items.size())) return {};
    TGuiRect r;
    GetClientRect(menuWindow, &r);
    int top = ItemTop(menu, index);
    int h = (menu->items[static_cast<std::size_t>(index)].flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
    return {kBorder, top, r.right - kBorder, top + h};
}
