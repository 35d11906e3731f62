#pragma once
// The state of the open setup dialog: one process-wide instance, filled again
// each time the dialog opens. The dialog, the parameter trees, their rows, the
// timeline and the player all reach each other through it.
#include <cstdint>

#include "params/settings.h"
#include "pipeline/host_entry.h"
#include "platform/gui/types.h"
#include "platform/host/video_record.h"

struct TEditHistory;
class TMyTree;
struct TTimelineState; // the timeline window's state record
struct TPlayerState;   // the preview player's state record

inline constexpr int kSetupParamCount = 111;
inline constexpr std::size_t kSetupPathBytes = 1024;

// The open flag, the record, the clip's time base, length and current frame
// are the filter entry's own state (the entry renders the player's frames with
// them), so in SetupState() these members refer to it rather than keep copies.
// Any other TSetupState (a temporary, a copy) keeps them in storage of its own;
// assigning one to SetupState() writes its values through to the entry.
// A field added here is also copied by operator= (setup_state.cpp).
struct TSetupState {
  private:
    struct TOwnEntryFields {
        bool DialogOpen = false;
        TVideoHandle HostRecord = nullptr;
        std::int32_t ClipLength = 0, CurrentFrame = 0, RateScale = 0, RateSampleSize = 0;
    } OwnEntryFields;

  public:
    TSetupState();
    /// Bound to the entry's fields (SetupState() itself).
    explicit TSetupState(THostEntryState& entry);
    TSetupState(const TSetupState& other);
    TSetupState& operator=(const TSetupState& other);

    bool& DialogOpen; ///< from the start of opening until OK or Cancel
    /// From the start of OK or Cancel: the rows take nothing more their controls report.
    bool Closing = false;
    HWindow Dialog = nullptr;
    TVideoHandle& HostRecord;     ///< the entry's DialogVideoRecord
    std::int32_t& ClipLength;     ///< in frames
    std::int32_t& CurrentFrame;   ///< 0 .. ClipLength
    std::int32_t& RateScale;
    std::int32_t& RateSampleSize;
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
    HWindow TimelineWindow = nullptr; ///< the timeline's tool window, when it exists
    HWindow PlayerWindow = nullptr;   ///< the player's tool window, when it exists
    TEditHistory* History = nullptr;
    HWindow SaveButton = nullptr;
    HWindow LoadButton = nullptr;
    HWindow UndoButton = nullptr;
    HWindow RedoButton = nullptr;
    HWindow ResetButton = nullptr;
    HWindow TimelineUndoButton = nullptr; ///< the timeline's own Undo and Redo, when it exists
    HWindow TimelineRedoButton = nullptr;
    HWindow ToolTip = nullptr;
    char PluginFolder[kSetupPathBytes] = {}; ///< ends in '/'
    char PresetFolder[kSetupPathBytes] = {};
    char ModelFolder[kSetupPathBytes] = {};
    char ImportLibraryPath[kSetupPathBytes] = {};
};

/// The one instance.
TSetupState& SetupState();

/// Makes `frame` the dialog's current frame. The player's worker renders
/// beside the window thread, so the frame, like the settings record, changes
/// under the render lock (see player_worker.cpp).
void SetCurrentFrame(std::int32_t frame);
