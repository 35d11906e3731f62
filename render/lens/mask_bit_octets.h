#pragma once
// Mask bits set eight at a time: TFourBitPlotter's window test and byte offsets in
// one AVX-512 register, then eight ors without a branch. A position beside the
// window ors nothing (0) into the mask's first byte: from one ring point to the
// next the lanes that plot change unpredictably, and a mispredicted loop over them
// costs more than the idle ors. Callers check avx512::HasAvx512() and
// TFourBitPlotter::Fits first.
#include <cstdint>

#include "render/lens/lanes_avx512.h"
#include "render/lens/mask_bit_lanes.h"

#if defined(VT_LANES_AVX2) && defined(VT_LANES_AVX512)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

/// Eight positions (rows and columns in lanes) into the mask, as TFourBitPlotter::Plot sets
/// each of them.
[[VT_TARGET_AVX512]] inline void PlotEightBits(const TFourBitPlotter& p, __m256i row, __m256i col) {
    if (p.Columns == 0) return; // no mask: nothing to or into
    // As TFourBitPlotter::Plot: a lane far outside may wrap, but is tested before subtracting.
    const __mmask8 inside = _mm256_cmpgt_epi32_mask(col, _mm256_set1_epi32(p.ColumnOrigin - 1)) &
                            _mm256_cmpgt_epi32_mask(_mm256_set1_epi32(p.ColumnOrigin + p.Columns), col) &
                            _mm256_cmpgt_epi32_mask(row, _mm256_set1_epi32(p.RowOrigin - 1)) &
                            _mm256_cmpgt_epi32_mask(_mm256_set1_epi32(p.RowOrigin + p.Rows), row);
    const __m256i r = _mm256_sub_epi32(row, _mm256_set1_epi32(p.RowOrigin));
    const __m256i c = _mm256_sub_epi32(col, _mm256_set1_epi32(p.ColumnOrigin));
    alignas(32) int offset[8], bit[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(offset),
                       _mm256_maskz_add_epi32(inside, _mm256_mullo_epi32(r, _mm256_set1_epi32(p.Stride)),
                                              _mm256_srai_epi32(c, 3)));
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(bit),
        _mm256_maskz_sllv_epi32(inside, _mm256_set1_epi32(1), _mm256_and_si256(c, _mm256_set1_epi32(7))));
    for (int l = 0; l < 8; ++l)
        p.Bits[offset[l]] |= static_cast<std::uint8_t>(bit[l]);
}

#pragma GCC diagnostic pop
#endif
