#pragma once

// The 111 parameters: names, tree groups, kinds, ranges and defaults, and the
// named values of the choice parameters. The dialog builds its rows from this
// table and DefaultSettings writes it into the record.

#include <cstdint>
#include <span>

#include "params/settings.h"

// Catalogue indices. Presets, history entries, tree tags and keyframe rows all
// name a parameter by this number, so the values never change.
enum TParamIndex : int32_t {
    kPreviewQuality = 0,
    kObjectType = 1,
    kCutAlphaChannel = 2,
    kSize = 3,
    kDirectionX = 4,
    kDirectionY = 5,
    kDirectionZ = 6,
    kCenterX = 7,
    kCenterY = 8,
    kVertexCount = 9,
    kInnerSize = 10,
    kHeight = 11,
    kSideHeight = 12,
    kBackHeight = 13,
    kBase = 14,
    kBackBase = 15,
    kPeak1 = 16,
    kPeak2 = 17,
    kBevel = 18,
    kSkew = 19,
    kCubature = 20,
    kZigZag = 21,
    kAmplitude = 22,
    kProportion = 23,
    kProportion2 = 24,
    kPerspective = 25,
    kVertexNoise = 26,
    kNoiseFrequency = 27,
    kRoseType2 = 28,
    kTransposition = 29,
    kShowBackFaces = 30,
    kRefraction = 31,
    kCurvature = 32,
    kAberration = 33,
    kLensColor = 34,        // "Color" under Optics
    kLightColor = 35,       // "Color" under Lighting
    kLightDirection = 36,   // "Direction" under Lighting
    kLightDeclination = 37, // "Declination" under Lighting
    kLightSize = 38,        // "Size" under Lighting
    kLightIntensity = 39,   // "Intensity" under Lighting
    kFacetLightColor = 40,
    kFacetLightDirection = 41,
    kFacetLightDeclination = 42,
    kFacetLightIntensity = 43,
    kLightType = 44,
    kFacetLightType = 45,
    kHighlightDeclination = 46, // "Declination" under Highlighting
    kHighlightSize = 47,        // "Size" under Highlighting
    kHighlightIntensity = 48,   // "Intensity" under Highlighting
    kHighlightRotation = 49,    // "Rotation" under Highlighting
    kSurfaceCurvature = 50,
    kDeclinationCorrection = 51,
    kSizeCorrection = 52,
    kShineCorrection = 53,
    kHighlightType = 54,
    kBlend = 55,
    kBlendInScreenMode = 56,
    kBlendDependingOnThickness = 57,
    kSourceCurvature = 58,
    kOffsetX = 59,
    kOffsetY = 60,
    kMirrorModel = 61,
    kTessellation = 62,
    kSource = 63,
    kParticles = 64,
    kZBuffer = 65,
    kSeedOfRandom = 66,
    kObjectTypeDispersion = 67,
    kEmitterBehavior = 68,
    kEmitterCenterX = 69,   // "Center X" under Particle System
    kEmitterCenterY = 70,   // "Center Y" under Particle System
    kEmitterWidth = 71,     // "Width"
    kEmitterDirection = 72, // "Direction" under Particle System
    kDensity = 73,
    kSpeed = 74,
    kLoftTime = 75,
    kBirthTime = 76,
    kEmitterSwing = 77,
    kXRotationType = 78,
    kYRotationType = 79,
    kZRotationType = 80,
    kLinkSwingDepthToSize = 81,
    kSwingSpeed = 82,
    kSwingAmplitude = 83,
    kDepthSwingSpeed = 84,
    kDepthSwingAmplitude = 85,
    kXRotationAmplitude = 86,
    kXRotationSpeed = 87,
    kYRotationAmplitude = 88,
    kYRotationSpeed = 89,
    kZRotationAmplitude = 90,
    kZRotationSpeed = 91,
    kSkewType = 92,
    kSkewAmplitude = 93,
    kSkewSpeed = 94,
    kSizeDispersion = 95,
    kSizeChangeSpeed = 96,
    kInnerSizeDispersion = 97,
    kInnerSizeChangeSpeed = 98,
    kProportionDispersion = 99,
    kProportionChangeSpeed = 100,
    kColorDispersion = 101,
    kColorChangeSpeed = 102,
    kHeightDispersion = 103,
    kHeightChangeSpeed = 104,
    kBaseDispersion = 105,
    kBevelDispersion = 106,
    kZigZagDispersion = 107,
    kCubatureDispersion = 108,
    kAmplitudeDispersion = 109,
    kVertexCountDispersion = 110,
};
static_assert(kVertexCountDispersion + 1 == kParamCount);

// Values of the Object Type parameter. Below kObjCube the flat lenses, from
// kObjCube on the meshes.
enum TObjectType : int32_t {
    kObjEllipse = 0,
    kObjSquare,
    kObjTorus,
    kObjFrame,
    kObjDroplet,
    kObjClam,
    kObjRose,
    kObjCube,
    kObjCubeBevel,
    kObjPrism,
    kObjPrismMultiFacet,
    kObjPrismMultiFacetBevel,
    kObjPrismMultiFacetBevelAndBack,
    kObjPyramid,
    kObjPyramidBack,
    kObjPyramidMultiFacet,
    kObjPyramidMultiFacetAndBack,
    kObjDiamond,
    kObjStar,
    kObjTetrahexahedron,
    kObjHexooctahedron,
    kObjResolit,
    kObj3DObject,
};
static_assert(kObj3DObject == 22);
inline constexpr int32_t kObjectTypeCount = kObj3DObject + 1;

/// A mesh (crystal or model) rather than a flat lens.
constexpr bool IsSolidObject(double type) { return type >= double(kObjCube); }

// Source value with no list entry: the gradient bitmap named by GradientPath.
inline constexpr int32_t kSourceGradient = 2;

// One catalogue row.
struct TParamInfo {
    const char* Name;
    // Place in the parameter tree: "" for the top level, nested groups joined
    // by " / " (e.g. "Lighting / Facet Lighting").
    const char* Group;
    int32_t Kind;       // kKind*
    uint8_t Animatable; // 1 if the parameter can carry keyframes
    double Default;
    double Min;
    double Max;
    // Named values of a choice parameter in code order (empty for the other
    // kinds). Source lists two names although its range reaches 2 (the
    // gradient, kSourceGradient).
    std::span<const char* const> Choices;
};

extern const TParamInfo kParamCatalogue[kParamCount];

// Separator between group levels in TParamInfo::Group.
inline constexpr const char* kGroupSeparator = " / ";

// Catalogue row of `index`; the index must be 0..110.
inline const TParamInfo& ParamInfo(int index) {
    return kParamCatalogue[index];
}

// Name of value `code` of choice parameter `index`, or nullptr when the code
// has no name (out of the list, or the parameter is not a choice).
const char* ChoiceName(int index, int code);
