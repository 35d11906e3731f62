// UpdateRowVisibility: which rows both trees show for the current values.
#include <cmath>
#include <initializer_list>
#include <vector>

#include "params/catalogue.h"
#include "ui/dialog/my_tree.h"
#include "ui/dialog/setup_row_table.h"
#include "ui/dialog/setup_state.h"
#include "ui/dialog/setup_views.h"

namespace {

using TTags = std::initializer_list<std::int32_t>;

// Applies to both trees, so they stay in step. A tree that is not there, or that has no row with
// this tag, is passed over.
void SetHidden(std::int32_t tag, bool hide) {
    const TSetupState& state = SetupState();
    for (TMyTree* tree : {state.ParamTree, state.TimelineTree}) {
        if (!tree) continue;
        const int i = tree->ItemFromTag(tag);
        if (i >= 0) tree->ShowRow(i, hide);
    }
}

// Takes the braced tag lists written at the call sites; the vector overload below serves
// ShapeRowsOf.
void SetHidden(TTags tags, bool hide) {
    for (std::int32_t tag : tags) SetHidden(tag, hide);
}

void SetHidden(const std::vector<std::int32_t>& tags, bool hide) {
    for (std::int32_t tag : tags) SetHidden(tag, hide);
}

// Geometry rows that only some object types use.
constexpr TTags kShapeRows = {kInnerSize,   kProportion, kProportion2, kHeight,      kSkew,          kCubature,
                              kZigZag,      kAmplitude,  kVertexCount, kSideHeight,  kBackHeight,    kBase,
                              kBackBase,    kPeak1,      kPeak2,       kBevel,       kPerspective,   kVertexNoise,
                              kNoiseFrequency, kRoseType2, kShowBackFaces};

// Gives only the rows to show again after UpdateRowVisibility has hidden all of kShapeRows. Each
// tag returned here must therefore also be in kShapeRows, or its row would stay visible after a
// switch to another type.
std::vector<std::int32_t> ShapeRowsOf(int type) {
    switch (type) {
    case kObjTorus:
    case kObjFrame: return {kInnerSize};
    case kObjDroplet: return {kProportion2, kHeight, kSkew};
    case kObjClam: return {kVertexCount, kCubature, kZigZag};
    case kObjRose: return {kVertexCount, kAmplitude, kRoseType2};
    case kObjCubeBevel: return {kBevel};
    case kObjPrism: return {kBase, kPeak1, kPeak2, kBevel};
    case kObjPrismMultiFacet: return {kVertexCount, kBase, kBackBase, kPeak1, kPeak2};
    case kObjPrismMultiFacetBevel: return {kVertexCount, kBase, kBackBase, kPeak1, kPeak2, kBevel};
    case kObjPrismMultiFacetBevelAndBack:
    case kObjDiamond:
        return {kVertexCount, kSideHeight, kBackHeight, kBase, kBackBase, kPeak1, kPeak2, kBevel};
    case kObjPyramid: return {kPeak1, kBevel};
    case kObjPyramidBack: return {kBackHeight, kBackBase, kPeak1, kBevel};
    case kObjPyramidMultiFacet: return {kVertexCount, kBase, kPeak1};
    case kObjPyramidMultiFacetAndBack: return {kVertexCount, kBase, kBackBase, kPeak1};
    case kObjStar: return {kVertexCount, kBase, kPeak1, kBevel};
    case kObjTetrahexahedron: return {kPeak1};
    case kObjHexooctahedron: return {kPeak1, kPeak2};
    case kObjResolit: return {kVertexCount, kSideHeight, kBase, kPeak1, kPeak2};
    default: return {}; // Ellipse, Square, Cube, 3D Object
    }
}

} // namespace

// Works by overwriting: a group of rows is first set as a whole, then exceptions are set on top,
// so the last SetHidden for a tag wins and the order of the calls matters. The result depends only
// on the current values, not on what was visible before.
void UpdateRowVisibility() {
    const TSetupState& state = SetupState();
    if (!state.Settings) return;
    // Truncating lets a fractional track value pick a whole choice: 1.9 counts as 1. It also makes
    // the exact comparisons with 0, 1 and 2 below reliable.
    const auto value = [&](int index) { return std::trunc(TrackAt(*state.Settings, index).Value); };
    const bool solid = IsSolidObject(value(kObjectType));

    SetHidden({kDirectionY, kDirectionZ, kTransposition}, !solid);
    // Clears the rows of the previous object type. For kObjFrame, which shares its case with
    // kObjTorus, only kInnerSize then comes back through ShapeRowsOf, besides the rows shown by
    // the solid test.
    SetHidden(kShapeRows, true);
    if (solid) SetHidden({kPerspective, kVertexNoise, kNoiseFrequency, kShowBackFaces}, false);
    else SetHidden(kProportion, false);
    SetHidden(ShapeRowsOf(static_cast<int>(value(kObjectType))), false);

    SetHidden({kFacetLightColor, kFacetLightDirection, kFacetLightDeclination, kFacetLightIntensity},
              value(kFacetLightType) == 0);
    SetHidden(kGroupFacetLighting, !solid);
    // These four stay hidden for every combination of values.
    SetHidden({kDeclinationCorrection, kSizeCorrection, kShineCorrection, kHighlightType}, true);

    const TTags blendRows = {kBlendInScreenMode, kBlendDependingOnThickness};
    const TTags mirrorRows = {kMirrorModel, kTessellation, kOffsetX,           kOffsetY,
                              kSourceCurvature, kBlend,   kBlendInScreenMode, kBlendDependingOnThickness};
    // Source 0 hides all the mirror rows, including the two blend rows, so the mirror model is not
    // looked at.
    if (value(kSource) == 0) {
        SetHidden(mirrorRows, true);
    } else {
        // Must come before the model test, because mirrorRows contains both blend rows and would
        // show them again. Model 0 leaves neither blend row, 1 only kBlendInScreenMode, 2 only
        // kBlendDependingOnThickness, and 3 or more both.
        SetHidden(mirrorRows, false);
        const double model = value(kMirrorModel);
        if (model <= 0) {
            SetHidden(blendRows, true);
        } else if (model == 1) {
            SetHidden(kBlendInScreenMode, false);
            SetHidden(kBlendDependingOnThickness, true);
        } else if (model == 2) {
            SetHidden(kBlendInScreenMode, true);
            SetHidden(kBlendDependingOnThickness, false);
        } else {
            SetHidden(blendRows, false);
        }
    }

    SetHidden({kZBuffer, kSeedOfRandom, kObjectTypeDispersion, kEmitterBehavior, kEmitterCenterX, kEmitterCenterY,
               kEmitterWidth, kEmitterDirection, kDensity, kSpeed, kLoftTime, kBirthTime, kGroupSwing,
               kGroupDispersion},
              value(kParticles) == 0);

    // Laid out once per tree, after every row has its final state, so positions are worked out
    // from the complete set.
    for (TMyTree* tree : {state.ParamTree, state.TimelineTree})
        if (tree) tree->LayoutRows();
}
