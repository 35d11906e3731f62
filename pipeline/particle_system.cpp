/*
 * Rebuilds the whole particle history for each frame instead of keeping particles between frames.
 * DrawParticles steps through the birth times up to the current one, draws each particle's random
 * values, computes its state directly from its age and hands it to the visitor. Because the
 * generator is reseeded per frame, a particle keeps its look only while the number and order of
 * draws before it stay the same, so adding, removing or moving a draw changes the picture. Later
 * particles take the composite of the earlier ones as their input.
 */
#include "pipeline/particle_system.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "params/catalogue.h"
#include "params/settings.h"
#include "pipeline/frame_params.h"
#include "platform/sys/page_alloc.h"
#include "render/lens/primitives.h"

namespace {

// The float value nearest 0.1, in frames. It replaces an interval of zero or less, so a density of
// 1 gives about ten births per frame.
constexpr double kMinimumInterval = 0.10000000149011612;

struct TEmitter {
    double X = 0, Y = 0; ///< centre in pixels
    double Heading = 0;  ///< θ, radians
    double Length = 0;   ///< ℓ, pixels
};

// The centre is given in thousandths of the frame from its middle: 0 is the middle and 500 gives
// 0.5 + 0.5 = 1, the right or bottom edge. Length stays 0 here because the caller computes it
// differently for the current frame and for a birth time.
TEmitter EvaluateEmitter(const TLensSettings& s, double time, int width, int height) {
    TEmitter e;
    e.X = (EvaluateParam(s, kEmitterCenterX, time) * 0.001 + 0.5) * width;
    e.Y = (EvaluateParam(s, kEmitterCenterY, time) * 0.001 + 0.5) * height;
    e.Heading = (EvaluateParam(s, kEmitterDirection, time) + 90) * kDegreeRough;
    return e;
}

/// Adds (or, for a non-positive phase, subtracts) the advance, then removes whole turns toward zero.
double AdvancePhase(double phase, double age, double rate) {
    // With a positive rate, the sign of the starting phase sets the direction of motion for good:
    // at age 2 and rate 10, 350 becomes 370 and then 10, while -350 becomes -370 and then -10.
    phase = phase > 0 ? phase + age * rate : phase - age * rate;
    if (std::fabs(phase) > 360) phase = phase - std::trunc(phase / 360) * 360;
    return phase;
}

// Keeps the sign and leaves exactly 360 alone: 725 becomes 5 and -725 becomes -5.
double WrapTurns(double u) {
    return std::fabs(u) > 360 ? u - std::trunc(u / 360) * 360 : u;
}

/// (random % modulus) - half, the centred dispersion draw.
int CentredDraw(TRandomGenerator& random, int modulus) {
    // A modulus of 2000 gives -1000 to 999. The modulus must be positive.
    return random.Next() % modulus - modulus / 2;
}

/// The parameters read once per frame.
struct TParticleSetup {
    int XRotationType, YRotationType, ZRotationType, EmitterBehavior, EmitterSwing, LinkDepthToSize;
    int TypeDispersion, SkewType;
    double SwingRate, SwingReach, DepthRate, DepthReach;
    double SizeRate, InnerRate, ProportionRate, ColourRate, HeightRate;
    double Speed, Loft, SizeDispersion, InnerDispersion;
    double XAmplitude, XRate, YAmplitude, YRate, ZAmplitude, ZRate;
    double ProportionDispersion, ColourDispersion, BaseDispersion, BevelDispersion, HeightDispersion;
    double VertexDispersion, ZigZagDispersion, CubatureDispersion, AmplitudeDispersion;
    double SkewAmplitude, SkewRate;
    // Raw values of the dispersed parameters.
    double Size, InnerSize, Height, Proportion, Base, Bevel, ZigZag, Cubature, Amplitude, Skew;
};

// Everything is read at the current frame, not at a particle's birth, so animating one of these
// parameters changes all the particles already in flight together.
TParticleSetup EvaluateSetup(const TLensSettings& s, double t, int width) {
    auto p = [&](int index) { return EvaluateParam(s, index, t); };
    auto i = [&](int index) { return EvaluateParamInt(s, index, t); };
    TParticleSetup u;
    u.XRotationType = i(kXRotationType);
    u.YRotationType = i(kYRotationType);
    u.ZRotationType = i(kZRotationType);
    u.EmitterBehavior = i(kEmitterBehavior);
    u.EmitterSwing = i(kEmitterSwing);
    u.LinkDepthToSize = i(kLinkSwingDepthToSize);
    u.TypeDispersion = i(kObjectTypeDispersion);
    u.SkewType = i(kSkewType);
    u.Size = p(kSize);
    u.SwingRate = p(kSwingSpeed) * 10;
    // The reach is in pixels and grows with object size and frame width: amplitude 1, size 50 and
    // width 1000 give 100 pixels.
    u.SwingReach = p(kSwingAmplitude) * u.Size * width * 0.002;
    u.DepthRate = p(kDepthSwingSpeed) * 10;
    u.DepthReach = p(kDepthSwingAmplitude) * u.Size * width * 0.002;
    u.SizeRate = p(kSizeChangeSpeed) * 20;
    u.InnerRate = p(kInnerSizeChangeSpeed) * 20;
    u.ProportionRate = p(kProportionChangeSpeed) * 20;
    u.ColourRate = p(kColorChangeSpeed) * 20;
    u.HeightRate = p(kHeightChangeSpeed) * 20;
    // Pixels per frame, since ages are counted in frames: a speed of 1 at width 640 moves a
    // particle 20 pixels per frame.
    u.Speed = p(kSpeed) * width / 32;
    u.Loft = p(kLoftTime);
    u.SizeDispersion = p(kSizeDispersion);
    // Scaled to the 0 to 1000 range here, whereas the height and proportion dispersions get their
    // factor of 1000 in PlaceParticle.
    u.InnerDispersion = p(kInnerSizeDispersion) * 1000;
    u.XAmplitude = p(kXRotationAmplitude);
    u.XRate = p(kXRotationSpeed) * width / 3;
    u.YAmplitude = p(kYRotationAmplitude);
    u.YRate = p(kYRotationSpeed) * width / 3;
    u.ZAmplitude = p(kZRotationAmplitude);
    u.ZRate = p(kZRotationSpeed) * width / 3;
    u.ProportionDispersion = p(kProportionDispersion);
    u.ColourDispersion = p(kColorDispersion);
    u.BaseDispersion = p(kBaseDispersion);
    u.BevelDispersion = p(kBevelDispersion);
    u.HeightDispersion = p(kHeightDispersion);
    u.VertexDispersion = p(kVertexCountDispersion);
    u.ZigZagDispersion = p(kZigZagDispersion);
    u.CubatureDispersion = p(kCubatureDispersion);
    u.AmplitudeDispersion = p(kAmplitudeDispersion);
    u.SkewAmplitude = p(kSkewAmplitude);
    u.SkewRate = p(kSkewSpeed);
    u.InnerSize = p(kInnerSize);
    u.Height = p(kHeight);
    u.Proportion = p(kProportion);
    u.Base = p(kBase);
    u.Bevel = p(kBevel);
    u.ZigZag = p(kZigZag);
    u.Cubature = p(kCubature);
    u.Amplitude = p(kAmplitude);
    u.Skew = p(kSkew);
    return u;
}

// r is a raw draw that the caller takes even when the type is not dispersed, so switching
// dispersion on or off does not shift the later draws.
int ChooseType(int dispersion, int objectType, int r) {
    switch (dispersion) {
    case 0:
        return objectType; // Current Type
    case 1:                // All Types: the lenses Square to Rose, like Lens Only
    case 2:
        return r % 5 + kObjSquare; // Lens Only
    case 3:
        return r % 15 + kObjCube; // Crystalls Only: Cube to Resolit
    case 4:
        return r % 3 + kObjPrism; // Prisms Only: Prism to Prism Multi-Facet Bevel
    case 5:
        return r % 3 + kObjPyramid; // Pyramids Only: Pyramid to Pyramid Multi-Facet
    default:
        return objectType;
    }
}

/// Draws the per-particle values (steps after the type and the input) in their fixed order.
void PlaceParticle(TRandomGenerator& random, const TParticleSetup& u, const TObjectParams& single,
                   const TEmitter& emitter, double age, TObjectParams& o, double& depth) {
    constexpr double w = kDegreeRough;
    // Twelve phases, in this order.
    double phase[12];
    // Each phase lies in -360 to 359 degrees.
    for (double& ph : phase)
        ph = random.Next() % 720 - 360;
    double swing = phase[0], depthPhase = phase[1], sizePhase = phase[2], innerPhase = phase[3];
    double proportionPhase = phase[4], heightPhase = phase[5];
    double redPhase = phase[6], greenPhase = phase[7], bluePhase = phase[8];
    // The last three draws are not advanced with age. They become fixed angles in degrees for this
    // particle, so an amplitude of 0.5 and a draw of 200 give 100.
    const double qx = phase[9] * u.XAmplitude, qy = phase[10] * u.YAmplitude, qz = phase[11] * u.ZAmplitude;
    const double s = age;

    // Parameter and draw are both in thousandths: a base of 300, a dispersion of 0.2 and a draw of
    // 500 give 0.3 + 0.1 = 0.4.
    o.Base = std::clamp(CentredDraw(random, 2000) * u.BaseDispersion * 0.001 + u.Base * 0.001, 0.0, 1.0);
    o.Bevel = std::clamp(CentredDraw(random, 2000) * u.BevelDispersion * 0.001 + u.Bevel * 0.001, 0.0, 1.0);

    swing = AdvancePhase(swing, s, u.SwingRate);
    sizePhase = AdvancePhase(sizePhase, s, u.SizeRate);
    innerPhase = AdvancePhase(innerPhase, s, u.InnerRate);
    heightPhase = AdvancePhase(heightPhase, s, u.HeightRate);
    proportionPhase = AdvancePhase(proportionPhase, s, u.ProportionRate);
    redPhase = AdvancePhase(redPhase, s, u.ColourRate);
    greenPhase = AdvancePhase(greenPhase, s, u.ColourRate);
    bluePhase = AdvancePhase(bluePhase, s, u.ColourRate);
    depthPhase = AdvancePhase(depthPhase, s, u.DepthRate);

    o.InnerSize = std::clamp(std::cos(innerPhase * w) * u.InnerDispersion + u.InnerSize, 0.0, 1000.0);

    double size = u.Size;
    if (size != 0) size = size * (1 + 0.5 * u.SizeDispersion * std::cos(sizePhase * w));
    // A new particle grows linearly from nothing: with a loft time of 10 it has 40 percent of its
    // size at age 4. The test for a positive loft time also keeps the division away from zero.
    if (s < u.Loft && u.Loft > 0) size = size * (s / u.Loft);
    o.Size = size < 0 ? 0 : size;

    o.Height = std::clamp(std::cos(heightPhase * w) * u.HeightDispersion * 1000 + u.Height, 0.0, 1000.0);
    o.HeightFactor = o.Height * 0.001;
    o.Proportion = std::clamp(std::cos(proportionPhase * w) * u.ProportionDispersion * 1000 + u.Proportion,
                              -1000.0, 1000.0);

    const double channelPhase[3] = {redPhase, greenPhase, bluePhase};
    std::uint32_t colour = 0;
    for (int k = 0; k < 3; ++k) {
        const int c = static_cast<int>((single.LensColor >> (8 * k)) & 0xFF);
        // For a dispersion between 0 and 1 the wave can only darken a channel. With dispersion
        // 0.5, a sine of 0 and a channel value of 200, the result is (2 - 0.5) * 200 * 0.5 = 150.
        const int v =
            SaturateToInt32((2 - u.ColourDispersion * (std::sin(channelPhase[k] * w) + 1)) * c * 0.5);
        colour |= static_cast<std::uint32_t>(v & 0xFF) << (8 * k);
    }
    o.LensColor = colour;

    // When linked, depth uses the size phase, so depth and size reach their peaks together.
    const double psi = (u.LinkDepthToSize ? sizePhase : depthPhase) * w;
    const double h = std::cos(psi) * u.DepthReach;
    // Solids move in depth linearly, other objects by the square with the sign kept: h = -3 gives
    // -48 for a solid and -144 otherwise.
    depth = IsSolidObject(o.ObjectType) ? h * 16 : (h < 0 ? -(h * h * 16) : h * h * 16);

    const double gamma = swing * w;
    // The harmonic is an envelope over age, in radians: it falls from 1 to 0 at about 31 frames
    // and is back at 1 near 63.
    const double harmonic = std::fabs(std::cos(0.05 * s));
    double along = 0, across = 0;
    // Types 1 and 3 swing along the emitter line, while 2 and 4 add the sine across it and so
    // trace a circle. Types 3 and 4 shrink and regrow with the harmonic.
    switch (u.EmitterSwing) {
    case 1:
        along = u.SwingReach * std::cos(gamma);
        break;
    case 2:
        along = u.SwingReach * std::cos(gamma), across = u.SwingReach * std::sin(gamma);
        break;
    case 3:
        along = u.SwingReach * std::cos(gamma) * harmonic;
        break;
    case 4:
        along = u.SwingReach * std::cos(gamma) * harmonic;
        across = u.SwingReach * std::sin(gamma) * harmonic;
        break;
    default:
        break;
    }

    const double beta = single.RotationY;
    // Type 0 spins steadily, the others rock around the single object's angle. Y and Z rotations
    // are held in radians, so the degree values are converted before being added; X stays in
    // degrees here, and ApplyShapeTransform converts it for solids.
    if (u.YRotationType == 0) {
        const double turn = WrapTurns(qy + beta > 0 ? qy + s * u.YRate : qy - s * u.YRate);
        o.RotationY = beta + turn * kDegreeExact;
    } else {
        o.RotationY = beta + qy * std::sin(s * u.YRate * w) * kDegreeExact;
    }
    const double zeta = single.RotationZ;
    if (u.ZRotationType == 0) {
        const double turn = WrapTurns(qz + zeta > 0 ? qz + s * u.ZRate : qz - s * u.ZRate);
        o.RotationZ = zeta + turn * kDegreeExact;
    } else {
        o.RotationZ = zeta + qz * std::sin(s * u.ZRate * w) * kDegreeExact;
    }

    const double base = single.RotationX;
    switch (u.XRotationType) {
    case 0: {
        const double turn = WrapTurns(qx + base - 90 > 0 ? qx + s * u.XRate : qx - s * u.XRate);
        o.RotationX = base + turn;
        break;
    }
    case 1:
        o.RotationX = base + std::sin(s * u.XRate * w) * qx;
        break;
    case 2:
        o.RotationX = base + std::sin(s * u.XRate * w) * u.XAmplitude * 180;
        break;
    case 3:
        // Type 3 ties the X rotation to the emitter swing. On a circular swing the angle follows
        // the swing phase itself and the object's own angle is ignored.
        switch (u.EmitterSwing) {
        case 1:
            o.RotationX = base + u.XAmplitude * 180 * std::sin(std::fabs(swing) * w);
            break;
        case 3:
            o.RotationX = base + harmonic * std::sin(std::fabs(swing) * w) * u.XAmplitude * 180;
            break;
        case 2:
        case 4:
            o.RotationX = swing >= 0 ? swing + 90 : swing - 90;
            break;
        default:
            o.RotationX = base;
            break;
        }
        break;
    case 4:
        o.RotationX = base + emitter.Heading * kRadianRough;
        break;
    default:
        o.RotationX = base;
        break;
    }

    const double skewWave = std::sin(s * u.SkewRate);
    switch (u.SkewType) {
    case 0:
        // Only skew types 0 and 1 take a draw, so changing between them and the other types shifts
        // all the draws that follow, including those of later particles.
        o.Skew = CentredDraw(random, 2000) * u.SkewAmplitude + u.Skew;
        break;
    case 1:
        o.Skew = CentredDraw(random, 2000) * skewWave * u.SkewAmplitude + u.Skew;
        break;
    case 2:
        o.Skew = u.Skew + skewWave * u.SkewAmplitude * 1000;
        break;
    case 3:
        o.Skew = u.Skew + u.SkewAmplitude * skewWave * harmonic * 1000;
        break;
    case 4:
        // On a circular swing RotationX is the swing phase plus or minus 90, so this test comes
        // down to the sign of the phase: 30 gives 120 and lowers the skew, -30 gives -120 and
        // raises it.
        if (u.XRotationType == 3 && (u.EmitterSwing == 2 || u.EmitterSwing == 4)) {
            o.Skew = o.RotationX - 90 < 0 ? u.Skew + u.SkewAmplitude * 1000 : u.Skew - u.SkewAmplitude * 1000;
        } else {
            const double unit = u.XRotationType == 3 ? kDegreeExact : kDegreeRough;
            o.Skew = u.Skew - u.SkewAmplitude * std::sin((o.RotationX - 90) * unit) * 1000;
        }
        break;
    default:
        o.Skew = u.Skew;
        break;
    }

    // A line shorter than half a pixel has no positions to choose from: offset 0.
    const double rounded = std::trunc(emitter.Length + 0.5);
    // Drawn even when the line is too short to use it, which keeps the sequence independent of the
    // emitter width.
    const int draw = random.Next();
    // The upper bound keeps the conversion to int in range. A length of 100 gives 0 to 99, and
    // after half the length is taken off, -50 to 49.
    const int n = rounded >= 1 && rounded < 2147483647.0 ? draw % static_cast<int>(rounded) : 0;
    const double alongLine = n + along - std::trunc(emitter.Length * 0.5);
    const double forward = s * u.Speed + across;
    // Turns the position along the line and the distance travelled into frame coordinates. A
    // direction of 0 means a heading of about 90 degrees: the line then runs vertically and a
    // positive speed moves particles left.
    o.CenterX = alongLine * std::cos(emitter.Heading) - forward * std::sin(emitter.Heading) + emitter.X;
    o.CenterY = forward * std::cos(emitter.Heading) + alongLine * std::sin(emitter.Heading) + emitter.Y;

    // A dispersion of 1 shifts the count by -10 to 9.9. It is neither rounded nor limited here;
    // ApplyShapeTransform does that for clams and solids.
    o.VertexCount = (random.Next() % 200 - 100) * u.VertexDispersion * 0.1 + single.VertexCount;
    o.ZigZag =
        std::clamp(CentredDraw(random, 2000) * u.ZigZagDispersion * 0.001 + u.ZigZag * 0.001, 0.0, 1.0);
    o.Cubature = std::clamp(CentredDraw(random, 2000) * u.CubatureDispersion + u.Cubature, 0.0, 1000.0);
    o.Amplitude =
        std::clamp(CentredDraw(random, 2000) * u.AmplitudeDispersion * 0.001 + u.Amplitude * 0.01, 0.0, 1.0);
}

} // namespace

// A birth time after the current frame leaves nothing to draw: the visitor is not called and the
// result is still true.
bool DrawParticles(TRenderContext& context, const TParticleFrame& in, TParticleVisitor visit,
                   void* visitContext) {
    const TLensSettings& s = *in.Settings;
    TLensRenderState& state = context.State;
    TRandomGenerator& random = context.Random;
    const int width = in.Frame.Width, height = in.Frame.Height;
    const double t = in.CurrentFrame, duration = in.ClipLength;
    const std::size_t frameBytes =
        static_cast<std::size_t>(height) * static_cast<std::size_t>(in.Frame.Stride);
    const bool contour = state.QualityMode == -1;

    // Every particle takes and releases the same work pictures (copies, masks, maps): within
    // the frame they are handed on instead of being mapped and unmapped each time.
    const TPageReuseScope reuse;
    // Every work picture is taken before anything is drawn, so a failure leaves the output alone.
    // The frame copies are written whole before they are read.
    TPageBuffer<std::uint8_t> first = TPageBuffer<std::uint8_t>::ForOverwrite(frameBytes);
    TPageBuffer<std::uint8_t> original;
    TPageBuffer<double> depthBuffer;
    if (!first) return false;
    // P0 is read by the first particle only, which need not put it back: the same picture then
    // takes the copies of the composite (S) for the later ones.
    std::uint8_t* const scratch = contour ? nullptr : first.get();
    if (state.CutAlpha && !(original = TPageBuffer<std::uint8_t>::ForOverwrite(frameBytes))) return false;
    const bool useDepth = EvaluateParam(s, kZBuffer, t) != 0 && state.QualityMode == 1;
    // Four columns and four rows per pixel, so 1920 by 1080 needs 33,177,600 doubles, about 265
    // MB. Starting the product with size_t keeps it from overflowing int.
    const std::size_t depthCells = static_cast<std::size_t>(4) * width * 4 * static_cast<std::size_t>(height);
    if (useDepth && !(depthBuffer = TPageBuffer<double>(depthCells))) return false;

    // The first particle may overwrite its input, so it gets a copy; the source must stay intact
    // until it is saved as the original frame for the second particle.
    CopyBytes(first.get(), in.Frame.Input, frameBytes, state.Workers);
    if (useDepth) {
        // Filled once per frame rather than per particle, so all the particles share one depth
        // buffer.
        std::fill_n(depthBuffer.get(), depthCells, -1e38);
        state.ZBuffer = depthBuffer.get();
        state.ZColumns = 4 * width;
        state.ZRows = 4 * height;
    }

    const TParticleSetup setup = EvaluateSetup(s, t, width);
    TEmitter emitter = EvaluateEmitter(s, t, width, height);
    emitter.Length = EvaluateParam(s, kEmitterWidth, t) * (width + height) * 0.5;
    // One pixel is a single position, with offset 0.
    if (emitter.Length == 0) emitter.Length = 1;

    // A density of 0.9 over 300 frames gives 0.1 * 300 * 0.1 = 3 frames between births.
    double interval = (1 - EvaluateParam(s, kDensity, t)) * duration * 0.1;
    if (interval <= 0) interval = kMinimumInterval;

    TFrameBuffers frame = in.Frame;
    bool originalShown = false;
    int index = 0;
    // With a birth time of 0, an interval of 3 and t = 10, particles are born at 0, 3, 6 and 9 and
    // have ages 10, 7, 4 and 1.
    for (double e = EvaluateParam(s, kBirthTime, t) * duration; e <= t; ++index) {
        TObjectParams o = in.Single;
        o.ObjectType = ChooseType(setup.TypeDispersion, in.Single.ObjectType, random.Next());

        TEmitter at = emitter;
        if (setup.EmitterBehavior == 1) { // Free Flight: the emitter as it was when the particle left it
            at = EvaluateEmitter(s, e, width, height);
            at.Length =
                std::sqrt(EvaluateParam(s, kEmitterWidth, e) *
                          (static_cast<double>(width) * width + static_cast<double>(height) * height));
        }

        if (index == 0) {
            frame.Input = first.get();
        } else {
            // Copied once, when a second particle exists, because from then on the input is the
            // composite and no longer the plain source.
            if (state.CutAlpha && !originalShown) {
                std::memcpy(original.get(), in.Frame.Input, frameBytes);
                state.OriginalFrame = TImageView{original.get(), width, height, in.Frame.Stride};
                originalShown = true;
            }
            if (contour) {
                // In contour mode the particle reads and writes the same picture, so the input
                // must not be marked as disposable.
                frame.Input = frame.Destination;
            } else {
                CopyBytes(scratch, frame.Destination, frameBytes, state.Workers);
                frame.Input = scratch;
            }
        }

        // P0 and S are rewritten before anything reads them again; the destination is not.
        frame.InputDiscarded = frame.Input != frame.Destination;
        double depth = 0;
        PlaceParticle(random, setup, in.Single, at, t - e, o, depth);
        state.ObjectDepth = depth;
        frame.FirstObject = index == 0 ? 1 : 0;
        visit(visitContext, state, frame, o);

        const double next = e + interval;
        if (!(next > e)) break; // an interval too small to move time on would never end
        e = next;
    }

    // The buffers are freed on return, so the render state must let go of them first.
    state.OriginalFrame = TImageView{};
    state.ZBuffer = nullptr;
    state.ZColumns = state.ZRows = 0;
    return true;
}
