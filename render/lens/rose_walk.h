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

    /// Whether a ring's offsets come in batches (or eights) rather than one by one.
    bool InEights(int radius) const {
#ifdef VT_LANES_AVX2
        return UseLanes && Lanes.Takes(radius);
#else
        (void)radius;
        return false;
#endif
    }

    /// The offsets of ring `radius`: where InEights(radius), emitBatch(dx, dy, count) takes
    /// those of `count` points in walk order, eight per point (arrays of 8·count, 32-byte
    /// aligned); otherwise emit(dx, dy) takes them one by one.
    template <class Emit, class EmitBatch>
    void RingBatches(int radius, Emit&& emit, EmitBatch&& emitBatch) const {
        if (Literal) return WalkRoseRingLiteral(radius, Petals, Scales, emit);
#ifdef VT_LANES_AVX2
        if (InEights(radius)) return LaneRing(radius, emitBatch);
#endif
        WalkRoseRing(radius, Petals, Scales, emit);
    }

    /// As RingBatches, with emitEight(dx, dy) taking one point's eight offsets at a time.
    template <class Emit, class EmitEight> void Ring(int radius, Emit&& emit, EmitEight&& emitEight) const {
        RingBatches(radius, emit, [&](const int* dx, const int* dy, int count) {
            for (int i = 0; i < count; ++i)
                emitEight(dx + 8 * i, dy + 8 * i);
        });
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
    template <class EmitBatch> void LaneRing(int radius, EmitBatch& emitBatch) const {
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
                int* dx = batch.Dx + 8 * i;
                int* dy = batch.Dy + 8 * i;
                if (batch.Y[i] == 0) {
                    int k = 0;
                    rose_detail::EmitAxisImages(hx, hy, Petals, Scales,
                                                [&](int x, int y) { dx[k] = x, dy[k++] = y; });
                } else if (batch.Open[i] != 0) {
                    rose_detail::CloseOpenImages(Lanes, hx, hy, batch.Open[i], dx, dy);
                }
            }
            emitBatch(static_cast<const int*>(batch.Dx), static_cast<const int*>(batch.Dy), batch.Count);
            batch.Count = 0;
        };
        rose_detail::WalkOctantByDifferences(radius, [&](int x, int y) {
            batch.X[batch.Count] = x, batch.Y[batch.Count] = y;
            if (++batch.Count == rose_detail::TRoseBatch::kPoints) flush();
        });
        if (batch.Count != 0) flush();
    }
#endif
};
