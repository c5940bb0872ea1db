#pragma once

#include "engine/dsp/FastApprox.h"
#include "engine/oscillators/VoiceLanes.h"

namespace tarnwell::oscillator
{
/** The shaped ("analog") saw and square of one voice: the numbers every
    kernel of the shaped path shares, and the voice worked out one sample at a
    time, as the other kernels must match it.

    The shaped saw starts from a PolyBLEP saw (the two-sample polynomial
    band-limited step of Välimäki and Huovilainen, "Antialiasing Oscillators in
    Subtractive Synthesis", IEEE Signal Processing Magazine, 2007), slews it
    with a one-pole low-pass, bends its top with a soft knee and saturates it;
    the shaped square overdrives that slewed saw into a square and slews the
    result with a pitch-dependent one-pole. Each voice ends in its own DC
    blocker. */
namespace shaped
{
    /** Pole of each voice's DC blocker, y = x - x[-1] + pole y[-1]: a corner
        near 17 Hz at 44.1 kHz. The output stage's DcBlocker has the same pole,
        but the two are tuned independently, so each names its own. */
    inline constexpr float voiceDcPole = 0.9975f;
    /** The saw's soft knee: above the knee u the ramp o becomes
        u + kneeDepth tanh (kneeDrive (o - u)), so it rises at most kneeDepth
        further and leaves the knee at slope kneeDepth x kneeDrive (0.864). */
    inline constexpr float kneeDepth = 0.18f;
    inline constexpr float kneeDrive = 4.8f;
    /** Peak level of the saw after its final tanh, and the square's after its slew. */
    inline constexpr float sawLevel = 0.96f;
    inline constexpr float squareLevel = 0.83f;
    /** The square's slew rate from the phase increment d:
        clamp (squareRatePerIncrement d + squareRateBase, squareRateMin, squareRateMax). */
    inline constexpr float squareRatePerIncrement = 34.0f;
    inline constexpr float squareRateBase = 0.075f;
    inline constexpr float squareRateMin = 0.025f;
    inline constexpr float squareRateMax = 0.62f;
    /** Level of the voices' sum before 1/sqrt (N). */
    inline constexpr float outputLevel = 0.82f;
    /** The frequency at which the pitch-dependent terms reach their end. */
    inline constexpr float fullPitch = 4500.0f;
} // namespace shaped

/** The shaping settings every voice shares for one sample. */
struct ShapeSettings
{
    float g;          // frequency / fullPitch, 0..1
    float h;          // condition, 0..1
    float slew;       // saw slew coefficient k
    float knee;       // saw knee u
    float sawOffset;  // saw bias before the final tanh
    float sawDrive;   // saw drive into the final tanh
    float squareBias; // offset of the slewed saw driven into a square
    float squareDrive;

    static ShapeSettings make (float frequency, float condition) noexcept
    {
        ShapeSettings s;
        s.g = clampNanSafe (frequency / shaped::fullPitch, 0.0f, 1.0f);
        s.h = clampNanSafe (condition, 0.0f, 1.0f);
        s.slew = clampNanSafe (0.72f - 0.2f * s.g + 0.06f * s.h, 0.08f, 0.94f);
        s.knee = 0.77f - 0.08f * s.h;
        s.sawOffset = 0.022f + 0.02f * s.h;
        s.sawDrive = 1.05f + 0.14f * s.h;
        s.squareBias = 0.02f + 0.025f * s.h + 0.018f * s.g;
        s.squareDrive = 6.4f - 0.75f * s.h;
        return s;
    }
};

/** The PolyBLEP residual at `phase` (0..1) for a step of -2 at the wrap:
    2t - t^2 - 1 with t = phase / increment just after the wrap, t^2 + 2t + 1
    with t = (phase - 1) / increment just before it, 0 elsewhere and for
    increment <= 0. */
inline double polyBlep (double phase, double increment) noexcept
{
    if (increment <= 0.0)
        return 0.0;

    if (phase < increment)
    {
        const double t = phase / increment;
        return 2.0 * t - t * t - 1.0;
    }

    if (phase > 1.0 - increment)
    {
        const double t = (phase - 1.0) / increment;
        return t * t + 2.0 * t + 1.0;
    }

    return 0.0;
}

/** The shaped square's slew rate at phase increment `increment`. */
inline float squareSlewRate (double increment) noexcept
{
    using namespace shaped;
    return clampNanSafe (squareRatePerIncrement * (float) increment + squareRateBase, squareRateMin, squareRateMax);
}

/** The saw's soft knee on the top of the ramp. */
inline float bendKnee (float o, const ShapeSettings& s) noexcept
{
    using namespace shaped;
    if (o > s.knee)
        o = s.knee + kneeDepth * approx::tanh (kneeDrive * (o - s.knee));
    return o;
}

/** One voice of the shaped path sample by sample, on voice v's lanes: the
    form every kernel of the path matches bit for bit, with the PolyBLEP
    residual in double as polyBlep() gives it. */
struct ShapedVoice
{
    VoiceLanes& voices;
    size_t v;

    /** The PolyBLEP saw slewed by the voice's one-pole; returns the slewed value. */
    float slewedSaw (double phase, double increment, const ShapeSettings& s) noexcept
    {
        const auto saw = (float) (2.0 * phase - 1.0 - polyBlep (phase, increment));
        float& state = voices.shapeSlew[v];
        state += (saw - state) * s.slew;
        return state;
    }

    /** The voice's DC blocker: y = x - x[-1] + voiceDcPole y[-1]. */
    float blockDc (float t) noexcept
    {
        const float y = t - voices.dcInput[v] + shaped::voiceDcPole * voices.dcOutput[v];
        voices.dcInput[v] = t;
        voices.dcOutput[v] = y;
        return y;
    }

    float saw (double phase, double increment, const ShapeSettings& s) noexcept
    {
        const float o = bendKnee (slewedSaw (phase, increment, s), s);
        return blockDc (shaped::sawLevel * approx::tanh ((o + s.sawOffset) * s.sawDrive));
    }

    /** The slewed saw overdriven into a square with a small offset, then
        slewed faster at higher pitch so the edges keep their shape across the
        range. */
    float square (double phase, double increment, const ShapeSettings& s) noexcept
    {
        const float o = slewedSaw (phase, increment, s);
        const float q = approx::tanh ((o + s.squareBias) * s.squareDrive);
        const float k2 = squareSlewRate (increment);
        float& state = voices.squareSlew[v];
        state += (q - state) * k2;
        return blockDc (shaped::squareLevel * state);
    }
};
} // namespace tarnwell::oscillator
