#pragma once
// The flags of RefreshViews: what a change asks the open views to do. Call sites
// name them; the values are the bits the views have always been told.

inline constexpr int kRefreshShowFrame = 0x01;     ///< the player shows the current frame
inline constexpr int kRefreshTimelineView = 0x02;  ///< the timeline's ruler and view, its tree without children
inline constexpr int kRefreshTimelineRows = 0x04;  ///< every row of the timeline's tree
inline constexpr int kRefreshParamRows = 0x08;     ///< every row of the dialog's parameter tree
inline constexpr int kRefreshUndoRedo = 0x10;      ///< the Undo and Redo buttons follow the history
inline constexpr int kRefreshDropAffected = 0x20;  ///< drop the cached frames the change can affect
inline constexpr int kRefreshDropAll = 0x40;       ///< drop every cached preview frame
inline constexpr int kRefreshTimelineFull = 0x80;  ///< the whole timeline, then its rows, the dialog's and the buttons

/// Both trees' rows and the Undo/Redo buttons.
inline constexpr int kRefreshRows = kRefreshTimelineRows | kRefreshParamRows | kRefreshUndoRedo;
/// A changed value: every view but the cached frames outside the change.
inline constexpr int kRefreshValue = kRefreshShowFrame | kRefreshTimelineView | kRefreshRows | kRefreshDropAffected;
/// Every view and every cached frame ("all"; a full timeline refresh is not part of it).
inline constexpr int kRefreshAll = kRefreshValue | kRefreshDropAll;

static_assert(kRefreshValue == 0x3F && kRefreshAll == 0x7F);
