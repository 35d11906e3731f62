// EditValue: the small value dialog of a keyframe line (number, integer and
// angle) and the colour chooser for colours.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "params/catalogue.h"
#include "params/tracks.h"
#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"
#include "platform/gui/dialogs.h"
#include "ui/dialog/setup_state.h"
#include "ui/timeline/keyframe_line.h"

namespace {

// Asks the user for a new value of one keyframe track at a given frame and stores it once
// confirmed. EditValue evaluates the track and hands the value to a modal dialog built in memory;
// ValueDialogProc shows it and writes the edited number back into the same struct. Colours go
// through the colour chooser instead. On both paths the setup dialog is disabled meanwhile, the
// track is looked up again afterwards, and the write happens under the render lock.
constexpr int kValueEditId = 101;
constexpr int kSecondEditId = 102;

// Lives on EditValue's stack for the length of the modal call. Track supplies the limits and goes
// unread when Angle is set.
struct TValueDialogData {
    const TParamTrack* Track;
    double Value;  ///< in: the value shown; out: the value read
    bool Angle;
};

std::string Format(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f", v);
    return text;
}

// Decimal text; anything that does not start with a number reads as 0.
double ReadNumber(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const double v = std::strtod(begin, &end);
    // Infinities, NaN and overflowing text such as "1e999" also become 0, so callers can rely on a
    // finite number. Trailing text is ignored: "12abc" gives 12.
    return end == begin || !std::isfinite(v) ? 0.0 : v;
}

// The main edit field has the same id in both layouts, so ValueDialogProc reads "Value" and
// "Degrees" alike; the second field exists for angles alone.
TDialogTemplate ValueDialogTemplate(const char* name, const TParamTrack& track, bool angle) {
    TDialogTemplate t;
    t.caption = name;
    // Wide and tall enough for the note and the buttons the layout places.
    t.cx = 145;
    t.cy = 86;
    t.fontFace = "Tahoma";
    const auto label = [&](const std::string& text, int y0, int y1, int x0 = 10, int x1 = 68) {
        t.items.push_back({kStaticClass, text, -1, x0, y0, x1 - x0, y1 - y0, WS_VISIBLE | SS_LEFT});
    };
    const auto edit = [&](int id, int y0, int y1) {
        t.items.push_back({kEditClass, "", id, 70, y0, 65, y1 - y0, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL});
    };
    if (angle) {
        label("Revolutions:", 12, 22);
        edit(kSecondEditId, 10, 24);
        label("Degrees:", 29, 39);
        edit(kValueEditId, 27, 41);
        label("Negative is clockwise", 50, 60, 10, 135);
    } else {
        label("Value:", 12, 22);
        edit(kValueEditId, 10, 24);
        label("Maximum value:", 30, 40);
        label(Format(track.MaxValue), 30, 40, 70, 135);
        label("Minimum value:", 46, 56);
        label(Format(track.MinValue), 46, 56, 70, 135);
    }
    t.items.push_back({kButtonClass, "OK", IDOK, 30, 65, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON});
    t.items.push_back({kButtonClass, "Cancel", IDCANCEL, 75, 65, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON});
    return t;
}

LResult ValueDialogProc(HWindow dlg, unsigned msg, WParam wp, LParam lp) {
    // Static because later messages don't carry the pointer that WM_INITDIALOG receives. This
    // allows for one value dialog at a time.
    static TValueDialogData* data = nullptr;
    switch (msg) {
    case WM_INITDIALOG:
        data = reinterpret_cast<TValueDialogData*>(lp);
        if (data->Angle) {
            // Truncating toward zero gives both parts the same sign: -450 shows as -1 revolution
            // and -90.00 degrees, where rounding down would show -2 and 270.
            const double revolutions = std::trunc(data->Value / 360.0);
            SetDlgItemText(dlg, kSecondEditId, std::to_string(static_cast<long long>(revolutions)));
            SetDlgItemText(dlg, kValueEditId, Format(data->Value - 360.0 * revolutions));
        } else {
            SetDlgItemText(dlg, kValueEditId, Format(data->Value));
        }
        // Nonzero lets the dialog manager give the focus to the first control itself.
        return 1;
    case WM_COMMAND:
        if (LoWord(wp) == IDOK && data) {
            const double value = ReadNumber(GetDlgItemText(dlg, kValueEditId));
            if (data->Angle) {
                // Reverses the split above: -1 and -90 give -450. The track's limits are not
                // applied to angles.
                data->Value = ReadNumber(GetDlgItemText(dlg, kSecondEditId)) * 360.0 + value;
            } else {
                const TParamTrack& t = *data->Track;
                // With limits 0 to 1, an entry of 5 is stored as 1.
                data->Value = std::fmin(std::fmax(value, t.MinValue), t.MaxValue);
            }
            EndDialog(dlg, IDOK);
            return 1;
        }
        if (LoWord(wp) == IDCANCEL) {
            EndDialog(dlg, IDCANCEL);
            return 1;
        }
        return 0;
    default: return 0;
    }
}

// The setup dialog waits while the value dialog or the colour chooser is open.
struct TDialogDisabled {
    // The handle is kept from construction, so the window enabled again is the one that was
    // disabled, even if SetupState changes in between.
    HWindow Dialog = SetupState().Dialog;
    TDialogDisabled() {
        if (Dialog) EnableWindow(Dialog, false);
    }
    ~TDialogDisabled() {
        if (Dialog) EnableWindow(Dialog, true);
    }
};

} // namespace

bool EditValue(TParamRow& row, int frame) {
    TParamTrack* track = RowTrack(row);
    if (!track) return false;
    switch (track->Kind) {
    case kKindNumber:
    case kKindInteger:
    case kKindAngle: {
        TValueDialogData data{track, EvaluateTrack(*track, frame), track->Kind == kKindAngle};
        const TDialogTemplate t = ValueDialogTemplate(ParamInfo(row.ParamIndex).Name, *track, data.Angle);
        LResult result;
        {
            // The inner scope enables the setup dialog again before the render lock is taken.
            TDialogDisabled disabled;
            result = DialogBoxIndirectParam(t, row.Window, ValueDialogProc, reinterpret_cast<LParam>(&data));
        }
        // Messages are still dispatched while the dialog is open, so the row is asked for its
        // track again and a null result drops the edit.
        track = RowTrack(row);
        if (result != IDOK || !track) return false;
        // Only now, with the dialog closed: the player's worker renders from the record.
        std::lock_guard lock(HostEntryState().RenderLock);
        SetTrackValue(*track, data.Value, frame);
        return true;
    }
    case kKindColour: {
        // Static so that the chooser's custom colours last from one call to the next; slot 0 is
        // refilled each time with the track's colour at `frame`.
        static TColor custom[16] = {};
        // 16777215 is 0xFFFFFF, so the clamped value fits in 24 bits before the cast.
        custom[0] = static_cast<TColor>(std::fmin(std::fmax(EvaluateTrack(*track, frame), 0.0), 16777215.0));
        TChooseColor cc;
        cc.owner = row.Window;
        cc.rgbResult = static_cast<TColor>(std::fmin(std::fmax(EvaluateTrack(*track, SetupState().CurrentFrame), 0.0), 16777215.0));
        cc.custColors = custom;
        // CC_RGBINIT makes the chooser start with the colour in rgbResult.
        cc.flags = CC_FULLOPEN | CC_RGBINIT;
        bool chosen;
        {
            TDialogDisabled disabled;
            chosen = ChooseColor(cc);
        }
        track = RowTrack(row);
        if (!chosen || !track) return false;
        std::lock_guard lock(HostEntryState().RenderLock);
        SetTrackValue(*track, cc.rgbResult, frame);
        return true;
    }
    default: return false;
    }
}
