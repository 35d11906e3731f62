#pragma once
// One Rose's ring walks: the literal reference, or the fastest walk this processor
// has, chosen once per lens. Every walk hands the same offsets in the same order.
#include "render/lens/rose_lanes.h"
#include "render/lens/rose_lanes_avx512.h"
#include "render/lens/rose_points.h"

class TRoseWalk {
public:
    /// marginScale widens (or, in tests, takes away) the lanes' margin; 1 keeps the walk exact.
    TRoseWalk(const TPetals& petals, const TRoseScales& scales, bool literal, bool fourLanesOnly,
              double marginScale = 1)
        : Petals(petals), Scales(scales), Literal(literal)
#ifdef VT_LANES_AVX2
          ,
          Lanes(petals, scales, marginScale), UseLanes(!literal && avx2::HasAvx2())
#endif
    {
#ifdef VT_LANES_AVX512
        EightLanes = UseLanes && !fourLanesOnly && avx512::HasAvx512();
#else
        (void)fourLanesOnly;
#endif
    }

    /// Whether Ring hands an off-axis point's eight offsets to emitEight at once.
    bool InEights(int radius) const {
#ifdef VT_LANES_AVX2
        return UseLanes && Lanes.Takes(radius);
#else
        (void)radius;
        return false;
#endif
    }

    /// The offsets of ring `radius`: emitEight(dx, dy) takes an off-axis point's eight (arrays
    /// of eight, 32-byte aligned) where InEights(radius), emit(dx, dy) every other one.
    template <class Emit, class EmitEight> void Ring(int radius, Emit&& emit, EmitEight&& emitEight) const {
        if (Literal) return WalkRoseRingLiteral(radius, Petals, Scales, emit);
#ifdef VT_LANES_AVX2
        if (InEights(radius)) return LaneRing(radius, emit, emitEight);
#endif
        WalkRoseRing(radius, Petals, Scales, emit);
    }

    template <class Emit> void Ring(int radius, Emit&& emit) const {
        Ring(radius, emit, [&](const int* dx, const int* dy) {
            for (int i = 0; i < 8; ++i)
                emit(dx[i], dy[i]);
        });
    }

private:
    TPetals Petals;
    TRoseScales Scales;
    bool Literal;
#ifdef VT_LANES_AVX2
    rose_detail::TRoseLanes Lanes;
    bool UseLanes;
#endif
    bool EightLanes = false;

#ifdef VT_LANES_AVX2
    /// The octant's points a batch at a time, so that the lanes run full.
    template <class Emit, class EmitEight> void LaneRing(int radius, Emit& emit, EmitEight& emitEight) const {
        const double margin = Lanes.Margin(radius);
        rose_detail::TRoseBatch batch;
        auto flush = [&] {
            for (int i = batch.Count; i % 8 != 0; ++i)
                batch.X[i] = batch.Y[i] = 0;
#ifdef VT_LANES_AVX512
            if (EightLanes)
                rose_detail::BatchOffsetsAvx512(Lanes, margin, batch);
            else
#endif
                rose_detail::BatchOffsetsAvx2(Lanes, margin, batch);
            for (int i = 0; i < batch.Count; ++i) {
                const double hx = batch.X[i] / 2.0, hy = batch.Y[i] / 2.0;
                if (batch.Y[i] == 0) {
                    rose_detail::EmitAxisImages(hx, hy, Petals, Scales, emit);
                    continue;
                }
                int* dx = batch.Dx + 8 * i;
                int* dy = batch.Dy + 8 * i;
                if (batch.Open[i] != 0) rose_detail::CloseOpenImages(Lanes, hx, hy, batch.Open[i], dx, dy);
                emitEight(static_cast<const int*>(dx), static_cast<const int*>(dy));
            }
            batch.Count = 0;
        };
        WalkCircleOctant(radius, [&](int x, int y) {
            batch.X[batch.Count] = x, batch.Y[batch.Count] = y;
            if (++batch.Count == rose_detail::TRoseBatch::kPoints) flush();
            return true;
        });
        if (batch.Count != 0) flush();
    }
#endif
};
