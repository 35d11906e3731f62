#pragma once

// Preset files: the 111 track images in catalogue order, 3160 bytes each, no
// header. They carry values, ranges and whole keyframe animations.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "params/settings.h"
#include "params/view_hooks.h"

struct TEditHistory;

inline constexpr std::size_t kPresetFileSize = std::size_t(kParamCount) * sizeof(TParamTrack);
static_assert(kPresetFileSize == 350760);

// The path a preset is written to or read from: ".vt3" is appended unless the
// path is at most 3 characters long or its fourth character from the end is
// already a '.' ("look" -> "look.vt3", "a.bmp" stays).
std::string PresetPathWithExtension(std::string_view path);

// Writes the preset image (kPresetFileSize bytes) of the record's tracks.
void WritePresetImage(const TLensSettings& s, unsigned char* out);

// Copies the whole track images contained in `data` into tracks 0, 1, 2, ...
// in order; a trailing partial image and anything past 111 images is ignored,
// tracks beyond the data keep their content. Each copied track is sanitized
// (SanitizeTrack). Returns the number of tracks filled.
int ReadPresetImage(TLensSettings& s, const unsigned char* data, std::size_t size);

// Saves the tracks to PresetPathWithExtension(path), replacing any file there.
// False when the file could not be written; then no partial file is left and
// a file that was there stays unchanged.
bool SavePreset(const TLensSettings& s, std::string_view path);

// Loads PresetPathWithExtension(path) into the tracks as ReadPresetImage does,
// reading at most kPresetFileSize bytes. False when the file could not be
// opened or read; `tracksLoaded` (optional) receives the number of tracks filled.
bool LoadPreset(TLensSettings& s, std::string_view path, int* tracksLoaded = nullptr);

// True when `data` is exactly one preset image whose every track carries its
// catalogue name and kind and a key count of 0..255: a file of ours, whole.
bool PresetImageIsWhole(const unsigned char* data, std::size_t size);

// Loads PresetPathWithExtension(path) only when the file is a whole preset
// (PresetImageIsWhole); a short, long or foreign file changes nothing and
// answers false.
bool LoadWholePreset(TLensSettings& s, std::string_view path);

// The dialog's Save command: disables the windows, asks for a path, saves,
// gives the focus back and enables the windows again. Returns SavePreset's
// result, false when cancelled.
bool SavePresetCommand(const TLensSettings& s, TParamsViewHooks& hooks);

// The dialog's Load command: as Save; after a file was read the history is
// cleared and every view refreshed. Only whole presets are taken
// (LoadWholePreset): a damaged or foreign file is reported through
// hooks.PresetRejected and changes nothing. False when cancelled, unreadable or
// rejected (then the tracks and the history stay as they were).
bool LoadPresetCommand(TLensSettings& s, TEditHistory& history, TParamsViewHooks& hooks);
