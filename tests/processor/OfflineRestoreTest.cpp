#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <utility>

#include "processor/TarnwellAudioProcessor.h"
#include "support/StateChunkText.h"
#include "tests/engine/dadorar/DadorarTestFiles.h"

// A project saved with a long sample in a DADORAR layer, opened and at once rendered:
// offline (an export, a freeze) the render must not start before the sample is there;
// in real time the restore must not hold up the host.
namespace
{
using tarnwell::test::restoreChunk;

constexpr double sampleRateHz = 48000.0;
constexpr int blockSize = 512;
constexpr int sampleSeconds = 120;

using Clock = std::chrono::steady_clock;

double millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

double rms (const float* samples, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) samples[i] * samples[i];
    return n > 0 ? std::sqrt (sum / n) : 0.0;
}

/** A state whose only sound is DADORAR layer 2 playing a two-minute file (layer 1
    empty, oscillator A silent), made once for every test here; it names only what it
    changes, so its restore is quick to parse and the time measured is the restore's
    own. The file's folder goes with the process. */
const juce::MemoryBlock& longSampleState()
{
    static const tarnwell::test::TempFolder folder;
    static const juce::MemoryBlock chunk = []
    {
        const auto file =
            tarnwell::test::writeLongToneWav (folder.file ("two minutes.wav"), sampleSeconds, (int) sampleRateHz);
        EXPECT_TRUE (file.existsAsFile());

        juce::XmlElement state ("TarnwellState");
        for (const auto& [id, value] :
             { std::pair{ "oscALevel", "0" }, { "dadorar2On", "1" }, { "dadorar2Level", "1" } })
        {
            auto* param = state.createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", value);
        }
        state.createNewChildElement ("Dadorar2State")->setAttribute ("path", file.getFullPathName());
        return tarnwell::test::chunkFromText (state.toString (juce::XmlElement::TextFormat().singleLine()));
    }();
    return chunk;
}

/** A fresh processor that restores the long-sample state and renders it block by block. */
struct Restored
{
    TarnwellAudioProcessor processor;

    tarnwell::DadorarSampler& layer() { return processor.engine.getDadorarSampler (true); }

    /** Restores the state; the decode must outlast the call, or the render after it
        would not meet a sample that is not there yet. */
    void restore()
    {
        restoreChunk (processor, longSampleState());
        EXPECT_TRUE (layer().isLoadPending()) << "the restore returned before its sample was decoded";
    }

    /** One block, with a note-on at its first sample when asked; the left channel's RMS. */
    double renderBlock (bool withNote = false)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        if (withNote)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        processor.processBlock (buffer, midi);
        return rms (buffer.getReadPointer (0), blockSize);
    }

    /** The RMS of the first block and of the first second, a note starting at sample 0. */
    std::pair<double, double> renderFirstSecond()
    {
        const auto first = renderBlock (true);
        double sumOfSquares = first * first * blockSize;
        const auto numBlocks = (int) sampleRateHz / blockSize;

        for (int b = 1; b < numBlocks; ++b)
        {
            const auto r = renderBlock();
            sumOfSquares += r * r * blockSize;
        }

        return { first, std::sqrt (sumOfSquares / (numBlocks * blockSize)) };
    }
};

struct OfflineCase
{
    const char* what;
    std::function<void (Restored&)> stepsBeforeTheRender;
};
} // namespace

TEST (OfflineRestore, ARestoredLongSampleSoundsFromTheFirstOfflineBlock)
{
    // The ways a host reaches its first offline block after opening a project.
    const OfflineCase cases[] = {
        { "restored while offline",
          [] (Restored& r)
          {
              r.processor.setNonRealtime (true);
              r.processor.prepareToPlay (sampleRateHz, blockSize);
              r.restore();
          } },
        { "switched offline after a realtime block",
          [] (Restored& r)
          {
              r.processor.prepareToPlay (sampleRateHz, blockSize);
              r.restore();
              r.renderBlock();
              EXPECT_TRUE (r.layer().isLoadPending()) << "the realtime block did not wait";
              r.processor.setNonRealtime (true);
          } },
        { "prepared offline after the restore",
          [] (Restored& r)
          {
              r.restore();
              r.processor.setNonRealtime (true);
              r.processor.prepareToPlay (sampleRateHz, blockSize);
              EXPECT_FALSE (r.layer().isLoadPending()) << "preparing waits for the decode";
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Restored r;
        c.stepsBeforeTheRender (r);

        const auto [firstBlock, firstSecond] = r.renderFirstSecond();
        EXPECT_EQ (r.layer().getSampleName().toStdString(), "two minutes.wav");
        // A half-scale sine through the default voice; silence would be 0.
        EXPECT_GT (firstBlock, 1.0e-2) << "the note sounds in the block it starts";
        EXPECT_GT (firstSecond, 1.0e-2);
    }
}

TEST (OfflineRestore, ARealtimeRestoreReturnsAtOnceAndTheLayerComesInWhenReady)
{
    Restored r;
    r.processor.prepareToPlay (sampleRateHz, blockSize);

    const auto& state = longSampleState(); // the file written and the state made before the clock starts
    const auto restoreStart = Clock::now();
    restoreChunk (r.processor, state);
    const auto restoreMs = millisecondsSince (restoreStart);
    EXPECT_TRUE (r.layer().isLoadPending()) << "the restore returned before its sample was decoded";

    const auto blockStart = Clock::now();
    r.renderBlock();
    const auto blockMs = millisecondsSince (blockStart);
    EXPECT_TRUE (r.layer().isLoadPending()) << "the first block did not wait for the decode";

    // Both returned while the sample still decoded, so neither waited for it; the bounds
    // are generous for a loaded machine (the restore takes a millisecond or two on an idle
    // one, a block a fraction of its 10.7 ms).
    EXPECT_LT (restoreMs, 100.0);
    EXPECT_LT (blockMs, 50.0);

    const auto decodeStart = Clock::now();
    ASSERT_TRUE (r.layer().waitForPendingLoad (60000));
    const auto remainingDecodeMs = millisecondsSince (decodeStart);
    std::cout << "restore " << restoreMs << " ms, first block " << blockMs << " ms, decode after them "
              << remainingDecodeMs << " ms\n";

    // The layer comes in at the next note once its sample is published.
    const auto [firstBlock, firstSecond] = r.renderFirstSecond();
    EXPECT_GT (firstBlock, 1.0e-2);
    EXPECT_GT (firstSecond, 1.0e-2);
}
