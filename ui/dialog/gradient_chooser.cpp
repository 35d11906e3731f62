#include "ui/dialog/gradient_chooser.h"

// Stand-in until the chooser itself is built: nothing is chosen.
bool RunGradientChooser(HWindow) {
    return false;
}
