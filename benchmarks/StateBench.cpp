#include <benchmark/benchmark.h>

#include "processor/TarnwellAudioProcessor.h"
#include "state/StateChunk.h"
#include "tests/support/LargestState.h"

namespace
{
/** The host chunk of the largest state a user can make. */
juce::MemoryBlock largestChunk()
{
    TarnwellAudioProcessor source;
    tarnwell::test::fillWithLargestState (source);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    return chunk;
}
} // namespace

// The host restores the largest real state (every lane memory, every curve, both sample paths).
static void stateRestoreLargest (benchmark::State& state)
{
    const auto chunk = largestChunk();
    TarnwellAudioProcessor target;
    for (auto _ : state)
        target.setStateInformation (chunk.getData(), (int) chunk.getSize());
    state.counters["chunkBytes"] = (double) chunk.getSize();
}
BENCHMARK (stateRestoreLargest)->Unit (benchmark::kMillisecond);

// The host saves the largest real state.
static void stateSaveLargest (benchmark::State& state)
{
    TarnwellAudioProcessor source;
    tarnwell::test::fillWithLargestState (source);
    for (auto _ : state)
    {
        juce::MemoryBlock chunk;
        source.getStateInformation (chunk);
        benchmark::DoNotOptimize (chunk.getData());
    }
}
BENCHMARK (stateSaveLargest)->Unit (benchmark::kMillisecond);

// A well-formed chunk of 40 MB (many times any real state) holding thousands of
// elements: refused before anything is copied or parsed.
static void stateRefuseOversized (benchmark::State& state)
{
    juce::MemoryOutputStream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TarnwellState>";
    while (text.getDataSize() < 40u * 1024u * 1024u)
        text << "<PARAM id=\"cutoff\" value=\"1234.5\"/>";
    text << "</TarnwellState>";

    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (text.toString()), chunk);
    state.counters["chunkBytes"] = (double) chunk.getSize();

    TarnwellAudioProcessor target;
    for (auto _ : state)
        target.setStateInformation (chunk.getData(), (int) chunk.getSize());
}
BENCHMARK (stateRefuseOversized)->Unit (benchmark::kMicrosecond);
