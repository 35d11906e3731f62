/*
 * Finds looks on disk and turns them into plug-in settings. A folder scan pairs each .vt3 preset
 * with the settings and model files of the same name, then takes descriptions and order from
 * looks.txt. Lookup by name works on that same listing and, when nothing matches, feeds its names
 * to the fuzzy comparison to build the error message. A look found this way is either applied to a
 * session's existing settings, with its keys rescaled to the clip, or turned into a new settings
 * handle that the caller owns.
 */
#include "host/looks.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <fstream>
#include <map>

#include "host/file_names.h"
#include "host/host_error.h"
#include "host/settings_io.h"
#include "params/settings.h"
#include "params/tracks.h"

namespace {

std::string Lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The carriage return counts as blank, so an index file with CRLF line ends reads the same as one
// with plain newlines.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

struct TIndexEntry {
    std::size_t Position = 0;
    std::string Description;
};

// looks.txt: "NAME: description" a line, in the order the looks are shown; blank
// lines and lines starting with # are skipped.
std::map<std::string, TIndexEntry> ReadIndex(const std::string& folder) {
    std::map<std::string, TIndexEntry> index;
    std::ifstream in(folder + "/looks.txt");
    std::string line;
    while (std::getline(in, line)) {
        const auto colon = line.find(':');
        if (line.empty() || line[0] == '#' || colon == std::string::npos) continue;
        // The map's size before the insertion is the look's position. A name listed twice keeps
        // its first line, and the repeat uses up no position. Only the first colon splits, so a
        // description may contain more of them.
        index.emplace(Lower(Trim(line.substr(0, colon))), TIndexEntry{index.size(), Trim(line.substr(colon + 1))});
    }
    return index;
}

// Levenshtein distance kept in one row: before row[j] is overwritten, its old value is saved as
// the diagonal for the next column. "cat" to "cart" gives 1, for one insertion.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // The added space ends the last word, which would otherwise never be pushed.
    for (char c : text + " ") {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

} // namespace

std::string LooksFolderOf(const std::string& pluginFolder) {
    return pluginFolder + "/" + kLooksFolderName;
}

std::vector<TLook> ListLooks(const std::string& folder) {
    std::vector<TLook> looks;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return looks;
    const auto index = ReadIndex(folder);
    while (dirent* entry = ::readdir(dir)) {
        const std::string file = entry->d_name;
        // The length test leaves at least one character of name once the four of ".vt3" are cut
        // off below.
        if (file.size() <= 4 || file[0] == '.' || LowerExtension(file) != "vt3") continue;
        TLook look;
        look.Name = file.substr(0, file.size() - 4);
        look.PresetPath = folder + "/" + file;
        if (FileExists(folder + "/" + look.Name + ".vts")) look.SettingsPath = folder + "/" + look.Name + ".vts";
        // The first file found wins, so a .3ds model is preferred to a .wrl one.
        for (const char* extension : {".3ds", ".3DS", ".wrl"})
            if (look.ModelPath.empty() && FileExists(folder + "/" + look.Name + extension))
                look.ModelPath = folder + "/" + look.Name + extension;
        if (const auto found = index.find(Lower(look.Name)); found != index.end())
            look.Description = found->second.Description;
        looks.push_back(look);
    }
    ::closedir(dir);
    // The index's order first, then presets saved beside the looks by name.
    const auto rank = [&](const TLook& look) {
        const auto found = index.find(Lower(look.Name));
        // Listed looks have positions from 0 to size - 1, so the size itself puts every unlisted
        // preset after them; equal ranks are then ordered by name.
        return found == index.end() ? index.size() : found->second.Position;
    };
    std::sort(looks.begin(), looks.end(), [&](const TLook& a, const TLook& b) {
        return rank(a) != rank(b) ? rank(a) < rank(b) : a.Name < b.Name;
    });
    return looks;
}

std::vector<std::string> CloseNames(const std::vector<std::string>& names, const std::string& name) {
    const std::string wanted = Lower(Trim(name));
    const auto wantedWords = Words(wanted);
    std::vector<std::string> close;
    for (const std::string& candidate : names) {
        const std::string lower = Lower(candidate);
        const std::size_t shorter = std::min(lower.size(), wanted.size());
        // Two edits are allowed for short names and a quarter of the shorter length from 12
        // characters on (12 / 4 = 3). Containment needs three characters, or a single letter would
        // match nearly everything.
        bool near = !wanted.empty() && (EditDistance(lower, wanted) <= std::max<std::size_t>(2, shorter / 4) ||
                                        (shorter >= 3 && (lower.find(wanted) != std::string::npos ||
                                                          wanted.find(lower) != std::string::npos)));
        // One shared word is enough, with one typo allowed: "blue glas" is close to "Glass"
        // through "glas". Words under three characters are ignored.
        for (const std::string& word : Words(lower))
            for (const std::string& other : wantedWords)
                near = near || (word.size() >= 3 && other.size() >= 3 && EditDistance(word, other) <= 1);
        if (near) close.push_back(candidate);
    }
    return close;
}

TLook FindLook(const std::string& folder, const std::string& name) {
    const std::vector<TLook> looks = ListLooks(folder);
    std::vector<std::string> names;
    for (const TLook& look : looks) {
        if (Lower(look.Name) == Lower(Trim(name))) return look;
        names.push_back(look.Name);
    }
    if (looks.empty()) UsageError("unknown look '" + name + "': there are no looks in '" + folder + "'");
    const auto close = CloseNames(names, name);
    std::string list;
    for (const std::string& n : close)
        list += (list.empty() ? "" : ", ") + n;
    // UsageError does not return, so the function needs no result here.
    UsageError("unknown look '" + name + "'" +
               (close.empty() ? " (vitrelle looks lists them)" : "; did you mean: " + list + "?"));
}

void ApplyLook(THostSession& session, const TLook& look, int clipLength, const std::string& pluginFolder) {
    TLensSettings& settings = SettingsIn(session.Settings());
    LoadPresetFile(settings, look.PresetPath);
    // A clip length of zero or less falls back to the duration in the settings; if that is not
    // positive either, the keys keep their times. A clip of 250 frames gives a factor of 250 / 100
    // = 2.5.
    const int length = clipLength > 0 ? clipLength : settings.StoredDuration;
    if (length > 0 && length != kLookFrames)
        for (int i = 0; i < kParamCount; ++i)
            ScaleKeyTimes(TrackAt(settings, i), double(length) / kLookFrames);
    if (!look.ModelPath.empty()) AttachModel(session, look.ModelPath, pluginFolder);
}

THandle LookSettings(const TLook& look) {
    if (!look.SettingsPath.empty()) return LoadSettingsFile(look.SettingsPath);
    // Saved for the look's own length: the plug-in spreads the keys over the clip on its first frame.
    THandle handle = NewDefaultSettings(kLookFrames);
    // Nothing else owns the new handle yet, so a preset that fails to load must dispose of it
    // before the error goes on.
    try {
        LoadPresetFile(SettingsIn(handle), look.PresetPath);
    } catch (...) {
        THostSession::DisposeHandle(handle);
        throw;
    }
    return handle;
}
