#pragma once
// Selector numbers of the filter entry point and its fixed answers.
#include <cstdint>

#include "platform/host/video_record.h"

enum : std::int16_t {
    kSelectorExecute = 0,
    kSelectorSetup = 1,
    kSelectorQuery4 = 4, // answered 0x4000
    kSelectorQuery5 = 5, // answered 0
    kSelectorPixelFormat = 6,
};

inline constexpr std::int32_t kFilterUnhandled = -100;
inline constexpr std::int32_t kFilterQuery4Answer = 0x4000;
/// Pixel format code for blue, green, red, alpha bytes: the bytes "bgra" in memory.
inline constexpr std::int32_t kPixelFormatBgra = 0x61726762;

/// The filter's entry point: `xFilter(selector, record)`.
using TFilterEntry = std::int32_t (*)(std::int16_t selector, TVideoHandle record);
