#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "processor/TarnwellAudioProcessor.h"
#include "support/EngineHarness.h"

namespace tarnwell::test
{
/** A processor with its parameter tree, engine, presets and state, driven block
    by block like EngineHarness (the same set / get / render). */
struct ProcessorHarness
{
    std::unique_ptr<TarnwellAudioProcessor> processor = std::make_unique<TarnwellAudioProcessor>();
    double sampleRate = 48000.0;
    double bpm = 120.0;
    bool playing = true;

    explicit ProcessorHarness (double rate = 48000.0) : sampleRate (rate) { engine().prepare (rate, 512); }

    SynthEngine& engine() { return processor->engine; }

    /** Sets a parameter from its plain value, through the parameter as a host does. */
    void set (const char* id, float plain)
    {
        auto* p = processor->parameters.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (std::string ("unknown parameter ") + id);
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    float get (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }

    using Render = test::Render;

    Render render (int numSamples, int blockSize = 512,
                   const std::vector<std::pair<int, juce::MidiMessage>>& events = {})
    {
        return renderBlocks (engine(), numSamples, blockSize, bpm, playing, events);
    }
};

} // namespace tarnwell::test
