#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ParameterLayout.h"
#include "processor/TreeParameterSource.h"

namespace tarnwell::testing
{
/** The smallest processor that can own the instrument's full parameter tree, so modulation tests run against
    the real 395 parameters (IDs, ranges, skews, choice lists) without the engine; views bind to tree, a
    modulation matrix resolves its parameters through source. */
class ParameterTreeHost : public juce::AudioProcessor
{
public:
    ParameterTreeHost() = default;

    const juce::String getName() const override { return "ParameterTreeHost"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree{ *this, nullptr, "TarnwellState", createParameterLayout() };
    TreeParameterSource source{ tree };

    /** Sets a parameter to a plain value the way a host or attachment does. */
    void set (const char* id, float plainValue)
    {
        auto* parameter = tree.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    /** Stores a raw value that the parameter itself would never hold (NaN, out of range), as a faulty
        host write could leave it. */
    void setRaw (const char* id, float value) { tree.getRawParameterValue (id)->store (value); }
};

} // namespace tarnwell::testing
