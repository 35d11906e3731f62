#pragma once
// Turning the parameters at one frame time into the single object's parameter
// set and the frame-wide render state.
#include <cstdint>

#include "render/lens/render_state.h"
#include "render/object_params.h"

struct TLensSettings;

/// Degrees to radians with π taken as 3.141592 (particle and rotation code).
inline constexpr double kDegreeRough = 0.01745328888888889;
/// Radians to degrees with π taken as 3.141592.
inline constexpr double kRadianRough = 57.29579143313326;
/// Exact degrees to radians.
inline constexpr double kDegreeExact = 0.017453292519943295;

/// Value of catalogue parameter `index` at time t.
double EvaluateParam(const TLensSettings& settings, int index, double t);
/// The same truncated to an int, saturated (NaN gives 0): a record from
/// outside may hold any bit pattern.
int EvaluateParamInt(const TLensSettings& settings, int index, double t);
/// A colour parameter as packed 0x00BBGGRR.
std::uint32_t EvaluateParamColour(const TLensSettings& settings, int index, double t);

/// QualityMode of a frame: Preview Quality 0..3 -> 1, 0, -1, -2 in preview, else 1.
int FrameQualityMode(const TLensSettings& settings, double t, bool preview);

/// The single object's parameters at time t for a frame of width × height and a
/// mirror source of mirrorWidth × mirrorHeight. NoisePhase is left 0 (it needs
/// the frame's first random number); VertexCount is already halved for Rose
/// Type 2.
TObjectParams EvaluateObjectParams(const TLensSettings& settings, double t, int width, int height,
                                   int mirrorWidth, int mirrorHeight, int qualityMode);

/// Writes the frame-wide render state fields at time t (not the depth buffer
/// nor OriginalFrame, which belong to the particle system; BitCountTable is
/// rebuilt in high quality).
void SetFrameRenderState(TLensRenderState& state, const TLensSettings& settings, double t, int qualityMode,
                         const TObjectParams& single);
