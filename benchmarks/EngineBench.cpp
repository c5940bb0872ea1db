// Renders the processor headless and reports the real-time factor at 48 kHz
// ("rtf" counter: seconds of audio rendered per second of CPU).
#include <benchmark/benchmark.h>

#include "processor/TarnwellAudioProcessor.h"

namespace
{
// The one rate used both to prepare the processor and to turn rendered sample counts into seconds
// for the "rtf" counter, so changing it changes both together.
constexpr double benchRate = 48000.0;

// Takes a value in the parameter's own units, maps it into 0..1 through that parameter's range,
// and sets it with host notification, as a host would.
void set (TarnwellAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

enum class Scene
{
    laneOne,
    midiLegato,
    worstCase,
    idle
};

// Runs before prepareToPlay() in renderScene(). Idle leaves every default untouched. The worst
// case turns on oscillators C and D, raises three levels, sets 12 unison voices on all four
// oscillators, and switches on quality 2, the second filter and the sequencer.
void configure (TarnwellAudioProcessor& p, Scene scene)
{
    switch (scene)
    {
        case Scene::laneOne:
            set (p, "sequencerOn", 1.0f);
            break;
        case Scene::midiLegato:
            set (p, "glide", 0.08f);
            break;
        case Scene::idle:
            break;
        case Scene::worstCase:
            for (const char* on : { "oscCOn", "oscDOn" })
                set (p, on, 1.0f);
            for (const char* level : { "oscBLevel", "oscCLevel", "oscDLevel" })
                set (p, level, 0.8f);
            for (const char* voices : { "unisonVoices", "osc2UnisonVoices", "osc3UnisonVoices", "osc4UnisonVoices" })
                set (p, voices, 12.0f);
            set (p, "quality", 2.0f);
            set (p, "filter2On", 1.0f);
            set (p, "sequencerOn", 1.0f);
            break;
    }
}

void renderScene (benchmark::State& state, Scene scene)
{
    const int blockSize = (int) state.range (0);
    TarnwellAudioProcessor processor;
    configure (processor, scene);
    processor.prepareToPlay (benchRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);
    int64_t samples = 0;
    int blockCount = 0;
    // This is one note every quarter second, counted in whole blocks. For example, 48000 * 0.25 =
    // 12000 samples, which is 23 blocks at 512 and 375 at 32. The max() keeps it at least 1 for
    // blocks longer than 12000 samples.
    const int blocksPerNote = std::max (1, (int) (benchRate * 0.25) / blockSize);

    for (auto _ : state)
    {
        // Clearing each block stops last block's events from playing again.
        midi.clear();
        const bool playsMidi = scene == Scene::midiLegato || scene == Scene::worstCase;
        if (playsMidi && blockCount % blocksPerNote == 0)
        {
            // An overlapping line: the next note starts before the last one ends.
            const int note = 36 + (blockCount / blocksPerNote * 5) % 24;
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            // This releases the note started one step earlier, one sample after the new note-on,
            // so the two overlap. When note - 5 falls below 36 the wrap is undone: for 37, the
            // earlier note was 56 = 37 + 19.
            midi.addEvent (juce::MidiMessage::noteOff (1, note - 5 < 36 ? note + 19 : note - 5), 1);
        }
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        samples += blockSize;
        ++blockCount;
    }

    // Seconds of audio divided by the measured time. For example, 512000 samples (10.67 s of
    // audio) in 0.1 s gives an rtf of about 107.
    state.counters["rtf"] = benchmark::Counter ((double) samples / benchRate, benchmark::Counter::kIsRate);
    // The inverted rate gives seconds spent per rendered sample.
    state.counters["per_sample"] =
        benchmark::Counter ((double) samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LaneOne (benchmark::State& s) { renderScene (s, Scene::laneOne); }
void BM_MidiLegato (benchmark::State& s) { renderScene (s, Scene::midiLegato); }
void BM_WorstCase (benchmark::State& s) { renderScene (s, Scene::worstCase); }
// INIT with the transport playing (no play head reads as playing at 120 BPM) and
// no note: the instrument sits idle, its output silent.
void BM_Idle (benchmark::State& s) { renderScene (s, Scene::idle); }

// A zero-length buffer with no MIDI measures only the fixed cost of one processBlock() call.
void BM_EmptyBlock (benchmark::State& state)
{
    TarnwellAudioProcessor processor;
    processor.prepareToPlay (benchRate, 512);
    juce::AudioBuffer<float> buffer (2, 0);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        processor.processBlock (buffer, midi);
        benchmark::ClobberMemory();
    }
}
} // namespace

// The argument is the block size (state.range(0)), and each size runs for at least half a second.
BENCHMARK (BM_LaneOne)->Arg (32)->Arg (128)->Arg (512)->MinTime (0.5);
BENCHMARK (BM_MidiLegato)->Arg (32)->Arg (128)->Arg (512)->MinTime (0.5);
BENCHMARK (BM_WorstCase)->Arg (32)->Arg (128)->Arg (512)->MinTime (0.5);
BENCHMARK (BM_Idle)->Arg (32)->Arg (128)->Arg (512)->MinTime (0.5);
BENCHMARK (BM_EmptyBlock);
