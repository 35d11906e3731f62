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

/// Name of the plug-in's exported int32 that tells how its last setup call
/// ended: 1 OK, 0 Cancel, -1 not shown. The setup selector itself answers 0
/// either way, so a host that wants to know reads this.
inline constexpr const char kSetupOutcomeSymbol[] = "VitrelleSetupOutcome";

/// The filter's entry point: `xFilter(selector, record)`.
using TFilterEntry = std::int32_t (*)(std::int16_t selector, TVideoHandle record);

/// Optional export beside xFilter: the threads the plug-in renders one frame on
/// (0: one per processor core). Hosts that do not know it leave the default.
inline constexpr const char kRenderThreadsSymbol[] = "VitrelleSetRenderThreads";
using TRenderThreadsEntry = void (*)(std::int32_t threads);

/// Optional export beside xFilter: how many execute calls the host may make at once, from
/// threads of its own (1, the default: one at a time). Above 1 every frame renders with a
/// render state of its own, and calls made at once must each come with a video record and a
/// settings handle of their own while the setup dialog is closed.
inline constexpr const char kFramesAtOnceSymbol[] = "VitrelleSetFramesAtOnce";
using TFramesAtOnceEntry = void (*)(std::int32_t frames);
