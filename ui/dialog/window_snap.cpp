/*
 * Works out a snapped position from two rectangles, then moves the dialog there. SnapPosition only
 * calculates; SnapDialogToPlayer reads the windows and applies the result.
 */
#include "ui/dialog/window_snap.h"

#include <cstdlib>

#include "platform/gui/window.h"
#include "ui/dialog/setup_state.h"

TPoint SnapPosition(const TGuiRect& p, const TGuiRect& d) {
    // Each test sees the position the earlier ones left; the screen edges come last and win.
    int x = d.left, y = d.top;
    // With the player's right edge at 500 and the dialog's left at 505, the gap of 5 is below 10
    // and x becomes 500.
    if (std::abs(p.right - x) < kSnapDistance) x = p.right;
    if (std::abs(p.top - y) < kSnapDistance) y = p.top;
    if (std::abs(p.left - x) < kSnapDistance) x = p.left;
    if (std::abs(p.bottom - y) < kSnapDistance) y = p.bottom;
    // Tests the dropped position, not x, so an earlier snap to the player cannot hide the screen
    // edge.
    if (std::abs(d.left) < kSnapDistance) x = 0;
    if (std::abs(d.top) < kSnapDistance) y = 0;
    return {x, y};
}

void SnapDialogToPlayer() {
    const TSetupState& setup = SetupState();
    if (!setup.Dialog || !setup.PlayerWindow || !IsWindow(setup.PlayerWindow)) return;
    TGuiRect player, dialog;
    if (!GetWindowRect(setup.PlayerWindow, &player) || !GetWindowRect(setup.Dialog, &dialog)) return;
    const TPoint to = SnapPosition(player, dialog);
    if (to.x != dialog.left || to.y != dialog.top)
        SetWindowPos(setup.Dialog, nullptr, to.x, to.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}
