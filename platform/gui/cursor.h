#pragma once
// Mouse cursors: the system's standard shapes and the product's own, drawn
// from small pictures.
#include "platform/gui/canvas.h"

#include <string>

enum class TStandardCursor { Custom, Arrow, IBeam, Wait, Cross, SizeWE, SizeNS, SizeNWSE, Hand };

struct TCursor {
    TStandardCursor standard = TStandardCursor::Custom;
    TPoint hotspot;
    TBitmap image;                  ///< custom cursors: colours
    std::vector<std::uint8_t> mask; ///< custom cursors: 1 where the image is opaque
    bool shared = false;            ///< standard cursors are never destroyed
    void* native = nullptr;         ///< backend's handle, created on first use
};
using HCursor = TCursor*;

/// One of the standard cursors (shared, never destroyed).
HCursor LoadStandardCursor(TStandardCursor which);
/// A cursor from character art, one string per row: '.' transparent, 'X' black,
/// 'o' white; every row as long as the first. Release with DestroyCursor.
HCursor CreateCursorFromArt(const std::vector<std::string>& rows, TPoint hotspot);
/// A cursor from a bitmap in which `transparent` marks the see-through pixels.
HCursor CreateCursorFromBitmap(const TBitmap& image, TColor transparent, TPoint hotspot);
void DestroyCursor(HCursor cursor);

/// Sets the pointer shape; returns the previous one. Null hides nothing, it means the arrow.
HCursor SetCursor(HCursor cursor);
HCursor GetCursor();
bool GetCursorPos(TPoint* point);
