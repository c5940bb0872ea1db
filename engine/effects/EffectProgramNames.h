#pragma once

#include <juce_core/juce_core.h>

namespace tarnwell
{
/** The 100 effect-program names, index = category x 10 + variant
    ("Delay / Clean 1-8" .. "Space / Acid Dimension"). Any thread. */
juce::StringArray getEffectProgramNames();

/** Value text of the wavetable parameters: the name of catalog entry
    clamp (value, 0, 1024); the maximum length is ignored. */
juce::String wavetableValueToText (int value, int maximumStringLength);

} // namespace tarnwell
