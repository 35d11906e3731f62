#pragma once
// "Adobe Color": an eyedropper button (child 1) beside a colour swatch
// (child 2). The eyedropper picks the screen pixel under the pointer; the
// swatch opens the colour chooser. Reports with WM_COMMAND, high word 0 when
// a pick starts or a colour is chosen, 1 while picking, 2 when done.
#include "platform/gui/window.h"

#include <cstdint>

inline constexpr const char* kColorControlClass = "Adobe Color";

constexpr int kEyedropperId = 1;
constexpr int kSwatchId = 2;

constexpr unsigned kColorStarted = 0;
constexpr unsigned kColorChanging = 1;
constexpr unsigned kColorFinished = 2;

struct TColorControlState {
    HWindow Window = nullptr;
    HWindow Eyedropper = nullptr; ///< push-like check box with the colour-drop image
    HWindow Swatch = nullptr;     ///< owner-drawn button
    TGuiRect Client;
    TColor CustomColors[16] = {}; ///< this control's custom colours for the chooser
    TColor Color = 0xFFFFFF;
    TColor ColorBeforePicking = 0;
    std::uint8_t Enabled = 1;
    std::uint8_t Picking = 0;
};

LResult ColorControlWndProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);

TColorControlState* GetColorControlState(HWindow control);
/// Repaints the swatch only when the colour changes; never notifies.
void SetColorControlColor(HWindow control, TColor color);
/// Repaints only when the state changes.
void SetColorControlEnabled(HWindow control, bool enabled);
/// The custom-colour slot (0 .. 15) the next colour chooser of any colour control fills.
int NextCustomColorSlot();
