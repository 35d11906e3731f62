#pragma once
// "Adobe Edit": a numeric field. Dragging sideways changes the value by
// `Step` per pixel; a click that moves less than the drag threshold opens a
// text box for typing. Reports with WM_HSCROLL (SB_THUMBPOSITION on press,
// SB_THUMBTRACK while dragging, SB_ENDSCROLL when a drag or typing ends).
#include "platform/gui/window.h"

#include <cstdint>
#include <string>

inline constexpr const char* kValueEditClass = "Adobe Edit";

constexpr std::int32_t kEditModeInteger = 0;
constexpr std::int32_t kEditModeReal = 1;     ///< two decimals
constexpr std::int32_t kEditModeTimeCode = 2; ///< frames shown as H:MM:SS:FF

constexpr std::int32_t kEditIdle = 0;
constexpr std::int32_t kEditPressed = 1;
constexpr std::int32_t kEditDragging = 2;
constexpr std::int32_t kEditTyping = 3;

struct TValueEditState {
    HWindow Window = nullptr;
    HWindow TextBox = nullptr; ///< child "EDIT", shown only while typing
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TGuiRect Client;
    TColor FaceColor = 0;
    HBrush BackgroundBrush = nullptr; ///< face
    std::uint8_t Enabled = 1;
    double Value = 0;
    double Minimum = 0;
    double Maximum = 100;
    double Step = 1;
    std::int32_t Mode = kEditModeReal;
    std::int32_t State = kEditIdle;
    std::uint32_t Alignment = 0x1; ///< DT_CENTER
    HFont TextFont = nullptr;      ///< underlined 13-pixel font
    HFont BoxFont = nullptr;       ///< 13-pixel normal font of the text box
    char Text[32] = {};
    TPoint PressPoint;
};

LResult ValueEditWndProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);

TValueEditState* GetValueEditState(HWindow edit);
/// Orders min and max, clamps; integer and time-code modes round all three and clamp
/// again; derives the drag step (a step <= 0 follows the range); formats the text.
void SetEditValue(HWindow edit, double value, double minimum, double maximum, double step, int mode);
/// Changes the mode keeping value, range and step.
void SetEditMode(HWindow edit, int mode);
void SetEditEnabled(HWindow edit, bool enabled);

/// The drag step for a range and mode (`step` > 0 is kept, then adjusted by mode and range).
double EditStepFor(double step, double minimum, double maximum, int mode);
/// "%d", "%0.2f" or the time code of a value, as the edit shows it.
std::string FormatEditValue(double value, int mode);
/// Time code H:MM:SS:FF of a frame number at the setup dialog's frame rate.
std::string FormatTimeCode(double frames);
/// Reads text typed into the edit: a leading decimal number (0 if none) or, in
/// time-code mode, H:MM:SS:FF (fields from the left) limited to 0 .. ClipLength.
double ParseEditText(const std::string& text, int mode);
