#pragma once
// Window dumps as `xwd` writes them (TrueColor ZPixmap, 24 or 32 bits per
// pixel), read into the same ARGB layout as PNG test images.
#include <string>

#include "tests/support/png_image.h"

/// Reads an XWD dump; false when it is not a true-colour Z pixmap this reader knows.
bool LoadXwdImage(const std::string& path, TTestImage& image);
