/*
 * Binds the setup state's reference members either to the filter entry's fields or to the object's
 * own storage, and copies values between the two kinds. The binding is fixed at construction, so
 * assignment changes the values referred to and never the target.
 */
#include "ui/dialog/setup_state.h"

#include <cstring>
#include <mutex>

TSetupState::TSetupState()
    : DialogOpen(OwnEntryFields.DialogOpen), HostRecord(OwnEntryFields.HostRecord),
      ClipLength(OwnEntryFields.ClipLength), CurrentFrame(OwnEntryFields.CurrentFrame),
      RateScale(OwnEntryFields.RateScale), RateSampleSize(OwnEntryFields.RateSampleSize) {}

TSetupState::TSetupState(THostEntryState& entry)
    : DialogOpen(entry.DialogOpen), HostRecord(entry.DialogVideoRecord), ClipLength(entry.ClipLength),
      CurrentFrame(entry.CurrentFrame), RateScale(entry.RateScale), RateSampleSize(entry.RateSampleSize) {}

// Delegating first binds the references to this object's own fields; a memberwise copy would bind
// them to the other object's.
TSetupState::TSetupState(const TSetupState& other) : TSetupState() {
    *this = other;
}

// Written by hand because reference members rule out a generated assignment. Pointers are copied
// as they are, so both states then share the same settings, Cancel copy and history.
TSetupState& TSetupState::operator=(const TSetupState& o) {
    // Also keeps memcpy below from getting overlapping ranges.
    if (this == &o) return *this;
    DialogOpen = o.DialogOpen;
    Closing = o.Closing;
    Dialog = o.Dialog;
    HostRecord = o.HostRecord;
    ClipLength = o.ClipLength;
    CurrentFrame = o.CurrentFrame;
    RateScale = o.RateScale;
    RateSampleSize = o.RateSampleSize;
    FrameWidth = o.FrameWidth;
    FrameHeight = o.FrameHeight;
    Settings = o.Settings;
    Tracks = o.Tracks;
    CancelCopy = o.CancelCopy;
    ParamTree = o.ParamTree;
    TimelineTree = o.TimelineTree;
    std::memcpy(ParamRows, o.ParamRows, sizeof ParamRows);
    std::memcpy(TimelineRows, o.TimelineRows, sizeof TimelineRows);
    Timeline = o.Timeline;
    Player = o.Player;
    TimelineWindow = o.TimelineWindow;
    PlayerWindow = o.PlayerWindow;
    History = o.History;
    SaveButton = o.SaveButton;
    LoadButton = o.LoadButton;
    UndoButton = o.UndoButton;
    RedoButton = o.RedoButton;
    ResetButton = o.ResetButton;
    TimelineUndoButton = o.TimelineUndoButton;
    TimelineRedoButton = o.TimelineRedoButton;
    ToolTip = o.ToolTip;
    std::memcpy(PluginFolder, o.PluginFolder, sizeof PluginFolder);
    std::memcpy(PresetFolder, o.PresetFolder, sizeof PresetFolder);
    std::memcpy(ModelFolder, o.ModelFolder, sizeof ModelFolder);
    std::memcpy(ImportLibraryPath, o.ImportLibraryPath, sizeof ImportLibraryPath);
    return *this;
}

TSetupState& SetupState() {
    static TSetupState state(HostEntryState());
    return state;
}

// Stores the frame as given; keeping it within 0 .. ClipLength is up to the caller.
void SetCurrentFrame(std::int32_t frame) {
    std::lock_guard lock(HostEntryState().RenderLock);
    SetupState().CurrentFrame = frame;
}
