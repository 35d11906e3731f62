#pragma once
// "Adobe Slider": a horizontal slider with a triangular thumb and an optional
// marked range. Reports to its parent with WM_HSCROLL (low word
// SB_THUMBPOSITION on press, SB_THUMBTRACK while dragging, SB_ENDSCROLL on
// release, last argument the slider); the owner then reads `Value`.
#include "platform/gui/window.h"

#include <cstdint>

inline constexpr const char* kSliderClass = "Adobe Slider";

struct TSliderState {
    HWindow Window = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    TGuiRect Client;
    HBrush FillBrush = nullptr;       ///< track fill when enabled; light face
    HBrush BackgroundBrush = nullptr; ///< background and disabled fill; face
    std::uint8_t Enabled = 1;
    double Value = 0;
    double Minimum = 0;
    double Maximum = 100;
    std::int32_t RealValued = 1; ///< 0: integers only
    double MarkStart = 0;
    double MarkEnd = 100;
    std::uint8_t ShowMarkedRange = 0;
    std::int32_t Dragging = 0;
    std::int32_t ThumbGlyph = 3; ///< 3 thumb above pointing down; 1 mirrored, pointing up
    TGuiRect ThumbRect;
    TGuiRect MarkRect;
    TGuiRect TrackRect;
};

LResult SliderWndProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);

/// The slider's state, or null for another window (or one whose state could not be made).
TSliderState* GetSliderState(HWindow slider);
/// Orders min and max, clamps the value; integer sliders round all three and clamp again. Repaints, never notifies.
void SetSliderValue(HWindow slider, double value, double minimum, double maximum, bool realValued);
/// Clamps both ends into the range and orders them; repaints.
void SetSliderMarkedRange(HWindow slider, bool show, double start, double end);
void SetSliderEnabled(HWindow slider, bool enabled);
/// Thumb glyph 3 (pointing down, thumb above the track) or 1 (pointing up, mirrored).
void SetSliderThumbGlyph(HWindow slider, int glyph);
/// Recomputes the thumb, marked-range and track rectangles from the state.
void LayoutSlider(TSliderState& s);
