#pragma once
// Writes a memory bitmap as an 8-bit RGB PNG file (screenshots of windows).
#include "platform/gui/canvas.h"

#include <string>

/// Creates missing parent folders; false when the file cannot be written.
bool WritePngFile(const std::string& path, const TBitmap& image);
