#include "platform/gui/backend.h"

std::unique_ptr<TGuiBackend> CreateX11Backend(const char*) { return nullptr; }
