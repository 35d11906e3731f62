/*
 * Carries out the steps that surround and feed the drawing of a lens as a series of rings. Prepare
 * turns the object's settings into geometry, Acquire takes the buffers that geometry calls for,
 * and Decorate backs up the input and paints shadow and light sprites into it, so that the rings
 * refract them. SetRingFactors then sets each ring's magnifications in the shared render state,
 * either for immediate drawing or for a deferred pass that FinishRings resolves. ApplyRim merges
 * the masks and smooths the edge, and the destructor puts the input back.
 */
#include "render/lens/ring_lens_scheme.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "render/lens/pixel_math.h"

namespace {

constexpr double kPi = 3.141592653589793;
/// π as 3.141592, the value the band sprites are placed with.
constexpr double kPiShort = 3.141592;
/// 3.141592 / 180: lens rotations are converted with the short π.
constexpr double kDegreeShort = 0.01745328888888889;

} // namespace

// Kinds 1 to 5 use one sprite for both roles, while 6 to 17 index the table from zero: kind 8
// takes entry 2, {kSpriteHotSpot, kSpriteStar}.
TLightSprites SplitLightKind(int lightKind) {
    static constexpr TLightSprites kPairs[12] = {
        {kSpriteStar, kSpriteStarInvert},   {kSpriteStarInvert, kSpriteStar},
        {kSpriteHotSpot, kSpriteStar},      {kSpriteHotSpot, kSpriteStarInvert},
        {kSpriteWindow, kSpriteHotSpot},    {kSpriteWindow, kSpriteStar},
        {kSpriteWindow, kSpriteStarInvert}, {kSpriteWindow, kSpriteStarStatic},
        {kSpriteHotSpot, kSpriteWindow},    {kSpriteStar, kSpriteWindow},
        {kSpriteStarInvert, kSpriteWindow}, {kSpriteStarStatic, kSpriteWindow},
    };
    if (lightKind >= 1 && lightKind <= 5) return {lightKind, lightKind};
    if (lightKind >= 6 && lightKind <= 17) return kPairs[lightKind - 6];
    // Out-of-range kinds cannot come from the catalogue; a hot spot is harmless.
    return {kSpriteHotSpot, kSpriteHotSpot};
}

// A negative proportion squeezes the height and a positive one the width: -300 gives scaleY 0.8,
// and 300 gives scaleX 0.8. At 1500 or beyond either way the scale would reach zero or less, so it
// falls back to 1.
void ProportionScales(double proportion, double& scaleX, double& scaleY) {
    scaleX = 1, scaleY = 1;
    if (proportion < 0)
        scaleY = 1 + proportion / 1500;
    else if (proportion > 0)
        scaleX = 1 - proportion / 1500;
    if (scaleX <= 0 || scaleX > 1) scaleX = 1;
    if (scaleY <= 0 || scaleY > 1) scaleY = 1;
}

// Carries the lens's squeeze over to its sprites by rotation. With scaleX 0.8 and scaleY 1, no
// rotation gives hX 0.8 and hY 1; at 90 degrees hY comes out as 1.2 and is folded back to 0.8,
// since a sprite is squeezed but not stretched.
void SpriteScales(double scaleX, double scaleY, double sinT, double cosT, double& hX, double& hY) {
    hX = std::fabs((scaleY - 1) * sinT + (scaleX - 1) * cosT + 1);
    hY = std::fabs((scaleY - 1) * cosT - (scaleX - 1) * sinT + 1);
    if (hX > 1) hX = 2 - hX;
    if (hY > 1) hY = 2 - hY;
}

// For n from 0 to 1 the scale rises from 1 to 2 when the curvature is zero or more, and falls from
// 2 to 1 when it is negative. At n 0.5, curvature 0 gives 1.25 and curvature -1 gives 1.875.
double CurvedLookupScale(double n, double curvature) {
    return 1 + (curvature >= 0 ? std::pow(n, curvature + 2) : 1 - std::pow(n, 2 - curvature));
}

// Whole turns are dropped first, because the short π would add a small error for each one. 765
// becomes 45 and -400 becomes -40; exactly 360 is kept.
double LensRotation(double angleDegrees) {
    if (std::fabs(angleDegrees) > 360) angleDegrees -= std::trunc(angleDegrees / 360) * 360;
    return angleDegrees * kDegreeShort;
}

TRingLensScheme::TRingLensScheme(TLensRenderState& state, const TFrameBuffers& frame,
                                 const TObjectParams& object, const TLensShape& shape)
    : State(state), Frame(frame), Object(object), Shape(shape) {}

// Must succeed before the other steps run, as they read the geometry set here. Returns false when
// either picture is empty or the lens lies wholly beyond the frame.
bool TRingLensScheme::Prepare(double angleDegrees) {
    Contour = State.QualityMode == -1;
    const TImageView output = Frame.DestinationView(), input = Frame.InputView();
    if (output.Empty() || input.Empty()) return false;

    // Output initialisation.
    if (Frame.FirstObject) {
        // Done ahead of the off-frame test below, so a first object outside the frame still leaves
        // the output initialised for the objects after it.
        if (State.CutAlpha)
            ClearBytes(output.Pixels, output.Bytes(), State.Workers);
        else if (output.Pixels != input.Pixels) // two separate pictures: they cannot overlap
            CopyBytes(output.Pixels, input.Pixels, output.Bytes(), State.Workers);
    }

    // Tint: signed offsets around mid grey, or the raw colour for the contour.
    const std::uint32_t colour = Object.LensColor;
    // A channel of 255 becomes +128, 127 becomes 0 and 0 becomes -127; the contour keeps 0 to 255.
    const int offset = Contour ? 0 : 127;
    Refract.Tint[0] = static_cast<int>(colour & 0xFF) - offset;
    Refract.Tint[1] = static_cast<int>((colour >> 8) & 0xFF) - offset;
    Refract.Tint[2] = static_cast<int>((colour >> 16) & 0xFF) - offset;

    const double cx = Object.CenterX, cy = Object.CenterY;
    // The fraction keeps the sign of the coordinate: -3.25 gives -0.25.
    State.CenterFracX = cx - std::trunc(cx);
    State.CenterFracY = cy - std::trunc(cy);

    const double measure = Frame.Width * Object.Size * 0.0013 / Shape.MeasureDivisor;
    if (cx < -measure || cy < -measure || cx > Frame.Width + measure || cy > Frame.Height + measure)
        return false;
    // The floor of 1 keeps the division by M below defined and the M - 1 in Decorate from going
    // negative.
    M = measure < 1 ? 1 : measure;
    if (Shape.Band != TLensBand::None) {
        // The inner size counts in thousandths of the lens taken by the band: 250 leaves an inner
        // measure of 0.75 M. A Frame's opening is cut to whole pixels.
        InnerM = (1 - Object.InnerSize / 1000) * M;
        BandInner = Shape.Band == TLensBand::Frame ? std::trunc(InnerM) : InnerM;
    }

    // M cancels out, so a refraction setting of 40 gives 1.2 at any lens size.
    Refraction = (M * Object.Refraction * 0.005 + M) / M;
    CurvatureExp = Object.Curvature / Shape.CurvatureDivisor;
    Aberration = Object.Aberration / 1000;
    LightSize = Object.LightSize / 100;

    Theta = LensRotation(angleDegrees);
    SinT = std::sin(Theta), CosT = std::cos(Theta);
    ProportionScales(Object.Proportion, ScaleX, ScaleY);
    if (Shape.SignedSpriteScales)
        SpriteScales(ScaleX, ScaleY, SinT, CosT, HX, HY);
    else
        SpriteScales(ScaleX, ScaleY, std::fabs(SinT), std::fabs(CosT), HX, HY);

    Sprites = SplitLightKind(Object.LightKind);
    const double delta = Object.LightDirection;
    if (Shape.Band != TLensBand::None) {
        // Distance of the two light points from the centre, on opposite sides of it. With M 100
        // and BandInner 60 a Frame puts them at 80, the middle of its band, and other bands at 40.
        const double b = Shape.Band == TLensBand::Frame ? (M + BandInner) / 2 : (M + BandInner) / 4;
        P1X = cx + b * std::cos(delta), P1Y = cy + b * std::sin(delta);
        P2X = cx + b * std::cos(delta + kPiShort), P2Y = cy + b * std::sin(delta + kPiShort);
    }
    WindowHalf = M * State.HighlightSize / 4;
    HighQualityRim = State.QualityMode == 1 && State.CoverageAntialias;

    Refract.Output = output;
    Refract.Input = input;
    Refract.Accumulate = State.CutAlpha;
    Refract.CenterX = cx, Refract.CenterY = cy;
    Refract.Mirror.Image = Frame.MirrorView();
    Refract.Mirror.Blend = Object.Blend;
    Refract.Mirror.OffsetX = Object.OffsetX, Refract.Mirror.OffsetY = Object.OffsetY;
    return true;
}

// Call after Prepare, whose Contour, WindowHalf and HighQualityRim decide what is taken. The
// contour needs no backups or window sprite. False means that an allocation failed or a size was
// unusable, and the lens cannot be drawn.
bool TRingLensScheme::Acquire(const TRimLayout& rim, std::size_t extraDoubles) {
    if (!Contour) {
        const TImageView input = Frame.InputView();
        // Both copies are written whole in Decorate before anything reads them.
        Background = TPageBuffer<std::uint8_t>::ForOverwrite(input.Bytes());
        if (!Background) return false;
        if (!State.OriginalFrame.Empty()) {
            OriginalBackup = TPageBuffer<std::uint8_t>::ForOverwrite(State.OriginalFrame.Bytes());
            if (!OriginalBackup) return false;
        }
        // The sprite spans twice WindowHalf plus one pixel: 10.6 gives a side of 22. The minimum
        // of 1 keeps the allocation from being empty.
        const int side = std::max(1, 1 + TruncToInt(2 * WindowHalf));
        if (side > 46340) return false; // the sprite's bytes must fit an int stride
        Window = TPageBuffer<std::uint8_t>(static_cast<std::size_t>(side) * side * 4);
        if (!Window) return false;
        State.WindowSize = side;
    }
    Rim = rim;
    if (HighQualityRim && rim.Windowed && !State.LiteralKernels) {
        if (rim.MaskRows <= 0 || rim.Stride <= 0 || rim.CoverageRows <= 0) return false;
        const TImageView output = Frame.DestinationView();
        // A windowed rim stores only the part of the box inside the frame. Each coverage row is
        // fed by four mask rows, hence MaskRows / 4 here and 4 * rows below.
        MaskWindow = RimWindow(output.Width, output.Height, rim.Row0, rim.Col0, std::min(rim.BoxRows, rim.CoverageRows),
                               rim.BoxCols, std::min(rim.BoxRows, rim.MaskRows / 4), rim.ReduceCols, rim.Stride);
        if (MaskWindow.Empty()) return true; // nothing of the box inside the frame
        const int rows = static_cast<int>(MaskWindow.I1 - MaskWindow.I0);
        const int stride = static_cast<int>(MaskWindow.K1 - MaskWindow.K0);
        // Cleared on the render threads rather than by the allocator on this one.
        const std::size_t maskBytes = static_cast<std::size_t>(4 * rows) * stride;
        const std::size_t coverageBytes = static_cast<std::size_t>(rows) * stride;
        MaskBits = TPageBuffer<std::uint8_t>::ForOverwrite(maskBytes);
        Coverage = TPageBuffer<std::uint8_t>::ForOverwrite(coverageBytes);
        if (!MaskBits || !Coverage) return false;
        ClearBytes(MaskBits.get(), maskBytes, State.Workers);
        ClearBytes(Coverage.get(), coverageBytes, State.Workers);
        // The last two values place the window within the box, in mask rows and in bytes: with I0
        // at 3 the buffer's first row is mask row 12 of the box.
        Mask = TMaskTarget{MaskBits.get(), stride, 4 * rows, static_cast<int>(4 * MaskWindow.I0),
                           static_cast<int>(MaskWindow.K0)};
    } else if (HighQualityRim) {
        if (rim.MaskRows <= 0 || rim.Stride <= 0 || rim.CoverageRows <= 0) return false;
        // Cleared on the render threads rather than by the allocator on this one.
        const std::size_t maskBytes = static_cast<std::size_t>(rim.MaskRows) * rim.Stride;
        const std::size_t coverageBytes = static_cast<std::size_t>(rim.CoverageRows) * rim.Stride;
        MaskBits = TPageBuffer<std::uint8_t>::ForOverwrite(maskBytes);
        Coverage = TPageBuffer<std::uint8_t>::ForOverwrite(coverageBytes);
        if (!MaskBits || !Coverage) return false;
        ClearBytes(MaskBits.get(), maskBytes, State.Workers);
        ClearBytes(Coverage.get(), coverageBytes, State.Workers);
        Mask = TMaskTarget{MaskBits.get(), rim.Stride, rim.MaskRows};
    }
    if (extraDoubles > 0) {
        Scratch = TPageBuffer<double>(extraDoubles);
        if (!Scratch) return false;
        Extra = Scratch.get();
    }
    return true;
}

// Without a band, a wide sprite at half intensity goes on the side away from the light, then a
// smaller one at full intensity towards it. A band gets the same pair at each of its two light
// points. Decorate runs this on the input and, if there is one, on the original frame.
void TRingLensScheme::DrawPrimarySprites(const TImageView& image) const {
    const double cx = Object.CenterX, cy = Object.CenterY, delta = Object.LightDirection;
    const double declination = Object.LightDeclination, rotation = Object.HighlightRotation;
    const double intensity = Object.LightIntensity;
    const std::uint32_t colour = Object.LightColor;
    const int kind = Sprites.Primary;
    if (Shape.Band == TLensBand::None) {
        DrawHighlight(State, kind, image, colour, declination, intensity / 2, delta + kPi, cx, cy, M,
                      LightSize * M, HX, HY, rotation);
        DrawHighlight(State, kind, image, colour, declination, intensity, delta, cx, cy, M / 2,
                      LightSize * M / 4, HX, HY, rotation);
        return;
    }
    const double far = delta + kPiShort;
    DrawHighlight(State, kind, image, colour, declination, intensity / 2, far, P1X, P1Y, M, LightSize * M, HX,
                  HY, rotation);
    DrawHighlight(State, kind, image, colour, declination, intensity / 2, far, P2X, P2Y, M, LightSize * M, HX,
                  HY, rotation);
    const double reach = (M - BandInner) / 2, size = (M - BandInner) / 4 * LightSize;
    DrawHighlight(State, kind, image, colour, declination, intensity, delta, P1X, P1Y, reach, size, HX, HY,
                  rotation);
    DrawHighlight(State, kind, image, colour, declination, intensity, delta, P2X, P2Y, reach, size, HX, HY,
                  rotation);
}

// Needs the buffers from Acquire. The copies come first because the shading and sprites overwrite
// the input itself; ApplyRim later takes the untouched pixels from BackgroundCopy.
void TRingLensScheme::Decorate() {
    State.RimMeasure = M - 1;
    if (Contour) return;
    const TImageView input = Frame.InputView();
    const TImageView original = State.OriginalFrame;

    CopyBytes(Background.get(), input.Pixels, input.Bytes(), State.Workers);
    State.BackgroundCopy = TImageView{Background.get(), input.Width, input.Height, input.Stride};
    if (OriginalBackup) {
        CopyBytes(OriginalBackup.get(), original.Pixels, original.Bytes(), State.Workers);
        State.OriginalBackup =
            TImageView{OriginalBackup.get(), original.Width, original.Height, original.Stride};
    }
    // Set only once the copies are complete, so the destructor cannot restore from a buffer that
    // was never written.
    InputTouched = true;

    // Shadow around the lens, seen through the glass.
    const int cxi = TruncToInt(Object.CenterX), cyi = TruncToInt(Object.CenterY);
    const int half = TruncToInt(1.5 * M);
    const double shade = -Object.LightIntensity / 3;
    ShadeSquare(input, cxi, cyi, half, shade, State.Workers, State.LiteralKernels);
    if (!original.Empty()) ShadeSquare(original, cxi, cyi, half, shade, State.Workers, State.LiteralKernels);

    DrawPrimarySprites(input);
    if (!original.Empty()) DrawPrimarySprites(original);

    // The window sprite and where it lands on the lens.
    const int side = State.WindowSize;
    State.WindowImage = TImageView{Window.get(), side, side, side * 4};
    const double delta = Object.LightDirection;
    const double reach = Shape.Band == TLensBand::None ? M : (M - BandInner) / 2;
    // The window slides from its base point towards the light by this much, and by less the higher
    // the declination: at π/2 the cosine is zero and it stays on the base point.
    const double offset = std::cos(Object.LightDeclination) * reach * State.HighlightDeclination;
    const double shiftX = offset * HX * std::cos(delta), shiftY = offset * HY * std::sin(delta);
    const double ws = WindowHalf;
    const double baseX = Shape.Band == TLensBand::None ? Object.CenterX : P1X;
    const double baseY = Shape.Band == TLensBand::None ? Object.CenterY : P1Y;
    State.WindowRect =
        TWindowRect{baseX + shiftX - ws, baseY + shiftY - ws, baseX + shiftX + ws, baseY + shiftY + ws};
    if (Shape.Band != TLensBand::None) {
        State.SecondWindow = true;
        State.WindowRect2 =
            TWindowRect{P2X + shiftX - ws, P2Y + shiftY - ws, P2X + shiftX + ws, P2Y + shiftY + ws};
    }
    // The secondary sprite sits at the middle of its own small picture, with no declination or
    // reach, because WindowRect already carries the shift.
    DrawHighlight(State, Sprites.Secondary, State.WindowImage, Object.LightColor, 0, State.HighlightIntensity,
                  delta, ws, ws, 0, ws, HX, HY, Object.HighlightRotation);
}

// Call for each ring before its pixels are plotted, since the results live in the shared state and
// replace those of the ring before.
void TRingLensScheme::SetRingFactors(double n, double q, double dispersionRadius) {
    State.HighlightScale = CurvedLookupScale(n, State.HighlightCurvature);
    if (Frame.Mirror != nullptr) {
        // Other mirror models leave ThicknessWeight as it was.
        if (State.MirrorModel == 2 || State.MirrorModel == 3)
            State.ThicknessWeight = std::pow(n, State.ThicknessExponent);
        State.MirrorScale = CurvedLookupScale(n, Object.SourceCurvature);
    }
    double k = 1;
    // Channels are spread by powers of k: the first gets 1, the next k, the last k squared.
    // Aberration 0.1 at radius 10 gives k = 0.99 * 1.1 = 1.089; a radius of zero or less skips the
    // first factor, which would divide by it.
    if (Aberration != 0)
        k = (dispersionRadius > 0 ? 1 - Aberration / dispersionRadius : 1) * (1 + Aberration);
    const double c = CurvatureExp;
    // With q 0.5, an exponent of 0 gives 1.0 and an exponent of -1 gives 1 - 0.5^4 = 0.9375,
    // before Refraction multiplies it.
    const double t = c >= 0 ? std::pow(q, c + 1) + 0.5 : 1 - std::pow(q, 3 - c);
    const double blue = t * Refraction;
    Refract.Magnification[0] = blue;
    Refract.Magnification[1] = k * blue;
    Refract.Magnification[2] = k * k * blue;
    if (Refract.Deferred != nullptr) {
        // What the kernel reads of this ring, as the state holds it now.
        TRingFactors factors;
        for (int i = 0; i < 3; ++i)
            factors.Magnification[i] = Refract.Magnification[i];
        factors.HighlightScale = State.HighlightScale;
        factors.MirrorScale = State.MirrorScale;
        factors.ThicknessWeight = State.ThicknessWeight;
        Deferred.AddRing(factors);
    }
}

// Call after Prepare and before the first SetRingFactors, or the early rings would be missing from
// the store. When input and output share pixels, each plot changes what later ones read, so the
// work cannot be postponed. If Begin fails, Refract.Deferred stays null and the rings are not
// deferred.
void TRingLensScheme::DeferRefraction(int reach) {
    // Contour pixels keep the largest alpha they were given, so their order matters.
    if (Contour || State.LiteralKernels || Refract.Input.Pixels == Refract.Output.Pixels) return;
    const int cxi = TruncToInt(Object.CenterX), cyi = TruncToInt(Object.CenterY);
    const long long x0 = static_cast<long long>(cxi) - reach, y0 = static_cast<long long>(cyi) - reach;
    // The end is exclusive: centre 10 and reach 5 give columns 5 to 15. The sums are made in 64
    // bits so a large reach cannot overflow before clipping.
    const long long x1 = static_cast<long long>(cxi) + reach + 1,
                    y1 = static_cast<long long>(cyi) + reach + 1;
    const auto clip = [](long long v, int limit) {
        return static_cast<int>(std::clamp<long long>(v, 0, limit));
    };
    const TImageView& output = Refract.Output;
    if (Deferred.Begin(output, clip(x0, output.Width), clip(y0, output.Height), clip(x1, output.Width),
                       clip(y1, output.Height), State.Workers))
        Refract.Deferred = &Deferred;
}

// Call after the last ring and before the rim and the highlight sprites, which work on the output.
// The pointer is cleared first, so Resolve gets a Refract that no longer defers; without a
// deferred pass this does nothing.
void TRingLensScheme::FinishRings() {
    if (Refract.Deferred == nullptr) return;
    Refract.Deferred = nullptr;
    Deferred.Resolve(State, Refract);
}

int TRingLensScheme::MaskThreads(std::size_t rings) const {
    // With a depth buffer every plot tests and writes depths: the order of the rings matters.
    if (State.ZBuffer != nullptr || State.LiteralKernels || State.Workers == nullptr || rings < 64) return 1;
    return State.Workers->Threads();
}

// Returns parts + 1 bounds, part p being rings bounds[p] up to but not including bounds[p + 1].
// Rings 3, 2, 1, 0 cost 4, 3, 2, 1 by default; for two parts the sum passes half of 10 at the
// second ring, giving 0, 2, 4. Leftover parts are empty, and a costs list of another length is
// ignored.
std::vector<std::size_t> TRingLensScheme::SplitRings(const std::vector<double>& rings,
                                                     const std::vector<double>& costs, int parts) {
    const bool given = costs.size() == rings.size();
    const auto cost = [&](std::size_t i) { return given ? costs[i] : std::fabs(rings[i]) + 1; };
    double total = 0;
    for (std::size_t i = 0; i < rings.size(); ++i)
        total += cost(i);
    std::vector<std::size_t> bounds{0};
    double sum = 0;
    for (std::size_t i = 0; i < rings.size() && static_cast<int>(bounds.size()) < parts; ++i) {
        sum += cost(i);
        if (sum >= total * static_cast<double>(bounds.size()) / parts) bounds.push_back(i + 1);
    }
    while (static_cast<int>(bounds.size()) <= parts)
        bounds.push_back(rings.size());
    return bounds;
}

// One failed allocation returns an empty list and frees the masks already made, so a caller that
// asked for some must check the size.
std::vector<TPageBuffer<std::uint8_t>> TRingLensScheme::ThreadMasks(int count) const {
    std::vector<TPageBuffer<std::uint8_t>> masks;
    const std::size_t bytes = static_cast<std::size_t>(Mask.Rows) * static_cast<std::size_t>(Mask.Stride);
    for (int p = 0; p < count; ++p) {
        masks.push_back(TPageBuffer<std::uint8_t>::ForOverwrite(bytes));
        if (!masks.back()) return {};
        ClearBytes(masks.back().get(), bytes, State.Workers);
    }
    return masks;
}

// One mask fewer than parts, which leaves one part to plot into Mask itself: four parts get three.
// Held masks of the right number are handed on with their bits still in them, so they need merging
// later; otherwise they are merged now and cleared ones are made.
std::vector<TPageBuffer<std::uint8_t>> TRingLensScheme::TakeThreadMasks(int parts) {
    if (!HeldMasks.empty() && HeldMasks.size() == static_cast<std::size_t>(std::max(parts - 1, 0)))
        return std::move(HeldMasks);
    MergeHeldMasks();
    return ThreadMasks(parts - 1);
}

void TRingLensScheme::MergeHeldMasks() {
    if (HeldMasks.empty()) return;
    MergeMasks(HeldMasks);
    HeldMasks.clear();
}

// Each task owns 64 rows of the target, so no two tasks write the same byte; 200 rows make four
// bands, the last holding rows 192 to 199. Each extra mask must be as large as Mask.
void TRingLensScheme::MergeMasks(const std::vector<TPageBuffer<std::uint8_t>>& masks) {
    const int rowsPerBand = 64;
    const int bands = (Mask.Rows + rowsPerBand - 1) / rowsPerBand;
    RunTasks(State.Workers, bands, [&](int band) {
        const std::size_t from = static_cast<std::size_t>(band) * rowsPerBand * Mask.Stride;
        const std::size_t to =
            std::min(static_cast<std::size_t>(band + 1) * rowsPerBand, static_cast<std::size_t>(Mask.Rows)) *
            Mask.Stride;
        // Through local restrict pointers: a byte store may alias anything else, and the
        // compiler would reload the mask's pointer each byte instead of or-ing in lanes.
        std::uint8_t* __restrict target = Mask.Bits;
        for (std::size_t m = 0; m < masks.size(); ++m) {
            const std::uint8_t* __restrict extra = masks[m].get();
            for (std::size_t i = from; i < to; ++i)
                target[i] |= extra[i];
        }
    });
}

// Draws straight onto the output, so it belongs after the rings; sprites painted before them would
// be covered.
void TRingLensScheme::DrawHighlightTypeSprites() {
    if (Contour || State.HighlightType == 0) return;
    const TImageView output = Frame.DestinationView();
    const int kind = State.HighlightType;
    const std::uint32_t colour = Object.LightColor;
    const double delta = Object.LightDirection, rotation = Object.HighlightRotation;
    const double intensity = State.CorrectedShine;
    if (Shape.Band == TLensBand::None) {
        DrawHighlight(State, kind, output, colour, State.DeclinationCorrection, intensity, delta,
                      Object.CenterX, Object.CenterY, M / 2, M / 4 * State.CorrectedSize, HX, HY, rotation);
        return;
    }
    // The product stays in the render state until the driver rewrites it next frame.
    State.DeclinationCorrection = std::min(State.DeclinationCorrection * Object.LightDeclination, kPi / 2);
    const double reach = M - BandInner, size = (M - InnerM) / 4 * State.CorrectedSize;
    if (Shape.Band == TLensBand::Frame) {
        // The corners of the rotated square, whose largest value is the half-width of its bounding
        // box: at 45 degrees and M 100 it is 141. The clip box keeps a Frame's sprites within it.
        const double extent[4] = {(SinT + CosT) * M, (SinT - CosT) * M, (CosT - SinT) * M,
                                  -(SinT + CosT) * M};
        int e = TruncToInt(extent[0]);
        for (double v : extent)
            e = std::max(e, TruncToInt(v));
        const int cxi = TruncToInt(Object.CenterX), cyi = TruncToInt(Object.CenterY);
        State.ClipRect = TClipRect{cxi - e, cyi - e, cxi + e, cyi + e};
        State.HighlightClip = true;
    }
    DrawHighlight(State, kind, output, colour, State.DeclinationCorrection, intensity, delta, P1X, P1Y, reach,
                  size, HX, HY, rotation);
    DrawHighlight(State, kind, output, colour, State.DeclinationCorrection, intensity, delta, P2X, P2Y, reach,
                  size, HX, HY, rotation);
    // The clip applies to these two sprites alone; left on, it would still be set for later
    // highlights.
    State.HighlightClip = false;
}

// Works on the state passed in rather than the member, so a caller can use a separate state for
// each thread. Without a depth buffer the depth is 0.
void TRingLensScheme::SetRingDepth(TLensRenderState& state, double depth) const {
    state.CurrentDepth = state.ZBuffer != nullptr ? depth + state.ObjectDepth : 0;
}

void TRingLensScheme::SetMaskCenter(int maskX, int maskY) {
    State.MaskCenterX = Object.CenterX, State.MaskCenterY = Object.CenterY;
    if (State.ZBuffer != nullptr) State.MaskOriginX = maskX, State.MaskOriginY = maskY;
}

// The mask holds four rows per coverage row and two columns per byte, which the limits below
// follow: a stride of 50 bytes allows 100 columns.
void TRingLensScheme::ApplyRim(int reduceRows, int reduceCols, int row0, int col0, int rows, int cols) {
    if (!HighQualityRim) return;
    MergeHeldMasks();
    // Never read past the mask or the coverage buffer, whatever the shape asks for.
    reduceRows =
        std::min(reduceRows, std::min(Mask.Rows / 4, static_cast<int>(Coverage.size()) / Mask.Stride));
    rows = std::min(rows, static_cast<int>(Coverage.size()) / Mask.Stride);
    cols = std::min(cols, 2 * Mask.Stride);
    const TImageView output = Frame.DestinationView();
    if (State.LiteralKernels) {
        DownsampleMask(State, reduceRows, reduceCols, Mask.Stride, Mask.Bits, Coverage.get());
    } else {
        // Only the coverage the edge below reads: rows and column pairs inside the frame (a
        // lens hanging over the frame's edge reduces no mask beside it).
        const TRimWindow w =
            RimWindow(output.Width, output.Height, row0, col0, rows, cols, reduceRows, reduceCols, Mask.Stride);
        // Skips the part of the box outside the frame in both buffers. With row0 at -10, I0 is 10,
        // so reading starts at mask row 40 and writing at coverage row 10.
        if (!w.Empty())
            DownsampleMask(State, static_cast<int>(w.I1 - w.I0), static_cast<int>(2 * (w.K1 - w.K0)), Mask.Stride,
                           Mask.Bits + 4 * w.I0 * Mask.Stride + w.K0, Coverage.get() + w.I0 * Mask.Stride + w.K0);
    }
    ApplyCoverage(State, row0, rows, col0, cols, output, State.BackgroundCopy, Coverage.get(), Mask.Stride,
                  State.CutAlpha && Frame.FirstObject != 0);
}

// Uses the layout given to Acquire. A rim that was not windowed has buffers for the whole box and
// goes through the longer form.
void TRingLensScheme::ApplyRim() {
    if (!HighQualityRim) return;
    MergeHeldMasks();
    if (!Rim.Windowed || State.LiteralKernels) {
        ApplyRim(Rim.BoxRows, Rim.ReduceCols, static_cast<int>(Rim.Row0), static_cast<int>(Rim.Col0), Rim.BoxRows,
                 Rim.BoxCols);
        return;
    }
    // The window holds every row and column pair of the box that lies inside the frame, the
    // only ones the edge touches; the coverage beyond it would be reduced from bits never read.
    if (MaskWindow.Empty()) return;
    const int rows = static_cast<int>(MaskWindow.I1 - MaskWindow.I0);
    const int cols = static_cast<int>(2 * (MaskWindow.K1 - MaskWindow.K0));
    DownsampleMask(State, rows, cols, Mask.Stride, Mask.Bits, Coverage.get());
    // The buffers begin at the window's corner, so the position moves by the same amount: Row0 at
    // -10 with I0 at 10 lands on frame row 0.
    ApplyCoverage(State, static_cast<int>(Rim.Row0 + MaskWindow.I0), rows, static_cast<int>(Rim.Col0 + 2 * MaskWindow.K0),
                  cols, Frame.DestinationView(), State.BackgroundCopy, Coverage.get(), Mask.Stride,
                  State.CutAlpha && Frame.FirstObject != 0);
}

// Gives the coverage rows I0 to I1 and column pairs K0 to K1, ends exclusive and relative to the
// box, that lie inside the frame and within the given sizes. An end can fall below its start when
// the box misses the frame, so callers test Empty first.
TRimWindow RimWindow(int width, int height, long long row0, long long col0, int rows, int cols, int reduceRows,
                     int reduceCols, int stride) {
    TRimWindow w;
    w.I0 = std::max(0LL, -row0);
    w.I1 = std::min<long long>({reduceRows, rows, static_cast<long long>(height) - row0});
    // Only pairs wholly inside the frame count. With col0 at -5 the first is pair 3, frame columns
    // 1 and 2; with col0 at 91 and width 100 there are four, ending at column 98.
    w.K0 = std::max(0LL, (1 - col0) / 2);
    w.K1 = std::min<long long>({(cols + 1) / 2, (static_cast<long long>(width) - col0) / 2, (reduceCols + 1) / 2,
                                stride});
    return w;
}

// Undoes Decorate's painting, so the next user of the input finds its own pixels. If Prepare or
// Acquire failed, InputTouched is unset and the pictures are left alone.
TRingLensScheme::~TRingLensScheme() {
    if (InputTouched) {
        const TImageView input = Frame.InputView();
        // A particle's input is a work copy the driver overwrites or frees next.
        if (!Frame.InputDiscarded || State.LiteralKernels)
            CopyBytes(input.Pixels, Background.get(), input.Bytes(), State.Workers);
        if (OriginalBackup)
            CopyBytes(State.OriginalFrame.Pixels, OriginalBackup.get(), State.OriginalFrame.Bytes(),
                      State.Workers);
    }
    // These views point into buffers that this object owns and is about to free, so the state,
    // which outlives it, must not keep them.
    State.BackgroundCopy = TImageView{};
    State.OriginalBackup = TImageView{};
    State.WindowImage = TImageView{};
    State.WindowSize = 0;
    State.SecondWindow = false;
    State.HighlightClip = false;
    State.CenterFracX = 0, State.CenterFracY = 0;
}
