#pragma once
// The host's video record: everything the host hands the filter for one call.
// Fields keep the host's order and packing. Pointer-sized fields (handles,
// buffers, callbacks) make the byte offsets match the host's published ones
// only on a 32-bit build, so code addresses fields by name; the static_asserts
// below check the layout in terms of the pointer size P.
#include <cstddef>
#include <cstdint>

#include "platform/host/host_suites.h"

/// The host fills `buffer` (bounds `bounds`) with the clip's frame at host time `time`.
/// Returns 0 on success.
using TFrameCallback = std::int32_t (*)(std::int32_t time, TPixelBuffer* buffer, const TRect* bounds,
                                        void* callbackData);

#pragma pack(push, 1)
struct TVideoRecord {
    THandle SettingsHandle;    // the filter's settings; nullptr until the filter creates them
    TPixelBuffer* Source;      // source frame
    TPixelBuffer* Destination; // destination frame
    std::int32_t CurrentTime;  // host time units
    std::int32_t Duration;     // clip length in host time units
    std::uint8_t PreviewFlag;  // cleared by the preview path before rendering
    void* CallbackData;        // passed back to GetFrame
    TFrameCallback GetFrame;   // fills a pixel buffer with a clip frame
    std::uint8_t Reserved1[7];
    std::uint8_t FieldFlags; // bits 0-1 set: the host renders fields
    std::uint8_t Reserved2[12];
    THostSuites* Suites; // callback suites
    void* TimeData;      // passed to the time suite's callbacks
    std::uint8_t Reserved3[32];
    std::int32_t PixelFormat;      // written by the pixel-format query
    std::int32_t PixelFormatIndex; // read by the pixel-format query
};
#pragma pack(pop)

using TVideoHandle = TVideoRecord**;

namespace host_layout {
static_assert(offsetof(TVideoRecord, SettingsHandle) == 0);
static_assert(offsetof(TVideoRecord, Source) == P);
static_assert(offsetof(TVideoRecord, Destination) == 2 * P);
static_assert(offsetof(TVideoRecord, CurrentTime) == 3 * P);
static_assert(offsetof(TVideoRecord, Duration) == 3 * P + 4);
static_assert(offsetof(TVideoRecord, PreviewFlag) == 3 * P + 8);
static_assert(offsetof(TVideoRecord, CallbackData) == 3 * P + 9);
static_assert(offsetof(TVideoRecord, GetFrame) == 4 * P + 9);
static_assert(offsetof(TVideoRecord, FieldFlags) == 5 * P + 16);
static_assert(offsetof(TVideoRecord, Suites) == 5 * P + 29);
static_assert(offsetof(TVideoRecord, TimeData) == 6 * P + 29);
static_assert(offsetof(TVideoRecord, PixelFormat) == 7 * P + 61);
static_assert(offsetof(TVideoRecord, PixelFormatIndex) == 7 * P + 65);
static_assert(sizeof(TVideoRecord) == 7 * P + 69);
// On a 32-bit build these are the host's offsets 4, 20, 21, 25, 36, 49, 53, 89, 93.
static_assert(P != 4 ||
              (offsetof(TVideoRecord, FieldFlags) == 36 && offsetof(TVideoRecord, Suites) == 49 &&
               offsetof(TVideoRecord, PixelFormat) == 89 && offsetof(TVideoRecord, PixelFormatIndex) == 93));
} // namespace host_layout
