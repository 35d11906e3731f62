#pragma once
// "Adobe Rotor": a circular dial for angles. Dragging turns the pointer and
// counts whole turns. On press it sends WM_COMMAND (high word 1), then
// WM_HSCROLL with SB_THUMBPOSITION, SB_THUMBTRACK while turning and
// SB_ENDSCROLL on release; the owner reads `Angle`.
#include "platform/gui/window.h"

#include <cstdint>

inline constexpr const char* kRotorClass = "Adobe Rotor";

/// 0 degrees points right, angles grow counter-clockwise.
constexpr std::int32_t kRotorMathematical = 1;
/// 0 degrees points up, angles grow clockwise.
constexpr std::int32_t kRotorCompass = 0;

struct TRotorState {
    HWindow Window = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TGuiRect Client;
    HBrush BackgroundBrush = nullptr;  ///< set by the creator
    HBrush AlternativeBrush = nullptr; ///< set by the creator
    std::uint8_t Enabled = 1;
    std::uint8_t Dragging = 0;
    double Angle = 0; ///< degrees, not limited to one turn
    std::int32_t Orientation = kRotorMathematical;
};

LResult RotorWndProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);

TRotorState* GetRotorState(HWindow rotor);
void SetRotorAngle(HWindow rotor, double degrees);
/// Repaints only when the state changes.
void SetRotorEnabled(HWindow rotor, bool enabled);
/// The angle a drag to `pointer` gives: its direction plus the whole turns nearest `oldAngle`.
double RotorAngleFromPointer(const TRotorState& s, TPoint pointer, double oldAngle);
