#pragma once
// The mesh object renderer: object types 7 … 22 drawn as faceted glass.
// RenderCrystalObject (declared with the dispatch table) builds the mesh and
// runs one or two passes; each pass lays the shadow and light sprites into the
// input, paints the window sprite and draws the facets.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sys/page_alloc.h"
#include "render/crystal/crystal_mesh.h"
#include "render/lens/image_view.h"
#include "render/lens/render_state.h"
#include "render/object_params.h"

/// How the facets are filled in high quality: the literal walk paints the whole
/// canvas; the fast walk allocates and paints only the canvas part whose pixels
/// land in the frame or the depth buffer; FastFourLanes is the fast walk without the
/// eight-lane span kernel, as on a processor without AVX-512, and FastNoVector without
/// any, as on one without AVX2. All give the same bits.
enum class TFacetFill { Literal, Fast, FastFourLanes, FastNoVector };

/// RenderCrystalObject with a chosen fill (the dispatch entry uses the fast one).
void RenderCrystalObjectWith(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object,
                             TFacetFill fill);

/// The values one object derives before drawing, shared by its passes.
struct TCrystalObject {
    TLensRenderState* State = nullptr;
    const TFrameBuffers* Frame = nullptr;
    const TObjectParams* Object = nullptr;
    /// The picture the passes draw into: a frame-sized buffer, or the destination
    /// itself for the first object with Cut Alpha Channel on.
    TImageView Work;
    bool WorkIsDestination = false;
    bool HighQuality = false;
    bool Contour = false;
    TFacetFill Fill = TFacetFill::Fast;
    double Size = 0;               ///< a, pixels (× 4 in high quality)
    double SpriteSize = 0;         ///< s: 4 × the size before the high-quality scaling
    double Magnification[3] = {};  ///< blue, red, green
    int Tint[3] = {};              ///< lens colour red, green, blue minus 127
    double Light[3] = {};          ///< facet light vector
    double HighlightCurvature = 0; ///< h
    double MirrorCurvature = 0;    ///< s of the mirror look-ups
    /// Pixels of Work the passes may have written since it was last cleared: columns
    /// DirtyX0 .. DirtyX1 - 1, rows DirtyY0 .. DirtyY1 - 1. The rest of Work is zero, so
    /// the fast fill clears and merges only this box.
    int DirtyX0 = 0, DirtyY0 = 0, DirtyX1 = 0, DirtyY1 = 0;
    /// The window sprite the back pass painted (WindowSide pixels a side), kept for the front pass.
    TPageBuffer<std::uint8_t> WindowSprite;
    int WindowSide = 0;
    /// The high-quality strip buffers of the last pass (StripBytes bytes each), all zero again
    /// when the pass is done: the next pass paints in them instead of new ones.
    std::vector<TPageBuffer<std::uint8_t>> StripBuffers;
    std::size_t StripBytes = 0;
    /// Grows the dirty box by columns x0 .. x1 - 1 and rows y0 .. y1 - 1 (clipped to Work).
    void MarkDirty(long long x0, long long y0, long long x1, long long y1);
    /// Whether the passes keep to the dirty box (the fast fill) or clear and merge whole frames.
    bool BoxedWork() const;
};

/// Magnification of a Refraction value: (50 - R)/50 up to 0, (110 - R)/110 above.
double CrystalMagnification(double refraction);
/// Red's factor over blue (green takes its square): 1 without aberration.
double CrystalAberrationFactor(double aberration);
/// Facet light vector from its direction and declination (radians), normalised.
void FacetLightVector(double direction, double declination, double (&light)[3]);

/// One pass: clears the work buffer (unless it is the destination holding an
/// earlier pass), lays shadow and light sprites into the input, paints the window
/// sprite, then draws the facets of the chosen side.
void DrawCrystalPass(TCrystalObject& object, TCrystalMesh& mesh, bool backPass, bool clearWork);

/// Turns, orders, projects and paints the facets of one side.
void DrawCrystalFacets(TCrystalObject& object, TCrystalMesh& mesh, bool backPass);

/// Merges a pass buffer into the destination by the coverage in byte 0.
void MergePassBuffer(const TImageView& pass, const TImageView& destination);
/// MergePassBuffer over columns x0 .. x1 - 1 and rows y0 .. y1 - 1 only.
void MergePassBufferBox(const TImageView& pass, const TImageView& destination, int x0, int y0, int x1,
                        int y1);

/// Reduces a high-quality canvas (4 × 4 elements per pixel) into target at pixel
/// (originX, originY): full blocks take the average, partly covered ones the
/// brightest covered colour.
void ReduceCanvas(const TImageView& canvas, const TImageView& target, int originX, int originY);

/// Where the facets' mirror scale and thickness weight come from: every painted
/// facet starts afresh from a scale of 1 instead of carrying the previous facet's
/// value, so a facet's mirror weight never depends on how many facets came before.
void StartFacetMirrorScale(TLensRenderState& state, double mirrorCurvature);
