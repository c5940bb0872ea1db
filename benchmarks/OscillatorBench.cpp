#include "engine/oscillators/Oscillator.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace tarnwell;

namespace
{
constexpr int blockSize = 512;

/** One oscillator as the engine drives it: 48 kHz, a held note, the given
    waveform and voice count (state.range (0): 0 saw, 1 square, 2 wavetable;
    state.range (1): voices). Reports the time per rendered sample. */
void renderOscillator (benchmark::State& state)
{
    auto osc = std::make_unique<Oscillator>();
    osc->prepare (48000.0);
    osc->setWaveform ((int) state.range (0));
    osc->setWavetable (1010); // a 2048-sample table: the largest reads
    osc->setMorph (0.7f);
    osc->setUnison ((int) state.range (1) - 1, 25.0f, 0.8f);

    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            // the engine writes the frequency every sample (glide)
            osc->setFrequency (110.0f + (float) i * 0.01f);
            float left = 0.0f, right = 0.0f;
            osc->renderStereo (left, right);
            sink += left + right;
        }
        benchmark::DoNotOptimize (sink);
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["ns/sample"] =
        benchmark::Counter ((double) state.iterations() * blockSize,
                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
} // namespace

BENCHMARK (renderOscillator)
    ->ArgNames ({ "waveform", "voices" })
    ->Args ({ 0, 1 })
    ->Args ({ 0, 7 })
    ->Args ({ 0, 13 })
    ->Args ({ 1, 1 })
    ->Args ({ 1, 7 })
    ->Args ({ 1, 13 })
    ->Args ({ 2, 1 })
    ->Args ({ 2, 7 })
    ->Args ({ 2, 13 });
