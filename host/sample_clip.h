#pragma once
// The built-in sample clip: a colourful moving scene made on the fly, so that
// the effect can be tried without any footage. Deterministic per frame.
#include "host/host_image.h"

inline constexpr int kSampleWidth = 1280;
inline constexpr int kSampleHeight = 720;
inline constexpr int kSampleFrames = 96;
inline constexpr int kSampleRate = 24;

/// Draws frame `frame` of a clip of `frameCount` frames into `image` (its size decides the scene's scale).
void DrawSampleFrame(THostImage& image, long frame, long frameCount);
