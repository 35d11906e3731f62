#pragma once
// The high-quality lens kernel four pixels of a row at a time (AVX2), or eight
// (AVX-512): the three channel taps, the alpha, the mirror and the window
// sprites, each lane with its own ring's factors. Every lane does
// RefractLensPixel's operations in its order, so the pixels are bit for bit
// those of the per-pixel kernel.
#include <cstdint>

#include "render/lens/deferred_refraction.h"
#include "render/lens/primitives.h"

class TLensLanes {
  public:
    /// The constants of one lens; rings are the deferred walk's factors (ring r at r - 1).
    TLensLanes(const TLensRenderState& state, const TRefractInput& refract, const TRingFactors* rings);

    /// True when the lanes give the kernel's bits here: high quality (not the literal
    /// kernels), no facet look-ups, no accumulate mode, a processor with AVX2.
    bool Usable() const { return Ready; }

    /// Refracts the pixels x0 .. x0 + count - 1 of output row y whose entry in ring is not 0
    /// (entry r: ring r's factors), as RefractLensPixel would.
    void RefractRow(const std::int32_t* ring, int x0, int count, int y) const;

    /// What every pixel of the lens shares.
    struct TSetup {
        const TRingFactors* Rings = nullptr;
        TImageView Output, Input, Mirror, Window;
        TWindowRect WindowRects[2];
        int WindowCount = 0;
        double CenterX = 0, CenterY = 0;         ///< the truncated lens centre
        double TrueCenterX = 0, TrueCenterY = 0; ///< centre plus its fraction
        double FracX = 0, FracY = 0;
        double Tint[3] = {0, 0, 0}; ///< per magnification slot: blue, red, green
        int TintAlpha = 0;          ///< the largest absolute tint, added to the alpha
        double HalfWidth = 0, HalfHeight = 0, OffsetX = 0, OffsetY = 0, Blend = 0;
        bool Tessellate = false, Screen = false, Thickness = false;
        /// Screen-mode factor of a mirror pixel by its brightest channel.
        double ScreenWeight[256] = {};
    };

  private:
    bool Ready = false;
    /// Eight pixels at a time (AVX-512); four without it or with FourLanesOnly.
    bool Octets = false;
    TSetup Setup;
};
