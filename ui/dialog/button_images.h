#pragma once
// The pictures of the dialog's, the timeline's and the player's bitmap buttons
// and the controls' cursors, drawn by the program itself. Every picture keeps
// its background in kImageKeyColor at pixel (0, 0), so buttons draw it
// transparently over their face.
#include "platform/gui/canvas.h"
#include "platform/gui/cursor.h"

/// The see-through colour of every button picture.
inline constexpr TColor kImageKeyColor = RGBColor(255, 0, 255);

/// The roles of the pictures.
enum class TButtonImage {
    Save,        ///< 24 x 23, floppy disk
    Load,        ///< 24 x 23, open folder
    Undo,        ///< 24 x 23, arrow turning back
    Redo,        ///< 24 x 23, arrow turning forward
    ColorDrop,   ///< 19 x 10, eyedropper of the colour control
    FirstFrame,  ///< 15 x 14
    PrevFrame,   ///< 14 x 14
    Play,        ///< 14 x 14
    Stop,        ///< 14 x 14
    NextFrame,   ///< 14 x 14
    LastFrame,   ///< 15 x 14
    ShowSource,  ///< 16 x 11, picture without the effect
};

/// Draws one picture in a new bitmap (release with DeleteObject).
HBitmap DrawButtonImage(TButtonImage which);
/// The monochrome (disabled) form of a picture: a grey, embossed shape on the key colour.
HBitmap MonochromeImage(const TBitmap& image);

/// The controls' cursors (release with DestroyCursor).
HCursor CreateEyedropperCursor();  ///< colour control
HCursor CreateHorzDragCursor();    ///< numeric edit, frame ruler, timeline scroll bar
HCursor CreateRowResizeCursor();   ///< bottom edge of a tree row
