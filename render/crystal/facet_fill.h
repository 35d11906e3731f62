#pragma once
// Scan conversion of one projected facet: the row walk that fills it with
// refracted pixels, and the antialiased outline drawn instead in Lens Contour mode.
#include <cstdint>

#include "render/lens/primitives.h"
#include "render/lens/render_state.h"

/// A projected vertex: frame pixels at normal quality, canvas sub-pixels in high quality.
struct TProjectedVertex {
    float X = 0, Y = 0, Z = 0;
};

/// The triangle as the row walk sees it: the vertex slots after the exchange that
/// orients the walk, and the edges (slot pairs) in walk order, starting at the start vertex.
struct TOrientedTriangle {
    TProjectedVertex P[3];
    int Edge[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    /// The slots of an edge.
    const TProjectedVertex& Start(int edge) const { return P[Edge[edge][0]]; }
    const TProjectedVertex& End(int edge) const { return P[Edge[edge][1]]; }
};

/// Picks the start vertex (the lowest row, judged against the integer part of the
/// current pick), rotates the edge list to leave it first, and exchanges the other
/// two vertices when needed so that the walk climbs the left side first.
TOrientedTriangle OrientTriangle(const TProjectedVertex (&p)[3]);

struct TFacetBlockColours;

/// The walk rows and columns that row spans were handed to for painting: a box around every
/// position the fill may have written.
struct TPaintedBox {
    int X0 = 0, Y0 = 0, X1 = -1, Y1 = -1; ///< inclusive; empty while X1 < X0
    bool Empty() const { return X1 < X0; }
    void Add(int row, int from, int to) {
        if (Empty()) {
            X0 = from, X1 = to, Y0 = Y1 = row;
            return;
        }
        X0 = from < X0 ? from : X0, X1 = to > X1 ? to : X1;
        Y0 = row < Y0 ? row : Y0, Y1 = row > Y1 ? row : Y1;
    }
};

/// What painting a facet position needs besides the triangle.
struct TFacetPaint {
    TLensRenderState* State = nullptr;
    /// Output is the work buffer (normal quality) or the canvas (high quality);
    /// tints, accumulate switch, magnifications, centre and mirror as for the facet.
    TRefractInput Refract;
    double ShiftX = 0, ShiftY = 0; ///< the facet's refraction shift, frame pixels
    double HighlightCurvature = 0; ///< h: window look-up shift per unit depth
    double MirrorCurvature = 0;    ///< s: mirror look-up shift per unit depth
    bool HighQuality = false;
    /// High quality: canvas column 4j … 4j + 3 samples frame column trunc(j + CenterX + QX);
    /// the reduction writes it to frame pixel OriginX + j (rows likewise).
    int QX = 0, QY = 0;
    int OriginX = 0, OriginY = 0;
    /// Size of the picture the walk runs over (the work buffer or the whole canvas).
    int WalkWidth = 0, WalkHeight = 0;
    /// Positions painted: columns ClipX0 … ClipX1 - 1 and rows ClipY0 … ClipY1 - 1 of the
    /// walk; position (k, r) is written to Refract.Output at (k - ClipX0, r - ClipY0).
    /// The whole walk for the literal fill; the part a frame pixel or depth cell can see
    /// for the fast fill (the rest of the canvas is never reduced into the frame).
    int ClipX0 = 0, ClipY0 = 0, ClipX1 = 0, ClipY1 = 0;
    /// High quality with the optimised kernels: the refracted colour of each canvas pixel is
    /// kept here for its 16 positions and the rows are painted by the span painter. nullptr
    /// paints position by position.
    TFacetBlockColours* Blocks = nullptr;
    /// Let the span painter take four positions at a time where the processor can.
    bool Vector = true;
    /// ... and eight positions at a time where the processor has AVX-512.
    bool Wide = true;
    /// Canvas pixels the span painter leaves out (one byte per pixel of the clip, non-zero
    /// to skip, HiddenStride bytes per pixel row): the later front pass covers them whole.
    const std::uint8_t* Hidden = nullptr;
    int HiddenStride = 0;
    /// When set, grows by every span the fill paints.
    TPaintedBox* Painted = nullptr;
};

/// The plane of the facet scaled by |Nx + Ny + Nz + D|: a·x + b·y + c·z + d = 0.
struct TFacetPlane {
    double A = 0, B = 0, C = 0, D = 0;
};

/// Sets the window and mirror look-up shifts of position (k, r) in the render state;
/// returns the plane depth term a·k + b·r + d.
double SetFacetShifts(const TFacetPaint& paint, const TFacetPlane& plane, int k, int r);

/// The depth test of position (k, r) in high quality with a depth buffer: false when the
/// position is hidden or outside the buffer; otherwise the buffer takes its depth. Always
/// true without a depth buffer or at normal quality.
bool PassFacetDepth(const TFacetPaint& paint, const TFacetPlane& plane, int k, int r);

/// The last position of a facet's row walk, painted or not (Walked false when there is none).
struct TFacetWalkEnd {
    bool Walked = false;
    int K = 0, Row = 0;
};

/// Where FillFacet's walk of the facet over the walk size of `paint` ends (the clip plays no part).
TFacetWalkEnd FacetWalkEnd(const TFacetPaint& paint, const TProjectedVertex (&p)[3]);

/// Fills the facet row by row, from its lowest row upward; row 0 of the walk is never painted.
/// Positions outside the clip are walked but not painted; the facet look-up shifts left in
/// the render state are those of the walk's last position either way. With the walk's end
/// known (FacetWalkEnd), a facet none of whose rows reach the clip is not walked at all.
void FillFacet(const TFacetPaint& paint, const TProjectedVertex (&p)[3],
               const TFacetWalkEnd* known = nullptr);

/// One bit per clip position (least significant first, Stride bytes per clip row): set
/// where some facet would paint.
struct TFacetCoverage {
    std::uint8_t* Bits = nullptr;
    int Stride = 0;
};

/// Sets the coverage bits of the positions FillFacet would paint, without painting them
/// and without touching the render state.
void CoverFacet(const TFacetPaint& paint, const TProjectedVertex (&p)[3], const TFacetCoverage& coverage);

/// Draws the three edges of the oriented facet into target in one colour (red, green, blue),
/// overwriting colour and alpha: alpha 255 on the line, shared with the neighbour across the
/// minor axis by the line's error term.
void DrawFacetOutline(const TImageView& target, const TProjectedVertex (&p)[3], const int (&colour)[3]);
