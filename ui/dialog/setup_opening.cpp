// Opening of the setup dialog: the clip's time and length from the host, the
// settings (created when the host has none), the Cancel copy, key times
// brought to the clip's length, then the windows.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "params/settings.h"
#include "ui/dialog/setup_commands.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_views.h"
#include "ui/dialog/setup_dialog.h"
#include "params/refresh_flags.h"

namespace {

TLensSettings* SettingsOf(THandle handle) {
    return handle && *handle ? reinterpret_cast<TLensSettings*>(*handle) : nullptr;
}

// Settings for a host that has none yet (or only a block too short to be
// ours): a defaulted record placed where the dialog is now, with no stored row
// states. The record is defaulted for the clip's length in frames, so that the
// length check below finds nothing to rescale.
TLensSettings* CreateDialogSettings(HWindow dialog, TVideoRecord& record, std::int32_t clipFrames) {
    TMemorySuite& memory = *record.Suites->Memory;
    THandle created = memory.NewHandle(std::int32_t(kSettingsSize));
    TLensSettings* settings = SettingsOf(created);
    if (!settings) {
        if (created) memory.DisposeHandle(created);
        return nullptr;
    }
    if (record.SettingsHandle) memory.DisposeHandle(record.SettingsHandle);
    record.SettingsHandle = created;
    TGuiRect rect;
    GetWindowRect(dialog, &rect);
    settings->DialogRect = TIntRect{rect.left, rect.top, rect.right, rect.bottom};
    DefaultSettings(*settings, clipFrames);
    std::memset(settings->TreeItemState, 0, sizeof settings->TreeItemState);
    std::memset(settings->TimelineItemState, 0, sizeof settings->TimelineItemState);
    return settings;
}

// Steps 1 to 9 of the opening, under the render lock: the player's worker
// renders with the state filled here.
bool PrepareSetupState(HWindow dialog, TVideoHandle handle) {
    TSetupState& setup = SetupState();
    if (!handle || !*handle) return false;
    TVideoRecord& record = **handle;
    if (!record.Suites || !record.Suites->Memory || !record.Suites->Time) return false;
    TTimeSuite& time = *record.Suites->Time;

    std::lock_guard lock(HostEntryState().RenderLock);
    // 1.
    setup.DialogOpen = true;
    setup.Closing = false;
    setup.Dialog = dialog;
    setup.HostRecord = handle;

    // 2. Position in the clip, kept within it.
    setup.ClipLength = record.Duration;
    const std::int64_t playhead = std::int64_t(time.GetPlayheadTime ? time.GetPlayheadTime(record.TimeData) : 0) -
                                  (time.GetClipStartTime ? time.GetClipStartTime(record.TimeData) : 0);
    const std::int64_t limited = std::min<std::int64_t>(playhead, setup.ClipLength);
    setup.CurrentFrame = limited <= 0 ? 0 : std::int32_t(limited);

    // The time base is needed below already: a new record is defaulted in frames.
    std::int32_t scale = 0, sampleSize = 0;
    if (time.GetTimebase) time.GetTimebase(record.TimeData, &scale, &sampleSize);
    const std::int32_t unit = sampleSize > 0 ? sampleSize : 1; // a zero sample size would divide by zero

    // 3. The settings.
    TLensSettings* settings = SettingsOf(record.SettingsHandle);
    const std::int32_t handleSize =
        settings && record.Suites->Memory->GetHandleSize ? record.Suites->Memory->GetHandleSize(record.SettingsHandle)
                                                         : std::int32_t(kSettingsSize);
    if (settings && handleSize >= std::int32_t(kSettingsSize))
        SanitizeSettings(*settings, std::size_t(handleSize));
    else
        settings = CreateDialogSettings(dialog, record, setup.ClipLength / unit);
    if (!settings) {
        setup.DialogOpen = false;
        return false;
    }
    setup.Settings = settings;

    // 4.
    if (!setup.CancelCopy) setup.CancelCopy = new TLensSettings;
    std::memcpy(static_cast<void*>(setup.CancelCopy), settings, kSettingsSize);

    // 5. Frames from host units.
    setup.RateScale = scale;
    setup.RateSampleSize = sampleSize;
    setup.CurrentFrame /= unit;
    setup.ClipLength /= unit;

    // 6. Key times, play range and current frame follow a changed clip length.
    if (settings->StoredDuration != setup.ClipLength && setup.ClipLength > 0) {
        if (settings->StoredDuration > 0) {
            const double factor = double(setup.ClipLength) / settings->StoredDuration;
            RescaleKeyTimes(factor, *settings);
            setup.CurrentFrame = SaturateToInt32(setup.CurrentFrame * factor);
        }
        settings->StoredDuration = setup.ClipLength;
    }

    // 7. Output frame size.
    setup.FrameWidth = setup.FrameHeight = 0;
    if (record.Destination && record.Suites->Pixels) {
        TRect bounds{};
        record.Suites->Pixels->GetBounds(record.Destination, &bounds);
        setup.FrameWidth = bounds.Right - bounds.Left;
        setup.FrameHeight = bounds.Bottom - bounds.Top;
    }

    // 8.
    setup.SaveButton = GetDlgItem(dialog, kSetupSaveId);
    setup.LoadButton = GetDlgItem(dialog, kSetupLoadId);
    setup.UndoButton = GetDlgItem(dialog, kSetupUndoId);
    setup.RedoButton = GetDlgItem(dialog, kSetupRedoId);
    setup.ResetButton = GetDlgItem(dialog, kSetupResetId);

    // 9.
    BuildTrackTable(*settings, setup.Tracks);
    return true;
}

} // namespace

bool OpenSetupDialog(HWindow dialog, TVideoHandle handle) {
    if (!PrepareSetupState(dialog, handle)) return false;
    // 10, 11. Every view but the frame cache, which starts empty.
    BuildSetupWindows(dialog);
    RefreshViews(-1, kRefreshValue);
    return true;
}
