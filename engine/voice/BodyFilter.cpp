/*
 * Maps the body control to the low-pass factor, and records or compares the filter's state for
 * rest checks.
 */
#include "engine/voice/BodyFilter.h"

#include <cmath>

#include <juce_core/juce_core.h>

namespace tarnwell
{
void BodyFilter::setBody (float body) noexcept
{
    const float cornerHz = 105.0f + 115.0f * body;
    // Factor 1 - e^(-2π f / rate): body 0 gives 105 Hz, about 0.0148 at 44.1 kHz.
    corner = (float) (1.0 - std::exp (-2.0 * juce::MathConstants<double>::pi * cornerHz / rate));
}

void BodyFilter::markRestPoint (RestPoint& point) const noexcept { point = state; }

bool BodyFilter::standsStill (const RestPoint& point) const noexcept { return rest::sameStates (state, point); }

} // namespace tarnwell
