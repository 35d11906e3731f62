/*
 * Makes cursor objects and keeps track of the current one. Standard cursors sit in one static
 * table, shared by all callers, while custom ones are allocated here and belong to the caller
 * until DestroyCursor. SetCursor records the choice in the GUI state and tells the backend only
 * when it really changes.
 */
#include "platform/gui/cursor.h"

#include "platform/gui/window_internal.h"

#include <array>

HCursor LoadStandardCursor(TStandardCursor which) {
    static std::array<TCursor, 9> cursors = [] {
        std::array<TCursor, 9> a{};
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i].standard = static_cast<TStandardCursor>(i);
            a[i].shared = true;
        }
        return a;
    }();
    auto i = static_cast<std::size_t>(which);
    // Index 0 is Custom, which has no standard shape, so it and values beyond the table give the
    // arrow.
    if (i == 0 || i >= cursors.size()) i = static_cast<std::size_t>(TStandardCursor::Arrow);
    return &cursors[i];
}

HCursor CreateCursorFromArt(const std::vector<std::string>& rows, TPoint hotspot) {
    if (rows.empty() || rows[0].empty()) return nullptr;
    auto* c = new TCursor();
    // The first row sets the width: shorter rows stay transparent at their end and longer ones are
    // cut.
    int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
    c->hotspot = hotspot;
    c->image.Resize(w, h, 0);
    c->mask.assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w && x < static_cast<int>(rows[y].size()); ++x) {
            char ch = rows[y][x];
            if (ch == '.' || ch == ' ') continue;
            c->mask[static_cast<std::size_t>(y) * w + x] = 1;
            c->image.Row(y)[x] = ch == 'o' ? 0xFFFFFF : 0x000000;
        }
    return c;
}

HCursor CreateCursorFromBitmap(const TBitmap& image, TColor transparent, TPoint hotspot) {
    if (image.width <= 0 || image.height <= 0) return nullptr;
    auto* c = new TCursor();
    c->hotspot = hotspot;
    c->image = image;
    c->mask.assign(image.pixels.size(), 0);
    // Only the low 24 bits are compared, so a pixel's top byte does not affect whether it is
    // see-through.
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        c->mask[i] = (image.pixels[i] & 0xFFFFFF) != ColorToPixel(transparent);
    return c;
}

void DestroyCursor(HCursor cursor) {
    if (!cursor || cursor->shared) return;
    TGuiState& g = Gui();
    // The order matters: the current cursor is replaced first so that the GUI state keeps no
    // dangling pointer, and the backend is told while the object still exists.
    if (g.cursor == cursor) SetCursor(LoadStandardCursor(TStandardCursor::Arrow));
    if (g.backend) g.backend->CursorDestroyed(cursor);
    delete cursor;
}

HCursor SetCursor(HCursor cursor) {
    TGuiState& g = Gui();
    HCursor old = g.cursor;
    if (!cursor) cursor = LoadStandardCursor(TStandardCursor::Arrow);
    if (cursor != old) {
        g.cursor = cursor;
        GuiBackend().CursorChanged(cursor);
    }
    return old;
}

HCursor GetCursor() { return Gui().cursor; }

bool GetCursorPos(TPoint* point) {
    if (!point) return false;
    *point = Gui().cursorPos;
    return true;
}
