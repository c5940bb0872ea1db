#pragma once

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/SynthEngine.h"
#include "processor/TreeParameterSource.h"
#include "state/PresetManager.h"

/** The object a VST3 host instantiates: identity, bus layout, the parameter tree
    of 395 parameters, the synth engine and the preset manager. Holds no audio
    logic of its own. */
class TarnwellAudioProcessor : public juce::AudioProcessor
{
public:
    TarnwellAudioProcessor();
    ~TarnwellAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Tempo and transport for one block, as read from the host's play head. */
    struct HostTiming
    {
        double bpm = 120.0;
        bool playing = true;
    };

    /** Reads the play head: 120 and playing when there is none or it returns no
        position; a non-finite tempo counts as absent. */
    static HostTiming readHostTiming (juce::AudioPlayHead* head);

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    /** How the engine finds its parameters in the tree; declared before the engine, which asks it on construction. */
    tarnwell::TreeParameterSource parameterSource{ parameters };
    tarnwell::SynthEngine engine;
    /** INIT patch, factory presets and preset files; points into parameters and engine. */
    tarnwell::PresetManager presetManager;

    /** Tempo passed to the engine in the last block; written by the audio thread,
        read by the editor's refresh timer. */
    std::atomic<double> hostBpm{ 120.0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnwellAudioProcessor)
};
