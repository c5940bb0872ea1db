// Not a timing: with TARNWELL_SCENE_DUMP set to a folder, renders the benchmark
// scenes (INIT played over MIDI, INIT with lane 1, the worst case as the timing
// runs it) and a handful of factory presets played over the same MIDI line for
// four seconds each at 48 kHz in 512-sample blocks and writes them there as raw
// interleaved 32-bit floats. Two builds' dumps null against each other with
// scripts/null-compare.py. Without the variable it does nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "processor/TarnwellAudioProcessor.h"

namespace
{
void setPlain (TarnwellAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

void dumpScene (const std::string& folder, const std::string& name, bool lane, bool worst, int preset = -1)
{
    TarnwellAudioProcessor processor;
    if (preset >= 0)
        processor.presetManager.applyFactoryPreset (preset);
    if (lane || worst)
        setPlain (processor, "sequencerOn", 1.0f);
    if (! lane && ! worst && preset < 0)
        setPlain (processor, "glide", 0.08f);
    if (worst)
    {
        for (const char* on : { "oscCOn", "oscDOn" })
            setPlain (processor, on, 1.0f);
        for (const char* level : { "oscBLevel", "oscCLevel", "oscDLevel" })
            setPlain (processor, level, 0.8f);
        for (const char* voices : { "unisonVoices", "osc2UnisonVoices", "osc3UnisonVoices", "osc4UnisonVoices" })
            setPlain (processor, voices, 12.0f);
        setPlain (processor, "quality", 2.0f);
        setPlain (processor, "filter2On", 1.0f);
    }

    constexpr int blockSize = 512;
    processor.prepareToPlay (48000.0, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;
    const int blocksPerNote = 48000 / 4 / blockSize;

    for (int block = 0; block < 48000 * 4 / blockSize; ++block)
    {
        midi.clear();
        if (! lane && block % blocksPerNote == 0)
        {
            const int note = 36 + (block / blocksPerNote * 5) % 24;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOff (1, note - 5 < 36 ? note + 19 : note - 5), 1);
        }
        buffer.clear();
        processor.processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
            for (int ch = 0; ch < 2; ++ch)
                out.push_back (buffer.getSample (ch, i));
    }

    std::ofstream file (folder + "/" + name + ".f32", std::ios::binary);
    file.write (reinterpret_cast<const char*> (out.data()), (std::streamsize) (out.size() * sizeof (float)));
}

void BM_SceneDump (benchmark::State& state)
{
    const char* folder = std::getenv ("TARNWELL_SCENE_DUMP");
    for (auto _ : state)
        if (folder != nullptr)
        {
            dumpScene (folder, "midi", false, false);
            dumpScene (folder, "lane1", true, false);
            dumpScene (folder, "worst", false, true);
            for (int preset : { 7, 13, 37, 64, 101, 150, 199 })
                dumpScene (folder, "preset" + std::to_string (preset), false, false, preset);
        }
}
} // namespace

BENCHMARK (BM_SceneDump)->Iterations (1);
