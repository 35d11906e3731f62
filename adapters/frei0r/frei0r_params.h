#pragma once
// The plug-in's parameters as frei0r hosts see them: their order, names,
// types and the mapping between frei0r values and catalogue values.
//
// Positional hosts (ffmpeg) address parameters by number, so the order is
// fixed: the settings file, the clip length, the frame rate, then the 111
// catalogue parameters in catalogue order. frei0r numbers live in [0, 1]
// (GStreamer refuses anything else), so every number is mapped over a range.
#include <cstdint>
#include <string>

#include "params/settings.h"

inline constexpr int kFrei0rSettingsFile = 0;
inline constexpr int kFrei0rClipLength = 1;
inline constexpr int kFrei0rFrameRate = 2;
/// frei0r index of catalogue parameter 0.
inline constexpr int kFrei0rFirstCatalogue = 3;
inline constexpr int kFrei0rParamCount = kFrei0rFirstCatalogue + kParamCount;

/// Clip Length 1.0 is a million frames; 0 keeps the settings file's own length.
inline constexpr double kClipLengthScale = 1e6;
/// Frame Rate 1.0 is 1000 frames per second (0.025 = 25 fps).
inline constexpr double kFrameRateScale = 1000;
inline constexpr double kDefaultFrameRate = 25;
/// Clip length assumed when neither the parameter nor a settings file gives one.
inline constexpr double kFallbackClipSeconds = 10;

struct TFrei0rParam {
    std::string Name;        ///< catalogue parameters: group path and name, "Optics/Color"
    int Type;                ///< F0R_PARAM_*
    std::string Explanation; ///< kind, range and default in the catalogue's own terms
};

/// Parameter `index` (0 .. kFrei0rParamCount - 1); the strings live as long as the library.
const TFrei0rParam& Frei0rParam(int index);

/// frei0r type of a catalogue kind: flags are booleans, colours colours, everything else doubles.
int Frei0rTypeOfKind(int kind);

/// Catalogue value of parameter `catalogueIndex` from a frei0r double (numbers,
/// integers, angles and choices mapped from [0, 1] over the catalogue range;
/// flags 0 or 1 at 0.5). Not for colours.
double CatalogueValue(int catalogueIndex, double frei0rValue);
/// The inverse: the frei0r double of a catalogue value. Not for colours.
double Frei0rValue(int catalogueIndex, double catalogueValue);

/// Packed RGB (red in bits 0-7) from frei0r colour channels in [0, 1], each rounded to 0..255.
std::uint32_t PackColour(float red, float green, float blue);
/// Channel `shift` (0 red, 8 green, 16 blue) of a packed colour as a frei0r float.
float ColourChannel(std::uint32_t packed, int shift);
