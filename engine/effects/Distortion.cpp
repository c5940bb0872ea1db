/*
 * Sets the rate and clears the channel states, and turns the drive, tone and decibel settings into
 * the makeup gain, low-pass coefficient and linear level that the stage's setters take.
 */
#include "engine/effects/Distortion.h"

#include <juce_core/juce_core.h>

namespace tarnwell
{
void Distortion::prepare (double newSampleRate) noexcept
{
    setSampleRate (newSampleRate);
    reset();
}

void Distortion::reset() noexcept
{
    toneState.fill (0.0f);
    dcInput.fill (0.0f);
    dcOutput.fill (0.0f);
}

float Distortion::makeupFor (int type, float drive) noexcept
{
    float g = 0.88f;

    if (type == (int) Type::fold || type == (int) Type::fuzz || type == (int) Type::hardClip)
        g = 0.72f;
    else if (type == (int) Type::acidClip || type == (int) Type::rectifier)
        g = 0.8f;

    // For example, "Warm" at full drive gives 0.88 / 1.78, about 0.49.
    return g / (1.0f + 0.78f * drive);
}

float Distortion::toneCoefficient (float tone, double sampleRate) noexcept
{
    const auto t = std::isnan (tone) ? 0.0 : (double) std::clamp (tone, 0.0f, 1.0f);
    // Tone 0.5 gives 650 x √30, about 3560 Hz.
    const auto hz = 650.0 * std::pow (30.0, t);
    return (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * hz / std::max (sampleRate, 1.0)));
}

float Distortion::levelFromDecibels (float decibels) noexcept
{
    return decibels <= -100.0f ? 0.0f : std::pow (10.0f, decibels / 20.0f);
}

} // namespace tarnwell
