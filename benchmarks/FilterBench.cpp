#include "engine/filters/MultimodeFilter.h"

#include <array>
#include <memory>
#include <random>

#include <benchmark/benchmark.h>

// Cost per engine sample of one filter channel, per model and oversampling, as
// the engine runs it: setParameters() with a moving cutoff, then
// processChannel(). Items are engine samples.
namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

std::array<float, blockSize> makeNoise (unsigned seed)
{
    std::array<float, blockSize> noise{};
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.7f, 0.7f);
    for (auto& x : noise)
        x = dist (rng);
    return noise;
}

std::unique_ptr<tarnwell::MultimodeFilter> makeFilter (int model, int oversampling)
{
    auto f = std::make_unique<tarnwell::MultimodeFilter>();
    f->prepare (sampleRate);
    f->setModel (model);
    f->setOversampling (oversampling);
    f->setDrive (0.3f);
    f->setCharacter (0.5f);
    f->setCondition (0.18f);
    return f;
}

/** A cutoff that sweeps 200..3400 Hz over the block, as an envelope would. */
float cutoffAt (int i) { return 200.0f + 6.25f * (float) i; }

void BM_FilterChannel (benchmark::State& state)
{
    auto f = makeFilter ((int) state.range (0), (int) state.range (1));
    const auto noise = makeNoise (1);

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            f->setParameters (cutoffAt (i), 0.8f);
            benchmark::DoNotOptimize (f->processChannel (noise[(size_t) i]));
        }
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_FilterChannel)->ArgsProduct ({ benchmark::CreateDenseRange (0, 9, 1), { 1, 2, 4 } });

/** setParameters() alone: the per-sample coefficient update. */
void BM_FilterSetParameters (benchmark::State& state)
{
    auto f = makeFilter (0, (int) state.range (0));
    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            f->setParameters (cutoffAt (i), 0.8f);
            benchmark::DoNotOptimize (f->getStageCoef());
        }
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_FilterSetParameters)->Arg (2);

/** The same coefficients as BM_FilterSetParameters, worked out a run of 64
    samples at a time as the engine does, each then handed over; on the
    widest lanes the processor offers (0) or on two (1). */
void BM_FilterParameterRun (benchmark::State& state)
{
    auto f = makeFilter (0, (int) state.range (0));
    std::array<float, blockSize> cutoffs{};
    for (int i = 0; i < blockSize; ++i)
        cutoffs[(size_t) i] = cutoffAt (i);

    const auto lanes =
        state.range (1) == 0 ? tarnwell::MultimodeFilter::RunLanes::widest : tarnwell::MultimodeFilter::RunLanes::two;
    tarnwell::MultimodeFilter::ParameterRun run;
    constexpr int runLength = tarnwell::MultimodeFilter::ParameterRun::maxLength;
    for (auto _ : state)
    {
        for (int start = 0; start < blockSize; start += runLength)
        {
            tarnwell::MultimodeFilter::computeParameterRun (*f, *f, cutoffs.data() + start, runLength, 0.8f, run,
                                                            lanes);
            for (int j = 0; j < runLength; ++j)
            {
                f->setParameters (run, j);
                benchmark::DoNotOptimize (f->getStageCoef());
            }
        }
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
}
BENCHMARK (BM_FilterParameterRun)->Args ({ 2, 0 })->Args ({ 2, 1 });

/** A left/right pair through processChannels(): a mono input (the work shared)
    against a stereo one. Items are engine samples of the pair. */
void BM_FilterPair (benchmark::State& state)
{
    const auto mono = state.range (0) != 0;
    auto left = makeFilter (2, 2);
    auto right = makeFilter (2, 2);
    const auto noiseLeft = makeNoise (1);
    const auto noiseRight = makeNoise (2);

    for (auto _ : state)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            tarnwell::MultimodeFilter::setParameters (*left, *right, cutoffAt (i), 0.8f);
            auto l = noiseLeft[(size_t) i];
            auto r = mono ? l : noiseRight[(size_t) i];
            tarnwell::MultimodeFilter::processChannels (*left, *right, l, r);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    }
    state.SetItemsProcessed (state.iterations() * blockSize);
    state.SetLabel (mono ? "mono" : "stereo");
}
BENCHMARK (BM_FilterPair)->Arg (1)->Arg (0);

} // namespace
