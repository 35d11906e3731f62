#pragma once
// The gradient bitmap chooser, run by the Source row's "Load..." button.
#include "platform/gui/types.h"

/// Lets the user pick a gradient bitmap for the mirror source and stores it in
/// the open dialog's settings. True when a bitmap was chosen (the views then
/// need a refresh), false when cancelled.
bool RunGradientChooser(HWindow owner);
