#pragma once
// The setup dialog snaps to the player's edges and to the screen's top-left
// corner when the user drops it near them.
#include "platform/gui/types.h"

/// Distance below which an edge snaps, in pixels.
inline constexpr int kSnapDistance = 10;

/// Where a dialog with screen rectangle `dialog` lands next to a player at
/// `player`: its new top-left corner.
TPoint SnapPosition(const TGuiRect& player, const TGuiRect& dialog);

/// End of a move or size loop of the dialog: moves it to SnapPosition when the
/// player exists, keeping its size and stacking order.
void SnapDialogToPlayer();
