// "My Tree": the row operations and the window's behaviour (mouse, keys,
// scrolling). Layout and painting live in my_tree_paint.cpp.
#include "ui/dialog/my_tree.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/gui/controls.h"
#include "platform/gui/dialogs.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/setup_state.h"

namespace {

// Keeps the rows in a flat array where a parent precedes its children, and turns mouse, key and
// scroll messages into changes of row flags, heights and scroll offset. MyTreeProc finds the
// TMyTree stored in the window's user data and hands it the message. Methods that change what is
// visible finish with LayoutRows, which recomputes positions and repaints; ShowRow leaves that to
// its caller. Row tops are content coordinates, so client y equals Top plus ScrollOffset, which is
// zero or negative. A resize runs from ButtonDown through MouseMove to ButtonUp or CancelResize,
// with Resizing, resizeRow_ and ghost_ holding its state.
constexpr int kResizeZone = 4;    // pixels above a row's bottom edge that start a resize
constexpr int kLineStep = 5;      // scroll-bar arrow
constexpr int kPageStep = 25;     // scroll-bar page and one wheel notch
constexpr unsigned kPressedGlyphMs = 200;

} // namespace

// The class name is checked first because the user data of another window class need not be a
// TMyTree. The result is also null when OnCreate could not allocate the state.
TMyTree* TreeOf(HWindow window) {
    if (!window || GetWindowClassName(window) != kMyTreeClass) return nullptr;
    return reinterpret_cast<TMyTree*>(GetWindowUserData(window));
}

int TMyTree::PaintedHeight(int index) const {
    const TTreeRow& row = Items[index];
    return (row.Flags & kRowOpen) ? row.OwnHeight : RowHeight;
}

// Marks the parent as a group but does not touch its height or resizable flag; the LayoutRows call
// that follows in InsertRow and SetRowFlags does that.
void TMyTree::ApplyFlagRules(int index) {
    TTreeRow& row = Items[index];
    // Row 0 is never a parent: a parent index of 0 means "top level".
    if (row.Parent > 0 && row.Parent < RowCount) Items[row.Parent].Flags |= kRowGroup;
    if (row.Window) SendMessage(row.Window, kMsgRowSetEnabled, (row.Flags & kRowEnabled) ? 1 : 0, 0);
    if (row.Flags & kRowGroup) {
        row.Flags &= ~kRowResizable;
        row.OwnHeight = RowHeight;
    }
}

// `parent` is stored as given, so it must be the parent's index after the insertion. A position
// out of range or a full array leaves the tree unchanged.
void TMyTree::InsertRow(int parent, const char* text, HWindow window, std::int32_t flags, std::int32_t tag,
                        double heightFactor, int position) {
    if (position < 0 || position > RowCount || RowCount >= kTreeMaxRows) return;
    // Rows are read from a copy because shifting upwards in place would overwrite rows not yet
    // moved.
    std::copy(Items, Items + RowCount, WorkItems);
    for (int i = 0; i < RowCount; ++i) {
        TTreeRow& row = WorkItems[i];
        // Parents at or behind the gap move with their rows: inserting at 3 turns parent 5 into 6
        // and leaves parent 2 alone.
        if (row.Parent >= position) ++row.Parent;
        Items[i < position ? i : i + 1] = row;
    }
    ++RowCount;
    TTreeRow& row = Items[position];
    row = TTreeRow{};
    row.Parent = parent;
    if (text) {
        std::strncpy(row.Text, text, sizeof row.Text - 1);
        row.Text[sizeof row.Text - 1] = '\0';
    }
    row.Window = window;
    if (window && Window) SetParent(window, Window);
    row.Flags = flags;
    row.Tag = tag;
    const double height = heightFactor * RowHeight;
    // Factor 2.5 with a RowHeight of 20 gives 50. The clamp comes before the cast because
    // converting an out-of-range double to an integer is undefined.
    row.OwnHeight = heightFactor == 0.0 || !std::isfinite(height) ? RowHeight
                                                                  : static_cast<std::int32_t>(std::clamp(height, 0.0, 1e6));
    ApplyFlagRules(position);
    LayoutRows();
}

// The flags are replaced whole, so the caller must pass kRowGroup again for a row with children
// and kRowHidden for one that is to stay hidden.
void TMyTree::SetRowFlags(std::int32_t flags, int index) {
    if (index < 0 || index >= RowCount) return;
    Items[index].Flags = flags;
    ApplyFlagRules(index);
    LayoutRows();
}

void TMyTree::ShowRow(int index, bool hide) {
    if (index < 0 || index >= RowCount) return;
    if (hide) Items[index].Flags |= kRowHidden;
    else Items[index].Flags &= ~kRowHidden;
}

int TMyTree::ItemFromTag(std::int32_t tag) const {
    for (int i = 0; i < RowCount; ++i)
        if (Items[i].Tag == tag) return i;
    MessageBox(nullptr, "Items[i].Tag != Tag", "TMyTree::ItemFromTag Error", MB_OK);
    return -1;
}

// Relies on Visible and Top from the last LayoutRows. A closed row with Top 60 and ScrollOffset
// -25 is hit for y from 35 to 54.
int TMyTree::HitTestRow(int x, int y) const {
    for (int i = 0; i < RowCount; ++i) {
        if (!IsShown(i)) continue;
        const TTreeRow& row = Items[i];
        const int top = row.Top + ScrollOffset;
        if (x >= row.Indent && x < Width && y >= top && y < top + PaintedHeight(i)) return i;
    }
    return 0;
}

bool TMyTree::OverResizeEdge(int x, int y) const {
    const int i = HitTestRow(x, y);
    if (i == 0 || !(Items[i].Flags & kRowResizable)) return false;
    return y - ScrollOffset > Items[i].Top + Items[i].OwnHeight - kResizeZone;
}

// DrawFocusRect inverts pixels, so a second call with the same ghost_ erases the first. Calls must
// come in pairs, with ghost_ unchanged between them.
void TMyTree::DrawGhost() const {
    HCanvas screen = GetDC(nullptr);
    if (!screen) return;
    screen->DrawFocusRect(ghost_);
    ReleaseDC(nullptr, screen);
}

void TMyTree::ButtonDown(int x, int y) {
    const int i = HitTestRow(x, y);
    if (i != 0) {
        TTreeRow& row = Items[i];
        if ((row.Flags & kRowHasBox) && row.BoxRect.Contains({x, y})) {
            if (HCanvas dc = GetDC(Window)) {
                DrawBoxGlyph(*dc, row.BoxRect, (row.Flags & kRowOpen) != 0, true);
                ReleaseDC(Window, dc);
            }
            // Holds the pressed glyph on screen long enough to be seen; the repaint in LayoutRows
            // then replaces it with the new state.
            GuiSleep(kPressedGlyphMs);
            row.Flags ^= kRowOpen;
            LayoutRows();
            return;
        }
        // Subtracting the negative ScrollOffset turns client y into content y. With Top 60 and
        // OwnHeight 60 the zone starts above 116.
        if ((row.Flags & kRowResizable) && y - ScrollOffset > row.Top + row.OwnHeight - kResizeZone) {
            SetCursor(DrawResources().RowResizeCursor);
            // With the capture, moves and the button release arrive here even when the pointer
            // leaves the window.
            SetCapture(Window);
            Resizing = 1;
            resizeRow_ = i;
            TPoint origin{0, 0};
            ClientToScreen(Window, &origin);
            const int top = origin.y + row.Top + ScrollOffset;
            // The ghost is kept in screen coordinates because DrawGhost paints on the screen's
            // canvas.
            ghost_ = {origin.x + row.Indent, top, origin.x + ContentWidth, top + row.OwnHeight};
            DrawGhost();
        }
    }
    SetFocus(Window);
}

void TMyTree::MouseMove(int x, int y) {
    if (Resizing) {
        // Erases the old ghost before its bottom changes; the second DrawGhost shows the new one,
        // never shorter than one row.
        DrawGhost();
        TPoint origin{0, 0};
        ClientToScreen(Window, &origin);
        ghost_.bottom = std::max(ghost_.top + RowHeight, origin.y + y);
        DrawGhost();
        SetCursor(DrawResources().RowResizeCursor);
        return;
    }
    if (OverResizeEdge(x, y)) SetCursor(DrawResources().RowResizeCursor);
}

void TMyTree::ButtonUp(int /*x*/, int y) {
    // The resize ends before the capture goes, so losing the capture cannot cancel it.
    if (Resizing) {
        DrawGhost();
        Resizing = 0;
        if (resizeRow_ > 0 && resizeRow_ < RowCount) {
            TTreeRow& row = Items[resizeRow_];
            // Releasing at y 94 with ScrollOffset -25 and Top 60 gives 94 + 1 + 25 - 60 = 60
            // pixels.
            row.OwnHeight = std::max(RowHeight, y + 1 - ScrollOffset - row.Top);
        }
        resizeRow_ = -1;
        if (GetCapture() == Window) ReleaseCapture();
        LayoutRows();
    } else if (GetCapture() == Window) {
        ReleaseCapture();
    }
    SetFocus(Window);
}

// Leaves OwnHeight as it was. Resizing is cleared before the capture is released, so the
// WM_CAPTURECHANGED this causes cannot draw the ghost a second time.
void TMyTree::CancelResize() {
    if (Resizing) {
        DrawGhost();
        Resizing = 0;
        resizeRow_ = -1;
        if (GetCapture() == Window) ReleaseCapture();
        LayoutRows();
    } else if (GetCapture() == Window) {
        ReleaseCapture();
    }
}

void TMyTree::ScrollTo(int position) {
    TScrollInfo info;
    info.mask = SIF_POS;
    info.pos = position;
    // SetScrollInfo returns the position after limiting it to the bar's range. With 500 pixels of
    // rows in a 300 pixel window, asking for 225 yields 200 and an offset of -200.
    int pos = ScrollBar ? SetScrollInfo(ScrollBar, info, true) : position;
    const int offset = pos > 0 ? -pos : 0;
    if (offset != ScrollOffset) {
        ScrollOffset = offset;
        LayoutRows();
    }
}

void TMyTree::Scroll(unsigned code, int trackPosition) {
    const int pos = -ScrollOffset;
    switch (code) {
    case SB_LINEUP: ScrollTo(pos - kLineStep); break;
    case SB_LINEDOWN: ScrollTo(pos + kLineStep); break;
    case SB_PAGEUP: ScrollTo(pos - kPageStep); break;
    case SB_PAGEDOWN: ScrollTo(pos + kPageStep); break;
    case SB_THUMBTRACK: ScrollTo(trackPosition); break;
    default: break; // the end of a thumb drag and of scrolling change nothing
    }
}

namespace {

void OnCreate(HWindow hwnd) {
    auto* tree = new (std::nothrow) TMyTree;
    if (!tree) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    const TDrawResources& res = DrawResources();
    tree->Window = hwnd;
    tree->TextBackground = res.LightFaceColor;
    tree->RowFont = res.RowFont;
    tree->GroupFont = res.GroupFont;
    GetClientRect(hwnd, &tree->ClientRect);
    tree->Width = tree->ClientRect.Width();
    tree->Height = tree->ClientRect.Height();
    tree->ContentWidth = tree->Width;
    // Starts with no width at the right edge; LayoutRows gives the bar its place and size.
    tree->ScrollBar = CreateWindowEx(0, kScrollBarClass, "", WS_CHILD | WS_VISIBLE | SBS_VERT, tree->Width, 0, 0,
                                     tree->Height, hwnd, 1);
    // Stored last, so messages sent while the scroll bar is being created find no tree and take
    // the default path.
    SetWindowUserData(hwnd, reinterpret_cast<LParam>(tree));
}

} // namespace

LResult MyTreeProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp) {
    if (msg == WM_CREATE) {
        OnCreate(hwnd);
        return 0;
    }
    auto* tree = reinterpret_cast<TMyTree*>(GetWindowUserData(hwnd));
    if (msg == WM_NCDESTROY) {
        // WM_NCDESTROY is the last message a window gets. Clearing the pointer before the delete
        // keeps TreeOf from returning a dead tree.
        SetWindowUserData(hwnd, 0);
        delete tree;
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    if (!tree) return DefWindowProc(hwnd, msg, wp, lp);

    const TPoint p = LParamToPoint(lp);
    switch (msg) {
    case WM_SIZE:
        tree->LayoutRows();
        return 0;
    case WM_PAINT: {
        TPaintStruct ps;
        HCanvas dc = BeginPaint(hwnd, &ps);
        if (dc) tree->Paint(*dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // the paint covers every pixel
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        tree->ButtonDown(p.x, p.y);
        return 0;
    case WM_MOUSEMOVE:
        tree->MouseMove(p.x, p.y);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        tree->ButtonUp(p.x, p.y);
        return 0;
    case WM_SETCURSOR: {
        // WM_SETCURSOR carries no mouse position, so it is fetched and converted. Returning 1
        // keeps the resize cursor from being replaced by the default handling.
        TPoint c;
        GetCursorPos(&c);
        ScreenToClient(hwnd, &c);
        if (tree->Resizing || tree->OverResizeEdge(c.x, c.y)) {
            SetCursor(DrawResources().RowResizeCursor);
            return 1;
        }
        return DefWindowProc(hwnd, msg, wp, lp);
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse in the middle of a resize: drop the ghost.
        if (reinterpret_cast<HWindow>(lp) != hwnd) tree->CancelResize();
        return 0;
    case WM_GETDLGCODE:
        // Escape is the tree's (it ends a resize), not the dialog's Cancel; other keys stay the dialog's.
        return wp == VK_ESCAPE ? DLGC_WANTALLKEYS : 0;
    case WM_KEYDOWN:
        if (wp == VK_ESCAPE) {
            tree->CancelResize();
            return 0;
        }
        // In the timeline the transport keys are the timeline's.
        if (SetupState().TimelineWindow && GetParent(hwnd) == SetupState().TimelineWindow)
            return SendMessage(GetParent(hwnd), msg, wp, lp);
        return DefWindowProc(hwnd, msg, wp, lp);
    case WM_CHAR:
        // Character 27 is Escape, already handled as a key press.
        if (wp == 27) return 0;
        return DefWindowProc(hwnd, msg, wp, lp);
    case WM_VSCROLL:
        // The thumb position is the high word of wParam, so a drag can report at most 65535.
        if (reinterpret_cast<HWindow>(lp) == tree->ScrollBar) tree->Scroll(LoWord(wp), HiWord(wp));
        return 0;
    case WM_MOUSEWHEEL: {
        // The high word is signed: 0xFF88 becomes -120 and scrolls down 25 pixels. The size of the
        // delta does not matter, only its sign.
        const int delta = static_cast<std::int16_t>(HiWord(wp));
        tree->ScrollTo(-tree->ScrollOffset + (delta < 0 ? kPageStep : -kPageStep));
        return 0;
    }
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}
