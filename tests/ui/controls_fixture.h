#pragma once
// A parent window that records what the value controls report (and, as a
// parameter row does, shows the reported value again in the control), the
// setup's window classes registered and its shared drawing resources created,
// as the setup selector does.
#include "platform/gui/backend.h"
#include "platform/gui/backends/headless/headless.h"
#include "platform/gui/controls.h"
#include "platform/gui/window.h"
#include "ui/dialog/controls/choice_box.h"
#include "ui/dialog/controls/color_control.h"
#include "ui/dialog/controls/rotor.h"
#include "ui/dialog/controls/slider.h"
#include "ui/dialog/controls/value_edit.h"
#include "ui/dialog/draw_resources.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

/// One report from a control: the message, its code and the id of the control,
/// plus the value the owner read from the control's state at that moment.
struct TControlNote {
    unsigned Message = 0;
    unsigned Code = 0;
    int Id = 0;
    double Value = 0;
    friend bool operator==(const TControlNote&, const TControlNote&) = default;
};
std::ostream& operator<<(std::ostream& os, const TControlNote& n);

class ValueControls : public ::testing::Test {
protected:
    HWindow parent = nullptr;
    std::vector<TControlNote>& notes;

    ValueControls();
    void SetUp() override;
    void TearDown() override;

    /// A child control of the parent at `r` with id `id`.
    HWindow Make(const char* cls, TGuiRect r, int id);
    /// Releases the left button where the pointer already is (no move first).
    void Release(HWindow hwnd, TPoint client);
    /// Codes of the notes only, in order.
    std::vector<unsigned> Codes() const;
};

/// Plays the user while a modal loop (menu, colour chooser) waits: each wait runs the next step.
class TUserScript {
public:
    explicit TUserScript(std::vector<std::function<void()>> steps);
    ~TUserScript();
    bool Finished() const { return next_ == steps_.size(); }

private:
    std::vector<std::function<void()>> steps_;
    std::size_t next_ = 0;
};
