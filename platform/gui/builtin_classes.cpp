#include "platform/gui/controls.h"
#include "platform/gui/dialog.h"

// The classes every program can use without registering them: the dialog
// class and the standard controls.
void RegisterBuiltinClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterDialogClass();
    RegisterStandardControls();
}
