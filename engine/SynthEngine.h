#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarnwell
{
/** The whole sound engine of one plug-in instance. Held by value inside the
    processor, prepared from prepareToPlay and called once per block. */
class SynthEngine
{
public:
    /** Borrows the processor's parameter tree for its whole life. Message thread. */
    explicit SynthEngine (juce::AudioProcessorValueTreeState* parameterTree);
    ~SynthEngine();

    /** Sets every member's rate (below 1 taken as 1) and resets. Not while rendering. */
    void prepare (double newSampleRate, int blockSize);

    /** Renders one block into output channels 0 and 1. Audio thread. */
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi, double hostBpm, bool hostPlaying);

    double getSampleRate() const noexcept { return sampleRate; }

private:
    juce::AudioProcessorValueTreeState* parameters;
    double sampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthEngine)
};

} // namespace tarnwell
