/*
 * Holds the helpers that control classes share and the single entry point that registers the
 * standard classes. Controls call the helpers while painting or reporting events: they find a font
 * or a matching background, and pass notifications to the parent. RegisterStandardControls has to
 * run before windows of these classes are created.
 */
#include "platform/gui/controls.h"

#include "platform/gui/syscolors.h"

HFont ControlFont(HWindow control) {
    // Asking by message works for any control, wherever it keeps its font; a null answer means
    // none was set.
    auto f = reinterpret_cast<HFont>(SendMessage(control, WM_GETFONT, 0, 0));
    return f ? f : GetDefaultGuiFont();
}

HBrush ParentBackground(HWindow control) {
    TWindowClass cls;
    // Using the brush of the parent's class lets the control blend into it. An unknown class or
    // one without a brush falls back to the button face colour.
    if (GetWindowClassInfo(GetWindowClassName(GetParent(control)), &cls) && cls.background) return cls.background;
    return GetSysColorBrush(COLOR_BTNFACE);
}

// Sends WM_COMMAND with the control id and code packed in wp and the control handle in lp. The
// call is synchronous, so the parent's handler has finished, with whatever it changed, when this
// returns. Without a parent the notification is dropped.
void NotifyParent(HWindow control, unsigned code) {
    HWindow parent = GetParent(control);
    if (parent)
        SendMessage(parent, WM_COMMAND, MakeWParam(static_cast<unsigned>(GetDlgCtrlID(control)), code),
                    reinterpret_cast<LParam>(control));
}

void DrawTransparentBitmap(TCanvas& canvas, int x, int y, const TBitmap& bitmap, TColor transparent) {
    std::uint32_t key = ColorToPixel(transparent);
    for (int j = 0; j < bitmap.height; ++j)
        for (int i = 0; i < bitmap.width; ++i) {
            // The top byte is masked off so that only the colour bits are compared with the key.
            std::uint32_t p = bitmap.At(i, j) & 0xFFFFFF;
            if (p != key) canvas.SetPixel(x + i, y + j, PixelToColor(p));
        }
}

// Each definition sits with its control. A new class needs a declaration here and a call in
// RegisterStandardControls.
void RegisterButtonClass();
void RegisterStaticClass();
void RegisterEditClass();
void RegisterScrollBarClass();
void RegisterListBoxClass();
void RegisterComboBoxClass();
void RegisterStatusBarClass();
void RegisterProgressBarClass();
void RegisterToolTipClass();
void RegisterMenuClass();
void RegisterScrollBoxClass();
void RegisterPanelClass();
void RegisterLabelClass();
void RegisterImageClass();

void RegisterStandardControls() {
    RegisterButtonClass();
    RegisterStaticClass();
    RegisterEditClass();
    RegisterScrollBarClass();
    RegisterListBoxClass();
    RegisterComboBoxClass();
    RegisterStatusBarClass();
    RegisterProgressBarClass();
    RegisterToolTipClass();
    RegisterMenuClass();
    RegisterScrollBoxClass();
    RegisterPanelClass();
    RegisterLabelClass();
    RegisterImageClass();
}
