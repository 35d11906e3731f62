#pragma once
// Parameters from the command line: finding one by index, name or group path,
// reading a value in the parameter's own terms, and the --set / --key edits.
#include <string>
#include <vector>

struct TLensSettings;

/// Catalogue index of `name`: a number 0..110, a parameter name (case and
/// repeated blanks do not matter) or, where names repeat, a group path ending
/// in the name ("Lighting/Color", "Highlighting/Size"). Throws a usage error
/// naming the text when nothing or more than one parameter matches.
int FindParameter(const std::string& name);

/// Group path of a parameter with "/" between levels ("" at the top level).
std::string ParameterGroupPath(int index);
/// "number", "integer", "choice", "flag", "colour" or "angle".
const char* KindName(int kind);

/// Value of `text` for parameter `index`: choices by text or number, flags as
/// 0/1, on/off, true/false or yes/no, colours as #RRGGBB or a number, numbers
/// as decimal numbers. Throws a usage error naming the parameter and the text.
double ParseParameterValue(int index, const std::string& text);

/// Text form of a value for listings: numbers in their shortest exact form,
/// choices with their name, colours as #RRGGBB.
std::string FormatParameterValue(int index, double value);

struct TParameterEdit {
    bool Key = false; ///< --key: keyframing on and a keyframe at Frame
    std::string Name;
    long Frame = 0; ///< --key only
    std::string Value;
    std::string Argument; ///< as given, for messages
};

/// Parses "NAME=VALUE" (set) or "NAME@FRAME=VALUE" (key); throws a usage error.
TParameterEdit ParseEdit(const std::string& argument, bool key);

/// Applies the edits in order. A set writes the value (and, on a track with
/// keyframing on, a keyframe at `setFrame`); a key switches keyframing on and
/// adds a keyframe. Throws a usage error for an unknown parameter, a bad value
/// or a key on a parameter that cannot be keyframed.
void ApplyEdits(TLensSettings& settings, const std::vector<TParameterEdit>& edits, long setFrame);
