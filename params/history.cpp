/*
 * Keeps undo and redo as a linear stack of single-track images, where each edit owns a "before"
 * slot and an "after" slot 200 entries higher. RecordBefore opens an edit and moves Position, and
 * RecordAfter completes it at that same Position, so the two must be called in that order. Undo,
 * redo and reset write the record through the optional hooks and then refresh the views.
 */
#include "params/history.h"

#include <cstring>
#include <functional>

namespace {

bool ValidIndex(int index) {
    return index >= 0 && index < kParamCount;
}

void Store(THistoryEntry& e, const TLensSettings& s, int index) {
    e.Index = index;
    std::memset(e.Reserved4, 0, sizeof e.Reserved4);
    std::memcpy(&e.Track, &TrackAt(s, index), sizeof(TParamTrack));
}

// Entries hold only images taken from the record, but the index is checked
// again so a stray write cannot leave the record.
void Restore(const THistoryEntry& e, TLensSettings& s) {
    if (ValidIndex(e.Index)) std::memcpy(&TrackAt(s, e.Index), &e.Track, sizeof(TParamTrack));
}

void Write(TParamsViewHooks* hooks, const std::function<void()>& write) {
    if (hooks) hooks->WriteRecord(write);
    else write();
}

void AfterChange(TParamsViewHooks* hooks) {
    if (!hooks) return;
    hooks->UpdateRowVisibility();
    hooks->RefreshViews(-1, kRefreshAll);
    hooks->FocusDialog();
}

} // namespace

void RecordBefore(TEditHistory& h, const TLensSettings& s, int index) {
    if (!ValidIndex(index)) return;
    // Position 5 gives slot 6 even if Top was 9, which drops the redo tail. Positions 197 and 198
    // both give slot 198, so a full history overwrites its newest edit.
    int p = h.Position < 0 ? 1 : h.Position + 1;
    if (h.Position >= kHistoryLastPosition - 1) p = kHistoryLastPosition;
    h.Position = h.Top = p;
    Store(h.Entries[p], s, index);
    // Until RecordAfter fills it, the matching "after" slot restores nothing.
    h.Entries[p + kHistoryAfter].Index = -1;
}

void RecordAfter(TEditHistory& h, const TLensSettings& s, int index) {
    if (!ValidIndex(index) || h.Position < 0 || h.Position > kHistoryLastPosition) return;
    Store(h.Entries[h.Position + kHistoryAfter], s, index);
}

bool UndoEdit(TEditHistory& h, TLensSettings& s, TParamsViewHooks* hooks) {
    if (h.Position <= 0 || h.Position > kHistoryLastPosition) return false;
    // The restore reads h.Position, so stepping back has to come after it. With Position 3,
    // Entries[3] is restored and Position becomes 2; a redo then returns to 3 and restores
    // Entries[203].
    Write(hooks, [&] { Restore(h.Entries[h.Position], s); });
    --h.Position;
    AfterChange(hooks);
    return true;
}

bool RedoEdit(TEditHistory& h, TLensSettings& s, TParamsViewHooks* hooks) {
    if (h.Position == h.Top || h.Position < 0 || h.Position >= kHistoryLastPosition) return false;
    ++h.Position;
    Write(hooks, [&] { Restore(h.Entries[h.Position + kHistoryAfter], s); });
    AfterChange(hooks);
    return true;
}

void ClearHistory(TEditHistory& h) {
    h.Position = h.Top = 0;
}

void ResetSettings(TLensSettings& s, int32_t clipLength, TEditHistory* history, TParamsViewHooks* hooks) {
    if (history) ClearHistory(*history);
    Write(hooks, [&] {
        // DefaultSettings overwrites these fields, so they are held in locals across the call.
        const uint8_t modelLoaded = s.ModelLoaded;
        const int32_t pointCount = s.ModelPointCount, faceCount = s.ModelFaceCount;
        const double scale = s.TimelineScale;
        const int32_t playStart = s.PlayStart, playEnd = s.PlayEnd;
        DefaultSettings(s, clipLength);
        s.ModelLoaded = modelLoaded;
        s.ModelPointCount = pointCount;
        s.ModelFaceCount = faceCount;
        s.TimelineScale = scale;
        s.PlayStart = playStart;
        s.PlayEnd = playEnd;
    });
    AfterChange(hooks);
}
