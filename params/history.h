#pragma once

// Edit history of the setup dialog: for every edit gesture the image of the
// edited track before and after it. Up to 198 edits; once full, each new edit
// replaces the newest entry and the older ones stay.

#include <cstddef>
#include <cstdint>

#include "params/settings.h"
#include "params/view_hooks.h"

struct THistoryEntry {
    int32_t Index; // catalogue index of the track
    uint8_t Reserved4[4];
    TParamTrack Track; // image of that track
};
static_assert(std::is_standard_layout_v<THistoryEntry> && std::is_trivially_copyable_v<THistoryEntry>);
static_assert(offsetof(THistoryEntry, Index) == 0);
static_assert(offsetof(THistoryEntry, Reserved4) == 4);
static_assert(offsetof(THistoryEntry, Track) == 8);
static_assert(sizeof(THistoryEntry) == 3168);

inline constexpr int kHistoryAfter = 200; // entry k + 200 is the "after" of entry k
inline constexpr int kHistoryLastPosition = 198;

// About 1.2 MB: allocate it (e.g. std::make_unique<TEditHistory>()), one per
// open dialog.
struct TEditHistory {
    THistoryEntry Entries[400]; // 1..198 "before" images, 201..398 the matching "after" images
    int32_t Position = 0;       // last applied edit, 0 when nothing can be undone
    int32_t Top = 0;            // newest edit that can be redone
};
static_assert(offsetof(TEditHistory, Position) == 400 * 3168);
static_assert(offsetof(TEditHistory, Top) == 400 * 3168 + 4);

inline bool CanUndo(const TEditHistory& h) {
    return h.Position != 0;
}
inline bool CanRedo(const TEditHistory& h) {
    return h.Position != h.Top;
}

// Start of an edit gesture on track `index`: pushes its current image as a new
// "before" snapshot and drops any redo tail. An index outside 0..110 is ignored.
void RecordBefore(TEditHistory& h, const TLensSettings& s, int index);

// End of the gesture: stores the track's current image as the matching
// "after" snapshot.
void RecordAfter(TEditHistory& h, const TLensSettings& s, int index);

// Restores the "before" image of the current position and steps back; then
// row visibility, RefreshViews(-1, kRefreshAll) and dialog focus through the
// hooks. False (nothing done) when there is nothing to undo.
bool UndoEdit(TEditHistory& h, TLensSettings& s, TParamsViewHooks* hooks = nullptr);

// Steps forward and restores that edit's "after" image; hooks as for Undo.
// False when there is nothing to redo.
bool RedoEdit(TEditHistory& h, TLensSettings& s, TParamsViewHooks* hooks = nullptr);

void ClearHistory(TEditHistory& h);

// Re-defaults the record (DefaultSettings with clipLength) but keeps
// ModelLoaded, the model counts, TimelineScale and the play range; clears the
// history when given one; then row visibility, full refresh and focus.
void ResetSettings(TLensSettings& s, int32_t clipLength, TEditHistory* history = nullptr,
                   TParamsViewHooks* hooks = nullptr);
