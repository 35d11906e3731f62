// Shadow square and highlight sprites.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/lens/lanes_avx2.h"
#include "render/lens/lanes_avx512.h"
#include "render/lens/pixel_math.h"
#include "render/lens/primitives.h"
#include "render/lens/worker_pool.h"

namespace {

/// The k for which table[b] is b + k saturated to 0..255 for every byte b, or false when the
/// table is no such saturated shift (the shift then runs through the table).
bool SaturatedShift(const std::uint8_t (&table)[256], int& k) {
    k = table[0] > 0 ? table[0] : table[255] < 255 ? table[255] - 255 : 0;
    for (int b = 0; b < 256; ++b)
        if (table[b] != std::clamp(b + k, 0, 255)) return false;
    return true;
}

} // namespace

void ShadeSquare(const TImageView& image, int cx, int cy, int half, double delta, TWorkerPool* workers,
                 bool literal) {
    if (image.Empty()) return;
    const long long x0 = std::max<long long>(0, static_cast<long long>(cx) - half);
    const long long x1 = std::min<long long>(image.Width, static_cast<long long>(cx) + half);
    const long long y0 = std::max<long long>(0, static_cast<long long>(cy) - half);
    const long long y1 = std::min<long long>(image.Height, static_cast<long long>(cy) + half);
    const double shade = std::fabs(delta);
    // A channel's new value depends on its old byte alone: two tables of 256 answers.
    std::uint8_t alpha[256], colour[256];
    for (int b = 0; b < 256; ++b) {
        alpha[b] = static_cast<std::uint8_t>(ClampByte(b + shade));
        colour[b] = static_cast<std::uint8_t>(ClampByte(b + delta));
    }
    // Truncating b + delta and clamping is, byte for byte, a saturated add or subtract of a
    // whole number; where both tables are checked to be one, 16 bytes are shaded at once.
    int alphaShift = 0, colourShift = 0;
    bool lanes = false;
#if defined(__SSE2__)
    lanes = !literal && SaturatedShift(alpha, alphaShift) && SaturatedShift(colour, colourShift);
    const auto bytesOf = [](int a, int c) {
        return _mm_set_epi8(
            static_cast<char>(c), static_cast<char>(c), static_cast<char>(c), static_cast<char>(a),
            static_cast<char>(c), static_cast<char>(c), static_cast<char>(c), static_cast<char>(a),
            static_cast<char>(c), static_cast<char>(c), static_cast<char>(c), static_cast<char>(a),
            static_cast<char>(c), static_cast<char>(c), static_cast<char>(c), static_cast<char>(a));
    };
    const __m128i add = bytesOf(std::max(alphaShift, 0), std::max(colourShift, 0));
    const __m128i sub = bytesOf(std::max(-alphaShift, 0), std::max(-colourShift, 0));
#endif
    constexpr long long kBandRows = 64;
    const long long rows = std::max(0LL, y1 - y0);
    RunTasks(workers, static_cast<int>((rows + kBandRows - 1) / kBandRows), [&](int band) {
        const long long end = std::min(y1, y0 + (band + 1) * kBandRows);
        for (long long y = y0 + band * kBandRows; y < end; ++y) {
            std::uint8_t* p = image.Pixel(static_cast<int>(x0), static_cast<int>(y));
            long long x = x0;
#if defined(__SSE2__)
            if (lanes)
                for (; x + 4 <= x1; x += 4, p += 16) {
                    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                                     _mm_subs_epu8(_mm_adds_epu8(v, add), sub));
                }
#endif
            for (; x < x1; ++x, p += 4) {
                p[0] = alpha[p[0]];
                p[1] = colour[p[1]];
                p[2] = colour[p[2]];
                p[3] = colour[p[3]];
            }
        }
    });
}

void CopyBytes(void* to, const void* from, std::size_t bytes, TWorkerPool* workers) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    if (workers == nullptr || bytes < 2 * kChunk) {
        std::memcpy(to, from, bytes);
        return;
    }
    RunTasks(workers, static_cast<int>((bytes + kChunk - 1) / kChunk), [&](int chunk) {
        const std::size_t at = static_cast<std::size_t>(chunk) * kChunk;
        std::memcpy(static_cast<char*>(to) + at, static_cast<const char*>(from) + at,
                    std::min(kChunk, bytes - at));
    });
}

void ClearBytes(void* to, std::size_t bytes, TWorkerPool* workers) {
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    if (workers == nullptr || bytes < 2 * kChunk) {
        std::memset(to, 0, bytes);
        return;
    }
    RunTasks(workers, static_cast<int>((bytes + kChunk - 1) / kChunk), [&](int chunk) {
        const std::size_t at = static_cast<std::size_t>(chunk) * kChunk;
        std::memset(static_cast<char*>(to) + at, 0, std::min(kChunk, bytes - at));
    });
}

void DrawHighlight(const TLensRenderState& state, int kind, const TImageView& image, std::uint32_t colour,
                   double declination, double intensity, double direction, double baseX, double baseY,
                   double reach, double size, double scaleX, double scaleY, double rotation) {
    if (!(size > 0)) return;
    const double d = std::cos(declination) * reach;
    const double x = baseX + d * scaleX * std::cos(direction);
    const double y = baseY + d * scaleY * std::sin(direction);
    double radius = size;
    switch (kind) {
    case kSpriteStar:
        rotation = rotation - direction;
        break;
    case kSpriteStarInvert:
        rotation = rotation + direction;
        break;
    case kSpriteStarStatic:
        break;
    default: // hot spot and window are round: no rotation, half the size
        rotation = 0;
        radius = size / 2;
        break;
    }
    PaintHighlightSprite(state, image, radius, x, y, rotation, intensity, colour, kind);
}

double WindowPaneWeight(int paneX, int paneY, double u, double v, double gap, double soft) {
    const double left = gap - 1 + paneX, right = paneX - gap;
    const double top = paneY + gap - 1, bottom = paneY - gap;
    if (u < left || u > right || v < top || v > bottom) return 0;
    double fu = 1, fv = 1;
    if (u < left + soft)
        fu = 1 - std::fabs(left + soft - u) / soft;
    else if (u > right - soft)
        fu = 1 - std::fabs(u - (right - soft)) / soft;
    if (v < top + soft)
        fv = 1 - std::fabs(top + soft - v) / soft;
    else if (v > bottom - soft)
        fv = 1 - std::fabs(v - (bottom - soft)) / soft;
    return static_cast<double>(0.7f) * fu * fv;
}

namespace {

double SpriteWeight(int kind, double u, double v, double cosR, double sinR, double soft) {
    switch (kind) {
    case kSpriteHotSpot: {
        const double s = std::pow(u * u + v * v, 0.2);
        return s < 1 ? 1 - s : 0;
    }
    case kSpriteStar:
    case kSpriteStarInvert:
    case kSpriteStarStatic: {
        double p = u * cosR - v * sinR;
        double q = u * sinR + v * cosR;
        p = p > 0 ? p - 1 : p + 1;
        q = q > 0 ? q - 1 : q + 1;
        const double t = p * p + q * q;
        return t >= 1 ? (t - 1) * (t - 1) : 0;
    }
    case kSpriteWindow: {
        static constexpr int kPanes[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& pane : kPanes) {
            const double w = WindowPaneWeight(pane[0], pane[1], u, v, static_cast<double>(0.1f), soft);
            if (w != 0) return w;
        }
        return 0;
    }
    default:
        return 0;
    }
}

/// Adds the sprite colour at weight w to a pixel; its alpha takes the largest of the results.
inline void AddSpriteColour(std::uint8_t* p, int red, int green, int blue, double w) {
    const int nr = ClampByte(red * w + p[1]);
    const int ng = ClampByte(green * w + p[2]);
    const int nb = ClampByte(blue * w + p[3]);
    p[1] = static_cast<std::uint8_t>(nr);
    p[2] = static_cast<std::uint8_t>(ng);
    p[3] = static_cast<std::uint8_t>(nb);
    p[0] = static_cast<std::uint8_t>(std::max({static_cast<int>(p[0]), nr, ng, nb}));
}

/// Per column of a sprite: u = -1 - frac / r + i / r and the products the weights take of it,
/// computed by the same expressions as per pixel.
struct TSpriteColumns {
    std::vector<double> U, UU, UCos, USin;
    /// The picture column of each index (trunc(left + i): two indices reach column 0 when
    /// the sprite starts left of the picture, and both paint it).
    std::vector<int> Column;
    /// Indices whose columns lie inside the picture: First .. Last - 1.
    std::size_t First = 0, Last = 0;

    bool Build(long long from, long long to, double left, double fracX, double r, double cosR, double sinR,
               int width) {
        // Absurdly wide sprites are clipped to the picture on every row anyway: no table.
        if (!(to > from) || to - from > (1LL << 20)) return false;
        const std::size_t n = static_cast<std::size_t>(to - from);
        try {
            U.resize(n), UU.resize(n), UCos.resize(n), USin.resize(n), Column.resize(n);
        } catch (const std::bad_alloc&) {
            return false; // the per-pixel walk needs no memory
        }
        First = n, Last = n;
        for (std::size_t k = 0; k < n; ++k) {
            const double i = static_cast<double>(from + static_cast<long long>(k));
            const double u = -1 - fracX / r + i / r;
            U[k] = u, UU[k] = u * u, UCos[k] = u * cosR, USin[k] = u * sinR;
            Column[k] = TruncToInt(left + i);
            if (Column[k] < 0) continue;
            if (Column[k] >= width) {
                Last = k;
                break;
            }
            if (First == n) First = k;
        }
        if (First > Last) First = Last;
        return true;
    }
};

#ifdef VT_LANES_AVX512
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
/// Indices k … k + 7 of a star row whose picture columns follow each other from p, each lane
/// with PaintStarRowLanes' operations in their order.
[[VT_TARGET_AVX512]] void PaintStarOctet(std::uint8_t* p, const TSpriteColumns& columns, std::size_t k, double vSin,
                                         double vCos, double gain, int red, int green, int blue) {
    using namespace avx512;
    const __m512d zero = _mm512_setzero_pd(), one = _mm512_set1_pd(1);
    __m512d sp = _mm512_sub_pd(_mm512_loadu_pd(&columns.UCos[k]), _mm512_set1_pd(vSin));
    __m512d sq = _mm512_add_pd(_mm512_loadu_pd(&columns.USin[k]), _mm512_set1_pd(vCos));
    sp = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(sp, zero, _CMP_GT_OQ), _mm512_add_pd(sp, one), _mm512_sub_pd(sp, one));
    sq = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(sq, zero, _CMP_GT_OQ), _mm512_add_pd(sq, one), _mm512_sub_pd(sq, one));
    const __m512d t = _mm512_add_pd(_mm512_mul_pd(sp, sp), _mm512_mul_pd(sq, sq));
    const __m512d excess = _mm512_sub_pd(t, one);
    const __m512d weight = _mm512_maskz_mul_pd(_mm512_cmp_pd_mask(t, one, _CMP_GE_OQ), excess, excess);
    __m512d w = _mm512_mul_pd(weight, _mm512_set1_pd(gain));
    w = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(w, zero, _CMP_LT_OQ), w, zero);
    w = _mm512_mask_blend_pd(_mm512_cmp_pd_mask(one, w, _CMP_LT_OQ), w, one);
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i byte = _mm256_set1_epi32(0xFF);
    __m256i result = _mm256_and_si256(pixels, byte);
    __m256i alpha = result;
    const int colour[3] = {red, green, blue};
    for (int ch = 0; ch < 3; ++ch) {
        const __m256i value =
            ClampBytes8(_mm512_add_pd(_mm512_mul_pd(_mm512_set1_pd(colour[ch]), w), ChannelPd8(pixels, ch + 1)));
        alpha = _mm256_max_epi32(alpha, value);
        result = _mm256_or_si256(result, _mm256_slli_epi32(value, 8 * (ch + 1)));
    }
    result = _mm256_or_si256(_mm256_andnot_si256(byte, result), alpha);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), result);
}
#pragma GCC diagnostic pop
#endif

#ifdef VT_LANES_AVX2
/// One row of a star sprite from the column tables: four indices at a time where their picture
/// columns follow each other, each lane with the operations of the scalar row. The colour is
/// always added: at a weight of 0 that leaves the channels as they were, as the scalar row does.
[[gnu::target("avx2")]] void PaintStarRowLanes(std::uint8_t* line, const TSpriteColumns& columns, double vSin,
                                               double vCos, double gain, int red, int green, int blue,
                                               bool octets) {
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1);
    const __m256d gains = _mm256_set1_pd(gain), sines = _mm256_set1_pd(vSin), cosines = _mm256_set1_pd(vCos);
    const __m256d colour[3] = {_mm256_set1_pd(red), _mm256_set1_pd(green), _mm256_set1_pd(blue)};
    std::size_t k = columns.First;
    while (k < columns.Last) {
        std::uint8_t* p = line + static_cast<std::ptrdiff_t>(columns.Column[k]) * 4;
#ifdef VT_LANES_AVX512
        if (octets && k + 8 <= columns.Last && columns.Column[k + 7] - columns.Column[k] == 7) {
            PaintStarOctet(p, columns, k, vSin, vCos, gain, red, green, blue);
            k += 8;
            continue;
        }
#else
        (void)octets;
#endif
        if (k + 4 > columns.Last || columns.Column[k + 3] - columns.Column[k] != 3) {
            // Two indices on column 0 at the left edge: one at a time, in order.
            const double sp0 = columns.UCos[k] - vSin, sq0 = columns.USin[k] + vCos;
            const double sp = sp0 > 0 ? sp0 - 1 : sp0 + 1, sq = sq0 > 0 ? sq0 - 1 : sq0 + 1;
            const double t = sp * sp + sq * sq;
            AddSpriteColour(p, red, green, blue, std::clamp((t >= 1 ? (t - 1) * (t - 1) : 0.0) * gain, 0.0, 1.0));
            ++k;
            continue;
        }
        __m256d sp = _mm256_sub_pd(_mm256_loadu_pd(&columns.UCos[k]), sines);
        __m256d sq = _mm256_add_pd(_mm256_loadu_pd(&columns.USin[k]), cosines);
        sp = _mm256_blendv_pd(_mm256_add_pd(sp, one), _mm256_sub_pd(sp, one), _mm256_cmp_pd(sp, zero, _CMP_GT_OQ));
        sq = _mm256_blendv_pd(_mm256_add_pd(sq, one), _mm256_sub_pd(sq, one), _mm256_cmp_pd(sq, zero, _CMP_GT_OQ));
        const __m256d t = _mm256_add_pd(_mm256_mul_pd(sp, sp), _mm256_mul_pd(sq, sq));
        const __m256d excess = _mm256_sub_pd(t, one);
        const __m256d weight = _mm256_blendv_pd(zero, _mm256_mul_pd(excess, excess), _mm256_cmp_pd(t, one, _CMP_GE_OQ));
        // std::clamp(w, 0, 1): below 0 gives 0, above 1 gives 1, anything else (NaN too) itself.
        __m256d w = _mm256_mul_pd(weight, gains);
        w = _mm256_blendv_pd(w, zero, _mm256_cmp_pd(w, zero, _CMP_LT_OQ));
        w = _mm256_blendv_pd(w, one, _mm256_cmp_pd(one, w, _CMP_LT_OQ));
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i result = _mm_and_si128(pixels, _mm_set1_epi32(0xFF));
        __m128i alpha = result;
        for (int ch = 0; ch < 3; ++ch) {
            const __m128i value = avx2::ClampBytes(_mm256_add_pd(_mm256_mul_pd(colour[ch], w), avx2::ChannelPd(pixels, ch + 1)));
            alpha = _mm_max_epi32(alpha, value);
            result = _mm_or_si128(result, _mm_slli_epi32(value, 8 * (ch + 1)));
        }
        result = _mm_or_si128(_mm_andnot_si128(_mm_set1_epi32(0xFF), result), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), result);
        k += 4;
    }
}
#endif

} // namespace

void PaintHighlightSprite(const TLensRenderState& state, const TImageView& image, double radius, double x,
                          double y, double rotation, double intensity, std::uint32_t colour, int kind) {
    const double r = radius;
    if (!(r > 0) || image.Empty()) return;
    const double left = x - r, top = y - r;
    const double fracX = FracToZero(left), fracY = FracToZero(top);
    const double cosR = std::cos(rotation), sinR = std::sin(rotation);
    const double soft = 1 / r;
    const double gain = intensity / 100;
    const int red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    const double side = 2 * r;
    // Skip straight to the first index that can land inside the picture.
    if (!(side < 4e18) || !(top < image.Height) || !(left < image.Width) || !(top + side > 0) ||
        !(left + side > 0))
        return;
    const long long j0 = top < -1 ? static_cast<long long>(std::floor(-top)) - 1 : 0;
    const long long i0 = left < -1 ? static_cast<long long>(std::floor(-left)) - 1 : 0;
    // Outside the hot spot's disc (u² + v² clearly above 1) the weight is 0 without the power:
    // such a pixel only takes the largest of its channels into its alpha.
    const bool skipDark = kind == kSpriteHotSpot && std::isfinite(gain) && !state.LiteralKernels;
    const long long iStart = std::max(0LL, i0), iEnd = static_cast<long long>(std::ceil(side));
    // The optimised rows take each column's u (and its products) from tables made once.
    TSpriteColumns columns;
    const bool tables =
        !state.LiteralKernels && columns.Build(iStart, iEnd, left, fracX, r, cosR, sinR, image.Width);
#ifdef VT_LANES_AVX2
    // Star rows in four lanes; the clip rectangle is checked per pixel by the scalar rows.
    const bool starLanes = tables && !state.HighlightClip && avx2::HasAvx2();
#ifdef VT_LANES_AVX512
    const bool starOctets = starLanes && !state.FourLanesOnly && avx512::HasAvx512();
#else
    const bool starOctets = false;
#endif
#endif
    // One row with the weight of column k given by weightAt(k, v, vv, vSin, vCos).
    const auto paintRow = [&](long long j, auto&& weightAt) {
        const int row = TruncToInt(top + static_cast<double>(j));
        if (row < 0 || row >= image.Height) return;
        if (state.HighlightClip && !(row > state.ClipRect.Y0 && row < state.ClipRect.Y1)) return;
        const double v = -1 - fracY / r + static_cast<double>(j) / r;
        const double vv = v * v, vSin = v * sinR, vCos = v * cosR;
        std::uint8_t* line = image.Row(row);
        for (std::size_t k = columns.First; k < columns.Last; ++k) {
            const int column = columns.Column[k];
            if (state.HighlightClip && !(column > state.ClipRect.X0 && column < state.ClipRect.X1)) continue;
            std::uint8_t* p = line + static_cast<std::ptrdiff_t>(column) * 4;
            const double w = std::clamp(weightAt(k, v, vv, vSin, vCos) * gain, 0.0, 1.0);
            if (w == 0) {
                // No colour to add: each channel keeps its byte, the alpha takes the largest.
                p[0] = std::max({p[0], p[1], p[2], p[3]});
                continue;
            }
            AddSpriteColour(p, red, green, blue, w);
        }
    };
    const auto paintFast = [&](long long jFrom, long long jTo) {
        for (long long j = jFrom; j < jTo; ++j) {
            if (TruncToInt(top + static_cast<double>(j)) >= image.Height) break;
            switch (kind) {
            case kSpriteHotSpot:
                paintRow(j, [&](std::size_t k, double, double vv, double, double) {
                    const double d = columns.UU[k] + vv;
                    if (skipDark && d > 1.0001) return 0.0;
                    const double s = std::pow(d, 0.2);
                    return s < 1 ? 1 - s : 0;
                });
                break;
            case kSpriteStar:
            case kSpriteStarInvert:
            case kSpriteStarStatic:
#ifdef VT_LANES_AVX2
                if (starLanes) {
                    const int row = TruncToInt(top + static_cast<double>(j));
                    if (row < 0 || row >= image.Height) break;
                    const double v = -1 - fracY / r + static_cast<double>(j) / r;
                    PaintStarRowLanes(image.Row(row), columns, v * sinR, v * cosR, gain, red, green, blue,
                                      starOctets);
                    break;
                }
#endif
                paintRow(j, [&](std::size_t k, double, double, double vSin, double vCos) {
                    double sp = columns.UCos[k] - vSin;
                    double sq = columns.USin[k] + vCos;
                    sp = sp > 0 ? sp - 1 : sp + 1;
                    sq = sq > 0 ? sq - 1 : sq + 1;
                    const double t = sp * sp + sq * sq;
                    return t >= 1 ? (t - 1) * (t - 1) : 0.0;
                });
                break;
            default:
                paintRow(j, [&](std::size_t k, double v, double, double, double) {
                    return SpriteWeight(kind, columns.U[k], v, cosR, sinR, soft);
                });
                break;
            }
        }
    };
    const auto paintRows = [&](long long jFrom, long long jTo) {
        if (tables) {
            paintFast(jFrom, jTo);
            return;
        }
        for (long long j = jFrom; j < jTo; ++j) {
            const int row = TruncToInt(top + static_cast<double>(j));
            if (row < 0) continue;
            if (row >= image.Height) break;
            if (state.HighlightClip && !(row > state.ClipRect.Y0 && row < state.ClipRect.Y1)) continue;
            const double v = -1 - fracY / r + static_cast<double>(j) / r;
            for (long long i = std::max(0LL, i0); i < side; ++i) {
                const int column = TruncToInt(left + static_cast<double>(i));
                if (column < 0) continue;
                if (column >= image.Width) break;
                if (state.HighlightClip && !(column > state.ClipRect.X0 && column < state.ClipRect.X1))
                    continue;
                const double u = -1 - fracX / r + static_cast<double>(i) / r;
                std::uint8_t* p = image.Pixel(column, row);
                if (skipDark && u * u + v * v > 1.0001) {
                    p[0] = std::max({p[0], p[1], p[2], p[3]});
                    continue;
                }
                const double w = std::clamp(SpriteWeight(kind, u, v, cosR, sinR, soft) * gain, 0.0, 1.0);
                AddSpriteColour(p, red, green, blue, w);
            }
        }
    };
    // Every pixel is painted on its own, so bands of rows may share the threads.
    const long long jStart = std::max(0LL, j0);
    const long long rows = static_cast<long long>(std::ceil(side)) - jStart;
    constexpr long long kBandRows = 32;
    if (state.LiteralKernels || state.Workers == nullptr || rows < 2 * kBandRows) {
        paintRows(jStart, static_cast<long long>(std::ceil(side)));
        return;
    }
    const long long end = std::min(rows, static_cast<long long>(image.Height) + 2) + jStart;
    const int bands = static_cast<int>((end - jStart + kBandRows - 1) / kBandRows);
    RunTasks(state.Workers, bands, [&](int band) {
        const long long from = jStart + band * kBandRows;
        paintRows(from, std::min(end, from + kBandRows));
    });
}
