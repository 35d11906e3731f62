/*
 * Builds one tooltip window for the dialog and registers each button with it. The button handles
 * are read from the setup state, so they must be stored there before CreateSetupToolTips runs.
 */
#include "ui/dialog/tooltips.h"

#include "platform/gui/controls.h"
#include "ui/dialog/setup_state.h"

HWindow CreateToolTipWindow(HWindow owner) {
    RegisterStandardControls();
    HWindow tip = CreateWindowEx(WS_EX_TOPMOST, kToolTipClass, "", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner);
    if (tip) SetWindowPos(tip, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return tip;
}

void AddToolTip(HWindow control, HWindow tooltip, const std::string& text) {
    // A missing button or a tooltip window that could not be created leaves out the tip and
    // nothing else.
    if (!control || !tooltip) return;
    TToolInfo info;
    // TTF_IDISHWND makes the tooltip read id as a window handle, hence the cast of the control
    // below.
    info.flags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = control;
    info.id = reinterpret_cast<std::uintptr_t>(control);
    info.text = text;
    SendMessage(tooltip, TTM_ADDTOOL, 0, reinterpret_cast<LParam>(&info));
}

void CreateSetupToolTips(HWindow dialog) {
    TSetupState& setup = SetupState();
    setup.ToolTip = CreateToolTipWindow(dialog);
    const struct {
        HWindow Button;
        const char* Text;
    } tips[] = {{setup.SaveButton, "Save"},
                {setup.LoadButton, "Load"},
                {setup.UndoButton, "Undo"},
                {setup.RedoButton, "Redo"},
                {setup.ResetButton, "Reset"}};
    for (const auto& tip : tips) AddToolTip(tip.Button, setup.ToolTip, tip.Text);
}
