#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/dadorar/DadorarSampleLoader.h"
#include "engine/dadorar/DadorarSampler.h"
#include "tests/engine/dadorar/DadorarTestFiles.h"
#include "tests/engine/dadorar/DadorarTestSamples.h"

// The layer as the engine keeps it: the slot's sample reaches the player once per block.
// The slot and the player have their own tests; these check the hand-off between them.
using tarnwell::DadorarSampler;
using tarnwell::DadorarSettings;
using namespace tarnwell::test;

namespace
{
struct DadorarLayer : public ::testing::Test
{
    void load (DadorarSampler& target, const juce::File& file)
    {
        juce::String error;
        ASSERT_TRUE (target.loadSample (file.getFullPathName(), error)) << error;
    }

    TempFolder temp;
    DadorarSampler sampler;
    DadorarSettings settings = audibleSettings();
};

float renderNoteBlock (DadorarSampler& target, const DadorarSettings& settings)
{
    target.setParameters (settings);
    target.noteOn (60.0f, false);
    float peak = 0.0f;

    for (int i = 0; i < 256; ++i)
        peak = std::max (peak, std::abs (render (target).left));

    return peak;
}
} // namespace

//==============================================================================
TEST_F (DadorarLayer, FailedLoadKeepsThePreviousSamplePlaying)
{
    const auto kept = writeMonoWav (temp.file ("kept.wav"), constantFrames (4000, 0.5f));
    load (sampler, kept);
    sampler.prepare (44100.0);
    sampler.setParameters (settings);
    sampler.noteOn (60.0f, false);

    for (int i = 0; i < 500; ++i)
        render (sampler);

    const auto before = render (sampler);
    ASSERT_GT (before.left, 0.3f);

    juce::String error;
    EXPECT_FALSE (sampler.loadSample (temp.file ("absent.wav").getFullPathName(), error));
    EXPECT_EQ (sampler.getSampleName(), juce::String ("kept.wav"));

    sampler.setParameters (settings);
    const auto after = render (sampler);
    EXPECT_NEAR (after.left, before.left, 1.0e-5f);
}

TEST_F (DadorarLayer, NewSampleStartsFromRestWithTheBlocksSettings)
{
    load (sampler, writeMonoWav (temp.file ("a.wav"), constantFrames (20000, 0.5f)));
    sampler.prepare (44100.0);
    sampler.setParameters (settings);
    sampler.noteOn (60.0f, false);

    for (int i = 0; i < 5000; ++i)
        render (sampler);

    ASSERT_GT (sampler.getDisplayFeed().getPosition(), 0.2f);

    // The new sample and a new region start arrive in the same block: playback starts
    // at the new region's start, frame 0.5 x 19999.
    load (sampler, writeMonoWav (temp.file ("b.wav"), constantFrames (20000, 0.5f)));
    settings.start = 0.5f;
    sampler.setParameters (settings);
    EXPECT_EQ (sampler.getDisplayFeed().getPosition(), 0.0f);
    EXPECT_EQ (render (sampler).left, 0.0f) << "the old note's gate carried over to the new sample";
    EXPECT_NEAR (sampler.getDisplayFeed().getPosition(), 1.0f / (0.5f * 19999.0f), 1.0e-6f);

    sampler.noteOn (60.0f, false);

    for (int i = 0; i < 500; ++i)
        render (sampler);

    EXPECT_GT (render (sampler).left, 0.3f);
}

//==============================================================================
// Loading and clearing on this thread while another renders: run under ThreadSanitizer
// and AddressSanitizer to see the hand-off is free of races and use-after-free.
TEST_F (DadorarLayer, LoadsAndClearsWhileAnotherThreadRenders)
{
    WavSpec stereoSpec;
    stereoSpec.channels = 2;
    stereoSpec.interleaved = sineFrames (40000, 90.0);
    const juce::File files[] = { writeWav (temp.file ("stereo.wav"), stereoSpec),
                                 writeMonoWav (temp.file ("mono.wav"), sineFrames (5000, 33.0)),
                                 writeMonoWav (temp.file ("tiny.wav"), sineFrames (2, 2.0)) };

    sampler.prepare (48000.0);
    std::atomic<bool> stop{ false };
    std::atomic<bool> allFinite{ true };
    std::atomic<int> blocksRendered{ 0 };

    std::thread audio (
        [&]
        {
            auto s = audibleSettings();
            int block = 0;

            while (! stop.load())
            {
                s.granular = (block / 7) % 2 == 1;
                s.grainDensity = 60.0f;
                s.grainSize = 30.0f;
                sampler.setParameters (s);

                if (block % 5 == 0)
                    sampler.noteOn (60.0f + (float) (block % 12), block % 10 == 5);

                for (int i = 0; i < 64; ++i)
                {
                    const auto out = render (sampler);

                    if (! std::isfinite (out.left) || ! std::isfinite (out.right))
                        allFinite = false;
                }

                ++block;
                blocksRendered.store (block);
            }
        });

    std::array<float, 512> overview{};
    std::array<float, 64> scope{};

    for (int round = 0; round < 200; ++round)
    {
        const auto seen = blocksRendered.load();
        juce::String error;

        if (round % 4 == 3)
            sampler.clearSample();
        else
            EXPECT_TRUE (sampler.loadSample (files[round % 3].getFullPathName(), error)) << error;

        sampler.getWaveformOverview (overview.data());
        sampler.getSampleName();
        sampler.getDisplayFeed().getScopeFifo().pop (scope.data(), (int) scope.size());
        sampler.releaseRetiredSamples();

        // Let the renderer pick the change up before the next one.
        while (blocksRendered.load() < seen + 2)
            std::this_thread::yield();
    }

    stop = true;
    audio.join();
    sampler.releaseRetiredSamples();

    EXPECT_TRUE (allFinite.load());
    EXPECT_GT (blocksRendered.load(), 100);
    EXPECT_LE (sampler.getNumRetiredSamples(), 1);
}

//==============================================================================
// Restoring from a state: the decode runs in the background while the caller goes on.
TEST_F (DadorarLayer, RestoreReturnsAtOnceAndTheLayerSoundsOnceDecoded)
{
    sampler.prepare (48000.0);
    load (sampler, writeMonoWav (temp.file ("old.wav"), constantFrames (1000, 0.5f)));
    const auto bomb = writeBomb (temp);

    const auto start = std::chrono::steady_clock::now();
    sampler.restoreSamplePath (bomb.getFullPathName());
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::milliseconds (50));

    // Silent while it decodes, with the new path already the one a save writes.
    EXPECT_EQ (sampler.getStatePath(), bomb.getFullPathName());
    EXPECT_EQ (renderNoteBlock (sampler, settings), 0.0f);

    // A small file restored next replaces the bomb and sounds once it has decoded.
    const auto tone = writeMonoWav (temp.file ("tone.wav"), constantFrames (1000, 0.5f), 48000);
    sampler.restoreSamplePath (tone.getFullPathName());
    ASSERT_TRUE (sampler.waitForPendingLoad (10000));
    EXPECT_EQ (sampler.getSampleName(), juce::String ("tone.wav"));
    EXPECT_TRUE (sampler.getLastLoadMessage().isEmpty()) << sampler.getLastLoadMessage();
    // 0.5 through the centre of the constant-power pan: 0.5 x sqrt (1/2).
    EXPECT_NEAR (renderNoteBlock (sampler, settings), 0.5f * std::sqrt (0.5f), 0.02f);

    // A file that fails in the background leaves the layer silent with its path kept.
    const auto missing = temp.file ("missing.wav").getFullPathName();
    sampler.restoreSamplePath (missing);
    ASSERT_TRUE (sampler.waitForPendingLoad (10000));
    EXPECT_EQ (sampler.getLastLoadMessage(), juce::String (tarnwell::DadorarSampleLoader::missingFileText));
    EXPECT_EQ (sampler.getStatePath(), missing);
    EXPECT_EQ (renderNoteBlock (sampler, settings), 0.0f);
}
