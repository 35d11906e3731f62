/*
 * Holds the fixed table that describes the parameters and looks up the text of a choice code. A
 * row's position is the index ChoiceName takes, so moving or inserting a row changes which
 * parameter an index means. Names alone do not tell rows apart: "Color" is both 34 under Optics
 * and 35 under Lighting. Choice rows refer to the name lists above the table, while the other rows
 * have an empty list. In those lists a name's position is its code, which the rows' defaults use
 * as a number, so reordering a list changes what a default selects.
 */
#include "params/catalogue.h"

#include <iterator>

// clang-format off
namespace {

// Named values of the choice parameters, code 0 first.
constexpr const char* kPreviewQualityNames[] = {
    "High Quality", "Draft Quality", "Lens Contour", "No Refraction",
};
// Codes 0 to 22, "Ellipse" to "3D Object", for row 1, whose default 0 is "Ellipse". A new type
// belongs at the end of the list if the existing codes are to keep their meaning.
constexpr const char* kObjectTypeNames[] = {
    "Ellipse", "Square", "Torus", "Frame", "Droplet", "Clam", "Rose", "Cube", "Cube Bevel", "Prism",
    "Prism Multi-Facet", "Prism Multi-Facet Bevel", "Prism Multi-Facet Bevel and Back", "Pyramid",
    "Pyramid Back", "Pyramid Multi-Facet", "Pyramid Multi-Facet and Back", "Diamond", "Star",
    "Tetrahexahedron", "Hexooctahedron", "Resolit", "3D Object",
};
// Ties the list to the count: row 1's upper limit is kObjectTypeCount - 1, so with 23 names the
// last code allowed is 22. Adding a name without raising the count, or the other way round, stops
// the build rather than leaving a name out of reach or a code without a name.
static_assert(std::size(kObjectTypeNames) == kObjectTypeCount);
// Codes 0 to 16 for row 44, whose default 2 is "Star Invert". The order of the words in a pair
// matters, as each order has its own code: "Window and Star" is 10 and "Star and Window" is 14.
// Row 44 writes its limit as a plain 16.0, so a longer list needs that row changed as well.
constexpr const char* kLightTypeNames[] = {
    "Hot Spot", "Star", "Star Invert", "Star Static", "Window", "Star and Star Invert",
    "Star Invert and Star", "Hot Spot and Star", "Hot Spot and Star Invert", "Window and Hot Spot",
    "Window and Star", "Window and Star Invert", "Window and Star Static", "Hot Spot and Window",
    "Star and Window", "Star Invert and Window", "Star Static and Window",
};
// For row 45, codes 0 to 3. The default 1 selects "Color Light", so the starting choice is not
// "None".
constexpr const char* kFacetLightTypeNames[] = {
    "None", "Color Light", "Highlight", "Colored Shadow",
};
// For row 54, default 0. The leading "None" moves the shared names up by one against
// kLightTypeNames: "Star" is 1 there and 2 here, so a code from one list must not be used with the
// other.
constexpr const char* kHighlightTypeNames[] = {
    "None", "Hot Spot", "Star", "Star Invert", "Star Static",
};
// For row 61, where codes 0 to 3 are allowed and the default 0 is "Simple". No compile-time check
// compares this length with the limit in the row, so the two have to be changed together.
constexpr const char* kMirrorModelNames[] = {
    "Simple", "Screen Mode", "Thickness Dependance", "Screen Thickness Dependance",
};
// For row 63. Code 0, the default, is "None" and code 1 is "Current Clip".
constexpr const char* kSourceNames[] = {
    "None", "Current Clip",
};
// For row 67, from the default 0, "Current Type", to the limit 5, "Pyramids Only". The codes are
// separate from those of kObjectTypeNames: 3 is "Crystalls Only" here and "Frame" there.
constexpr const char* kObjectTypeDispersionNames[] = {
    "Current Type", "All Types", "Lens Only", "Crystalls Only", "Prisms Only", "Pyramids Only",
};
// For row 68. Two names give the codes 0 and 1, the same range a flag row has, but flag rows carry
// no names for ChoiceName to return.
constexpr const char* kEmitterBehaviorNames[] = {
    "Time Dependant", "Free Flight",
};
// For row 77, where the default 0 means no swing. The lists for rotation and skew have no "None":
// their code 0 is "Rotation" or "Static".
constexpr const char* kEmitterSwingNames[] = {
    "None", "Line", "Radial", "Harmonic", "Radial Harmonic",
};
// For row 78, codes 0 to 4. The first two match the Y and Z lists, but codes 2 to 4 exist for X
// alone, so a code taken from this row can be out of range for rows 79 and 80, whose limit is 1.
constexpr const char* kXRotationTypeNames[] = {
    "Rotation", "Swing", "Swing All", "Link to Emitter Swing", "Link to Emitter Rotation",
};
// For row 79. The array is separate from the one for Z, so either can gain a name without the
// other; the limit of 1 in its row then has to grow with it.
constexpr const char* kYRotationTypeNames[] = {
    "Rotation", "Swing",
};
// For row 80, with the same codes as the Y list: 0, the default, is "Rotation" and 1 is "Swing".
constexpr const char* kZRotationTypeNames[] = {
    "Rotation", "Swing",
};
// For row 92, which defaults to 1, "Swing", where the three rotation type rows default to 0. Codes
// 1 and 2 read the same as in kXRotationTypeNames, but the later ones differ: 3 is "Harmonic
// Swing" here and "Link to Emitter Swing" there.
constexpr const char* kSkewTypeNames[] = {
    "Static", "Swing", "Swing All", "Harmonic Swing", "Link to X-Rotation",
};
} // namespace

// Name, group, kind, keyframable, default, min, max, named values.
const TParamInfo kParamCatalogue[kParamCount] = {
    /*   0 */ {"Preview Quality", "", kKindChoice, 0, 0.0, 0.0, 3.0, kPreviewQualityNames},
    /*   1 */ {"Object Type", "", kKindChoice, 0, 0.0, 0.0, kObjectTypeCount - 1.0, kObjectTypeNames},
    /*   2 */ {"Cut Alpha Channel", "", kKindFlag, 0, 0.0, 0.0, 1.0, {}},
    /*   3 */ {"Size", "Geometry", kKindNumber, 1, 450.0, 0.0, 1000.0, {}},
    /*   4 */ {"Direction X", "Position", kKindAngle, 1, 0.0, -360.0, 360.0, {}},
    /*   5 */ {"Direction Y", "Position", kKindAngle, 1, 0.0, -360.0, 360.0, {}},
    /*   6 */ {"Direction Z", "Position", kKindAngle, 1, 0.0, -360.0, 360.0, {}},
    /*   7 */ {"Center X", "Position", kKindNumber, 1, 0.0, -1000.0, 1000.0, {}},
    /*   8 */ {"Center Y", "Position", kKindNumber, 1, 0.0, -1000.0, 1000.0, {}},
    /*   9 */ {"Vertex Count", "Geometry", kKindInteger, 1, 5.0, 3.0, 50.0, {}},
    /*  10 */ {"Inner Size", "Geometry", kKindNumber, 1, 450.0, 0.0, 1000.0, {}},
    /*  11 */ {"Height", "Geometry", kKindNumber, 1, 400.0, 0.0, 1000.0, {}},
    /*  12 */ {"Side Height", "Geometry", kKindNumber, 1, 0.0, -1000.0, 1000.0, {}},
    /*  13 */ {"Back Height", "Geometry", kKindNumber, 1, 500.0, -100.0, 1000.0, {}},
    /*  14 */ {"Base", "Geometry", kKindNumber, 1, 300.0, 0.0, 1000.0, {}},
    /*  15 */ {"Back Base", "Geometry", kKindNumber, 1, 200.0, 0.0, 1000.0, {}},
    /*  16 */ {"Peak 1", "Geometry", kKindNumber, 1, 0.0, -1000.0, 1000.0, {}},
    /*  17 */ {"Peak 2", "Geometry", kKindNumber, 1, 0.0, -1000.0, 1000.0, {}},
    /*  18 */ {"Bevel", "Geometry", kKindNumber, 1, 100.0, 0.0, 1000.0, {}},
    /*  19 */ {"Skew", "Geometry", kKindNumber, 1, 0.0, -1000.0, 1000.0, {}},
    /*  20 */ {"Cubature", "Geometry", kKindNumber, 1, 400.0, 0.0, 1200.0, {}},
    /*  21 */ {"ZigZag", "Geometry", kKindNumber, 1, 0.0, 0.0, 1000.0, {}},
    /*  22 */ {"Amplitude", "Geometry", kKindNumber, 1, 10.0, 0.0, 100.0, {}},
    /*  23 */ {"Proportion", "Geometry", kKindNumber, 1, 0.0, -1000.0, 1000.0, {}},
    /*  24 */ {"Proportion 2", "Geometry", kKindNumber, 1, 0.0, -1000.0, 1000.0, {}},
    /*  25 */ {"Perspective", "Geometry", kKindNumber, 1, 0.0, -100.0, 100.0, {}},
    /*  26 */ {"Vertex Noise", "Geometry", kKindNumber, 1, 0.0, 0.0, 1.0, {}},
    /*  27 */ {"Noise Frequency", "Geometry", kKindNumber, 1, 0.0, 0.0, 1.0, {}},
    /*  28 */ {"Rose Type 2", "Geometry", kKindFlag, 0, 0.0, 0.0, 1.0, {}},
    /*  29 */ {"Transposition", "Position", kKindFlag, 0, 0.0, 0.0, 1.0, {}},
    /*  30 */ {"Show Back Faces", "Geometry", kKindFlag, 0, 1.0, 0.0, 1.0, {}},
    /*  31 */ {"Refraction", "Optics", kKindNumber, 1, 0.0, -100.0, 100.0, {}},
    /*  32 */ {"Curvature", "Optics", kKindNumber, 1, -1.0, -1000.0, 1000.0, {}},
    /*  33 */ {"Aberration", "Optics", kKindNumber, 1, 30.0, 0.0, 150.0, {}},
    /*  34 */ {"Color", "Optics", kKindColour, 1, 0x808080, 0x000000, 0xFFFFFF, {}},
    /*  35 */ {"Color", "Lighting", kKindColour, 1, 0xFFFFFF, 0x000000, 0xFFFFFF, {}},
    /*  36 */ {"Direction", "Lighting", kKindAngle, 1, 35.0, -360.0, 360.0, {}},
    /*  37 */ {"Declination", "Lighting", kKindNumber, 1, 75.0, 0.0, 90.0, {}},
    /*  38 */ {"Size", "Lighting", kKindNumber, 1, 65.0, 0.0, 100.0, {}},
    /*  39 */ {"Intensity", "Lighting", kKindNumber, 1, 100.0, 0.0, 150.0, {}},
    /*  40 */ {"Facet Light Color", "Lighting / Facet Lighting", kKindColour, 1, 0xFFFFFF, 0x000000, 0xFFFFFF, {}},
    /*  41 */ {"Facet Light Direction", "Lighting / Facet Lighting", kKindAngle, 1, 45.0, -360.0, 360.0, {}},
    /*  42 */ {"Facet Light Declination", "Lighting / Facet Lighting", kKindNumber, 1, 45.0, -90.0, 90.0, {}},
    /*  43 */ {"Facet Light Intensity", "Lighting / Facet Lighting", kKindNumber, 1, 0.75, 0.0, 2.0, {}},
    /*  44 */ {"Light Type", "Lighting", kKindChoice, 0, 2.0, 0.0, 16.0, kLightTypeNames},
    /*  45 */ {"Facet Light Type", "Lighting / Facet Lighting", kKindChoice, 0, 1.0, 0.0, 3.0, kFacetLightTypeNames},
    /*  46 */ {"Declination", "Lighting / Highlighting", kKindNumber, 1, 1.5, 0.5, 4.0, {}},
    /*  47 */ {"Size", "Lighting / Highlighting", kKindNumber, 1, 1.0, 0.1, 5.0, {}},
    /*  48 */ {"Intensity", "Lighting / Highlighting", kKindNumber, 1, 1.0, 0.1, 5.0, {}},
    /*  49 */ {"Rotation", "Lighting / Highlighting", kKindAngle, 1, 0.0, -360.0, 360.0, {}},
    /*  50 */ {"Surface Curvature", "Lighting / Highlighting", kKindNumber, 1, 500.0, 250.0, 1000.0, {}},
    /*  51 */ {"Declination Correction", "Lighting / Highlighting", kKindNumber, 1, 1.5, 0.5, 4.0, {}},
    /*  52 */ {"Size Correction", "Lighting / Highlighting", kKindNumber, 1, 1.0, 0.1, 5.0, {}},
    /*  53 */ {"Shine Correction", "Lighting / Highlighting", kKindNumber, 1, 1.0, 0.1, 5.0, {}},
    /*  54 */ {"Highlight Type", "Lighting / Highlighting", kKindChoice, 0, 0.0, 0.0, 4.0, kHighlightTypeNames},
    /*  55 */ {"Blend", "Mirror", kKindNumber, 1, 500.0, 0.0, 1000.0, {}},
    /*  56 */ {"Blend in Screen Mode", "Mirror", kKindNumber, 1, 500.0, 0.0, 1000.0, {}},
    // Two blanks between "on" and "Thickness": the stored name has them.
    /*  57 */ {"Blend Depending on  Thickness", "Mirror", kKindNumber, 1, 500.0, 0.0, 1000.0, {}},
    /*  58 */ {"Source Curvature", "Mirror", kKindNumber, 1, 500.0, -1000.0, 1000.0, {}},
    /*  59 */ {"Offset X", "Mirror", kKindNumber, 1, 0.0, -1000.0, 1000.0, {}},
    /*  60 */ {"Offset Y", "Mirror", kKindNumber, 1, 0.0, -1000.0, 1000.0, {}},
    /*  61 */ {"Mirror Model", "Mirror", kKindChoice, 0, 0.0, 0.0, 3.0, kMirrorModelNames},
    /*  62 */ {"Tessellation", "Mirror", kKindFlag, 0, 0.0, 0.0, 1.0, {}},
    /*  63 */ {"Source", "Mirror", kKindChoice, 0, 0.0, 0.0, 2.0, kSourceNames},
    /*  64 */ {"Particles", "Particle System", kKindFlag, 0, 0.0, 0.0, 1.0, {}},
    /*  65 */ {"Z-Buffer", "Particle System", kKindFlag, 0, 0.0, 0.0, 1.0, {}},
    /*  66 */ {"Seed of Random", "Particle System", kKindNumber, 1, 0.0, 0.0, 1000.0, {}},
    /*  67 */ {"Object Type Dispersion", "Particle System / Dispersion", kKindChoice, 0, 0.0, 0.0, 5.0, kObjectTypeDispersionNames},
    /*  68 */ {"Emitter Behavior", "Particle System", kKindChoice, 0, 0.0, 0.0, 1.0, kEmitterBehaviorNames},
    /*  69 */ {"Center X", "Particle System", kKindNumber, 1, 0.0, -1000.0, 1000.0, {}},
    /*  70 */ {"Center Y", "Particle System", kKindNumber, 1, 0.0, -1000.0, 1000.0, {}},
    /*  71 */ {"Width", "Particle System", kKindNumber, 1, 0.4, 0.02, 1.0, {}},
    /*  72 */ {"Direction", "Particle System", kKindAngle, 1, 0.0, -360.0, 360.0, {}},
    /*  73 */ {"Density", "Particle System", kKindNumber, 1, 0.5, 0.1, 1.0, {}},
    /*  74 */ {"Speed", "Particle System", kKindNumber, 1, 0.5, 0.1, 1.0, {}},
    /*  75 */ {"Loft Time", "Particle System", kKindNumber, 1, 10.0, 0.0, 90.0, {}},
    /*  76 */ {"Birth Time", "Particle System", kKindNumber, 1, -0.3, -1.0, 0.0, {}},
    /*  77 */ {"Emitter Swing", "Particle System / Swing / Emitter", kKindChoice, 0, 0.0, 0.0, 4.0, kEmitterSwingNames},
    /*  78 */ {"X-Rotation Type", "Particle System / Swing / X-Rotation", kKindChoice, 0, 0.0, 0.0, 4.0, kXRotationTypeNames},
    /*  79 */ {"Y-Rotation Type", "Particle System / Swing / Y-Rotation", kKindChoice, 0, 0.0, 0.0, 1.0, kYRotationTypeNames},
    /*  80 */ {"Z-Rotation Type", "Particle System / Swing / Z-Rotation", kKindChoice, 0, 0.0, 0.0, 1.0, kZRotationTypeNames},
    /*  81 */ {"Link Swing Depth to Size", "Particle System / Swing / Depth", kKindFlag, 0, 0.0, 0.0, 1.0, {}},
    /*  82 */ {"Swing Speed", "Particle System / Swing / Emitter", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /*  83 */ {"Swing Amplitude", "Particle System / Swing / Emitter", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /*  84 */ {"Depth Swing Speed", "Particle System / Swing / Depth", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /*  85 */ {"Depth Swing Amplitude", "Particle System / Swing / Depth", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /*  86 */ {"X-Rotation Amplitude", "Particle System / Swing / X-Rotation", kKindNumber, 1, 0.0, 0.0, 1.0, {}},
    /*  87 */ {"X-Rotation Speed", "Particle System / Swing / X-Rotation", kKindNumber, 1, 0.0, 0.0, 1.0, {}},
    /*  88 */ {"Y-Rotation Amplitude", "Particle System / Swing / Y-Rotation", kKindNumber, 1, 0.0, 0.0, 0.5, {}},
    /*  89 */ {"Y-Rotation Speed", "Particle System / Swing / Y-Rotation", kKindNumber, 1, 0.0, 0.0, 0.5, {}},
    /*  90 */ {"Z-Rotation Amplitude", "Particle System / Swing / Z-Rotation", kKindNumber, 1, 0.0, 0.0, 0.5, {}},
    /*  91 */ {"Z-Rotation Speed", "Particle System / Swing / Z-Rotation", kKindNumber, 1, 0.0, 0.0, 0.5, {}},
    /*  92 */ {"Skew Type", "Particle System / Swing / Skew", kKindChoice, 0, 1.0, 0.0, 4.0, kSkewTypeNames},
    /*  93 */ {"Skew Amplitude", "Particle System / Swing / Skew", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /*  94 */ {"Skew Speed", "Particle System / Swing / Skew", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /*  95 */ {"Size Dispersion", "Particle System / Dispersion / Size", kKindNumber, 1, 0.1, 0.0, 1.0, {}},
    /*  96 */ {"Size Change Speed", "Particle System / Dispersion / Size", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /*  97 */ {"Inner Size Dispersion", "Particle System / Dispersion / Inner Size", kKindNumber, 1, 0.1, 0.0, 1.0, {}},
    /*  98 */ {"Inner Size Change Speed", "Particle System / Dispersion / Inner Size", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /*  99 */ {"Proportion Dispersion", "Particle System / Dispersion / Proportion", kKindNumber, 1, 0.0, 0.0, 1.0, {}},
    /* 100 */ {"Proportion Change Speed", "Particle System / Dispersion / Proportion", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /* 101 */ {"Color Dispersion", "Particle System / Dispersion / Lens Color", kKindNumber, 1, 0.0, 0.0, 1.0, {}},
    /* 102 */ {"Color Change Speed", "Particle System / Dispersion / Lens Color", kKindNumber, 1, 0.0, 0.0, 1.0, {}},
    /* 103 */ {"Height Dispersion", "Particle System / Dispersion / Height", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /* 104 */ {"Height Change Speed", "Particle System / Dispersion / Height", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /* 105 */ {"Base Dispersion", "Particle System / Dispersion", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /* 106 */ {"Bevel Dispersion", "Particle System / Dispersion", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /* 107 */ {"ZigZag Dispersion", "Particle System / Dispersion", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /* 108 */ {"Cubature Dispersion", "Particle System / Dispersion", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /* 109 */ {"Amplitude Dispersion", "Particle System / Dispersion", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
    /* 110 */ {"Vertex Count Dispersion", "Particle System / Dispersion", kKindNumber, 1, 0.2, 0.0, 1.0, {}},
};
// clang-format on

const char* ChoiceName(int index, int code) {
    // An index outside the table gives null, as an unknown code does below, so the caller has to
    // test the result before using it as text. In the normal case ChoiceName(44, 2) takes the list
    // of row 44 and returns "Star Invert".
    if (index < 0 || index >= kParamCount) return nullptr;
    const auto& names = kParamCatalogue[index].Choices;
    // The code is compared with the length of the list, not with the row's maximum: row 44 has 17
    // names, so 16 is the last code accepted and 17 gives null. A number row such as 3 has an
    // empty list, so even code 0 gives null and the row's kind needs no test.
    if (code < 0 || std::size_t(code) >= names.size()) return nullptr;
    // The pointer leads to a string literal, which lives as long as the program and is not the
    // caller's to free.
    return names[std::size_t(code)];
}
