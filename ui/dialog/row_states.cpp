// Row states of the two trees kept in the settings, so that a reopened dialog
// shows the same groups and rows open.
#include "params/settings.h"
#include "ui/dialog/setup_commands.h"
#include "ui/dialog/setup_state.h"

void StoreRowStates(TLensSettings&) {
    // The trees' rows are stored here once the parameter tree exists.
}
