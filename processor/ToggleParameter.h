#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarnwell
{
/** An on/off parameter whose normalised value is always exactly 0 or 1.

    The framework's switch keeps whatever normalised value it is given and only
    reads values from 0.5 up as on, so a host that writes 0.866 reads 0.866 back,
    and a state restore that says "on" leaves it there: the parameter tree skips a
    parameter whose plain value (already 1) does not change. Storing the exact
    value on every set keeps host, tree and parameter in agreement. A value that
    is not a number reads as off. */
class ToggleParameter final : public juce::AudioParameterBool
{
public:
    using juce::AudioParameterBool::AudioParameterBool;

protected:
    void valueChanged (bool on) override
    {
        // Called by the switch's own setValue after it has stored the raw value;
        // storing the exact value calls back here once more with nothing to do.
        auto& parameter = static_cast<juce::AudioProcessorParameter&> (*this);
        const float exact = on ? 1.0f : 0.0f;
        if (! (parameter.getValue() == exact))
            parameter.setValue (exact);
    }
};

} // namespace tarnwell
