#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/dadorar/DadorarSampler.h"

namespace
{
/** Ten seconds of a stereo sine at 48 kHz, published straight into the layer. */
void publishTestSample (tarnwell::DadorarSampler& sampler)
{
    auto data = std::make_shared<tarnwell::DadorarSampleData>();
    data->buffer.setSize (2, 480000);

    for (int i = 0; i < data->buffer.getNumSamples(); ++i)
    {
        const auto phase = juce::MathConstants<double>::twoPi * 220.0 * i / 48000.0;
        data->buffer.setSample (0, i, (float) std::sin (phase));
        data->buffer.setSample (1, i, (float) std::sin (phase * 1.01));
    }

    data->sampleRate = 48000.0;
    data->path = "/bench/sine.wav";
    data->fileName = "sine.wav";
    sampler.publishSampleData (std::move (data));
}

/** One 512-sample block of one layer at 48 kHz: sample mode, or granular with all eight
    grain slots busy (200 ms grains at 60 per second). */
void dadorarBlock (benchmark::State& state)
{
    const bool granular = state.range (0) != 0;
    tarnwell::DadorarSampler sampler;
    publishTestSample (sampler);
    sampler.prepare (48000.0);

    tarnwell::DadorarSettings settings;
    settings.on = true;
    settings.level = 1.0f;
    settings.granular = granular;
    settings.grainDensity = 60.0f;
    settings.grainSize = 200.0f;
    settings.grainSpray = 0.5f;
    settings.grainPitch = 7.0f;
    settings.grainStereo = 1.0f;
    settings.width = 1.5f;
    sampler.setParameters (settings);
    sampler.noteOn (64.0f, false);

    float left = 0.0f, right = 0.0f, sum = 0.0f;

    for (auto _ : state)
    {
        sampler.setParameters (settings);

        for (int i = 0; i < 512; ++i)
        {
            sampler.renderSample (left, right);
            sum += left + right;
        }

        benchmark::DoNotOptimize (sum);
    }

    state.SetItemsProcessed (state.iterations() * 512);
}
} // namespace

BENCHMARK (dadorarBlock)->Arg (0)->Arg (1)->ArgName ("granular");
