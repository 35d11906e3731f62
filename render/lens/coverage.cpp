// The 4 × 4 supersampled coverage mask: plotting with the depth test,
// reduction to 4-bit coverage and the antialiased edge it gives.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/lens/lanes_avx2.h"
#include "render/lens/pixel_math.h"
#include "render/lens/primitives.h"
#include "render/lens/worker_pool.h"

void BuildBitCountTable(TLensRenderState& state) {
    static constexpr std::uint16_t kNibbleBits[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};
    for (int b = 0; b < 256; ++b)
        state.BitCountTable[b] = static_cast<std::uint16_t>(kNibbleBits[b >> 4] * 256 + kNibbleBits[b & 15]);
}

void PlotMaskBit(TLensRenderState& state, int row, int col, const TMaskTarget& mask) {
    // Floor division: negative columns belong to the bytes left of the mask (an arithmetic
    // shift, which also takes the lowest int without overflowing).
    const int byte = col >> 3;
    const int bit = col & 7;
    if (state.ZBuffer != nullptr) {
        const long long zr =
            static_cast<long long>(row) + TruncToInt(4 * state.MaskCenterY) - state.MaskOriginY;
        const long long zc =
            static_cast<long long>(col) + TruncToInt(4 * state.MaskCenterX) - state.MaskOriginX;
        if (zr < 0 || zc < 0 || zr >= state.ZRows || zc >= state.ZColumns) return;
        double& stored = state.ZBuffer[zr * state.ZColumns + zc];
        if (state.CurrentDepth < stored) return;
        stored = state.CurrentDepth;
    }
    if (mask.Bits == nullptr || byte < 0 || byte >= mask.Stride || row < 0 || row >= mask.Rows) return;
    mask.Bits[static_cast<std::ptrdiff_t>(row) * mask.Stride + byte] |= static_cast<std::uint8_t>(1u << bit);
}

namespace {

/// Runs row(i) for i in 0 .. rows - 1. Every row reads and writes only its own bytes, so the
/// optimised path takes bands of rows on the render threads.
template <class Row> void ForRowBands(const TLensRenderState& state, int rows, Row&& row) {
    constexpr int kBandRows = 64;
    if (state.LiteralKernels || state.Workers == nullptr || rows < 2 * kBandRows) {
        for (int i = 0; i < rows; ++i)
            row(i);
        return;
    }
    RunTasks(state.Workers, (rows + kBandRows - 1) / kBandRows, [&](int band) {
        const int end = std::min(rows, (band + 1) * kBandRows);
        for (int i = band * kBandRows; i < end; ++i)
            row(i);
    });
}

#ifdef VT_LANES_AVX2
/// DownsampleMask's bytes 0 … k - 1 of one coverage row, 32 at a time: set bits counted per
/// nibble with a 16-entry table (BitCountTable holds the same counts), summed over the four
/// mask rows and capped at 15. Returns k.
[[gnu::target("avx2")]] int DownsampleRowLanes(const std::uint8_t* m0, const std::uint8_t* m1, const std::uint8_t* m2,
                                               const std::uint8_t* m3, std::uint8_t* c, int bytes) {
    const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1,
                                           2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0F), cap = _mm256_set1_epi8(15);
    int k = 0;
    for (; k + 32 <= bytes; k += 32) {
        __m256i even = _mm256_setzero_si256(), odd = _mm256_setzero_si256();
        for (const std::uint8_t* m : {m0, m1, m2, m3}) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + k));
            even = _mm256_add_epi8(even, _mm256_shuffle_epi8(table, _mm256_and_si256(v, low)));
            odd = _mm256_add_epi8(odd, _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(v, 4), low)));
        }
        // Each capped count fits a nibble, so the 16-bit shift moves no bit into the next byte.
        const __m256i packed =
            _mm256_or_si256(_mm256_slli_epi16(_mm256_min_epu8(odd, cap), 4), _mm256_min_epu8(even, cap));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(c + k), packed);
    }
    return k;
}
#endif

} // namespace

void DownsampleMask(const TLensRenderState& state, int rows, int cols, int stride, const std::uint8_t* mask,
                    std::uint8_t* coverage) {
    if (mask == nullptr || coverage == nullptr || rows <= 0 || cols <= 0 || stride <= 0) return;
    const int bytes = std::min((cols + 1) / 2, stride);
#ifdef VT_LANES_AVX2
    const bool lanes = !state.LiteralKernels && avx2::HasAvx2();
#endif
    ForRowBands(state, rows, [&](int i) {
        const std::uint8_t* m0 = mask + static_cast<std::ptrdiff_t>(4 * i) * stride;
        const std::uint8_t* m1 = m0 + stride;
        const std::uint8_t* m2 = m1 + stride;
        const std::uint8_t* m3 = m2 + stride;
        std::uint8_t* c = coverage + static_cast<std::ptrdiff_t>(i) * stride;
        int k = 0;
#ifdef VT_LANES_AVX2
        if (lanes) k = DownsampleRowLanes(m0, m1, m2, m3, c, bytes);
#endif
        for (; k < bytes; ++k) {
            const int sum = state.BitCountTable[m0[k]] + state.BitCountTable[m1[k]] +
                            state.BitCountTable[m2[k]] + state.BitCountTable[m3[k]];
            const int odd = std::min(sum >> 8, 15), even = std::min(sum & 0xFF, 15);
            c[k] = static_cast<std::uint8_t>(odd * 16 + even);
        }
    });
}

namespace {

void CoverPixel(std::uint8_t* lens, const std::uint8_t* background, int c, bool alphaOnly, bool accumulate) {
    if (c == 15) return;
    if (c == 0) {
        if (alphaOnly)
            lens[0] = 0;
        else
            std::copy(background, background + 4, lens);
        return;
    }
    if (alphaOnly) {
        lens[0] = static_cast<std::uint8_t>(c * 17);
        return;
    }
    const double e = c * 17 / 255.0;
    if (!(accumulate && background[0] == 0))
        for (int ch = 1; ch <= 3; ++ch)
            lens[ch] = static_cast<std::uint8_t>(ClampByte((1 - e) * background[ch] + e * lens[ch]));
    lens[0] = static_cast<std::uint8_t>(ClampByte((1 - e) * background[0] + e * lens[0]));
}

} // namespace

void ApplyCoverage(const TLensRenderState& state, int row0, int rows, int col0, int cols,
                   const TImageView& output, const TImageView& background, const std::uint8_t* coverage,
                   int coverageStride, bool alphaOnly) {
    if (output.Empty() || coverage == nullptr) return;
    if (!alphaOnly &&
        (background.Empty() || background.Width < output.Width || background.Height < output.Height))
        return;
    const bool accumulate = !state.OriginalFrame.Empty();
    // Pairs j = col0 + jb with 0 <= j < width - 1, jb even, below cols.
    const long long firstPair = col0 < 0 ? (-static_cast<long long>(col0) + 1) / 2 * 2 : 0;
    const long long endPair = std::min<long long>(cols, static_cast<long long>(output.Width) - 1 - col0);
    ForRowBands(state, rows, [&](int i) {
        const long long row = static_cast<long long>(row0) + i;
        if (row < 0 || row >= output.Height) return;
        const std::uint8_t* c = coverage + static_cast<std::ptrdiff_t>(i) * coverageStride;
        if (!state.LiteralKernels) {
            // Inside the lens the coverage runs full and around it empty: eight bytes (sixteen
            // pixels) at a time are passed over, or take the background whole.
            const int y = static_cast<int>(row);
            for (long long jb = firstPair; jb < endPair;) {
                const int x = static_cast<int>(col0 + jb);
                if (jb + 16 <= endPair) {
                    std::uint64_t run;
                    std::memcpy(&run, c + jb / 2, 8);
                    if (run == ~std::uint64_t{0}) {
                        jb += 16;
                        continue;
                    }
                    if (run == 0 && !alphaOnly) {
                        std::memcpy(output.Pixel(x, y), background.Pixel(x, y), 16 * 4);
                        jb += 16;
                        continue;
                    }
                }
                const std::uint8_t nibbles = c[jb / 2];
                const std::uint8_t* bg0 = alphaOnly ? nullptr : background.Pixel(x, y);
                CoverPixel(output.Pixel(x, y), bg0, nibbles & 15, alphaOnly, accumulate);
                CoverPixel(output.Pixel(x + 1, y), alphaOnly ? nullptr : bg0 + 4, nibbles >> 4, alphaOnly,
                           accumulate);
                jb += 2;
            }
            return;
        }
        for (int jb = 0; jb < cols; jb += 2) {
            const long long j = static_cast<long long>(col0) + jb;
            if (j < 0 || j >= output.Width - 1) continue;
            const std::uint8_t nibbles = c[jb / 2];
            const int x = static_cast<int>(j), y = static_cast<int>(row);
            const std::uint8_t* bg0 = alphaOnly ? nullptr : background.Pixel(x, y);
            CoverPixel(output.Pixel(x, y), bg0, nibbles & 15, alphaOnly, accumulate);
            CoverPixel(output.Pixel(x + 1, y), alphaOnly ? nullptr : bg0 + 4, nibbles >> 4, alphaOnly,
                       accumulate);
        }
    });
}
