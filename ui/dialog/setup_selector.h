#pragma once
// The setup selector of the filter entry: the window classes, the drawing
// resources and dialog 1000 for one call.
#include <cstdint>

#include "platform/host/video_record.h"

/// Registers the setup's window classes, creates the drawing resources, runs
/// the setup dialog over `record` modally, then unregisters and releases
/// everything. Returns the dialog's result: 1 after OK, 0 after Cancel, -1
/// when it could not be shown.
std::int32_t RunSetupSelector(TVideoHandle record);
