#pragma once
// Test helpers for the setup dialog: a scripted user for the modal loops, a
// host session with settings, and clicks on dialog controls.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "params/settings.h"
#include "platform/gui/backends/headless/headless.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/host/host_session.h"
#include "platform/host/selectors.h"
#include "pipeline/host_entry.h"

// Plays the user: each time a modal loop waits, the next step runs; after the
// last step nothing happens, so an open dialog ends as cancelled.
class TSetupScript {
  public:
    explicit TSetupScript(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
        SetHeadlessDriver([this] {
            if (next_ < steps_.size()) steps_[next_++]();
        });
    }
    ~TSetupScript() { SetHeadlessDriver(nullptr); }
    TSetupScript(const TSetupScript&) = delete;
    TSetupScript& operator=(const TSetupScript&) = delete;
    bool Finished() const { return next_ == steps_.size(); }

  private:
    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
};

// A real click in the middle of a control of `dialog`.
inline void ClickDialogControl(HWindow dialog, int id) {
    HWindow control = GetDlgItem(dialog, id);
    ASSERT_TRUE(control) << "no control " << id;
    TGuiRect r;
    GetClientRect(control, &r);
    HeadlessClick(control, {r.Width() / 2, r.Height() / 2});
}

// The top-level window with this caption, or null.
inline HWindow FindTopLevel(const std::string& caption) {
    for (HWindow w : TopLevelWindows())
        if (IsWindowVisible(w) && GetWindowText(w) == caption) return w;
    return nullptr;
}

// A host with a clip of `clipLength` frames (one host unit per frame unless
// `sampleSize` says otherwise), a 64 x 36 frame and defaulted settings.
class TSetupHost {
  public:
    explicit TSetupHost(int clipLength = 100, int frame = 10, int sampleSize = 1) {
        Session.SetTimebase(25 * sampleSize, sampleSize);
        Session.SetFrames(Source.data(), Destination.data(), 64, 36, 64 * 4);
        Session.SetFrameTime(frame, clipLength);
        THandle handle = THostSession::NewHandle(std::int32_t(kSettingsSize));
        DefaultSettings(*reinterpret_cast<TLensSettings*>(*handle), clipLength);
        Session.AdoptSettings(handle);
    }
    TLensSettings& Settings() { return *reinterpret_cast<TLensSettings*>(*Session.Settings()); }
    /// Runs the setup selector; returns the entry's answer.
    std::int32_t RunSetup() { return xFilter(kSelectorSetup, Session.Handle()); }

    THostSession Session;
    std::vector<std::uint8_t> Source = std::vector<std::uint8_t>(64 * 36 * 4, 90);
    std::vector<std::uint8_t> Destination = std::vector<std::uint8_t>(64 * 36 * 4, 0);
};

extern "C" std::int32_t VitrelleSetupOutcome;
