#pragma once
// "TimeLineItems": the row window of one parameter inside a parameter tree.
// In value mode (the setup dialog's tree) it shows the parameter's name and
// value controls; in keyframe mode (the timeline's tree) the controls end at
// the keyframe line, which the timeline draws to their right.
#include <cstdint>

#include "params/settings.h"
#include "platform/gui/window.h"

inline constexpr const char* kParamRowClass = "TimeLineItems";

// Child ids of a row's controls.
inline constexpr int kRowCheckId = 32;
inline constexpr int kRowChoiceId = 33;
inline constexpr int kRowKeyframingId = 34;
inline constexpr int kRowAddDeleteKeyId = 35;
inline constexpr int kRowPreviousKeyId = 36;
inline constexpr int kRowNextKeyId = 37;
inline constexpr int kRowSliderId = 40;
inline constexpr int kRowValueEditId = 41;      ///< the value, or the degrees of an angle
inline constexpr int kRowRevolutionsEditId = 42;
inline constexpr int kRowRotorId = 43;
inline constexpr int kRowColorId = 45;
inline constexpr int kRowLoadId = 46; ///< also the command the dialog hears, parameter index in the high word
inline constexpr int kRowInterpolationId = 51;

/// Width of the column the name and value controls take in a keyframe-mode row.
inline constexpr int kRowNameColumn = 290;

struct TParamRow {
    HWindow Window = nullptr;
    std::int32_t ParamIndex = -1; ///< bound parameter, -1 while unbound
    std::int32_t KeyframeMode = 0;
    std::uint8_t RowEnabled = 1;

    // Value controls (null when the kind has none).
    HWindow ValueEdit = nullptr; ///< number, integer; degrees of an angle
    HWindow RevolutionsEdit = nullptr;
    HWindow Slider = nullptr;
    HWindow Rotor = nullptr;
    HWindow Choice = nullptr;
    HWindow LoadButton = nullptr;
    HWindow Check = nullptr;
    HWindow Color = nullptr;

    // Keyframe buttons (keyframable parameters only).
    HWindow KeyframingButton = nullptr;
    HWindow PreviousKeyButton = nullptr;
    HWindow AddDeleteKeyButton = nullptr;
    HWindow NextKeyButton = nullptr;
    HWindow InterpolationBox = nullptr;

    std::int32_t LineLeft = 0;
    std::int32_t LineRight = 0;
    std::int32_t ControlsRight = 0; ///< right edge of the controls area
    std::int32_t ValueMargin = 4;
    std::uint8_t MovingKey = 0;
    std::uint8_t DraggingValue = 0;
    double MovingValue = 0;
    TParamTrack TrackCopy{}; ///< image of the track while a keyframe moves
    std::int32_t MoveAnchorX = 0;     ///< x of the press that started a keyframe move
    std::int32_t MoveAnchorFrame = 0; ///< the moving keyframe's frame at that press
    std::uint8_t GestureOpen = 0; ///< a value gesture has recorded its "before" image
};

/// The state of a "TimeLineItems" window, or null.
TParamRow* ParamRowOf(HWindow window);

/// Window procedure of the "TimeLineItems" class (register it with CS_DBLCLKS).
LResult ParamRowProc(HWindow hwnd, unsigned msg, WParam wp, LParam lp);

/// 0 value mode, 1 keyframe mode; set before binding.
void SetRowMode(TParamRow& row, int keyframeMode);
/// Binds the row to parameter `index` of the open dialog's settings and creates its controls.
void BindRowToTrack(int index, TParamRow& row);
/// Places the controls for the row's current size.
void LayoutRowControls(TParamRow& row);
/// Shows the parameter's value at the current frame and re-applies the enabled states.
void RefreshRow(TParamRow& row);
void SetRowEnabled(TParamRow& row, bool enabled);

/// Opens and closes one edit gesture of the history for the row's parameter
/// (an end without a beginning does nothing).
void BeginRowGesture(TParamRow& row);
void EndRowGesture(TParamRow& row);

/// The bound track, or null.
TParamTrack* RowTrack(const TParamRow& row);
