// Every public header of the window system compiles together with the host
// interface headers: dialog code includes both, so no name may clash.
#include "platform/gui/backend.h"
#include "platform/gui/backends/headless/headless.h"
#include "platform/gui/canvas.h"
#include "platform/gui/controls.h"
#include "platform/gui/cursor.h"
#include "platform/gui/dialog.h"
#include "platform/gui/dialogs.h"
#include "platform/gui/menu.h"
#include "platform/gui/messages.h"
#include "platform/gui/syscolors.h"
#include "platform/gui/types.h"
#include "platform/gui/window.h"
#include "platform/host/host_suites.h"

#include <gtest/gtest.h>

TEST(GuiHeaders, CoexistWithTheHostInterface) {
    TGuiRect gui{0, 0, 4, 3};
    TRect host{0, 0, 4, 3};
    EXPECT_EQ(gui.Width(), host.Right - host.Left);
}
