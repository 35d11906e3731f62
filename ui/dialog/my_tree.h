#pragma once
// "My Tree": a vertical, scrollable list of rows arranged as a hierarchy.
// Group rows open and close; every other row hosts one child window that
// fills it. The setup dialog and the timeline each hold one, with the same
// rows in the same order.
#include <cstdint>

#include "platform/gui/window.h"

inline constexpr const char* kMyTreeClass = "My Tree";
inline constexpr int kTreeMaxRows = 150;

// Row flags.
inline constexpr std::int32_t kRowOpen = 0x01;      ///< shows its own height; a group shows its children
inline constexpr std::int32_t kRowHasBox = 0x02;    ///< has an open/close box
inline constexpr std::int32_t kRowResizable = 0x04; ///< bottom edge can be dragged
inline constexpr std::int32_t kRowGroup = 0x08;     ///< has rows under it
inline constexpr std::int32_t kRowDrawText = 0x10;  ///< the tree draws the row's text
inline constexpr std::int32_t kRowEnabled = 0x20;   ///< passed on to the row window
inline constexpr std::int32_t kRowHidden = 0x40;    ///< takes no space, nor do the rows under it

/// Sent to a row window whenever its row's flags are set: wParam 1 = enabled, 0 = disabled.
inline constexpr unsigned kMsgRowSetEnabled = WM_USER + 0x200;

/// Width of the parameter tree panel; a wider tree is the timeline's and draws the time cursor.
inline constexpr int kParamTreeWidth = 290;

struct TTreeRow {
    std::int32_t Parent = 0; ///< index of the parent row; 0 means top level
    char Text[32] = {};      ///< drawn by the tree with kRowDrawText
    std::int32_t Indent = 0;
    std::int32_t Top = 0;       ///< from the top of the content, before scrolling
    std::int32_t OwnHeight = 0; ///< height when open
    TGuiRect RowRect;           ///< client coordinates, as last painted
    std::uint8_t Visible = 0;   ///< 0 inside a closed or hidden group
    TGuiRect BoxRect;
    HWindow Window = nullptr;
    std::int32_t Flags = 0;
    std::int32_t Tag = 0; ///< parameter index or group number
};

class TMyTree {
public:
    HWindow Window = nullptr;
    HWindow Owner = nullptr;
    HWindow ScrollBar = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TGuiRect ClientRect;
    TColor TextBackground = 0;
    HFont RowFont = nullptr;
    HFont GroupFont = nullptr;
    TTreeRow Items[kTreeMaxRows];
    std::int32_t RowCount = 0;
    std::uint8_t ScrollBarFlag = 0; ///< 1 = reserve room for the scroll bar
    TTreeRow WorkItems[kTreeMaxRows];
    std::int32_t IndentStep = 10;
    std::int32_t Margin = 1;
    std::int32_t RowHeight = 20;
    std::int32_t ScrollBarWidth = 17;
    std::int32_t ContentWidth = 0;
    std::int32_t ScrollOffset = 0; ///< 0 or negative
    std::int32_t TotalHeight = 0;
    std::uint8_t Resizing = 0;

    /// Inserts a row at `position` (0 .. RowCount); own height = heightFactor x RowHeight
    /// (0 gives RowHeight). Then LayoutRows.
    void InsertRow(int parent, const char* text, HWindow window, std::int32_t flags, std::int32_t tag,
                   double heightFactor, int position);
    /// Replaces a row's flags with the side effects of InsertRow, then LayoutRows.
    void SetRowFlags(std::int32_t flags, int index);
    /// Sets or clears kRowHidden; no layout.
    void ShowRow(int index, bool hide);
    /// First row carrying `tag`; -1 after telling the user when none does.
    int ItemFromTag(std::int32_t tag) const;
    /// Recomputes tops, indents, boxes, scrolling and repaints at once.
    void LayoutRows();
    /// Shown row under a client point; 0 when none.
    int HitTestRow(int x, int y) const;

    /// Height a row takes when painted.
    int PaintedHeight(int index) const;
    bool IsShown(int index) const { return Items[index].Visible && !(Items[index].Flags & kRowHidden); }

    // Window behaviour (my_tree.cpp, my_tree_paint.cpp).
    void Paint(TCanvas& canvas);
    void DrawBoxGlyph(TCanvas& canvas, const TGuiRect& box, bool open, bool pressed) const;
    void UpdateScrollBar() const;
    void ButtonDown(int x, int y);
    void MouseMove(int x, int y);
    void ButtonUp(int x, int y);
    void CancelResize();
    /// True over the last pixels of an open resizable row, where a drag resizes it.
    bool OverResizeEdge(int x, int y) const;
    void ScrollTo(int position);
    void Scroll(unsigned code, int trackPosition);

private:
    void ApplyFlagRules(int index);
    void DrawGhost() const;
    int resizeRow_ = -1;
    TGuiRect ghost_; ///< screen rectangle of the resize ghost
};

/// The tree state of a "My Tree" window, or null.
TMyTree* TreeOf(HWindow window);

/// Window procedure of the "My Tree" class (register it with CS_DBLCLKS).
LResult MyTreeProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);
