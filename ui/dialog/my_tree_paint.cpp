// "My Tree": layout of the rows, the scroll range and double-buffered painting.
#include <algorithm>

#include "params/round_value.h"
#include "platform/gui/controls.h"
#include "platform/gui/syscolors.h"
#include "ui/dialog/draw_resources.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_view_links.h"

// Turns the flat row array into positions and then into pixels. LayoutRows assigns tops, indents,
// visibility and box rectangles, limits ScrollOffset and forces a repaint, so Paint can rely on
// those fields. Paint draws into an off-screen bitmap and also moves, shows or hides the rows'
// child windows, which therefore follow the layout only once painting has run. The steps of
// LayoutRows depend on their order: group heights before tops, and the scroll limit before the
// boxes.
void TMyTree::LayoutRows() {
    if (!Window) return;
    GetClientRect(Window, &ClientRect);
    Width = ClientRect.Width();
    Height = ClientRect.Height();
    const int barWidth = ScrollBarFlag * ScrollBarWidth;
    ContentWidth = Width - barWidth;
    if (ScrollBar) MoveWindow(ScrollBar, Width - barWidth, 0, barWidth, Height, true);

    for (int i = 0; i < RowCount; ++i)
        if (Items[i].Flags & kRowGroup) {
            Items[i].Flags &= ~kRowResizable;
            Items[i].OwnHeight = RowHeight;
        }

    int y = 0;
    for (int i = 0; i < RowCount;) {
        TTreeRow& row = Items[i];
        row.Top = y;
        const bool hidden = (row.Flags & kRowHidden) != 0;
        const bool open = (row.Flags & kRowOpen) != 0;
        const bool group = (row.Flags & kRowGroup) != 0;
        if (!hidden) y += group || !open ? RowHeight : std::max(row.OwnHeight, RowHeight);
        int next = i + 1;
        if (group && (hidden || !open)) {
            // Everything under a closed group sits at the group's top and takes no space.
            while (next < RowCount && Items[next].Parent >= i) Items[next++].Top = row.Top;
        }
        i = next;
    }

    for (int i = 0; i < RowCount; ++i) {
        TTreeRow& row = Items[i];
        const bool topLevel = row.Parent <= 0 || row.Parent >= RowCount;
        // The parent's indent must already be final, so parents have to stand before their
        // children; three levels get 0, 10 and 20.
        row.Indent = topLevel ? 0 : Items[row.Parent].Indent + IndentStep;
    }

    TotalHeight = y;
    // Closes the gap below the last row after content shrinks or the window grows: total 500,
    // height 300 and offset -250 become offset -200.
    if (Height >= TotalHeight) ScrollOffset = 0;
    else if (TotalHeight + ScrollOffset < Height) ScrollOffset = Height - TotalHeight;

    for (int i = 0; i < RowCount; ++i) {
        TTreeRow& row = Items[i];
        const bool topLevel = row.Parent <= 0 || row.Parent >= RowCount;
        // A child sharing its parent's top was collapsed above; under an open group it lies at
        // least one row lower.
        row.Visible = topLevel || row.Top != Items[row.Parent].Top;
        const int top = row.Top + ScrollOffset;
        row.BoxRect = {row.Indent + 2, top + 4, row.Indent + 14, top + 16};
    }

    UpdateScrollBar();
    InvalidateRect(Window, nullptr, false);
    // Paints at once instead of waiting for the message queue, so the row windows of a visible
    // tree are placed before LayoutRows returns.
    UpdateWindow(Window);
}

void TMyTree::UpdateScrollBar() const {
    if (!ScrollBar) return;
    // The page is the window's height, so positions run 0 .. total - height.
    TScrollInfo info;
    info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.min = 0;
    // The highest reachable position is max - page + 1: with total 500 and height 300 that is 499
    // - 300 + 1 = 200.
    info.max = std::max(0, TotalHeight - 1);
    info.page = static_cast<unsigned>(std::max(0, Height));
    info.pos = -ScrollOffset;
    SetScrollInfo(ScrollBar, info, true);
    EnableScrollBar(ScrollBar, Height < TotalHeight ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
}

// A 12 pixel box gives s = 5, so the triangle is 10 pixels long and 5 deep, pointing down when
// open and right when closed. The unpressed glyph gets a gray copy one pixel down and right
// beneath it.
void TMyTree::DrawBoxGlyph(TCanvas& canvas, const TGuiRect& box, bool open, bool pressed) const {
    const TDrawResources& res = DrawResources();
    const int s = (box.Width() - 1) / 2;
    auto triangle = [&](int dx, int dy, TPoint out[3]) {
        const int x = box.left + 1 + dx, y = box.top + 1 + dy;
        if (open) {
            out[0] = {x, y + s / 2};
            out[1] = {x + 2 * s, y + s / 2};
            out[2] = {x + s, y + s / 2 + s};
        } else {
            out[0] = {x + s / 2, y};
            out[1] = {x + s / 2, y + 2 * s};
            out[2] = {x + s / 2 + s, y + s};
        }
    };
    TPoint pts[3];
    HPen oldPen = canvas.CurrentPen();
    HBrush oldBrush = canvas.CurrentBrush();
    if (!pressed) {
        triangle(1, 1, pts);
        canvas.SelectPen(res.GrayTextPen);
        canvas.SelectBrush(GetStockBrush(TStockBrush::LightGray));
        canvas.Polygon(pts, 3);
    }
    triangle(0, 0, pts);
    canvas.SelectPen(pressed ? res.GrayTextPen : res.ButtonTextPen);
    canvas.SelectBrush(res.LightFaceBrush);
    canvas.Polygon(pts, 3);
    canvas.SelectPen(oldPen);
    canvas.SelectBrush(oldBrush);
}

void TMyTree::Paint(TCanvas& target) {
    const TDrawResources& res = DrawResources();
    // At least one pixel each way, so an empty client area still gets a valid bitmap.
    TBitmap buffer(std::max(1, Width), std::max(1, Height));
    TCanvas canvas(&buffer);
    const TGuiRect client{0, 0, Width, Height};
    canvas.FillRect(client, res.LightFaceBrush);

    for (int i = 0; i < RowCount; ++i) {
        TTreeRow& row = Items[i];
        if (!IsShown(i)) {
            if (row.Window) ShowWindow(row.Window, SW_HIDE);
            continue;
        }
        const int top = row.Top + ScrollOffset;
        row.RowRect = {row.Indent, top, ContentWidth, top + PaintedHeight(i)};
        // Rows scrolled fully out of view hide their windows too, which would otherwise stay at
        // their old place.
        if (row.RowRect.Intersect(client).IsEmpty()) {
            if (row.Window) ShowWindow(row.Window, SW_HIDE);
            continue;
        }
        canvas.FillRect(row.RowRect, res.LightFaceBrush);
        if (row.Flags & kRowDrawText) {
            canvas.SelectFont((row.Flags & kRowGroup) ? GroupFont : RowFont);
            canvas.SetBkMode(OPAQUE);
            canvas.SetBkColor(TextBackground);
            canvas.SetTextColor(GetSysColor((row.Flags & kRowEnabled) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            canvas.TextOut(row.Indent + 21, top + 2, row.Text);
        }
        canvas.SelectPen(res.GrayTextPen);
        canvas.MoveTo(row.Indent, row.RowRect.bottom - 1);
        canvas.LineTo(ContentWidth, row.RowRect.bottom - 1);
        if (row.Flags & kRowHasBox) DrawBoxGlyph(canvas, row.BoxRect, (row.Flags & kRowOpen) != 0, false);
        // The 21 pixels on the left leave room for the box, and the height less 1 keeps the
        // separator line uncovered.
        if (row.Window)
            SetWindowPos(row.Window, HWND_TOP, row.Indent + 21, top, ContentWidth - 21 - row.Indent,
                         row.RowRect.Height() - 1, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }

    if (Width > kParamTreeWidth) {
        // The timeline's tree: the time cursor over the keyframe lines.
        const TSetupState& state = SetupState();
        const TSetupViewLinks& links = SetupViewLinks();
        const double viewStart = state.Timeline && links.TimelineViewStart ? links.TimelineViewStart(*state.Timeline) : 0;
        const double scale = state.Settings ? state.Settings->TimelineScale : 0.0;
        // Frame 50 with a view start of 10 and a scale of 4 lands at 40 * 4 + 299 = 459.
        const double xd = RoundValue((state.CurrentFrame - viewStart) * scale + 299);
        // Tested as a double, so a value too large for an int is never cast.
        if (xd > kParamTreeWidth - 1 && xd <= Width) {
            const int x = static_cast<int>(xd);
            // R2_NOT inverts what is underneath, keeping the cursor visible on any background.
            // Copy mode must return before the black divider is drawn.
            canvas.SetRop2(R2_NOT);
            canvas.MoveTo(x, 0);
            canvas.LineTo(x, Height);
            canvas.SetRop2(R2_COPYPEN);
        }
        canvas.SelectPen(GetStockPen(TStockPen::Black));
        canvas.MoveTo(kParamTreeWidth, 0);
        canvas.LineTo(kParamTreeWidth, Height);
    }

    target.DrawBitmap(0, 0, buffer);
    UpdateScrollBar();
}
