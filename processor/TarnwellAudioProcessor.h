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

    /** The longest a non-realtime render waits, over both layers together, for the
        samples of a restored state to decode before it goes on without them. */
    static constexpr int restoredSampleWaitMs = 60000;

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
    /** Waits (bounded by restoredSampleWaitMs) until both layers' background decodes
        have ended, so their samples are published; clears restoredSamplesPending first,
        so a restore during the wait is waited for at the next block. Not in realtime. */
    void awaitRestoredSamples();

    /** Set when a restore leaves a sample decoding in the background; cleared by the
        first wait for it, which only a non-realtime render or preparation makes. */
    std::atomic<bool> restoredSamplesPending{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarnwellAudioProcessor)
};
