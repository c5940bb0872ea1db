#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterHandle.h"

namespace tarnwell
{
/** The engine's view of a parameter tree: each parameter's raw value, the
    parameter object's own range and its plain default, and a count of the
    changes. The tree must outlive the source and every handle given out. */
class TreeParameterSource final : public ParameterSource, private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit TreeParameterSource (juce::AudioProcessorValueTreeState& parameterTree) : tree (parameterTree)
    {
        // The tree calls its listeners after it has stored a parameter's new raw
        // value, and only when the value changed.
        for (auto* parameter : tree.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                tree.addParameterListener (ranged->paramID, this);
    }

    ~TreeParameterSource() override
    {
        for (auto* parameter : tree.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                tree.removeParameterListener (ranged->paramID, this);
    }

    ParameterHandle find (const char* id) const override
    {
        auto* parameter = tree.getParameter (id);
        auto* value = tree.getRawParameterValue (id);
        if (parameter == nullptr || value == nullptr)
            return {};
        return { value, &parameter->getNormalisableRange(), parameter->convertFrom0to1 (parameter->getDefaultValue()) };
    }

    const std::atomic<uint32_t>* getChangeCount() const noexcept override { return &changeCount; }

private:
    void parameterChanged (const juce::String&, float) override
    {
        changeCount.fetch_add (1, std::memory_order_release);
    }

    juce::AudioProcessorValueTreeState& tree;
    std::atomic<uint32_t> changeCount{ 0 };

    JUCE_DECLARE_NON_COPYABLE (TreeParameterSource)
};

} // namespace tarnwell
