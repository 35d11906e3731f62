// The eight-lane span kernel's exact shortcuts, checked over their whole domain.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "render/crystal/facet_pair_avx512.h"

#ifdef VT_LANES_AVX512
namespace {

// The target attribute enables the AVX-512 intrinsics for this function alone, so call it only
// after HasAvx512() has returned true. The unaligned load and store accept plain arrays.
[[gnu::target("avx512f,avx512dq,avx512vl,avx512bw,avx2")]] void ByteFractions(const int (&bytes)[8],
                                                                              double (&fractions)[8]) {
    _mm512_storeu_pd(fractions,
                     avx512::ByteFractions8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes))));
}

// Compares the representation, so even 0.0 and -0.0 count as different, which == would miss.
std::uint64_t Bits(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

} // namespace

TEST(FacetPairLanes, ByteFractionsAreTheQuotientsOfEveryByte) {
    if (!avx512::HasAvx512()) GTEST_SKIP() << "no AVX-512";
    // 32 batches of eight cover 0 to 255; the last holds 248 to 255.
    for (int first = 0; first < 256; first += 8) {
        int bytes[8];
        double fractions[8];
        for (int l = 0; l < 8; ++l)
            bytes[l] = first + l;
        ByteFractions(bytes, fractions);
        for (int l = 0; l < 8; ++l)
            EXPECT_EQ(Bits(fractions[l]), Bits(bytes[l] / 255.0)) << "byte " << bytes[l];
    }
}
#endif
