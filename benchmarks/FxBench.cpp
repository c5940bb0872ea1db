#include <array>
#include <vector>

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include "engine/effects/FxRack.h"

namespace
{
constexpr double benchRate = 48000.0;
constexpr int blockSize = 512;
constexpr double fxTempo = 128.0;

/** Four of the costliest programs in the post chain at half mix: "Reverb / Infinite" (four
    delay reads), "Echo / Dirty", "Chorus / Ensemble" and "Phaser / Fast" (six all-pass
    stages per side), with long times and high feedback. */
std::array<tarnwell::FxSlotSettings, 4> heavyPrograms()
{
    std::array<tarnwell::FxSlotSettings, 4> settings;
    const int programs[] = { 28, 19, 35, 54 };
    for (size_t i = 0; i < settings.size(); ++i)
    {
        settings[i].on = true;
        settings[i].program = programs[i];
        settings[i].paramA = 0.9f;
        settings[i].paramB = 0.95f;
        settings[i].paramC = 0.6f;
        settings[i].paramD = 0.8f;
        settings[i].mix = 0.5f;
    }
    return settings;
}

std::vector<float> makeNoise (int count)
{
    juce::Random random (17);
    std::vector<float> v ((size_t) count);
    for (auto& x : v)
        x = 0.5f * (2.0f * random.nextFloat() - 1.0f);
    return v;
}

/** Renders samples of input (noise, or silence when input is null) through the post chain. */
float render (tarnwell::FxRack& rack, const std::array<tarnwell::FxSlotSettings, 4>& settings, int samples,
              const std::vector<float>* input)
{
    float sum = 0.0f;
    for (int i = 0; i < samples; ++i)
    {
        float left = 0.0f, right = 0.0f;
        if (input != nullptr)
        {
            left = (*input)[(size_t) (i % (int) input->size())];
            right = -left;
        }
        rack.process (left, right, settings, fxTempo);
        sum += left + right;
    }
    return sum;
}
} // namespace

/** One 512-sample block of the post chain with four heavy programs, at 48 kHz. */
static void BM_FxRackFourHeavyPrograms (benchmark::State& state)
{
    tarnwell::FxRack rack;
    rack.prepare (benchRate);
    const auto settings = heavyPrograms();
    const auto input = makeNoise (blockSize);

    for (auto _ : state)
        benchmark::DoNotOptimize (render (rack, settings, blockSize, &input));

    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_FxRackFourHeavyPrograms);

/** Ten seconds of playing (noise in) through the four heavy programs: the reference for the
    tail case below. */
static void BM_FxRackTenSecondsPlaying (benchmark::State& state)
{
    tarnwell::FxRack rack;
    rack.prepare (benchRate);
    const auto settings = heavyPrograms();
    const auto input = makeNoise (48000);
    const int samples = (int) (10.0 * benchRate);

    for (auto _ : state)
    {
        state.PauseTiming();
        rack.reset();
        state.ResumeTiming();
        benchmark::DoNotOptimize (render (rack, settings, samples, &input));
    }

    state.SetItemsProcessed (state.iterations() * samples);
}
BENCHMARK (BM_FxRackTenSecondsPlaying)->Unit (benchmark::kMillisecond);

/** Ten seconds of silence after a second of noise: the tails decay through the range where
    subnormal numbers would make every sample expensive. Run without flush-to-zero, so it
    shows whether the rack keeps its states out of that range on its own; its rate of
    samples should match the playing case. */
static void BM_FxRackTenSecondTailAfterSilence (benchmark::State& state)
{
    tarnwell::FxRack rack;
    rack.prepare (benchRate);
    const auto settings = heavyPrograms();
    const auto input = makeNoise (48000);
    const int samples = (int) (10.0 * benchRate);

    for (auto _ : state)
    {
        state.PauseTiming();
        rack.reset();
        benchmark::DoNotOptimize (render (rack, settings, (int) benchRate, &input));
        state.ResumeTiming();
        benchmark::DoNotOptimize (render (rack, settings, samples, nullptr));
    }

    state.SetItemsProcessed (state.iterations() * samples);
}
BENCHMARK (BM_FxRackTenSecondTailAfterSilence)->Unit (benchmark::kMillisecond);
