#pragma once
// Mask bits set four at a time: the window test and the byte offsets of
// TMaskBits::Plot in AVX2 lanes, the bytes then or-ed one by one. Callers check
// avx2::HasAvx2() and TFourBitPlotter::Fits first.
#include <cstdint>

#include "render/lens/lanes_avx2.h"
#include "render/lens/primitives.h"

#ifdef VT_LANES_AVX2
/// Sets the mask bits of up to four positions, as TMaskBits::Plot does for each: the bounds
/// tests and byte offsets in lanes (the mask is below 2 GiB, so offsets fit an int).
struct TFourBitPlotter {
    std::uint8_t* Bits;
    int Stride, Columns, Rows;
    int RowOrigin, ColumnOrigin; ///< of a window (0 for a whole mask)

    explicit TFourBitPlotter(const TMaskTarget& mask)
        : Bits(mask.Bits), Stride(mask.Stride),
          Columns(mask.Bits != nullptr && mask.Stride > 0 && mask.Rows > 0 ? 8 * mask.Stride : 0),
          Rows(Columns != 0 ? mask.Rows : 0), RowOrigin(mask.RowOrigin), ColumnOrigin(8 * mask.ByteOrigin) {}

    /// The window's first and last rows and columns (origin and size together) fit an int.
    static bool Fits(const TMaskTarget& mask) {
        return mask.Stride >= 0 && mask.Rows >= 0 && mask.RowOrigin >= 0 && mask.ByteOrigin >= 0 &&
               static_cast<long long>(mask.Stride) + mask.ByteOrigin < (1 << 27) &&
               static_cast<long long>(mask.Rows) + mask.RowOrigin < (1LL << 30) &&
               static_cast<long long>(mask.Stride) * mask.Rows < (1LL << 31);
    }

    /// The first `count` of four positions (rows and columns in lanes).
    [[gnu::target("avx2"), gnu::always_inline]] inline void Plot(__m128i rowAbs, __m128i colAbs, int count = 4) const {
        // Relative to the window; a lane far outside may wrap, but is tested before subtracting.
        const __m128i inWindow = _mm_and_si128(
            _mm_and_si128(_mm_cmpgt_epi32(colAbs, _mm_set1_epi32(ColumnOrigin - 1)),
                          _mm_cmpgt_epi32(_mm_set1_epi32(ColumnOrigin + Columns), colAbs)),
            _mm_and_si128(_mm_cmpgt_epi32(rowAbs, _mm_set1_epi32(RowOrigin - 1)),
                          _mm_cmpgt_epi32(_mm_set1_epi32(RowOrigin + Rows), rowAbs)));
        int plotted = avx2::BitsEpi32(inWindow) & ((1 << count) - 1);
        if (plotted == 0) return;
        const __m128i row = _mm_sub_epi32(rowAbs, _mm_set1_epi32(RowOrigin));
        const __m128i col = _mm_sub_epi32(colAbs, _mm_set1_epi32(ColumnOrigin));
        alignas(16) int offset[4], bit[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(offset),
                        _mm_add_epi32(_mm_mullo_epi32(row, _mm_set1_epi32(Stride)), _mm_srai_epi32(col, 3)));
        _mm_store_si128(reinterpret_cast<__m128i*>(bit),
                        _mm_sllv_epi32(_mm_set1_epi32(1), _mm_and_si128(col, _mm_set1_epi32(7))));
        for (; plotted != 0; plotted &= plotted - 1) {
            const int l = __builtin_ctz(static_cast<unsigned>(plotted));
            Bits[offset[l]] |= static_cast<std::uint8_t>(bit[l]);
        }
    }

    /// The first `count` of four positions given in arrays of four.
    [[gnu::target("avx2")]] void operator()(const int* rowsIn, const int* colsIn, int count) const {
        Plot(_mm_load_si128(reinterpret_cast<const __m128i*>(rowsIn)),
             _mm_load_si128(reinterpret_cast<const __m128i*>(colsIn)), count);
    }
};
#endif
