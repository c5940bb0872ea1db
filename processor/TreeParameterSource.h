#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterHandle.h"

namespace tarnwell
{
/** The engine's view of a parameter tree: each parameter's raw value, the
    parameter object's own range and its plain default. The tree must outlive
    every handle given out. */
class TreeParameterSource final : public ParameterSource
{
public:
    explicit TreeParameterSource (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree) {}

    ParameterHandle find (const char* id) const override
    {
        auto* parameter = tree.getParameter (id);
        auto* value = tree.getRawParameterValue (id);
        if (parameter == nullptr || value == nullptr)
            return {};
        return { value, &parameter->getNormalisableRange(), parameter->convertFrom0to1 (parameter->getDefaultValue()) };
    }

private:
    juce::AudioProcessorValueTreeState& tree;
};

} // namespace tarnwell
