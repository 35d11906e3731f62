#pragma once
// How the setup dialog's shared operations (building the windows, RefreshViews,
// the timeline tree's time cursor) reach the preview player and the timeline
// window. Those windows fill in their entries when their code is linked in; an
// empty entry means the window does not exist and every step that needs it is
// skipped. Tests fill them with recorders.
#include "platform/gui/types.h"

struct TTimelineState;
struct TPlayerState;

struct TSetupViewLinks {
    // Timeline window.
    /// Creates the timeline window for the dialog, with its tree; fills SetupState().TimelineTree
    /// and TimelineWindow.
    TTimelineState* (*CreateTimeline)(HWindow dialog) = nullptr;
    /// First frame shown by the timeline.
    double (*TimelineViewStart)(const TTimelineState& timeline) = nullptr;
    /// Width of the ruler; keyframe-mode rows start their keyframe line at row width minus it.
    int (*TimelineRulerWidth)(const TTimelineState& timeline) = nullptr;
    /// Mode 0: ruler and view; mode 1: everything.
    void (*RefreshTimeline)(TTimelineState& timeline, int mode) = nullptr;
    /// Lets the timeline finish its own layout once the dialog is built.
    void (*FinishTimelineLayout)(TTimelineState& timeline) = nullptr;

    // Preview player.
    /// Creates the player window for the dialog; fills SetupState().PlayerWindow.
    TPlayerState* (*CreatePlayer)(HWindow dialog) = nullptr;
    void (*DropAllFrames)(TPlayerState& player) = nullptr;
    /// Drops the cached frames first .. last (the player orders the ends).
    void (*DropFrames)(TPlayerState& player, int first, int last) = nullptr;
    void (*ShowFrame)(TPlayerState& player, int frame) = nullptr;
    /// The transport keys (Space, Home, End, Left, Right) pressed in the timeline; false for others.
    bool (*PlayerKey)(TPlayerState& player, unsigned key) = nullptr;
};

TSetupViewLinks& SetupViewLinks();
