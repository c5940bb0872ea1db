#pragma once

#include <juce_core/juce_core.h>

namespace tarnwell
{
/** A modulated reading of a parameter: plainValue is snapped to a legal value of the parameter's range and
    normalised, offset (normalised units, from ModulationMatrix::getDestinationOffset) is added, the sum is
    clamped to 0..1 and converted back to a plain value snapped to the range. The offset thus acts in the
    parameter's own normalised space, skew included, and integer and choice parameters stay on legal values.
    An offset that is not a finite number counts as 0; a plainValue that is not a number is returned as it is,
    as an unmodulated read would return it. Audio thread (once per destination per block); never allocates. */
float applyModulationOffset (const juce::NormalisableRange<float>& range, float plainValue, float offset) noexcept;

} // namespace tarnwell
