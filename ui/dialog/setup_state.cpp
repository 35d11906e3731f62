#include "ui/dialog/setup_state.h"

TSetupState& SetupState() {
    static TSetupState state;
    return state;
}
