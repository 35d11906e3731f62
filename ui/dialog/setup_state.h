#pragma once
// The state of the open setup dialog: one process-wide instance, filled again
// each time the dialog opens. The dialog, the parameter trees, their rows, the
// timeline and the player all reach each other through it.
#include <cstdint>

#include "params/settings.h"
#include "platform/gui/types.h"
#include "platform/host/video_record.h"

struct TEditHistory;
class TMyTree;
struct TTimelineState; // the timeline window's state record
struct TPlayerState;   // the preview player's state record

inline constexpr int kSetupParamCount = 111;
inline constexpr std::size_t kSetupPathBytes = 1024;

struct TSetupState {
    std::uint8_t DialogOpen = 0;  ///< 1 from the start of opening until OK or Cancel
    HWindow Dialog = nullptr;
    TVideoHandle HostRecord = nullptr;
    std::int32_t ClipLength = 0;   ///< in frames
    std::int32_t CurrentFrame = 0; ///< 0 .. ClipLength
    std::int32_t RateScale = 0;
    std::int32_t RateSampleSize = 0;
    std::int32_t FrameWidth = 0;
    std::int32_t FrameHeight = 0;
    TLensSettings* Settings = nullptr;
    TTrackTable Tracks{};             ///< track pointers into Settings; rebuilt whenever it moves
    TLensSettings* CancelCopy = nullptr; ///< 353664-byte copy taken at opening (heap; the record is large)
    TMyTree* ParamTree = nullptr;
    TMyTree* TimelineTree = nullptr;
    HWindow ParamRows[kSetupParamCount] = {};    ///< value-mode row window of each parameter
    HWindow TimelineRows[kSetupParamCount] = {}; ///< keyframe-mode row window of each parameter
    TTimelineState* Timeline = nullptr;
    TPlayerState* Player = nullptr;
    TEditHistory* History = nullptr;
    HWindow SaveButton = nullptr;
    HWindow LoadButton = nullptr;
    HWindow UndoButton = nullptr;
    HWindow RedoButton = nullptr;
    HWindow ResetButton = nullptr;
    HWindow ToolTip = nullptr;
    char PluginFolder[kSetupPathBytes] = {}; ///< ends in '/'
    char PresetFolder[kSetupPathBytes] = {};
    char ModelFolder[kSetupPathBytes] = {};
    char ImportLibraryPath[kSetupPathBytes] = {};
};

/// The one instance.
TSetupState& SetupState();
