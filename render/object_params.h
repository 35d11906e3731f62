#pragma once
// What every renderer receives from the frame driver: the frame pictures and the
// parameter set of the object to draw.
#include <cstdint>

#include "render/lens/image_view.h"

struct TLensSettings;

/// The pictures of one renderer call. All frames share Width, Height, Stride.
struct TFrameBuffers {
    std::uint8_t* Destination = nullptr; ///< output frame, internal byte order
    /// The picture the object refracts: the source for a single object and the first
    /// particle, the running composite for later particles (may be Destination itself
    /// in contour mode).
    std::uint8_t* Input = nullptr;
    int Width = 0, Height = 0, Stride = 0;
    std::uint8_t* Mirror = nullptr; ///< mirror source, nullptr when absent
    int MirrorWidth = 0, MirrorHeight = 0, MirrorStride = 0;
    /// 1 for a single object and for the first particle of a frame, 0 for later particles.
    int FirstObject = 1;
    /// True when Input is a work copy the caller discards after this object (particles):
    /// a renderer that paints into its input need not put it back.
    bool InputDiscarded = false;
    /// The settings record, followed by its model trailer when a model is loaded.
    const TLensSettings* Settings = nullptr;
    /// The host's video record, passed through unchanged for the mesh renderer.
    void* HostRecord = nullptr;

    TImageView DestinationView() const { return TImageView{Destination, Width, Height, Stride}; }
    TImageView InputView() const { return TImageView{Input, Width, Height, Stride}; }
    TImageView MirrorView() const { return TImageView{Mirror, MirrorWidth, MirrorHeight, MirrorStride}; }
};

/// The parameter set of one drawn object. Angles are radians unless marked
/// degrees. The driver fills it from the parameters (single object) or from the
/// particle system; the dispatch then applies the shape-specific changes listed
/// in render/object_renderer.h before the renderer sees it.
struct TObjectParams {
    int ObjectType = 0;              ///< 0..22
    double CenterX = 0, CenterY = 0; ///< pixels
    double Size = 0;
    double InnerSize = 0;
    double Height = 0;       ///< as stored (0..1000)
    double HeightFactor = 0; ///< Height × 0.001
    double SideHeight = 0, BackHeight = 0, Base = 0, BackBase = 0, Peak1 = 0, Peak2 = 0; ///< × 0.001
    double Bevel = 0;                                                                    ///< × 0.001
    double Skew = 0;
    double Cubature = 0;
    double ZigZag = 0;    ///< × 0.001
    double Amplitude = 0; ///< × 0.01
    double Proportion = 0, Proportion2 = 0;
    double VertexCount = 0; ///< halved for Rose with Rose Type 2; dispersed for particles
    int RoseType2 = 0;
    int ShowBackFaces = 0;
    double VertexNoise = 0; ///< × 0.1
    double NoisePhase = 0;
    double Refraction = 0, Curvature = 0, Aberration = 0;
    std::uint32_t LensColor = 0; ///< 0x00BBGGRR
    std::uint32_t LightColor = 0;
    int LightKind = 1; ///< Light Type + 1 (1..17)
    double LightDirection = 0, LightDeclination = 0;
    double LightSize = 0, LightIntensity = 0;
    double HighlightRotation = 0;
    std::uint32_t FacetLightColor = 0;
    int FacetLightType = 0;
    double FacetLightIntensity = 0;
    double FacetLightDirection = 0, FacetLightDeclination = 0;
    double RotationX = 0; ///< degrees (Direction X + 270)
    double RotationY = 0, RotationZ = 0;
    double Blend = 0;                ///< × 0.001
    double SourceCurvature = 0;      ///< / 150
    double OffsetX = 0, OffsetY = 0; ///< pixels of the mirror source
};
