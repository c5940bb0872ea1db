/*
 * Turns a plain value plus a normalised offset into a modulated plain value on the same range.
 */
#include "engine/modulation/ModulatedValue.h"

#include <cmath>

namespace tarnwell
{
float applyModulationOffset (const juce::NormalisableRange<float>& range, float plainValue, float offset) noexcept
{
    if (std::isnan (plainValue))
        return plainValue;

    const auto normalised =
        range.convertTo0to1 (range.snapToLegalValue (plainValue)) + (std::isfinite (offset) ? offset : 0.0f);
    // Clamping before converting back keeps the result within the range's ends.
    return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised)));
}

} // namespace tarnwell
