#include "engine/dsp/FastMath.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>

// fastTanh against the C library's tanhf, two ways: latency (each call waits for
// the one before, as the filter's stages do) and throughput (independent calls,
// as the oscillators' voices make). Items are calls.
namespace
{
constexpr int callsPerIteration = 1024;

float libraryTanh (float x) { return std::tanh (x); }
float ownTanh (float x) { return tarnwell::fastTanh (x); }

template <float (*Tanh) (float)>
void BM_TanhLatency (benchmark::State& state)
{
    float x = 0.3f;
    for (auto _ : state)
    {
        // A stage-like feedback: the next argument depends on the last result.
        for (int i = 0; i < callsPerIteration; ++i)
            x = Tanh (x * 1.7f + 0.31f);
        benchmark::DoNotOptimize (x);
    }
    state.SetItemsProcessed (state.iterations() * callsPerIteration);
}

template <float (*Tanh) (float)>
void BM_TanhThroughput (benchmark::State& state)
{
    std::array<float, callsPerIteration> in{}, out{};
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = -6.0f + 12.0f * (float) i / (float) in.size();

    for (auto _ : state)
    {
        for (size_t i = 0; i < in.size(); ++i)
            out[i] = Tanh (in[i]);
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed (state.iterations() * callsPerIteration);
}
} // namespace

BENCHMARK_TEMPLATE (BM_TanhLatency, libraryTanh)->Name ("BM_TanhLatency/library");
BENCHMARK_TEMPLATE (BM_TanhLatency, ownTanh)->Name ("BM_TanhLatency/fastTanh");
BENCHMARK_TEMPLATE (BM_TanhThroughput, libraryTanh)->Name ("BM_TanhThroughput/library");
BENCHMARK_TEMPLATE (BM_TanhThroughput, ownTanh)->Name ("BM_TanhThroughput/fastTanh");
