#include "processor/TarnwellAudioProcessor.h"

#include <cmath>

#include "editor/TarnwellAudioProcessorEditor.h"
#include "engine/dsp/FlushDenormals.h"
#include "processor/ParameterLayout.h"
#include "state/ExtendedState.h"

TarnwellAudioProcessor::TarnwellAudioProcessor() :
    juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
    parameters (*this, nullptr, "TarnwellState", tarnwell::createParameterLayout()), engine (&parameterSource)
{
    presetManager.connect (parameters, tarnwell::ExtendedStateObjects::of (engine));
}

TarnwellAudioProcessor::~TarnwellAudioProcessor() = default;

//==============================================================================
const juce::String TarnwellAudioProcessor::getName() const { return "KELSTRON"; }

void TarnwellAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host preparing an offline render right after a restore renders as soon as
    // this returns: the restored samples are in place by then.
    if (isNonRealtime() && restoredSamplesPending.load (std::memory_order_relaxed))
        awaitRestoredSamples();

    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock);
}

void TarnwellAudioProcessor::releaseResources() {}

void TarnwellAudioProcessor::awaitRestoredSamples()
{
    restoredSamplesPending.store (false, std::memory_order_relaxed);

    // The decoders signal the end of their work; one deadline covers both layers.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + restoredSampleWaitMs;

    for (const bool second : { false, true })
    {
        const auto remaining = deadline - juce::Time::getMillisecondCounterHiRes();
        engine.getDadorarSampler (second).waitForPendingLoad (juce::jmax (0, (int) remaining));
    }
}

TarnwellAudioProcessor::HostTiming TarnwellAudioProcessor::readHostTiming (juce::AudioPlayHead* head)
{
    HostTiming timing;

    if (head == nullptr)
        return timing;

    if (const auto position = head->getPosition())
    {
        // Any finite tempo passes on, 0 and negative included: the engine applies
        // its own limits where it uses it. NaN or infinity counts as no tempo.
        if (const auto bpm = position->getBpm(); bpm.hasValue() && std::isfinite (*bpm))
            timing.bpm = *bpm;

        timing.playing = position->getIsPlaying();
    }

    return timing;
}

void TarnwellAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Offline, the host renders faster than real time and a layer whose sample still
    // decodes would stay silent through the whole export: the first block after a
    // restore waits for the decodes (a published sample is picked up by this very
    // block). In real time nothing waits: the layer comes in when its sample is ready.
    if (restoredSamplesPending.load (std::memory_order_relaxed) && isNonRealtime())
        awaitRestoredSamples();

    const tarnwell::FlushDenormals flushDenormals;
    buffer.clear();

    const auto timing = readHostTiming (getPlayHead());
    hostBpm.store (timing.bpm, std::memory_order_relaxed);
    engine.process (buffer, midi, timing.bpm, timing.playing);
}

void TarnwellAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The host's bypass must not swallow note-offs: the engine keeps following
    // the MIDI (and the lanes keep time) so no note hangs after un-bypass; only
    // the output is silenced.
    processBlock (buffer, midi);
    buffer.clear();
}

double TarnwellAudioProcessor::getTailLengthSeconds() const { return 12.0; }
bool TarnwellAudioProcessor::acceptsMidi() const { return true; }
bool TarnwellAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* TarnwellAudioProcessor::createEditor() { return new TarnwellAudioProcessorEditor (*this); }

bool TarnwellAudioProcessor::hasEditor() const { return true; }

//==============================================================================
int TarnwellAudioProcessor::getNumPrograms() { return 1; }
int TarnwellAudioProcessor::getCurrentProgram() { return 0; }
void TarnwellAudioProcessor::setCurrentProgram (int) {}

// Hosts and the VST3 validator reject a program list whose program has no name.
const juce::String TarnwellAudioProcessor::getProgramName (int) { return "Default"; }
void TarnwellAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
void TarnwellAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    tarnwell::writeStateChunk (destData, parameters, engine);
}

void TarnwellAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    tarnwell::readStateChunk (data, sizeInBytes, parameters, engine);

    // The samples decode in the background: this returns at once and an offline
    // render waits for them at its start (processBlock, prepareToPlay).
    if (engine.getDadorarSampler (false).isLoadPending() || engine.getDadorarSampler (true).isLoadPending())
        restoredSamplesPending.store (true, std::memory_order_relaxed);
}

bool TarnwellAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TarnwellAudioProcessor(); }
