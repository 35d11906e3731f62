#pragma once
// "Adobe ComboBox": a drop-down choice. Any mouse button opens a popup menu
// of the items; choosing a different item sends WM_COMMAND with CBN_SELENDOK
// (9) in the high word. Also answers CB_ADDSTRING, CB_SETCURSEL, CB_GETCURSEL,
// CB_GETCOUNT and CB_RESETCONTENT.
#include "platform/gui/menu.h"
#include "platform/gui/window.h"

#include <cstdint>
#include <vector>

inline constexpr const char* kChoiceBoxClass = "Adobe ComboBox";

/// One item: a text of at most 63 characters.
struct TChoiceItem {
    char Text[64] = {};
};

struct TChoiceBoxState {
    HWindow Window = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TGuiRect Client;
    TGuiRect ArrowRect; ///< (width - height + 3, 3) .. (width - 3, height - 3)
    TGuiRect TextRect;
    HBrush FillBrush = nullptr; ///< light face
    HBrush FaceBrush = nullptr; ///< face
    HFont Font = nullptr;       ///< 12-pixel normal font
    std::vector<TChoiceItem> Items;
    std::int32_t ItemCount = 0;
    std::int32_t Selection = 0;
    std::uint8_t Enabled = 1;
    std::int32_t ArrowGlyph = 3; ///< 3 down; 0 right (kGlyph* of control_paint.h)
    std::uint8_t RoundedLook = 0; ///< 0 push-button frame, 1 rounded rectangle
    HMenu PopupMenu = nullptr;    ///< only while open
};

LResult ChoiceBoxWndProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);

TChoiceBoxState* GetChoiceBoxState(HWindow box);
/// Appends an item (cut to 63 characters); returns its index, -1 on failure.
int AddChoiceItem(HWindow box, const char* text);
void ClearChoiceItems(HWindow box);
/// Clamps to 0 .. count - 1 (0 when empty); repaints, never notifies.
void SetChoiceSelection(HWindow box, int index);
/// Repaints only when the state changes.
void SetChoiceEnabled(HWindow box, bool enabled);
/// Computes the arrow and text rectangles from the client size.
void LayoutChoiceBox(TChoiceBoxState& s);
