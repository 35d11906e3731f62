#pragma once
// Small pieces the value controls share: double-buffered painting, the
// triangle glyph, the shared resources with fall-backs, and the two ways a
// control reports to its parent.
#include "platform/gui/window.h"

#include <functional>

/// Directions of the triangle glyph. Up and down are the slider's thumb
/// glyphs 1 and 3; right is the closed look of a tree row's box.
constexpr int kGlyphRight = 0;
constexpr int kGlyphUp = 1;
constexpr int kGlyphLeft = 2;
constexpr int kGlyphDown = 3;

/// Draws the filled triangle of a row box inside `box`, scaled by
/// s = (box width - 1) / 2. With `shadow` the same triangle one pixel further
/// right and down is drawn first in light grey with the grey-text pen.
void DrawTriangleGlyph(TCanvas& canvas, const TGuiRect& box, int glyph, HPen pen, HBrush brush, bool shadow);

/// Paints the whole client area into a memory bitmap of the client size and
/// copies it to the window in one block.
void PaintBuffered(HWindow hwnd, const std::function<void(TCanvas&, const TGuiRect&)>& draw);

/// Inverts a focus rectangle around the client area straight on the window.
void InvertFocusRect(HWindow hwnd);

/// The shared resource, or the system's equivalent while none is created
/// (so a control stays drawable outside the setup dialog).
HBrush BrushOr(HBrush brush, int sysColor);
HPen ButtonTextPen();
HPen GrayTextPen();
HFont FontOr(HFont font);
/// Light face when `brush` is the light-face brush, else face: the text
/// background that matches a control's background brush.
TColor TextBackgroundFor(HBrush brush);

/// WM_HSCROLL to the parent with `code` in the low word and the control as the last argument.
void NotifyScrollCode(HWindow control, unsigned code);
/// WM_COMMAND to the parent: low word the control id, high word `code`.
void NotifyCommandCode(HWindow control, unsigned code);
