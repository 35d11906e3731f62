/*
 * Describes each parameter to the host and converts values between frei0r's 0..1 doubles or colour
 * floats and the catalogue's own units. The descriptions are built once into a table, indexed in
 * the fixed parameter order. The numeric conversions are linear over the catalogue range and undo
 * each other up to floating-point rounding, which is why callers compare against defaults with a
 * tolerance.
 */
#include "adapters/frei0r/frei0r_params.h"

#include <array>
#include <cmath>
#include <cstdio>
#include "adapters/frei0r/frei0r_api.h"

#include "host/param_edit.h"
#include "params/catalogue.h"

namespace {

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

std::string ExplainCatalogue(int index) {
    const TParamInfo& info = ParamInfo(index);
    switch (info.Kind) {
    case kKindFlag:
        return std::string("flag, default ") + (info.Default != 0 ? "on" : "off");
    case kKindColour: {
        char text[64];
        std::snprintf(text, sizeof text, "colour, default #%06X", unsigned(info.Default));
        return text;
    }
    case kKindChoice: {
        std::string text = "choice, 0..1 over codes " + Number(info.Min) + ".." + Number(info.Max) + ":";
        // The codes are spread evenly over 0..1: with codes 0..4, code 3 is set as 0.75. A code
        // without a name is listed as the gradient bitmap.
        for (int code = int(info.Min); code <= int(info.Max); ++code) {
            const char* name = ChoiceName(index, code);
            // Appended piece by piece: GCC 12 warns falsely on " " + std::string&& here.
            text += ' ';
            text += std::to_string(code);
            text += '=';
            text += name ? name : "gradient bitmap";
        }
        return text + "; default " + Number(info.Default);
    }
    default:
        return std::string(KindName(info.Kind)) + ", 0..1 over " + Number(info.Min) + ".." + Number(info.Max) +
               ", default " + Number(info.Default);
    }
}

std::array<TFrei0rParam, kFrei0rParamCount> BuildTable() {
    std::array<TFrei0rParam, kFrei0rParamCount> table;
    table[kFrei0rSettingsFile] = {"Settings File", F0R_PARAM_STRING,
                                  "settings file (.vts), preset (.vt3) or a look's name (vitrelle looks lists them) to start "
                                  "from; empty for the defaults"};
    table[kFrei0rClipLength] = {"Clip Length", F0R_PARAM_DOUBLE,
                                "clip length in millions of frames (0.0001 = 100 frames); 0 keeps the "
                                "settings file's own length"};
    table[kFrei0rFrameRate] = {"Frame Rate", F0R_PARAM_DOUBLE,
                               "frames per second in thousands (0.025 = 25 fps); turns host time into frames"};
    for (int i = 0; i < kParamCount; ++i) {
        // A parameter without a group gets its bare name, with no leading slash.
        const std::string group = ParameterGroupPath(i);
        table[kFrei0rFirstCatalogue + i] = {(group.empty() ? "" : group + "/") + ParamInfo(i).Name,
                                            Frei0rTypeOfKind(ParamInfo(i).Kind), ExplainCatalogue(i)};
    }
    return table;
}

} // namespace

const TFrei0rParam& Frei0rParam(int index) {
    // Built on the first call and then left unchanged, so the string pointers handed to hosts stay
    // valid. The index is not checked here; callers must do that.
    static const std::array<TFrei0rParam, kFrei0rParamCount> table = BuildTable();
    return table[std::size_t(index)];
}

int Frei0rTypeOfKind(int kind) {
    if (kind == kKindFlag) return F0R_PARAM_BOOL;
    if (kind == kKindColour) return F0R_PARAM_COLOR;
    return F0R_PARAM_DOUBLE;
}

double CatalogueValue(int catalogueIndex, double frei0rValue) {
    const TParamInfo& info = ParamInfo(catalogueIndex);
    if (info.Kind == kKindFlag) return frei0rValue >= 0.5 ? 1.0 : 0.0;
    // Over -180..180, 0.75 gives -180 + 0.75 x 360 = 90. Nothing is clamped or rounded: 1.5 gives
    // 360, and a choice may come out between two codes.
    return info.Min + frei0rValue * (info.Max - info.Min);
}

double Frei0rValue(int catalogueIndex, double catalogueValue) {
    const TParamInfo& info = ParamInfo(catalogueIndex);
    if (info.Kind == kKindFlag) return catalogueValue >= 0.5 ? 1.0 : 0.0;
    // The reverse step: (90 + 180) / 360 = 0.75. Every kind that reaches this line needs Max
    // different from Min, or the division has no usable result.
    return (catalogueValue - info.Min) / (info.Max - info.Min);
}

std::uint32_t PackColour(float red, float green, float blue) {
    auto channel = [](float c) -> std::uint32_t {
        if (!(c > 0)) return 0; // also NaN
        if (c >= 1) return 255;
        // Rounds to nearest, so 0.5 becomes 127.5 and then 128; red 1, green 0.5, blue 0 pack to
        // 0x0080FF.
        return std::uint32_t(std::lround(double(c) * 255));
    };
    return channel(red) | channel(green) << 8 | channel(blue) << 16;
}

float ColourChannel(std::uint32_t packed, int shift) {
    // Dividing by 255 lets PackColour recover the same byte: 128 reads as about 0.50196 and packs
    // to 128 again. A host echoing a default colour therefore matches it exactly.
    return float((packed >> shift) & 0xFF) / 255.0f;
}
