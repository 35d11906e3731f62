/*
 * Turns the settings tracks into the numbers the renderer works with at one time t. EvaluateParam
 * is the common path to a track, and the integer and colour readers build on it.
 * EvaluateObjectParams rescales stored units into object geometry, lens and light values, while
 * SetFrameRenderState fills the state for the whole frame. The latter needs an object already
 * evaluated, since it copies the perspective centre from it. Both take the quality mode as an
 * argument, in the coding FrameQualityMode returns.
 */
#include "pipeline/frame_params.h"

#include "params/catalogue.h"
#include "params/settings.h"
#include "params/tracks.h"
#include "render/lens/primitives.h"

double EvaluateParam(const TLensSettings& settings, int index, double t) {
    return EvaluateTrack(TrackAt(settings, index), t);
}

// Any fraction is cut towards zero, so 2.7 reads as 2. Integer, choice, flag and colour tracks
// arrive already rounded and lose nothing here.
int EvaluateParamInt(const TLensSettings& settings, int index, double t) {
    return SaturateToInt32(EvaluateParam(settings, index, t));
}

std::uint32_t EvaluateParamColour(const TLensSettings& settings, int index, double t) {
    return static_cast<std::uint32_t>(EvaluateParamInt(settings, index, t)) & 0xFFFFFFu;
}

// A final render ignores the quality track and gets 1. In a preview the choices 0, 1, 2, 3 map to
// 1, 0, -1, -2, and a choice outside the table counts as 1.
int FrameQualityMode(const TLensSettings& settings, double t, bool preview) {
    if (!preview) return 1;
    static constexpr int kByPreviewQuality[4] = {1, 0, -1, -2};
    const int q = EvaluateParamInt(settings, kPreviewQuality, t);
    return q >= 0 && q < 4 ? kByPreviewQuality[q] : 1;
}

TObjectParams EvaluateObjectParams(const TLensSettings& s, double t, int width, int height, int mirrorWidth,
                                   int mirrorHeight, int qualityMode) {
    auto p = [&](int index) { return EvaluateParam(s, index, t); };
    TObjectParams o;
    o.ObjectType = EvaluateParamInt(s, kObjectType, t);
    // Positions are thousandths of the frame measured from its middle: 250 at width 1920 gives 480
    // + 960 = 1440. The half is an integer division, so width 1921 also adds 960.
    o.CenterX = p(kCenterX) * 0.001 * width + width / 2;
    o.CenterY = p(kCenterY) * 0.001 * height + height / 2;
    o.Size = p(kSize);
    o.InnerSize = p(kInnerSize);
    o.Height = p(kHeight);
    o.HeightFactor = o.Height * 0.001;
    o.SideHeight = p(kSideHeight) * 0.001;
    o.BackHeight = p(kBackHeight) * 0.001;
    o.Base = p(kBase) * 0.001;
    o.BackBase = p(kBackBase) * 0.001;
    o.Peak1 = p(kPeak1) * 0.001;
    o.Peak2 = p(kPeak2) * 0.001;
    o.Bevel = p(kBevel) * 0.001;
    o.Skew = p(kSkew);
    o.Cubature = p(kCubature);
    o.ZigZag = p(kZigZag) * 0.001;
    o.Amplitude = p(kAmplitude) * 0.01;
    o.Proportion = p(kProportion);
    o.Proportion2 = p(kProportion2);
    o.VertexCount = p(kVertexCount);
    o.RoseType2 = EvaluateParamInt(s, kRoseType2, t);
    o.ShowBackFaces = EvaluateParamInt(s, kShowBackFaces, t);
    // This has to come after ObjectType, VertexCount and RoseType2 are set, as it reads all three;
    // a count of 8 becomes 4.
    if (o.RoseType2 == 1 && o.ObjectType == kObjRose) o.VertexCount = o.VertexCount / 2;
    o.VertexNoise = p(kVertexNoise) * 0.1;
    o.NoisePhase = 0;
    o.Refraction = p(kRefraction);
    o.Curvature = p(kCurvature);
    o.Aberration = p(kAberration);
    // Mode -1 replaces the user's lens colour with a fixed one; the track is not even evaluated.
    o.LensColor = qualityMode == -1 ? 0xCAC9C8u : EvaluateParamColour(s, kLensColor, t);
    o.LightColor = EvaluateParamColour(s, kLightColor, t);
    o.LightKind = EvaluateParamInt(s, kLightType, t) + 1;
    o.LightDirection = p(kLightDirection) * kDegreeExact;
    o.LightDeclination = p(kLightDeclination) * kDegreeExact;
    o.LightSize = p(kLightSize);
    o.LightIntensity = p(kLightIntensity);
    o.HighlightRotation = p(kHighlightRotation) * -kDegreeExact;
    o.FacetLightColor = EvaluateParamColour(s, kFacetLightColor, t);
    o.FacetLightType = EvaluateParamInt(s, kFacetLightType, t);
    o.FacetLightIntensity = p(kFacetLightIntensity);
    // The angle is measured from 90 and its sign reversed: a stored 90 gives 0, and a stored 0
    // gives +90 times the constant.
    o.FacetLightDirection = (p(kFacetLightDirection) - 90) * -kDegreeExact;
    o.FacetLightDeclination = p(kFacetLightDeclination) * kDegreeExact;
    // RotationX keeps the track's unit, while Y and Z are multiplied by kDegreeRough, so the three
    // cannot be handled alike.
    o.RotationX = p(kDirectionX) + 270;
    o.RotationY = (p(kDirectionY) + 180) * kDegreeRough;
    o.RotationZ = p(kDirectionZ) * kDegreeRough;
    o.Blend = p(kBlend) * 0.001;
    o.SourceCurvature = p(kSourceCurvature) / 150;
    // Offsets scale with the mirror size, not the frame size used for the centre: 500 at a mirror
    // width of 800 gives 400.
    o.OffsetX = p(kOffsetX) * 0.001 * mirrorWidth;
    o.OffsetY = p(kOffsetY) * 0.001 * mirrorHeight;
    return o;
}

void SetFrameRenderState(TLensRenderState& state, const TLensSettings& s, double t, int qualityMode,
                         const TObjectParams& single) {
    auto p = [&](int index) { return EvaluateParam(s, index, t); };
    state.QualityMode = qualityMode;
    state.CoverageAntialias = qualityMode == 1;
    state.CutAlpha = EvaluateParamInt(s, kCutAlphaChannel, t) != 0;
    state.MirrorModel = EvaluateParamInt(s, kMirrorModel, t);
    state.Tessellate = EvaluateParamInt(s, kTessellation, t) != 0;
    // A stored 0 gives exponent 1, which leaves a base unchanged; 50 gives 1.5.
    state.ScreenExponent = p(kBlendInScreenMode) * 0.01 + 1;
    state.ThicknessExponent = p(kBlendDependingOnThickness) * 0.01 + 1;
    state.HighlightCurvature = p(kSurfaceCurvature) / 150;
    state.HighlightDeclination = p(kHighlightDeclination);
    state.DeclinationCorrection = p(kDeclinationCorrection);
    // Highlight size is a percentage of the light size, so 50 and 80 give 40. The intensity below
    // is a plain product without the 0.01.
    state.HighlightSize = p(kHighlightSize) * p(kLightSize) * 0.01;
    state.HighlightIntensity = p(kHighlightIntensity) * p(kLightIntensity);
    state.CorrectedSize = p(kSizeCorrection) * p(kLightSize) * 0.01;
    state.CorrectedShine = p(kShineCorrection) * p(kLightIntensity);
    state.HighlightType = EvaluateParamInt(s, kHighlightType, t);
    state.Transposition = EvaluateParamInt(s, kTransposition, t) != 0;
    state.PerspectiveFactor = p(kPerspective) * 0.01;
    state.ObjectDepth = 0;
    // The switch depends on the factor set above, and the centre on the switch, so this order must
    // stay. Without perspective the centre is 0, not the object's.
    state.PerspectiveOn = state.PerspectiveFactor != 0;
    state.PerspectiveCenterX = state.PerspectiveOn ? single.CenterX : 0;
    state.PerspectiveCenterY = state.PerspectiveOn ? single.CenterY : 0;
    // Buffer and frame references are cleared so that nothing from an earlier use of the state
    // carries over.
    state.ZBuffer = nullptr;
    state.ZColumns = state.ZRows = 0;
    state.OriginalFrame = TImageView{};
    if (qualityMode == 1) BuildBitCountTable(state);
}
