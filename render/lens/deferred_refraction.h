#pragma once
// Refraction of a ring walk, one kernel call per pixel. The rings of a flat lens
// overlap (every half pixel, two-pixel-thick outlines), so the walk visits most
// pixels several times and the last ring to visit a pixel decides it: the lens
// kernel's result depends only on the input, the position and the ring's
// factors, never on what the pixel held before. The walk therefore only notes
// the last ring of every pixel of a box; Resolve then refracts each noted pixel
// once, in rows spread over the render threads, four pixels at a time where the
// lanes of lens_lanes.h give the kernel's bits. Pixels outside the box are
// refracted at once, in walk order, as the literal walk does.
#include <cstdint>
#include <vector>

#include "platform/sys/page_alloc.h"
#include "render/lens/image_view.h"
#include "render/lens/render_state.h"

class TWorkerPool;

struct TRefractInput;

/// What a ring hands the lens kernel besides the position.
struct TRingFactors {
    double Magnification[3] = {1, 1, 1};
    double HighlightScale = 1, MirrorScale = 1, ThicknessWeight = 1;
};

/// Pixel columns X0 .. X1 - 1 and rows Y0 .. Y1 - 1 of a deferred box.
struct TNoteWindow {
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
};

class TDeferredRefraction {
  public:
    /// Notes pixels of columns x0 .. x1 - 1 and rows y0 .. y1 - 1 of output (clipped to it).
    /// False when there is nothing to note or no memory: the walk then refracts at once.
    /// `workers` (may be null) share the clearing of the map.
    bool Begin(const TImageView& output, int x0, int y0, int x1, int y1, TWorkerPool* workers = nullptr);
    bool Active() const { return Map.get() != nullptr; }

    /// The factors of the next ring; the pixels noted from now on belong to it.
    void AddRing(const TRingFactors& factors);
    /// Notes pixel (x, y) for the current ring. False when the pixel lies in the output
    /// outside the box: the caller refracts it now.
    bool Note(int x, int y) { return NoteInto(Map.get(), Ring, x, y); }

    // Rings noted on several threads: each thread notes a run of consecutive rings into a map
    // of its own (the first into the box map), and the maps are merged in ring order.
    /// Note for ring `ring` (a number AddRing gave) into `map`, a map of the box.
    bool NoteInto(std::int32_t* map, std::int32_t ring, int x, int y) const {
        if (x < 0 || y < 0 || x >= OutputWidth || y >= OutputHeight) return true; // nothing to draw
        if (x < X0 || y < Y0 || x >= X1 || y >= Y1) return false;
        map[static_cast<std::size_t>(y - Y0) * static_cast<std::size_t>(X1 - X0) + (x - X0)] = ring;
        return true;
    }
    /// NoteInto for the pixels (xs[k], ys[k]), k < count, of one ring; beside(x, y) for each
    /// that lies in the output outside the box. The bounds sit in locals: a store through the
    /// map could alias them, and they would be reloaded after every note.
    template <class Beside>
    void NoteManyInto(std::int32_t* map, std::int32_t ring, const int* xs, const int* ys, int count,
                      Beside&& beside) const {
        std::int32_t* __restrict notes = map;
        const int width = OutputWidth, height = OutputHeight, x0 = X0, y0 = Y0, x1 = X1, y1 = Y1;
        const std::size_t boxWidth = static_cast<std::size_t>(x1 - x0);
        for (int k = 0; k < count; ++k) {
            const int x = xs[k], y = ys[k];
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            if (x < x0 || y < y0 || x >= x1 || y >= y1) {
                beside(x, y);
                continue;
            }
            notes[static_cast<std::size_t>(y - y0) * boxWidth + static_cast<std::size_t>(x - x0)] = ring;
        }
    }
    std::int32_t* Notes() const { return Map.get(); }
    /// Where pixel (x, y) of the box sits in a map of the box.
    std::size_t NoteIndex(int x, int y) const { return NoteRowOffset(y) + NoteColumnOffset(x); }
    /// NoteIndex in its two parts, for walks that share a row or a column among many notes.
    std::size_t NoteRowOffset(int y) const {
        return static_cast<std::size_t>(y - Y0) * static_cast<std::size_t>(X1 - X0);
    }
    std::size_t NoteColumnOffset(int x) const { return static_cast<std::size_t>(x - X0); }
    /// The grid coordinates g (half pixels about a doubled centre c) whose pixel
    /// trunc((g + c) / 2) falls in the box's columns (its rows when !columns): g0 .. g1.
    void BoxGridRange(long long c, bool columns, long long& g0, long long& g1) const {
        const int lo = columns ? X0 : Y0, hi = columns ? X1 : Y1;
        g0 = lo == 0 ? -c - 1 : 2LL * lo - c;
        g1 = 2LL * hi - 1 - c;
    }
    std::int32_t CurrentRing() const { return Ring; }
    /// The output's columns and rows as a window.
    TNoteWindow Output() const { return TNoteWindow{0, 0, OutputWidth, OutputHeight}; }
    /// Whether columns x0 .. x1 - 1 and rows y0 .. y1 - 1 all lie inside the output.
    bool InsideOutput(long long x0, long long y0, long long x1, long long y1) const {
        return x0 >= 0 && y0 >= 0 && x1 <= OutputWidth && y1 <= OutputHeight;
    }
    /// Whether every pixel of columns x0 .. x1 - 1 and rows y0 .. y1 - 1 inside the output is noted
    /// (none would have to be refracted at once).
    bool Covers(long long x0, long long y0, long long x1, long long y1) const;
    /// A zeroed map of the box (empty when there is no memory), cleared on `workers` when given.
    TPageBuffer<std::int32_t> NewNotes(TWorkerPool* workers = nullptr) const;
    /// A map of the box zeroed only inside `window` (clipped to the box; the rest unspecified),
    /// for rings whose notes all fall in the window.
    TPageBuffer<std::int32_t> NewNotes(const TNoteWindow& window) const;
    /// Takes the notes of another map of the box: each pixel keeps the larger ring, the later one.
    void MergeLargerNotes(const std::int32_t* other, const TLensRenderState& state);
    /// The same for a map from NewNotes(window), inside the window.
    void MergeLaterNotes(const std::int32_t* later, const TLensRenderState& state, const TNoteWindow& window);
    /// The whole box as a window.
    TNoteWindow Box() const { return TNoteWindow{X0, Y0, X1, Y1}; }

    /// Refracts every noted pixel with its last ring's factors (state supplies everything
    /// else, as during the walk) and forgets them.
    void Resolve(const TLensRenderState& state, const TRefractInput& refract);

  private:
    TPageBuffer<std::int32_t> Map; ///< ring + 1 per box pixel, 0 where no ring came
    std::vector<TRingFactors> Rings;
    std::int32_t Ring = 0;
    int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    int OutputWidth = 0, OutputHeight = 0;
};
