#pragma once

#include <cmath>

#include <juce_audio_basics/juce_audio_basics.h>

namespace tarnwell::test
{
/** Whether every sample of every channel of the buffer is a finite number. */
inline bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}
} // namespace tarnwell::test
