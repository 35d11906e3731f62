/*
 * Translates between the text a user types or reads and the numbers in the parameter tracks. An
 * edit argument is first split into name, frame and value without looking at the catalogue.
 * Applying it then resolves the name to an index, parses the value by that parameter's kind and
 * stores it in the track. Formatting goes the other way, and its colours and plain numbers can be
 * typed back in. Bad input of any sort leaves through UsageError, which throws, so the parsing
 * functions have no error result.
 */
#include "host/param_edit.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_error.h"
#include "params/catalogue.h"
#include "params/tracks.h"

namespace {

// Lower case, blanks collapsed and trimmed: "Blend Depending on  Thickness" ==
// "blend depending on thickness".
std::string Normalize(const std::string& text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            // A blank is only remembered here and written before the next visible character, which
            // drops leading and trailing blanks and joins runs into one.
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += char(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// The result has at least one part, even for an empty path, so callers may use back(). Blanks
// around a slash vanish: "Optics / Blend" gives "optics" and "blend".
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto slash = path.find('/', start);
        parts.push_back(
            Normalize(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

// strtod skips leading space and stops quietly at the first bad character, so both ends are
// checked here. "1e999" fails on range, and "inf" and "nan" fail as not finite.
bool ParseWholeDouble(const std::string& text, double& value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == 0 && errno != ERANGE && std::isfinite(value);
}

bool ParseWholeLong(const std::string& text, long& value) {
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    errno = 0;
    char* end = nullptr;
    // Base 0 accepts prefixes: "0x10" is 16 and "010" is octal 8.
    value = std::strtol(text.c_str(), &end, 0);
    return end && *end == 0 && errno != ERANGE;
}

std::string ShortestExact(double v) {
    char text[40];
    // Whole numbers below 1e15 are written without an exponent, and negative zero is written as 0.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", v == 0 ? 0.0 : v);
        return text;
    }
    // Tries ever more digits until the text reads back as the same double: 0.1 stops at one digit.
    // Seventeen digits are enough for any finite double.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, v);
        if (std::strtod(text, nullptr) == v) break;
    }
    return text;
}

[[noreturn]] void BadValue(int index, const std::string& text, const std::string& expected) {
    UsageError("bad value '" + text + "' for '" + ParamInfo(index).Name + "': expected " + expected);
}

} // namespace

// Puts a slash in place of each catalogue separator, giving the form that FindParameter splits and
// prints in its list of ambiguous names.
std::string ParameterGroupPath(int index) {
    std::string group = ParamInfo(index).Group;
    std::string out;
    const std::string sep = kGroupSeparator;
    for (std::size_t at = 0;;) {
        const auto next = group.find(sep, at);
        out += group.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (next == std::string::npos) break;
        out += '/';
        at = next + sep.size();
    }
    return out;
}

const char* KindName(int kind) {
    switch (kind) {
    case kKindNumber:
        return "number";
    case kKindInteger:
        return "integer";
    case kKindChoice:
        return "choice";
    case kKindFlag:
        return "flag";
    case kKindColour:
        return "colour";
    case kKindAngle:
        return "angle";
    default:
        return "unknown";
    }
}

int FindParameter(const std::string& name) {
    long number = 0;
    // Text that is a number throughout is an index; a name that merely starts with a digit fails
    // the parse and is looked up by name below.
    if (!name.empty() && std::isdigit(static_cast<unsigned char>(name[0])) && ParseWholeLong(name, number)) {
        if (number < 0 || number >= kParamCount)
            UsageError("unknown parameter '" + name + "': indexes run from 0 to " +
                       std::to_string(kParamCount - 1));
        return int(number);
    }
    const std::vector<std::string> path = SplitPath(name);
    std::vector<int> matches;
    for (int i = 0; i < kParamCount; ++i) {
        if (Normalize(ParamInfo(i).Name) != path.back()) continue;
        // Any trailing run of the group levels may qualify the name.
        const std::vector<std::string> groups = SplitPath(ParameterGroupPath(i));
        // Groups are compared from the innermost outwards: for "a/b/c" the last group must be "b"
        // and the one before it "a". The size test comes first because more qualifiers than groups
        // would make groups.size() - k wrap around.
        bool fits = path.size() - 1 <= groups.size();
        for (std::size_t k = 1; fits && k < path.size(); ++k)
            fits = groups[groups.size() - k] == path[path.size() - 1 - k];
        if (fits) matches.push_back(i);
    }
    if (matches.empty()) UsageError("unknown parameter '" + name + "' (vitrelle params lists them)");
    // A bare name found in several groups is refused rather than resolved to the first, and the
    // message gives each full path to choose from.
    if (matches.size() > 1) {
        std::string choices;
        for (int i : matches)
            choices += (choices.empty() ? "" : ", ") + ParameterGroupPath(i) + "/" + ParamInfo(i).Name;
        UsageError("parameter '" + name + "' is ambiguous: use one of " + choices + " or its index");
    }
    return matches.front();
}

double ParseParameterValue(int index, const std::string& text) {
    const TParamInfo& info = ParamInfo(index);
    double value = 0;
    long whole = 0;
    switch (info.Kind) {
    case kKindChoice: {
        const std::string wanted = Normalize(text);
        // Names are tried before numbers, and the stored value is the position in the list. A
        // number is accepted only within the parameter's range.
        for (std::size_t k = 0; k < info.Choices.size(); ++k)
            if (Normalize(info.Choices[k]) == wanted) return double(k);
        if (ParseWholeLong(text, whole) && whole >= long(info.Min) && whole <= long(info.Max))
            return double(whole);
        std::string names;
        for (std::size_t k = 0; k < info.Choices.size(); ++k)
            names += (k ? ", " : "") + std::string(info.Choices[k]);
        BadValue(index, text,
                 "one of " + names + " or a number " + std::to_string(long(info.Min)) + ".." +
                     std::to_string(long(info.Max)));
    }
    case kKindFlag: {
        const std::string t = Normalize(text);
        if (t == "1" || t == "on" || t == "true" || t == "yes") return 1;
        if (t == "0" || t == "off" || t == "false" || t == "no") return 0;
        BadValue(index, text, "0/1, on/off, true/false or yes/no");
    }
    case kKindColour: {
        if (text.size() == 7 && text[0] == '#') {
            char* end = nullptr;
            const unsigned long rgb = std::strtoul(text.c_str() + 1, &end, 16);
            // strtoul alone would accept a sign, a space or a "0x" prefix, as in "#0x1234", so
            // every character after the # is tested.
            const bool hex = std::all_of(text.begin() + 1, text.end(), [](char c) {
                return std::isxdigit(static_cast<unsigned char>(c)) != 0;
            });
            // Swaps red and blue, since the packed form has red in the low byte: #FF8000 becomes
            // 0x0080FF, which is 33023.
            if (hex && end && *end == 0)
                return double(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
        } else if (ParseWholeLong(text, whole) && whole >= 0 && whole <= 0xFFFFFF) {
            return double(whole);
        }
        BadValue(index, text, "#RRGGBB or a packed number 0..0xFFFFFF (red in the low byte)");
    }
    // Numbers, integers and angles share this path, which takes any finite value.
    default:
        if (!ParseWholeDouble(text, value)) BadValue(index, text, "a number");
        return value;
    }
}

std::string FormatParameterValue(int index, double value) {
    const TParamInfo& info = ParamInfo(index);
    // The name follows the number in brackets; a value with no name prints as the number alone.
    if (info.Kind == kKindChoice) {
        const char* name = ChoiceName(index, int(value));
        return ShortestExact(value) + (name ? std::string(" (") + name + ")" : "");
    }
    // Undoes the packing of ParseParameterValue, so 33023 prints as #FF8000. A value outside 24
    // bits falls through and prints as a plain number.
    if (info.Kind == kKindColour && value >= 0 && value <= 0xFFFFFF) {
        const unsigned long v = static_cast<unsigned long>(value);
        char text[16];
        std::snprintf(text, sizeof text, "#%02lX%02lX%02lX", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
        return text;
    }
    return ShortestExact(value);
}

TParameterEdit ParseEdit(const std::string& argument, bool key) {
    TParameterEdit edit;
    edit.Key = key;
    edit.Argument = argument;
    // The first equals sign splits the argument, so a value may contain another one. An empty
    // value passes here and is judged later by the parameter's kind.
    const auto equals = argument.find('=');
    if (equals == std::string::npos || equals == 0)
        UsageError(std::string(key ? "--key" : "--set") + " '" + argument + "': expected " +
                   (key ? "NAME@FRAME=VALUE" : "NAME=VALUE"));
    edit.Name = argument.substr(0, equals);
    edit.Value = argument.substr(equals + 1);
    if (key) {
        // The last @ marks the frame, so the name itself may contain one. The frame limits keep
        // the later cast to 32 bits from overflowing.
        const auto at = edit.Name.rfind('@');
        if (at == std::string::npos || at == 0 || !ParseWholeLong(edit.Name.substr(at + 1), edit.Frame) ||
            edit.Frame < -1000000000L || edit.Frame > 1000000000L)
            UsageError("--key '" + argument + "': expected NAME@FRAME=VALUE with a whole frame number");
        edit.Name.resize(at);
    }
    return edit;
}

// Edits are applied in the order given, and each is resolved just before it is stored. When one
// throws, the edits before it are already in the settings.
void ApplyEdits(TLensSettings& settings, const std::vector<TParameterEdit>& edits, long setFrame) {
    for (const TParameterEdit& edit : edits) {
        const int index = FindParameter(edit.Name);
        const double value = ParseParameterValue(index, edit.Value);
        TParamTrack& track = TrackAt(settings, index);
        if (edit.Key) {
            // Tested before the track is touched, so a refused key leaves its keyframing flag as
            // it was.
            if (!track.Animatable)
                UsageError("--key '" + edit.Argument + "': '" + ParamInfo(index).Name +
                           "' cannot be keyframed");
            track.KeyframingOn = 1;
            SetTrackValue(track, value, std::int32_t(edit.Frame));
        } else {
            SetTrackValue(track, value, std::int32_t(setFrame));
        }
    }
}
