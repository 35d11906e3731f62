#pragma once
// PLACEHOLDER window procedure for the setup's window classes whose windows
// are not built yet ("Frame Ruler", "Scale TrackBar", "My ScrollBar",
// "My Player", "TimeLine", and the tree and value controls until they land).
// It keeps the class registrable and its windows inert: a plain light face,
// nothing else. Each class's own unit replaces it in the table of
// setup_classes.cpp.
#include "platform/gui/window.h"

LResult PlaceholderWindowProc(HWindow hwnd, unsigned message, WParam wParam, LParam lParam);
