#pragma once
// Text over frames: the demo's titles and the contact sheet's labels.
#include <string>

#include "host/host_image.h"

/// Draws `text` in white with a soft dark shadow, `height` pixels tall, its
/// top-left corner at (x, y), blended in with `opacity` (0..1); parts outside
/// the image are clipped. Returns the text's width in pixels.
int DrawCaption(THostImage& image, const std::string& text, int x, int y, int height, double opacity = 1.0,
                bool bold = true);

/// Width of `text` as DrawCaption would draw it.
int CaptionWidth(const std::string& text, int height, bool bold = true);
