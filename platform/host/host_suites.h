#pragma once
// The host's callback suites as the filter sees them. Each suite is a table of
// function pointers; the slot order is fixed because the filter reaches a
// callback by its position. Slots the filter never calls are still declared
// (with our own meaning) so that every position is accounted for.
#include <cstddef>
#include <cstdint>

/// A movable block of host memory: a pointer to the pointer of its data.
using THandle = char**;

/// Rectangle in pixels; right and bottom are exclusive.
struct TRect {
    std::int32_t Left;
    std::int32_t Top;
    std::int32_t Right;
    std::int32_t Bottom;
};
static_assert(sizeof(TRect) == 16 && offsetof(TRect, Bottom) == 12);

/// A host pixel buffer. Only the host knows its content; the filter reaches
/// its pixels, bounds and row bytes through the pixel suite.
struct TPixelBuffer;

/// Memory suite. Allocation failures return nullptr.
struct TMemorySuite {
    void (*LockHandle)(THandle handle);                               // slot 0
    void (*UnlockHandle)(THandle handle);                             // slot 4
    std::int32_t (*GetHandleSize)(THandle handle);                    // slot 8
    void (*DisposePtr)(char* pointer);                                // slot 12
    THandle (*NewHandle)(std::int32_t size);                          // slot 16
    std::int32_t (*SetHandleSize)(THandle handle, std::int32_t size); // slot 20, 0 on success
    void (*DisposeHandle)(THandle handle);                            // slot 24
    THandle (*NewHandleClear)(std::int32_t size);                     // slot 28
    char* (*NewPtr)(std::int32_t size);                               // slot 32
};

/// Window suite: only the main window is used (parent of the setup dialog).
struct TWindowSuite {
    void* Reserved0;          // slot 0
    void* (*GetMainWindow)(); // slot 4
};

/// Pixel suite over host pixel buffers.
struct TPixelSuite {
    char* (*GetPixels)(TPixelBuffer* buffer);               // slot 0
    void (*GetBounds)(TPixelBuffer* buffer, TRect* bounds); // slot 4
    std::int32_t (*GetRowBytes)(TPixelBuffer* buffer);      // slot 8
    TPixelBuffer* (*NewPixelBuffer)(const TRect* bounds);   // slot 12
    void (*DisposePixelBuffer)(TPixelBuffer* buffer);       // slot 16
};

/// Time suite. Every callback receives the record's time-callback value.
struct TTimeSuite {
    void* Reserved[10]; // slots 0-36
    /// Time scale and sample size (host time units per frame) of the clip.
    void (*GetTimebase)(void* timeData, std::int32_t* scale, std::int32_t* sampleSize); // slot 40
    /// Host time of the play head; minus GetClipStartTime it is the position in the clip.
    std::int32_t (*GetPlayheadTime)(void* timeData);  // slot 44
    void* Reserved12;                                 // slot 48
    std::int32_t (*GetClipStartTime)(void* timeData); // slot 52
};

/// The table the video record points to; suites sit at fixed positions.
struct THostSuites {
    void* Reserved0;      // 0
    TMemorySuite* Memory; // 4
    TWindowSuite* Window; // 8
    TPixelSuite* Pixels;  // 12
    void* Reserved4;      // 16
    TTimeSuite* Time;     // 20
};

// Slot positions in units of a pointer (4 bytes on the hosts' 32-bit builds).
namespace host_layout {
inline constexpr std::size_t P = sizeof(void*);
}
static_assert(offsetof(TMemorySuite, DisposePtr) == 3 * host_layout::P);
static_assert(offsetof(TMemorySuite, NewHandle) == 4 * host_layout::P);
static_assert(offsetof(TMemorySuite, NewPtr) == 8 * host_layout::P);
static_assert(sizeof(TMemorySuite) == 9 * host_layout::P);
static_assert(offsetof(TWindowSuite, GetMainWindow) == 1 * host_layout::P);
static_assert(offsetof(TPixelSuite, GetPixels) == 0);
static_assert(offsetof(TPixelSuite, GetBounds) == 1 * host_layout::P);
static_assert(offsetof(TPixelSuite, GetRowBytes) == 2 * host_layout::P);
static_assert(offsetof(TPixelSuite, NewPixelBuffer) == 3 * host_layout::P);
static_assert(offsetof(TPixelSuite, DisposePixelBuffer) == 4 * host_layout::P);
static_assert(offsetof(TTimeSuite, GetTimebase) == 10 * host_layout::P);
static_assert(offsetof(TTimeSuite, GetPlayheadTime) == 11 * host_layout::P);
static_assert(offsetof(TTimeSuite, GetClipStartTime) == 13 * host_layout::P);
static_assert(offsetof(THostSuites, Memory) == 1 * host_layout::P);
static_assert(offsetof(THostSuites, Window) == 2 * host_layout::P);
static_assert(offsetof(THostSuites, Pixels) == 3 * host_layout::P);
static_assert(offsetof(THostSuites, Time) == 5 * host_layout::P);
