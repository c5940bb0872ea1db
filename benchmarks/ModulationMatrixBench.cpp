#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterIds.h"
#include "engine/modulation/ModulationMatrix.h"
#include "processor/ParameterLayout.h"

namespace
{
/** Owns the instrument's full parameter tree for the benchmark, without the engine. */
class TreeHost : public juce::AudioProcessor
{
public:
    const juce::String getName() const override { return "TreeHost"; }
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

    juce::AudioProcessorValueTreeState tree{ *this, nullptr, "TarnwellState", tarnwell::createParameterLayout() };

    void set (const char* id, float plainValue)
    {
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }
};
} // namespace

// One block of modulation at 48 kHz and 512 samples with every source busy: all 40 routes in use, envelopes
// 1-2 drawn, LFOs on every kind of shape (sine, S&H, smooth random, drawn, square).
static void modulationMatrixBlock (benchmark::State& state)
{
    TreeHost host;
    tarnwell::ModulationMatrix matrix (&host.tree);
    matrix.prepare (48000.0);

    const float shapes[5] = { 0.0f, 5.0f, 6.0f, 7.0f, 4.0f };
    for (int k = 0; k < 5; ++k)
    {
        host.set (tarnwell::ids::envDrawMode[k], k < 2 ? 1.0f : 0.0f);
        host.set (tarnwell::ids::envDrawLoop[k], 1.0f);
        host.set (tarnwell::ids::envCurve[k], 0.4f);
        host.set (tarnwell::ids::lfoShape[k], shapes[k]);
        host.set (tarnwell::ids::lfoSync[k], k % 2 == 0 ? 1.0f : 0.0f);
        host.set (tarnwell::ids::lfoFade[k], 0.5f);
        for (int r = 0; r < 4; ++r)
        {
            host.set (tarnwell::ids::envDest[k][r], (float) (1 + (k * 4 + r) * 2));
            host.set (tarnwell::ids::envAmount[k][r], 0.5f);
            host.set (tarnwell::ids::lfoDest[k][r], (float) (2 + (k * 4 + r) * 2));
            host.set (tarnwell::ids::lfoAmount[k][r], -0.5f);
        }
    }
    matrix.noteOn (false);

    for (auto _ : state)
    {
        matrix.updateSources (512, 128.0);
        benchmark::DoNotOptimize (matrix.getDestinationOffset (0));
    }
}
BENCHMARK (modulationMatrixBlock);
