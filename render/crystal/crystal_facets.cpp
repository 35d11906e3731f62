// DrawCrystalFacets: turn, order, project and paint the facets of one side.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/sys/page_alloc.h"
#include "render/crystal/crystal_renderer.h"
#include "render/crystal/facet_fill.h"
#include "render/crystal/facet_span.h"
#include "render/lens/pixel_math.h"
#include "render/lens/worker_pool.h"

void StartFacetMirrorScale(TLensRenderState& state, double mirrorCurvature) {
    state.MirrorScale = 1;
    if (state.MirrorModel == 2 || state.MirrorModel == 3)
        state.ThicknessWeight = std::pow(state.MirrorScale, state.ThicknessExponent);
    state.MirrorScale = mirrorCurvature >= 0 ? 1 + std::pow(state.MirrorScale, mirrorCurvature + 2)
                                             : 2 - std::pow(state.MirrorScale, 2 - mirrorCurvature);
}

void ReduceCanvas(const TImageView& canvas, const TImageView& target, int originX, int originY) {
    const int blockRows = canvas.Height / 4, blockColumns = canvas.Width / 4;
    for (int i = 0; i < blockRows; ++i) {
        const long long py = static_cast<long long>(originY) + i;
        if (py < 0 || py >= target.Height) continue;
        for (int j = 0; j < blockColumns; ++j) {
            const long long px = static_cast<long long>(originX) + j;
            if (px < 0 || px >= target.Width) continue;
            int sum[4] = {0, 0, 0, 0}, max[4] = {0, 0, 0, 0};
            for (int r = 0; r < 4; ++r) {
                const std::uint8_t* e = canvas.Pixel(4 * j, 4 * i + r);
                for (int c = 0; c < 4; ++c, e += 4)
                    for (int ch = 0; ch < 4; ++ch) {
                        sum[ch] += e[ch];
                        max[ch] = std::max<int>(max[ch], e[ch]);
                    }
            }
            const int l = std::min(255, sum[0] / 16);
            if (l == 0) continue;
            std::uint8_t* d = target.Pixel(static_cast<int>(px), static_cast<int>(py));
            if (l == 255) {
                d[0] = 255;
                for (int ch = 1; ch <= 3; ++ch)
                    d[ch] = static_cast<std::uint8_t>(std::min(255, sum[ch] / 16));
            } else if (d[0] == 0) {
                d[0] = static_cast<std::uint8_t>(l);
                for (int ch = 1; ch <= 3; ++ch)
                    d[ch] = static_cast<std::uint8_t>(max[ch]);
            } else {
                const double w = l / 255.0;
                d[0] = static_cast<std::uint8_t>(std::max<int>(l, d[0]));
                for (int ch = 1; ch <= 3; ++ch)
                    d[ch] =
                        static_cast<std::uint8_t>(std::min(255, TruncToInt((1 - w) * d[ch] + w * max[ch])));
            }
        }
    }
}

namespace {

// The block's coverage and colour sums and maxima, as ReduceCanvas adds them up.
struct TBlockSums {
    int Sum[4], Max[4];
};

#if defined(__SSE2__)
// Sums and maxima of a 4 × 4 block with 16-bit lanes; false for an empty block.
bool SumBlock(const TImageView& canvas, int j, int i, TBlockSums& b) {
    __m128i rows[4];
    for (int r = 0; r < 4; ++r)
        rows[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(canvas.Pixel(4 * j, 4 * i + r)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i any = _mm_or_si128(_mm_or_si128(rows[0], rows[1]), _mm_or_si128(rows[2], rows[3]));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xFFFF) return false;
    __m128i sum = zero, max = zero;
    for (const __m128i& row : rows) {
        sum = _mm_add_epi16(sum, _mm_add_epi16(_mm_unpacklo_epi8(row, zero), _mm_unpackhi_epi8(row, zero)));
        max = _mm_max_epu8(max, row);
    }
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    max = _mm_max_epu8(max, _mm_srli_si128(max, 8));
    max = _mm_max_epu8(max, _mm_srli_si128(max, 4));
    const std::uint32_t maxima = static_cast<std::uint32_t>(_mm_cvtsi128_si32(max));
    b.Sum[0] = _mm_extract_epi16(sum, 0), b.Sum[1] = _mm_extract_epi16(sum, 1);
    b.Sum[2] = _mm_extract_epi16(sum, 2), b.Sum[3] = _mm_extract_epi16(sum, 3);
    for (int ch = 0; ch < 4; ++ch)
        b.Max[ch] = static_cast<int>((maxima >> (8 * ch)) & 0xFF);
    return true;
}
#else
bool SumBlock(const TImageView& canvas, int j, int i, TBlockSums& b) {
    for (int ch = 0; ch < 4; ++ch)
        b.Sum[ch] = b.Max[ch] = 0;
    for (int r = 0; r < 4; ++r) {
        const std::uint8_t* e = canvas.Pixel(4 * j, 4 * i + r);
        for (int c = 0; c < 4; ++c, e += 4)
            for (int ch = 0; ch < 4; ++ch) {
                b.Sum[ch] += e[ch];
                b.Max[ch] = std::max<int>(b.Max[ch], e[ch]);
            }
    }
    return b.Sum[0] + b.Sum[1] + b.Sum[2] + b.Sum[3] != 0;
}
#endif

// Zeroes the 4 × 4 elements of block (j, i).
void ClearBlock(const TImageView& canvas, int j, int i) {
    for (int r = 0; r < 4; ++r)
        std::memset(canvas.Pixel(4 * j, 4 * i + r), 0, 16);
}

// ReduceCanvas with the block sums taken 16 bytes at a time and empty blocks passed over, and
// the pixels marked in `hidden` (one byte per block, hiddenStride per block row) left out:
// the front pass replaces them whole. With `clear` the blocks it reduces are zeroed behind it,
// while they are at hand; true when that leaves the whole canvas zero (no block lies beyond
// the target, and hidden ones were never painted).
bool ReduceCanvasFast(const TImageView& canvas, const TImageView& target, int originX, int originY,
                      const std::uint8_t* hidden, int hiddenStride, bool clear = false) {
    const int blockRows = canvas.Height / 4, blockColumns = canvas.Width / 4;
    const int i0 = static_cast<int>(std::clamp<long long>(-static_cast<long long>(originY), 0, blockRows));
    const int i1 = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(target.Height) - originY, i0, blockRows));
    const int j0 = static_cast<int>(std::clamp<long long>(-static_cast<long long>(originX), 0, blockColumns));
    const int j1 = static_cast<int>(
        std::clamp<long long>(static_cast<long long>(target.Width) - originX, j0, blockColumns));
    for (int i = i0; i < i1; ++i)
        for (int j = j0; j < j1; ++j) {
            if (hidden && hidden[static_cast<std::ptrdiff_t>(i) * hiddenStride + j]) continue;
            TBlockSums b;
            if (!SumBlock(canvas, j, i, b)) continue;
            if (clear) ClearBlock(canvas, j, i);
            const int l = std::min(255, b.Sum[0] / 16);
            if (l == 0) continue;
            std::uint8_t* d = target.Pixel(originX + j, originY + i);
            if (l == 255) {
                d[0] = 255;
                for (int ch = 1; ch <= 3; ++ch)
                    d[ch] = static_cast<std::uint8_t>(std::min(255, b.Sum[ch] / 16));
            } else if (d[0] == 0) {
                d[0] = static_cast<std::uint8_t>(l);
                for (int ch = 1; ch <= 3; ++ch)
                    d[ch] = static_cast<std::uint8_t>(b.Max[ch]);
            } else {
                const double w = l / 255.0;
                d[0] = static_cast<std::uint8_t>(std::max<int>(l, d[0]));
                for (int ch = 1; ch <= 3; ++ch)
                    d[ch] =
                        static_cast<std::uint8_t>(std::min(255, TruncToInt((1 - w) * d[ch] + w * b.Max[ch])));
            }
        }
    return i0 == 0 && i1 == blockRows && j0 == 0 && j1 == blockColumns;
}

// The literal reduction, or the fast one.
void Reduce(const TLensRenderState& state, const TImageView& canvas, const TImageView& target, int originX,
            int originY, const TFacetPaint& paint) {
    if (state.LiteralKernels)
        ReduceCanvas(canvas, target, originX, originY);
    else
        ReduceCanvasFast(canvas, target, originX, originY, paint.Hidden, paint.HiddenStride);
}

double DepthKey(const TCrystalMesh& mesh, int face) {
    if (!FaceIsValid(mesh, face)) return HUGE_VAL;
    const std::int32_t* f = mesh.Faces + 3 * face;
    return double(mesh.Vertices[3 * f[0] + 2]) + mesh.Vertices[3 * f[1] + 2] + mesh.Vertices[3 * f[2] + 2];
}

// Farthest first: adjacent exchanges below 100 faces, gap passes from 100 on.
void OrderFaces(TCrystalMesh& mesh, double* keys) {
    const int n = mesh.FaceCount;
    for (int j = 0; j < n; ++j)
        keys[j] = DepthKey(mesh, j);
    auto pass = [&](int gap) {
        bool exchanged;
        do {
            exchanged = false;
            for (int i = 0; i + gap < n; ++i)
                if (keys[i] > keys[i + gap]) {
                    std::swap(keys[i], keys[i + gap]);
                    for (int c = 0; c < 3; ++c)
                        std::swap(mesh.Faces[3 * i + c], mesh.Faces[3 * (i + gap) + c]);
                    exchanged = true;
                }
        } while (exchanged);
    };
    if (n < 100) {
        pass(1);
        return;
    }
    for (int gap = n / 2; gap > 0; gap /= 2)
        pass(gap);
}

void ApplyPerspective(TCrystalMesh& mesh, double p) {
    float zmin = mesh.Vertices[2], zmax = mesh.Vertices[2];
    for (int i = 1; i < mesh.VertexCount; ++i) {
        zmin = std::min(zmin, mesh.Vertices[3 * i + 2]);
        zmax = std::max(zmax, mesh.Vertices[3 * i + 2]);
    }
    if (!(zmax > zmin)) return; // a flat mesh has no depth to shrink by
    const double range = double(zmax) - zmin;
    for (int i = 0; i < mesh.VertexCount; ++i) {
        float* v = mesh.Vertices + 3 * i;
        const double factor = 1 - p * (zmax - double(v[2])) / range;
        v[0] = static_cast<float>(v[0] * factor);
        v[1] = static_cast<float>(v[1] * factor);
    }
}

int RoundUpTo4(int v) {
    return (v + 3) / 4 * 4;
}

// Canvases past a million sub-pixels a side only come from wild coordinates.
constexpr int kLargestCanvas = 1 << 20;

// Canvas columns X0 … X1 - 1 and rows Y0 … Y1 - 1, whole 4 × 4 blocks.
struct TCanvasWindow {
    int X0, Y0, X1, Y1;
};

// The part of a wc × hc canvas at pixel origin (ox, oy) whose elements reach the frame
// or the depth buffer: only those leave a trace.
TCanvasWindow VisibleCanvasWindow(const TLensRenderState& state, const TImageView& frame, int wc, int hc,
                                  int ox, int oy) {
    long long columns = 4LL * frame.Width, rows = 4LL * frame.Height;
    if (state.ZBuffer) {
        columns = std::max<long long>(columns, state.ZColumns);
        rows = std::max<long long>(rows, state.ZRows);
    }
    auto span = [](long long origin, long long extent, int size, int& from, int& to) {
        const long long first = std::clamp<long long>(-4 * origin, 0, size);
        const long long last = std::clamp<long long>((extent - 4 * origin + 3) / 4 * 4, first, size);
        from = static_cast<int>(first);
        to = static_cast<int>(last);
    };
    TCanvasWindow w{};
    span(ox, columns, wc, w.X0, w.X1);
    span(oy, rows, hc, w.Y0, w.Y1);
    return w;
}

// Facet colour of the facet light for outward normal n (unit length).
void FacetLightColour(const TCrystalObject& o, const double (&n)[3], int (&colour)[3]) {
    const TObjectParams& ob = *o.Object;
    colour[0] = colour[1] = colour[2] = 0;
    if (ob.FacetLightType == 0) return;
    const double d = n[0] * o.Light[0] + n[1] * o.Light[1] + n[2] * o.Light[2];
    const double s = d * d * d * ob.FacetLightIntensity;
    for (int ch = 0; ch < 3; ++ch) {
        const double c = static_cast<double>((ob.FacetLightColor >> (8 * ch)) & 0xFF);
        double v = c;
        if (ob.FacetLightType == 1)
            v = c * s;
        else if (ob.FacetLightType == 2)
            v = c + 155 * s;
        else if (ob.FacetLightType == 3)
            v = c - 155 * s;
        colour[ch] = ClampByte(v);
    }
}

bool Finite(const TProjectedVertex& v) {
    return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

// Row bands for the render threads; one for a canvas too small to share.
int FacetBands(const TLensRenderState& state, int rows) {
    if (state.Workers == nullptr || state.Workers->Threads() < 2 || state.LiteralKernels) return 1;
    // Several bands per thread even out a shape whose rows differ in width; every band walks
    // every facet, which costs little beside the painting.
    return std::clamp(rows / 64, 1, 4 * state.Workers->Threads());
}

// Whether every pixel of the picture is opaque; row bands on the render threads.
bool Opaque(const TLensRenderState& state, const TImageView& picture) {
    std::atomic<bool> opaque{true};
    RunTasks(state.Workers, (picture.Height + 63) / 64, [&](int band) {
        const int y1 = std::min(picture.Height, 64 * (band + 1));
        for (int y = 64 * band; y < y1 && opaque.load(std::memory_order_relaxed); ++y) {
            const std::uint8_t* p = picture.Row(y);
            for (int x = 0; x < picture.Width; ++x)
                if (p[4 * x] != 255) {
                    opaque.store(false, std::memory_order_relaxed);
                    return;
                }
        }
    });
    return opaque.load();
}

// One byte per canvas pixel of the coverage bits (pixelColumns × pixelRows whole pixels, Stride
// bytes per position row) into `whole`: 1 where all 16 positions are covered.
void MarkWholePixels(const std::uint8_t* bits, int stride, int pixelColumns, int pixelRows,
                     std::uint8_t* whole) {
    for (int i = 0; i < pixelRows; ++i)
        for (int j = 0; j < pixelColumns; ++j) {
            const int shift = (4 * j) & 7;
            bool all = true;
            for (int r = 0; r < 4 && all; ++r)
                all = ((bits[static_cast<std::size_t>(4 * i + r) * stride + (4 * j >> 3)] >> shift) & 0xF) ==
                      0xF;
            whole[static_cast<std::size_t>(i) * pixelColumns + j] = all ? 1 : 0;
        }
}

// Canvas rows per strip at most: a strip buffer per thread instead of the whole canvas.
constexpr int kStripRows = 256;

// The high-quality canvas in strips of whole pixel rows, each painted into a buffer of its
// own and reduced into the work buffer. Every strip walks every facet in order, so the look-up
// shifts carried from facet to facet are the same in each, and paints only its rows; the
// buffers go round the threads and are cleared where a strip painted.
template <class TPaintFaces>
void PaintStrips(TCrystalObject& o, const TFacetPaint& paint, const TCanvasWindow& window, int bands,
                 TPaintFaces&& paintFaces) {
    TLensRenderState& state = *o.State;
    const int columns = window.X1 - window.X0, rows = window.Y1 - window.Y0;
    const int pieces = std::max(bands, (rows + kStripRows - 1) / kStripRows);
    const int stripRows = RoundUpTo4((rows + pieces - 1) / pieces);
    const int strips = (rows + stripRows - 1) / stripRows;
    const int threads = state.Workers != nullptr ? state.Workers->Threads() : 1;
    const std::size_t bytes = static_cast<std::size_t>(columns) * static_cast<std::size_t>(stripRows) * 4;
    // All buffers up front: a failed allocation draws nothing rather than part of the object.
    // Those of the last pass (all zero again) serve this one.
    std::vector<TPageBuffer<std::uint8_t>> free;
    if (o.StripBytes == bytes) free = std::move(o.StripBuffers);
    o.StripBuffers.clear();
    o.StripBytes = 0;
    const std::size_t wanted = static_cast<std::size_t>(std::min(threads, strips));
    if (free.size() > wanted) free.resize(wanted);
    while (free.size() < wanted) {
        free.emplace_back(bytes);
        if (!free.back()) return;
    }
    std::mutex lock;
    std::vector<TLensRenderState> states(static_cast<std::size_t>(strips), state);
    // The middle strips first: they are the widest of most shapes, and the narrow ones then
    // even out the threads at the end. Strips paint apart, so their order changes nothing.
    std::vector<int> order(static_cast<std::size_t>(strips));
    for (int i = 0; i < strips; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return std::abs(2 * a + 1 - strips) < std::abs(2 * b + 1 - strips);
    });
    RunTasks(state.Workers, strips, [&](int task) {
        const int strip = order[static_cast<std::size_t>(task)];
        TPageBuffer<std::uint8_t> buffer;
        {
            const std::lock_guard<std::mutex> guard(lock);
            buffer = std::move(free.back());
            free.pop_back();
        }
        TLensRenderState& stripState = states[static_cast<std::size_t>(strip)];
        const int y0 = window.Y0 + strip * stripRows, y1 = std::min(window.Y1, y0 + stripRows);
        const TImageView canvas{buffer.get(), columns, y1 - y0, 4 * columns};
        TFacetPaint stripPaint = paint;
        stripPaint.State = &stripState;
        TFacetBlockColours blocks;
        blocks.Prepare(columns, stripState);
        stripPaint.Blocks = &blocks;
        stripPaint.ClipY0 = y0, stripPaint.ClipY1 = y1;
        stripPaint.Refract.Output = canvas;
        const int firstRow = y0 - window.Y0;
        if (paint.Hidden)
            stripPaint.Hidden = paint.Hidden + static_cast<std::ptrdiff_t>(firstRow / 4) * paint.HiddenStride;
        TPaintedBox box;
        stripPaint.Painted = &box;
        paintFaces(stripState, stripPaint);
        if (!box.Empty()) {
            // The rest of the strip is empty: blocks the reduction passes over anyway.
            const int c0 = (box.X0 - window.X0) / 4 * 4,
                      c1 = std::min(columns, RoundUpTo4(box.X1 + 1 - window.X0));
            const int r0 = (box.Y0 - y0) / 4 * 4, r1 = std::min(y1 - y0, RoundUpTo4(box.Y1 + 1 - y0));
            TFacetPaint part = stripPaint;
            if (part.Hidden) part.Hidden += static_cast<std::ptrdiff_t>(r0 / 4) * part.HiddenStride + c0 / 4;
            const TImageView painted{canvas.Pixel(c0, r0), c1 - c0, r1 - r0, canvas.Stride};
            if (!ReduceCanvasFast(painted, o.Work, paint.OriginX + (window.X0 + c0) / 4,
                                  paint.OriginY + (y0 + r0) / 4, part.Hidden, part.HiddenStride, true))
                for (int r = r0; r < r1; ++r)
                    std::memset(canvas.Pixel(c0, r), 0, 4 * static_cast<std::size_t>(c1 - c0));
        }
        const std::lock_guard<std::mutex> guard(lock);
        free.push_back(std::move(buffer));
    });
    o.StripBuffers = std::move(free);
    o.StripBytes = bytes;
    // What the last facet left in the state, as on one thread.
    const TLensRenderState& last = states.back();
    state.FacetShiftX = last.FacetShiftX, state.FacetShiftY = last.FacetShiftY;
    state.FacetMirrorShiftX = last.FacetMirrorShiftX, state.FacetMirrorShiftY = last.FacetMirrorShiftY;
    state.MirrorScale = last.MirrorScale, state.ThicknessWeight = last.ThicknessWeight;
}

} // namespace

void DrawCrystalFacets(TCrystalObject& o, TCrystalMesh& mesh, bool backPass) {
    TLensRenderState& state = *o.State;
    const TObjectParams& ob = *o.Object;
    if (state.Transposition) RotateMesh(mesh, 1.5707963267948966, 0, 0);
    RotateMesh(mesh, ob.RotationY, ob.RotationZ, ob.RotationX);

    TPageBuffer<double> keys(static_cast<std::size_t>(mesh.FaceCount));
    if (!keys) return;
    OrderFaces(mesh, keys.get());

    double minX = 1000000, minY = 1000000, maxX = -1000000, maxY = -1000000;
    for (int i = 0; i < mesh.VertexCount; ++i) {
        const float* v = mesh.Vertices + 3 * i;
        minX = std::min<double>(minX, v[0]), maxX = std::max<double>(maxX, v[0]);
        minY = std::min<double>(minY, v[1]), maxY = std::max<double>(maxY, v[1]);
    }
    if (state.PerspectiveFactor != 0) ApplyPerspective(mesh, state.PerspectiveFactor);

    // High quality with the optimised kernels paints row spans with a colour per canvas pixel,
    // the canvas in strips of rows.
    const bool spans = o.HighQuality && !o.Contour && !state.LiteralKernels;
    const bool stripCanvas = spans && o.Fill != TFacetFill::Literal;

    // Placement: frame pixels, or high-quality canvas sub-pixels.
    const double cx = ob.CenterX, cy = ob.CenterY;
    double offX = cx, offY = cy;
    int qx = 0, qy = 0, ox = 0, oy = 0;
    TPageBuffer<std::uint8_t> canvasPixels;
    TImageView target = o.Work;
    int walkWidth = o.Work.Width, walkHeight = o.Work.Height;
    TCanvasWindow window{0, 0, walkWidth, walkHeight};
    if (o.HighQuality) {
        int wc = TruncToInt(maxX - minX + 12), hc = TruncToInt(maxY - minY + 12);
        if (wc == 0) wc = 1;
        if (hc == 0) hc = 1;
        if (wc < 0 || hc < 0 || wc > kLargestCanvas || hc > kLargestCanvas) return;
        wc = RoundUpTo4(wc);
        hc = RoundUpTo4(hc);
        const int tminX = TruncToInt(minX), tminY = TruncToInt(minY);
        offX = 4 - tminX - (-tminX) % 4 + TruncToInt(4 * (cx - std::trunc(cx)));
        offY = 4 - tminY - (-tminY) % 4 + TruncToInt(4 * (cy - std::trunc(cy)));
        qx = tminX / 4;
        qy = tminY / 4;
        ox = TruncToInt(cx + qx - 1);
        oy = TruncToInt(cy + qy - 1);
        state.CenterFracX = state.CenterFracY = 0;

        walkWidth = wc;
        walkHeight = hc;
        window = o.Fill != TFacetFill::Literal ? VisibleCanvasWindow(state, o.Work, wc, hc, ox, oy)
                                               : TCanvasWindow{0, 0, wc, hc};
        const int columns = window.X1 - window.X0, rows = window.Y1 - window.Y0;
        if (columns > 0 && rows > 0) {
            // Strips are painted into buffers of their own; only the other walks take the whole canvas.
            target = TImageView{nullptr, columns, rows, 4 * columns};
            if (!stripCanvas) {
                canvasPixels = TPageBuffer<std::uint8_t>(static_cast<std::size_t>(columns) *
                                                         static_cast<std::size_t>(rows) * 4);
                if (!canvasPixels) return;
                target.Pixels = canvasPixels.get();
            }
        } else {
            target = TImageView{};
        }
    }
    const bool haveCanvas = target.Width > 0 && target.Height > 0;

    if (o.HighQuality) {
        if (haveCanvas)
            o.MarkDirty(ox + window.X0 / 4, oy + window.Y0 / 4, ox + window.X1 / 4, oy + window.Y1 / 4);
    } else {
        // Rows of the placed vertices; a row's ends can be extrapolated past them, so whole rows.
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (int i = 0; i < mesh.VertexCount; ++i) {
            const double y = static_cast<float>(mesh.Vertices[3 * i + 1] + offY);
            if (std::isfinite(y)) low = std::min(low, y), high = std::max(high, y);
        }
        if (low <= high)
            o.MarkDirty(0, static_cast<long long>(std::max(-1e9, std::floor(low))) - 2, o.Work.Width,
                        static_cast<long long>(std::min(1e9, std::ceil(high))) + 3);
    }

    TFacetPaint paint;
    paint.State = &state;
    paint.Refract.Output = target;
    paint.Refract.Input = o.Frame->InputView();
    paint.Refract.Accumulate = !backPass && state.CutAlpha;
    for (int k = 0; k < 3; ++k)
        paint.Refract.Magnification[k] = o.Magnification[k];
    paint.Refract.CenterX = cx;
    paint.Refract.CenterY = cy;
    paint.Refract.Mirror.Image = o.Frame->MirrorView();
    paint.Refract.Mirror.Blend = ob.Blend;
    paint.Refract.Mirror.OffsetX = ob.OffsetX;
    paint.Refract.Mirror.OffsetY = ob.OffsetY;
    paint.HighlightCurvature = o.HighlightCurvature;
    paint.MirrorCurvature = o.MirrorCurvature;
    paint.HighQuality = o.HighQuality;
    paint.QX = qx, paint.QY = qy, paint.OriginX = ox, paint.OriginY = oy;
    paint.WalkWidth = walkWidth;
    paint.WalkHeight = walkHeight;
    paint.ClipX0 = window.X0, paint.ClipY0 = window.Y0, paint.ClipX1 = window.X1, paint.ClipY1 = window.Y1;

    const bool allFaces = o.Contour && ob.ShowBackFaces;
    // Visits the faces of the back or the front pass, farthest first, with their unit
    // normal and projected vertices.
    const auto eachFace = [&](bool back, auto&& visit) {
        for (int j = 0; j < mesh.FaceCount; ++j) {
            if (!FaceIsValid(mesh, j)) continue;
            const std::int32_t* f = mesh.Faces + 3 * j;
            const float* p0 = mesh.Vertices + 3 * f[0];
            const float* p1 = mesh.Vertices + 3 * f[1];
            const float* p2 = mesh.Vertices + 3 * f[2];
            const double ux = double(p0[0]) - p1[0], uy = double(p0[1]) - p1[1], uz = double(p0[2]) - p1[2];
            const double vx = double(p2[0]) - p1[0], vy = double(p2[1]) - p1[1], vz = double(p2[2]) - p1[2];
            double n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
            const bool visible = n[2] > 0;
            if (!allFaces && visible == back) continue;
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (length != 0 && length != 1)
                for (double& c : n)
                    c /= length;

            TProjectedVertex projected[3];
            for (int c = 0; c < 3; ++c) {
                const float* v = mesh.Vertices + 3 * f[c];
                projected[c] = {static_cast<float>(v[0] + offX), static_cast<float>(v[1] + offY), v[2]};
            }
            if (!Finite(projected[0]) || !Finite(projected[1]) || !Finite(projected[2])) continue;
            visit(visible, n, projected);
        }
    };
    // Paints the faces of this pass with `faceState` and `facePaint`.
    // Where each face's walk ends, in the order the faces are painted: strips then leave out the
    // faces none of whose rows they hold.
    std::vector<TFacetWalkEnd> walkEnds;
    const auto paintFaces = [&](TLensRenderState& faceState, TFacetPaint& facePaint) {
        std::size_t face = 0;
        eachFace(backPass, [&](bool visible, const double(&n)[3], const TProjectedVertex(&projected)[3]) {
            if (o.Contour) {
                int colour[3];
                for (int c = 0; c < 3; ++c)
                    colour[c] = std::max(0, std::min(255, o.Tint[c] + (visible ? 127 : 0)));
                DrawFacetOutline(o.Work, projected, colour);
                return;
            }
            int light[3];
            FacetLightColour(o, n, light);
            for (int c = 0; c < 3; ++c)
                facePaint.Refract.Tint[c] = std::min(255, o.Tint[c] + light[c]);
            facePaint.ShiftX = n[0] * ob.Curvature;
            facePaint.ShiftY = n[1] * ob.Curvature;
            StartFacetMirrorScale(faceState, o.MirrorCurvature);
            FillFacet(facePaint, projected, face < walkEnds.size() ? &walkEnds[face] : nullptr);
            ++face;
        });
    };

    paint.Vector = o.Fill != TFacetFill::FastNoVector;
    paint.Wide = o.Fill == TFacetFill::Fast;
    const int bands = o.Contour || o.Fill == TFacetFill::Literal || !haveCanvas
                          ? 1
                          : FacetBands(state, window.Y1 - window.Y0);
    // Over an opaque input every front-pass position is opaque, so the canvas pixels that the
    // front faces cover whole reduce to full coverage and replace whatever the back pass leaves
    // there: the back pass need not paint them.
    std::vector<std::uint8_t> hidden;
    if (spans && backPass && !state.ZBuffer && haveCanvas && Opaque(state, o.Frame->InputView())) {
        const int columns = window.X1 - window.X0, rows = window.Y1 - window.Y0;
        const int stride = (columns + 7) / 8, pixelColumns = columns / 4, pixelRows = rows / 4;
        hidden.assign(static_cast<std::size_t>(pixelColumns) * static_cast<std::size_t>(pixelRows), 0);
        // In bands of pixel rows on the render threads, each walking every front face over its rows.
        const int threads = state.Workers != nullptr ? state.Workers->Threads() : 1;
        const int bandRows = std::max(16, (pixelRows + 2 * threads - 1) / (2 * threads));
        RunTasks(state.Workers, (pixelRows + bandRows - 1) / bandRows, [&](int band) {
            const int i0 = band * bandRows, i1 = std::min(pixelRows, i0 + bandRows);
            TFacetPaint bandPaint = paint;
            bandPaint.ClipY0 = window.Y0 + 4 * i0, bandPaint.ClipY1 = window.Y0 + 4 * i1;
            std::vector<std::uint8_t> bits(static_cast<std::size_t>(stride) *
                                           static_cast<std::size_t>(4 * (i1 - i0)));
            const TFacetCoverage coverage{bits.data(), stride};
            eachFace(false, [&](bool, const double(&)[3], const TProjectedVertex(&projected)[3]) {
                CoverFacet(bandPaint, projected, coverage);
            });
            MarkWholePixels(bits.data(), stride, pixelColumns, i1 - i0,
                            hidden.data() + static_cast<std::size_t>(i0) * pixelColumns);
        });
        paint.Hidden = hidden.data();
        paint.HiddenStride = pixelColumns;
    }
    if (stripCanvas && haveCanvas) {
        eachFace(backPass, [&](bool, const double(&)[3], const TProjectedVertex(&projected)[3]) {
            walkEnds.push_back(FacetWalkEnd(paint, projected));
        });
        PaintStrips(o, paint, window, bands, paintFaces);
        return;
    }
    if (bands <= 1) {
        TFacetBlockColours blocks;
        if (spans) {
            blocks.Prepare(window.X1 - window.X0, state);
            paint.Blocks = &blocks;
        }
        paintFaces(state, paint);
        if (o.HighQuality && haveCanvas)
            Reduce(state, target, o.Work, ox + window.X0 / 4, oy + window.Y0 / 4, paint);
        return;
    }
    // Bands of whole pixel rows: every band walks every facet in order, so the look-up
    // shifts carried from facet to facet are the same in each, and paints only its rows.
    const int bandRows = RoundUpTo4((window.Y1 - window.Y0 + bands - 1) / bands);
    std::vector<TLensRenderState> states(static_cast<std::size_t>(bands), state);
    RunTasks(state.Workers, bands, [&](int band) {
        TLensRenderState& bandState = states[static_cast<std::size_t>(band)];
        const int y0 = std::min(window.Y1, window.Y0 + band * bandRows);
        const int y1 = std::min(window.Y1, y0 + bandRows);
        TFacetPaint bandPaint = paint;
        bandPaint.State = &bandState;
        TFacetBlockColours blocks;
        if (spans) {
            blocks.Prepare(window.X1 - window.X0, bandState);
            bandPaint.Blocks = &blocks;
        }
        bandPaint.ClipY0 = y0, bandPaint.ClipY1 = y1;
        const int firstRow = y0 - window.Y0;
        bandPaint.Refract.Output = TImageView{target.Row(firstRow), target.Width, y1 - y0, target.Stride};
        if (paint.Hidden)
            bandPaint.Hidden = paint.Hidden + static_cast<std::ptrdiff_t>(firstRow / 4) * paint.HiddenStride;
        paintFaces(bandState, bandPaint);
        if (o.HighQuality && y1 > y0)
            Reduce(state, bandPaint.Refract.Output, o.Work, ox + window.X0 / 4, oy + y0 / 4, bandPaint);
    });
    // What the last facet left in the state, as on one thread.
    const TLensRenderState& last = states.back();
    state.FacetShiftX = last.FacetShiftX, state.FacetShiftY = last.FacetShiftY;
    state.FacetMirrorShiftX = last.FacetMirrorShiftX, state.FacetMirrorShiftY = last.FacetMirrorShiftY;
    state.MirrorScale = last.MirrorScale, state.ThicknessWeight = last.ThicknessWeight;
}
