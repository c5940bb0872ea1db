#pragma once

#include "engine/oscillators/ShapedVoice.h"

namespace tarnwell::oscillator
{
/** The clamp of every voice's phase increment per sample. */
inline constexpr double minIncrement = 1.0e-7;
inline constexpr double maxIncrement = 0.45;

/** Phase increment of a voice of frequency ratio `ratio`: the ratio times the
    frequency in float, divided by the sample rate in double, clamped. */
inline double voiceIncrement (float ratio, float hz, double sampleRate) noexcept
{
    return clampNanSafe ((double) (ratio * hz) / sampleRate, minIncrement, maxIncrement);
}

/** The increments of the first `count` lanes (a whole number of groups) from
    their ratios, the frequency and the rate, with a multiply by the rate's
    reciprocal in double (within one unit in the last place of the division);
    for the shaped path their float copies and the shaped square's slew rates
    too. Whole groups only, so that the kernels' group reads of them are served
    straight from these stores. */
template <typename L, bool shapedPath>
[[gnu::always_inline]] inline void unisonIncrements (VoiceLanes& voices, int count, float frequency,
                                                     double sampleRate) noexcept
{
    using Float = typename L::Float;
    using Double = typename L::Double;
    using namespace shaped;
    Double perSample, lo, hi;
    L::broadcast (1.0 / sampleRate, perSample);
    L::broadcast (minIncrement, lo);
    L::broadcast (maxIncrement, hi);
    for (size_t i = 0; i < (size_t) count; i += L::width)
    {
        Float ratio, hz;
        L::load (voices.ratio.data() + i, ratio);
        L::broadcast (frequency, hz);
        hz = ratio * hz;
        Double increment[2];
        for (int h = 0; h < 2; ++h)
        {
            Double x, above, limited;
            L::widen (hz, h, x);
            x = x * perSample;
            L::greaterThan (x, lo, above);
            L::min (x, hi, limited);
            L::select (above, limited, lo, increment[h]);
            L::store (voices.increments.data() + i + (size_t) (h * L::width / 2), increment[h]);
        }
        if constexpr (shapedPath)
        {
            Float asFloat, rate, rateMin, rateMax;
            L::narrow (increment[0], increment[1], asFloat);
            L::store (voices.incrementsFloat.data() + i, asFloat);
            L::broadcast (squareRateMin, rateMin);
            L::broadcast (squareRateMax, rateMax);
            L::max (squareRatePerIncrement * asFloat + squareRateBase, rateMin, rate);
            L::min (rate, rateMax, rate);
            L::store (voices.squareRates.data() + i, rate);
        }
    }
}

/** unisonIncrements() one voice at a time, for builds without vector lanes:
    the division itself, so not the lane kernels' bits. */
inline void unisonIncrementsOneByOne (VoiceLanes& voices, float frequency, double sampleRate) noexcept
{
    for (size_t v = 0; v < (size_t) numLanes; ++v)
    {
        voices.increments[v] = voiceIncrement (voices.ratio[v], frequency, sampleRate);
        voices.squareRates[v] = squareSlewRate (voices.increments[v]);
    }
}
} // namespace tarnwell::oscillator
