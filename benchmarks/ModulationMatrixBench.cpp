#include <benchmark/benchmark.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/ParameterIds.h"
#include "engine/modulation/ModulationMatrix.h"
#include "tests/engine/modulation/ModulationTestTree.h"

// One block of modulation at 48 kHz and 512 samples with every source busy: all 40 routes in use, envelopes
// 1-2 drawn, LFOs on every kind of shape (sine, S&H, smooth random, drawn, square).
static void modulationMatrixBlock (benchmark::State& state)
{
    tarnwell::testing::ParameterTreeHost host;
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
