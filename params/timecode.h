#pragma once

// Time code text for frame numbers: H:MM:SS:FF and its shorter styles.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kTimecodeHMSF = 0; // H:MM:SS:FF
inline constexpr int kTimecodeMSF = 1;  // M:SS:FF
inline constexpr int kTimecodeSF = 2;   // S:FF
inline constexpr int kTimecodeF = 3;    // F

// Frame `frame` at `fps` frames per second in the given style (any other style
// value is taken as kTimecodeHMSF). Every part after the first is padded to
// two digits. A rate that is not a positive finite number gives the frame
// number alone.
std::string FormatTimecode(int32_t frame, double fps, int style);

// Reads a frame number typed by the user, clamped to [lo, hi]. With
// framesDisplay: the decimal integer at the start of the text (0 if none).
// Otherwise the digits at the fixed positions of H:MM:SS:FF (0, 2-3, 5-6,
// 8-9); a missing or non-digit character there counts as 0.
int32_t ParseTimecode(std::string_view text, double fps, bool framesDisplay, int32_t lo, int32_t hi);
