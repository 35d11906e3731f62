/*
 * Draws one faceted object over the destination picture. RenderCrystalObjectWith fills a
 * TCrystalObject, prepares the work buffer and copies of the pictures, builds the mesh and runs
 * DrawCrystalPass, first for the back faces if they are wanted and then for the front ones.
 * Outside contour mode a pass paints the light into the input picture itself before the facets are
 * drawn, and TCrystalCleanup undoes that from the copies. The work buffer is merged into the
 * destination after a pass, unless the passes draw straight into the destination.
 */
#include "render/crystal/crystal_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "params/catalogue.h"
#include "platform/sys/page_alloc.h"
#include "render/crystal/crystal_generators.h"
#include "render/crystal/model_mesh.h"
#include "render/lens/pixel_math.h"
#include "render/lens/primitives.h"
#include "render/lens/ring_lens_scheme.h"
#include "render/lens/worker_pool.h"
#include "render/object_renderer.h"

// The two branches meet at 1 for refraction 0. Negative values enlarge (-50 gives 2), positive
// ones shrink (55 gives 0.5), and 110 reaches 0.
double CrystalMagnification(double refraction) {
    return refraction <= 0 ? (50 - refraction) / 50 : (110 - refraction) / 110;
}

// An aberration of 0.2 gives 1.2 * 0.9 = 1.08. The caller applies the factor once to the second
// colour channel and twice to the third, so 1 keeps the three channels together.
double CrystalAberrationFactor(double aberration) {
    if (aberration == 0) return 1;
    return (1 + aberration) * (1 - aberration / 2);
}

void FacetLightVector(double direction, double declination, double (&light)[3]) {
    light[0] = std::cos(declination) * std::sin(direction);
    light[1] = std::cos(declination) * std::cos(direction);
    light[2] = std::sin(declination);
    // The three components already have length 1 in exact arithmetic, so the division just removes
    // rounding error.
    const double length = std::sqrt(light[0] * light[0] + light[1] * light[1] + light[2] * light[2]);
    if (length != 0 && length != 1)
        for (double& c : light)
            c /= length;
}

// Byte 0 of a pixel is its coverage and bytes 1 to 3 are colour. The box is half-open and clipped
// to the destination alone, so the pass buffer must have at least the same rows and row length.
void MergePassBufferBox(const TImageView& pass, const TImageView& destination, int x0, int y0, int x1,
                        int y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, destination.Stride / 4), y1 = std::min(y1, destination.Height);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* p = pass.Row(y) + 4 * static_cast<std::ptrdiff_t>(x0);
        std::uint8_t* d = destination.Row(y) + 4 * static_cast<std::ptrdiff_t>(x0);
        for (int x = x0; x < x1; ++x, p += 4, d += 4) {
            const int c = p[0];
            if (c == 0) continue;
            if (c == 255) {
                d[0] = 255;
                d[1] = p[1], d[2] = p[2], d[3] = p[3];
            } else if (d[0] == 0) {
                // A destination pixel without coverage has no colour worth mixing in, so the pass
                // pixel replaces it whole.
                std::memcpy(d, p, 4);
            } else {
                // Coverage 128 gives w of about 0.502, so a pass value of 200 over 100 comes to
                // about 150. The coverages add up and stop at 255: 128 over 200 gives 255.
                const double w = c / 255.0;
                for (int ch = 1; ch <= 3; ++ch)
                    d[ch] = static_cast<std::uint8_t>(ClampByte(w * p[ch] + (1 - w) * d[ch]));
                d[0] = static_cast<std::uint8_t>(std::min(255, c + d[0]));
            }
        }
    }
}

void MergePassBuffer(const TImageView& pass, const TImageView& destination) {
    MergePassBufferBox(pass, destination, 0, 0, destination.Stride / 4, destination.Height);
}

// Grows the half-open dirty box to take in another rectangle. The limits come in as long long and
// are clipped to the work buffer before they are narrowed, so far-off coordinates cannot overflow
// int.
void TCrystalObject::MarkDirty(long long x0, long long y0, long long x1, long long y1) {
    x0 = std::max<long long>(x0, 0), y0 = std::max<long long>(y0, 0);
    x1 = std::min<long long>(x1, Work.Width), y1 = std::min<long long>(y1, Work.Height);
    if (x1 <= x0 || y1 <= y0) return;
    // An empty box is replaced, not joined: a union with the initial 0, 0, 0, 0 would stretch
    // every box to the top left corner.
    if (DirtyX1 <= DirtyX0 || DirtyY1 <= DirtyY0) {
        DirtyX0 = static_cast<int>(x0), DirtyY0 = static_cast<int>(y0);
        DirtyX1 = static_cast<int>(x1), DirtyY1 = static_cast<int>(y1);
        return;
    }
    DirtyX0 = std::min(DirtyX0, static_cast<int>(x0)), DirtyY0 = std::min(DirtyY0, static_cast<int>(y0));
    DirtyX1 = std::max(DirtyX1, static_cast<int>(x1)), DirtyY1 = std::max(DirtyY1, static_cast<int>(y1));
}

// Tells whether the dirty box may stand for everything written to the work buffer. Clearing and
// merging must both follow this answer, or pixels outside the box would be left behind or lost.
bool TCrystalObject::BoxedWork() const {
    return Fill != TFacetFill::Literal && !State->LiteralKernels;
}

namespace {

// Rows per piece of work when a frame-wide step is shared by the render threads.
constexpr int kBandRows = 64;

/// Merges the work buffer into the destination: the dirty box in row bands, or the whole frame.
void MergeWork(const TCrystalObject& o, const TImageView& destination) {
    if (!o.BoxedWork()) {
        MergePassBuffer(o.Work, destination);
        return;
    }
    const int rows = o.DirtyY1 - o.DirtyY0;
    // The division rounds up: 130 dirty rows make 3 bands, the last of 2 rows, and an empty box
    // makes none. Bands cover separate rows, so the threads do not write to the same pixels.
    RunTasks(o.State->Workers, (rows + kBandRows - 1) / kBandRows, [&](int band) {
        const int y0 = o.DirtyY0 + band * kBandRows;
        MergePassBufferBox(o.Work, destination, o.DirtyX0, y0, o.DirtyX1,
                           std::min(o.DirtyY1, y0 + kBandRows));
    });
}

/// ShadeSquare in row bands on the render threads (each band a view of its rows); in one
/// piece with LiteralKernels.
void ShadeSquareShared(const TLensRenderState& state, const TImageView& image, int cx, int cy, int half,
                       double delta) {
    // A centre beyond a billion rows stays in one piece, so moving it by a band cannot overflow.
    if (state.LiteralKernels || image.Empty() || cy > (1 << 30) || cy < -(1 << 30)) {
        ShadeSquare(image, cx, cy, half, delta, nullptr, state.LiteralKernels);
        return;
    }
    RunTasks(state.Workers, (image.Height + kBandRows - 1) / kBandRows, [&](int band) {
        const int y0 = band * kBandRows;
        const TImageView rows{image.Row(y0), image.Width, std::min(kBandRows, image.Height - y0),
                              image.Stride};
        // The centre is moved into the band's own rows: row 100 of the picture is row 36 of band
        // 1, which starts at row 64.
        ShadeSquare(rows, cx, cy - y0, half, delta);
    });
}

} // namespace

namespace {

// Frees what the object allocated and puts the per-object render state back,
// on every path out of RenderCrystalObject.
class TCrystalCleanup {
  public:
    TCrystalCleanup(TLensRenderState& state, const TFrameBuffers& frame) : State(state), Frame(frame) {}
    // Restore is set only once every copy that is needed exists, so a return before that point
    // frees the buffers and leaves the pictures alone; nothing has been painted into them by then.
    ~TCrystalCleanup() {
        if (Restore) {
            TWorkerPool* workers = State.LiteralKernels ? nullptr : State.Workers;
            // A discarded input (a particle's work copy) is rewritten by the driver anyway.
            if (!State.BackgroundCopy.Empty() && !(Frame.InputDiscarded && !State.LiteralKernels))
                CopyBytes(Frame.Input, State.BackgroundCopy.Pixels, State.BackgroundCopy.Bytes(), workers);
            if (!State.OriginalBackup.Empty() && !State.OriginalFrame.Empty())
                CopyBytes(State.OriginalFrame.Pixels, State.OriginalBackup.Pixels,
                          State.OriginalBackup.Bytes(), workers);
        }
        PageFree(State.BackgroundCopy.Pixels);
        PageFree(State.OriginalBackup.Pixels);
        // The render state outlives the object, so its views must not keep pointing at freed
        // pages.
        State.BackgroundCopy = TImageView{};
        State.OriginalBackup = TImageView{};
        // WorkOwned stays null when the passes draw straight into the destination, which therefore
        // is not freed here.
        if (WorkOwned) PageFree(WorkOwned);
        State.CenterFracX = State.CenterFracY = 0;
        State.FacetMode = false;
        State.SecondWindow = false;
    }
    TCrystalCleanup(const TCrystalCleanup&) = delete;
    TCrystalCleanup& operator=(const TCrystalCleanup&) = delete;

    bool Restore = false;
    std::uint8_t* WorkOwned = nullptr;

  private:
    TLensRenderState& State;
    const TFrameBuffers& Frame;
};

// A copy of a whole picture, in chunks on the render threads (in one piece with LiteralKernels).
TImageView CopyPicture(const TLensRenderState& state, const TImageView& source) {
    // Every byte is overwritten by the copy below, so the pages need not be cleared. The caller
    // owns the result and takes an empty view as failure.
    auto* pixels = static_cast<std::uint8_t*>(PageAllocForOverwrite(source.Bytes()));
    if (!pixels) return TImageView{};
    CopyBytes(pixels, source.Pixels, source.Bytes(), state.LiteralKernels ? nullptr : state.Workers);
    return TImageView{pixels, source.Width, source.Height, source.Stride};
}

void BuildMesh(TCrystalMesh& mesh, const TCrystalObject& o) {
    const TObjectParams& ob = *o.Object;
    if (ob.ObjectType == kObj3DObject) {
        LoadModelMesh(mesh, o.Frame->Settings, o.Size);
        return;
    }
    double peak2 = ob.Peak2;
    // High quality has made Size four times larger, so a quarter of Peak2 keeps the product of the
    // two as it is in the other modes.
    if (o.HighQuality && ob.ObjectType == kObjDiamond) peak2 *= 0.25;
    BuildCrystalMesh(mesh, ob.ObjectType, o.Size, static_cast<int>(ob.VertexCount), ob.HeightFactor,
                     ob.SideHeight, ob.BackHeight, ob.Base, ob.BackBase, ob.Peak1, peak2, ob.Bevel);
}

} // namespace

void RenderCrystalObject(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object) {
    RenderCrystalObjectWith(state, frame, object, TFacetFill::Fast);
}

void RenderCrystalObjectWith(TLensRenderState& state, const TFrameBuffers& frame, const TObjectParams& object,
                             TFacetFill fill) {
    if (!IsSolidObject(object.ObjectType) || object.ObjectType > kObj3DObject) return;
    const TImageView destination = frame.DestinationView();
    const TImageView input = frame.InputView();
    if (destination.Empty() || input.Empty()) return;

    TCrystalObject o;
    o.State = &state;
    o.Frame = &frame;
    o.Object = &object;
    o.HighQuality = state.QualityMode == 1;
    o.Contour = state.QualityMode == -1;
    o.Fill = fill;
    // Size is in thousandths of the frame width: 250 in a frame 1920 wide gives 480 pixels.
    o.Size = frame.Width * object.Size * 0.001;
    // Taken before the high-quality enlargement, so shadow, sprites and window measure the same in
    // every mode; with Size at 480 it is 1920.
    o.SpriteSize = 4 * o.Size;
    if (o.HighQuality) o.Size *= 4;
    const double m = CrystalMagnification(object.Refraction);
    const double k = CrystalAberrationFactor(object.Aberration);
    o.Magnification[0] = m;
    o.Magnification[1] = m * k;
    o.Magnification[2] = m * k * k;
    // Channels are unpacked from the low byte up and centred, so 127 means no tint and the range
    // is -127 to 128.
    for (int ch = 0; ch < 3; ++ch)
        o.Tint[ch] = static_cast<int>((object.LensColor >> (8 * ch)) & 0xFF) - 127;
    FacetLightVector(object.FacetLightDirection, object.FacetLightDeclination, o.Light);
    o.HighlightCurvature = state.HighlightCurvature * 25 * (o.HighQuality ? 0.25 : 1);
    o.MirrorCurvature = object.SourceCurvature * 5;
    state.CenterFracX = state.CenterFracY = 0;
    state.SecondWindow = false;

    // Must exist before the first allocation below, because the early returns rely on its
    // destructor to free the buffers and reset the state.
    TCrystalCleanup cleanup(state, frame);
    // The first object starts the frame: the picture it refracts, or transparent
    // black with Cut Alpha Channel on (the passes then draw straight into it).
    const bool cutAlpha = state.CutAlpha;
    const bool first = frame.FirstObject != 0;
    if (first && cutAlpha) {
        std::memset(destination.Pixels, 0, destination.Bytes());
        o.Work = destination;
        o.WorkIsDestination = true;
    } else {
        // When both names refer to the same memory, the picture is already in place.
        if (first && frame.Input != frame.Destination)
            CopyBytes(destination.Pixels, input.Pixels, destination.Bytes(),
                      state.LiteralKernels ? nullptr : state.Workers);
        // The buffer has to start as zeros: with boxed work the first pass clears just the dirty
        // box, which is still empty.
        cleanup.WorkOwned = static_cast<std::uint8_t*>(PageAlloc(destination.Bytes()));
        if (!cleanup.WorkOwned) return;
        o.Work = TImageView{cleanup.WorkOwned, destination.Width, destination.Height, destination.Stride};
    }
    // Contour mode paints no light into the pictures, so there is nothing to put back.
    if (!o.Contour) {
        // The copy puts the input back afterwards and tells accumulate mode (Cut Alpha Channel
        // over an original frame) which pixels were transparent; a discarded input needs neither.
        const bool discarded = frame.InputDiscarded && !state.LiteralKernels;
        if (!discarded || (cutAlpha && !state.OriginalFrame.Empty())) {
            state.BackgroundCopy = CopyPicture(state, input);
            if (state.BackgroundCopy.Empty()) return;
        }
        if (!state.OriginalFrame.Empty()) {
            state.OriginalBackup = CopyPicture(state, state.OriginalFrame);
            if (state.OriginalBackup.Empty()) return;
        }
        cleanup.Restore = true;
    }

    TCrystalMeshHolder holder;
    TCrystalMesh& mesh = holder.Mesh;
    BuildMesh(mesh, o);
    // The noise goes in before the vertices are saved for the back pass, so both passes draw the
    // same displaced shape.
    ApplyVertexNoise(mesh, object.NoisePhase, object.VertexNoise);

    const double a = o.Size;
    // The centre may lie up to Size outside the frame on any side; beyond that the object is not
    // drawn.
    const bool inReach = -a <= object.CenterX && object.CenterX <= frame.Width + a && -a <= object.CenterY &&
                         object.CenterY <= frame.Height + a;
    if (MeshIsDrawable(mesh) && inReach) {
        bool clearWork = true;
        if (object.ShowBackFaces && !o.Contour) {
            const std::size_t bytes = static_cast<std::size_t>(mesh.VertexCount) * 12;
            // The back pass may change the vertices in place, so the front pass needs them
            // restored. If this copy cannot be allocated, the back faces are left out and the
            // front is still drawn.
            TPageBuffer<float> saved(static_cast<std::size_t>(mesh.VertexCount) * 3);
            if (saved) {
                std::memcpy(saved.get(), mesh.Vertices, bytes);
                DrawCrystalPass(o, mesh, true, true);
                std::memcpy(mesh.Vertices, saved.get(), bytes);
                // The back faces have to reach the destination before the front pass clears the
                // work buffer, and the front then blends over them.
                if (!o.WorkIsDestination) MergeWork(o, destination);
                // The destination already holds the back faces: the front pass draws over them.
                clearWork = !o.WorkIsDestination;
            }
        }
        DrawCrystalPass(o, mesh, false, clearWork);
    }
    // If nothing was drawn, the work buffer is still all zeros and the merge changes nothing.
    if (!o.WorkIsDestination) MergeWork(o, destination);
}

// Runs one pass in a fixed order: clear the work buffer, paint shadow and light sprites into the
// pictures, prepare the window sprite and its rectangle, then draw the facets, which find the
// window through the render state.
void DrawCrystalPass(TCrystalObject& o, TCrystalMesh& mesh, bool backPass, bool clearWork) {
    TLensRenderState& state = *o.State;
    const TObjectParams& ob = *o.Object;
    if (clearWork && o.BoxedWork()) {
        // Only the dirty box was written since the buffer was made (zero) or last cleared.
        for (int y = o.DirtyY0; y < o.DirtyY1; ++y)
            std::memset(o.Work.Row(y) + 4 * static_cast<std::ptrdiff_t>(o.DirtyX0), 0,
                        4 * static_cast<std::size_t>(o.DirtyX1 - o.DirtyX0));
        o.DirtyX0 = o.DirtyY0 = o.DirtyX1 = o.DirtyY1 = 0;
    } else if (clearWork) {
        std::memset(o.Work.Pixels, 0, o.Work.Bytes());
    }
    state.WindowImage = TImageView{};
    state.WindowSize = 0;
    TPageBuffer<std::uint8_t> window;
    if (!o.Contour) {
        const double s = o.SpriteSize;
        const TImageView input = o.Frame->InputView();
        const TImageView& original = state.OriginalFrame;
        const int cx = TruncToInt(ob.CenterX), cy = TruncToInt(ob.CenterY);
        const int half = TruncToInt(1.5 * s);
        // The input and the original frame, where there is one, get the same shadow and sprites,
        // so the two stay consistent.
        ShadeSquareShared(state, input, cx, cy, half, -ob.LightIntensity / 3);
        if (!original.Empty()) ShadeSquareShared(state, original, cx, cy, half, -ob.LightIntensity / 3);

        // s is the measure of the whole light set-up (shadow, sprite sizes, window), so it is the
        // sprites' reach too: s toward the far side, s / 2 toward the light, as on the flat lenses.
        const TLightSprites kinds = SplitLightKind(ob.LightKind);
        // LightSize is a percentage of s, so 50 gives half of it.
        const double size = ob.LightSize * 0.01 * s;
        for (const TImageView* image : {&input, &original}) {
            if (image->Empty()) continue;
            // Adding half a turn puts the primary sprite opposite the light at half intensity; the
            // secondary one sits toward the light at full intensity and a quarter of the size.
            DrawHighlight(state, kinds.Primary, *image, ob.LightColor, ob.LightDeclination,
                          ob.LightIntensity / 2, ob.LightDirection + 3.141592, ob.CenterX, ob.CenterY, s,
                          size, 1, 1, ob.HighlightRotation);
            DrawHighlight(state, kinds.Secondary, *image, ob.LightColor, ob.LightDeclination,
                          ob.LightIntensity, ob.LightDirection, ob.CenterX, ob.CenterY, s / 2, size / 4, 1, 1,
                          ob.HighlightRotation);
        }

        const double ws = 0.25 * s * state.HighlightSize;
        // ws is half the window's side, and n leaves room for one pixel more than the full side:
        // ws of 10 gives 21. The upper limit on n bounds the allocation below, which grows with
        // its square.
        const int n = 1 - TruncToInt(-2 * ws);
        if (n > 0 && n <= 65536 && !state.LiteralKernels && o.WindowSprite && o.WindowSide == n) {
            // The front pass paints the very sprite the back pass painted: same light, same size.
            state.WindowImage = TImageView{o.WindowSprite.get(), n, n, 4 * n};
            state.WindowSize = n;
        } else if (n > 0 && n <= 65536) {
            window = TPageBuffer<std::uint8_t>(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 4);
            // Without memory for the sprite, WindowImage stays empty and WindowSize 0, and the
            // facets are still drawn.
            if (window) {
                state.WindowImage = TImageView{window.get(), n, n, 4 * n};
                state.WindowSize = n;
                DrawHighlight(state, kSpriteWindow, state.WindowImage, ob.LightColor, 0,
                              state.HighlightIntensity, ob.LightDirection, ws, ws, 0, ws, 1, 1,
                              ob.HighlightRotation);
                if (backPass && !state.LiteralKernels) {
                    // The sprite passes to the object so that it survives until the front pass.
                    // WindowImage was set from it before the move, which has to hand over the same
                    // pixels and not copy them.
                    o.WindowSprite = std::move(window);
                    o.WindowSide = n;
                }
            }
        }
        // The window moves from the object's centre toward the light. At light declination 0 the
        // distance is the full s * HighlightDeclination; it shrinks to nearly nothing as the light
        // nears a quarter turn.
        const double r = s * state.HighlightDeclination * std::cos(ob.LightDeclination);
        const double wx = ob.CenterX + r * std::cos(ob.LightDirection);
        const double wy = ob.CenterY + r * std::sin(ob.LightDirection);
        state.WindowRect = TWindowRect{wx - ws, wy - ws, wx + ws, wy + ws};
    }
    state.FacetMode = true;
    DrawCrystalFacets(o, mesh, backPass);
    state.FacetMode = false;
    // A sprite still held by the local buffer is released on return, so the state must drop its
    // view of it here.
    state.WindowImage = TImageView{};
    state.WindowSize = 0;
}
