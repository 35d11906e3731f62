#pragma once
// The built-in sample clips, so that the effect can be tried without any
// footage: a slow pan and zoom over photographs (the default), and a colourful
// chart made on the fly. Both are deterministic per frame.
#include <string>
#include <vector>

#include "host/host_image.h"

inline constexpr int kSampleWidth = 1280;
inline constexpr int kSampleHeight = 720;
inline constexpr int kSampleFrames = 96;
inline constexpr int kSampleRate = 24;

/// Draws frame `frame` of the chart clip of `frameCount` frames into `image` (its size decides the scene's scale).
void DrawSampleFrame(THostImage& image, long frame, long frameCount);

/// The photographs' folder beside the plug-in (installed with it).
inline constexpr const char* kSamplePicturesFolderName = "samples";

/// The PNG pictures in `folder`, sorted by file name; throws a failure naming
/// the folder when it holds none.
std::vector<THostImage> LoadSamplePictures(const std::string& folder);

/// One shot of the photographic clip: picture `shot` (modulo their count) filling
/// `image`, at `progress` (0..1) along its own slow pan and zoom.
void DrawPhotoShot(THostImage& image, const std::vector<THostImage>& pictures, long shot, double progress);

/// Frame `frame` of the photographic clip of `frameCount` frames: one shot per
/// picture in turn, each dissolving into the next.
void DrawPhotoFrame(THostImage& image, const std::vector<THostImage>& pictures, long frame, long frameCount);
