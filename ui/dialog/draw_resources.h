#pragma once
// The drawing resources every window of the setup dialog, the player and the
// timeline shares: created once before the dialog opens and deleted after it
// closes. No custom window creates fonts, pens or brushes of its own for these
// roles.
#include "platform/gui/canvas.h"
#include "platform/gui/cursor.h"

struct TDrawResources {
    // Fonts ("Tahoma", falling back to DejaVu Sans).
    HFont ControlFont = nullptr;   ///< 12 px normal: combo boxes, "Load..." buttons
    HFont RowFont = nullptr;       ///< 13 px normal: tree rows, edits, player, timeline, ruler
    HFont GroupFont = nullptr;     ///< 13 px bold: group rows of the trees
    HFont UnderlineFont = nullptr; ///< 13 px normal, underlined: the numeric edit
    HFont StatusFont = nullptr;    ///< 11 px normal: the player's status bar, whose parts are narrow

    // Colours.
    TColor FaceColor = 0;      ///< system button face
    TColor LightFaceColor = 0; ///< button face half way to white, channel by channel

    // Pens (1 pixel, solid).
    HPen WhitePen = nullptr;
    HPen DarkBluePen = nullptr;
    HPen ButtonTextPen = nullptr;
    HPen GrayTextPen = nullptr;
    HPen LightFacePen = nullptr;

    // Brushes. FaceBrush is the system's own and is never deleted.
    HBrush FaceBrush = nullptr;
    HBrush LightFaceBrush = nullptr; ///< background of trees and rows
    HBrush WhiteBrush = nullptr;
    HBrush PaleLavenderBrush = nullptr;  ///< 221,220,255
    HBrush LightBlueBrush = nullptr;     ///< 128,128,255
    HBrush VeryLightBlueBrush = nullptr; ///< 240,240,255

    // Button images, drawn by the program itself.
    HBitmap SaveImage = nullptr;        ///< 24 x 23
    HBitmap LoadImage = nullptr;        ///< 24 x 23
    HBitmap UndoImage = nullptr;        ///< 24 x 23
    HBitmap UndoDisabledImage = nullptr;
    HBitmap RedoImage = nullptr;        ///< 24 x 23
    HBitmap RedoDisabledImage = nullptr;
    HBitmap ColorDropImage = nullptr;   ///< 19 x 10, colour control's drop button
    HBitmap ColorDropDisabledImage = nullptr;
    /// The seven player buttons: first, previous, play, stop, next, last frame, show source.
    HBitmap PlayerImages[7] = {};

    // Cursors.
    HCursor ColorCursor = nullptr;     ///< colour control (eyedropper)
    HCursor EditCursor = nullptr;      ///< numeric edit, frame ruler and scroll bar
    HCursor RowResizeCursor = nullptr; ///< bottom edge of a tree row
};

/// The one set of the open setup dialog; all members null while it is closed.
TDrawResources& DrawResources();

/// Creates every resource: fonts first, then pens and brushes, then images and cursors.
void CreateDrawResources();
/// Deletes them again in the same groups; safe to call when nothing was created.
void DeleteDrawResources();
/// Remakes the pens and brushes from the current system colours. The handles
/// stay valid (windows keep them in their states); only their colours change.
void RecreatePensAndBrushes();
