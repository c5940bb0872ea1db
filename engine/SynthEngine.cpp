#include "engine/SynthEngine.h"

namespace tarnwell
{
SynthEngine::SynthEngine (juce::AudioProcessorValueTreeState* parameterTree) : parameters (parameterTree)
{
    jassert (parameters != nullptr);
}

SynthEngine::~SynthEngine() = default;

void SynthEngine::prepare (double newSampleRate, int)
{
    sampleRate = std::max (newSampleRate, 1.0);
}

void SynthEngine::process (juce::AudioBuffer<float>&, const juce::MidiBuffer&, double, bool)
{
    // The voice chain is not wired yet: the processor has already cleared the block.
}

} // namespace tarnwell
