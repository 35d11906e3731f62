#pragma once
// Settings in and out of the host: settings files (the settings handle's
// bytes, the fixed record plus any model trailer), presets, the gradient
// bitmap and model attachment. Everything read from a file is checked before
// the plug-in sees it.
#include <string>
#include <vector>

#include "platform/host/host_session.h"

struct TLensSettings;

inline TLensSettings& SettingsIn(THandle handle) {
    return *reinterpret_cast<TLensSettings*>(*handle);
}

/// A new host handle with the defaulted record for a clip of `clipLength` frames.
THandle NewDefaultSettings(int clipLength);

/// Reads a settings file into a new host handle; throws a failure naming the
/// file when it is unreadable, too short, its model trailer does not match
/// its size, a face names a point that does not exist, or a track is not one
/// of ours (wrong name or keyframe count).
THandle LoadSettingsFile(const std::string& path);
/// The same checks on a settings file's bytes; `path` only names it in failures.
THandle SettingsFromBytes(const std::vector<unsigned char>& bytes, const std::string& path);

/// Writes the handle's bytes to `path` atomically.
void SaveSettingsFile(const std::string& path, THandle handle);

/// Replaces the tracks with those of a preset file (exactly 111 track images).
void LoadPresetFile(TLensSettings& settings, const std::string& path);
/// The same from a preset file's bytes; `path` only names it in failures.
void PresetFromBytes(TLensSettings& settings, const std::vector<unsigned char>& bytes, const std::string& path);
/// Writes the 111 track images to `path` atomically (the name is used as given).
void SavePresetFile(const TLensSettings& settings, const std::string& path);

/// Chooses a gradient bitmap as the mirror source: stores its absolute path,
/// marks it loaded and sets Source to the gradient. Throws when the file is
/// not a 24- or 8-bit Windows bitmap or the path is too long.
void SetGradientBitmap(TLensSettings& settings, const std::string& path);
/// The same checks, but only stores the path and marks it loaded: Source stays as it is (for a
/// copy of the bitmap that stands in for the original).
void SetGradientPath(TLensSettings& settings, const std::string& path);

/// Imports a 3DS or VRML model through libmeshport.so in `libraryFolder` and
/// attaches it behind the record, growing the session's settings handle.
void AttachModel(THostSession& session, const std::string& modelPath, const std::string& libraryFolder);

/// Brings the key times of a record saved for another clip length to `clipLength`,
/// as the plug-in would on its first frame, so that later edits use this clip's frames.
void MatchClipLength(TLensSettings& settings, int clipLength);
