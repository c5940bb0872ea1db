#pragma once

#include <functional>

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarnwell::test
{
/** Sets every parameter to the legal value nearest the point of its range at
    the proportion the function gives (called once per parameter, in host
    order): switches, choices and steps land on their grid. */
inline void setEveryParameter (juce::AudioProcessor& processor, const std::function<float()>& proportion)
{
    for (auto* param : processor.getParameters())
    {
        const auto& range = dynamic_cast<juce::RangedAudioParameter*> (param)->getNormalisableRange();
        param->setValueNotifyingHost (
            range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (proportion()))));
    }
}
} // namespace tarnwell::test
