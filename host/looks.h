#pragma once
// Looks: the named presets that ship in the preset folder beside the plug-in,
// where the setup dialog's Load and Save open. A look is NAME.vt3; a look that
// needs a model also has the model as NAME.3ds (or NAME.wrl) and the whole
// settings, model included, as NAME.vts. looks.txt in the folder gives each
// look its line of description ("NAME: what the user gets"), in the order they
// are shown.
#include <string>
#include <vector>

#include "platform/host/host_session.h"

/// Looks are written for a clip of this many frames; their keyframes are spread
/// over the clip they are applied to.
inline constexpr int kLookFrames = 100;

/// The preset folder's name beside the plug-in (the dialog's PresetFolder).
inline constexpr const char* kLooksFolderName = "VitrelleIIISaves";

struct TLook {
    std::string Name; ///< the file name without .vt3
    std::string PresetPath;
    std::string SettingsPath; ///< NAME.vts, or empty
    std::string ModelPath;    ///< NAME.3ds or NAME.wrl, or empty
    std::string Description;  ///< from looks.txt; empty for a preset saved there later
};

/// The looks folder of the plug-in in `pluginFolder`.
std::string LooksFolderOf(const std::string& pluginFolder);

/// Every preset in `folder`: the looks in the order of looks.txt, then any other
/// preset saved there by name (none when the folder is missing).
std::vector<TLook> ListLooks(const std::string& folder);

/// Names from `names` close to `name`: the same letters but a few, or one
/// containing the other, or a word in common (case does not matter).
std::vector<std::string> CloseNames(const std::vector<std::string>& names, const std::string& name);

/// The look called `name` (case does not matter); throws a usage error naming
/// the close matches when there is none.
TLook FindLook(const std::string& folder, const std::string& name);

/// Gives the session's settings the look's tracks, their keyframes spread over
/// `clipLength` frames (the record's own length when 0), and attaches its model.
void ApplyLook(THostSession& session, const TLook& look, int clipLength, const std::string& pluginFolder);

/// A new settings handle holding the look alone, saved for the look's own length
/// (the plug-in spreads the keys over the clip on its first frame): its settings
/// file when it has one, else its preset over the defaults.
THandle LookSettings(const TLook& look);
