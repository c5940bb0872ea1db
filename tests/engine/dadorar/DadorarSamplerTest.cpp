#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>

#include "engine/dadorar/DadorarSampleLoader.h"
#include "engine/dadorar/DadorarSampler.h"
#include "tests/engine/dadorar/DadorarTestFiles.h"

using tarnwell::DadorarSampler;
using tarnwell::DadorarSettings;
using namespace tarnwell::test;

namespace
{
/** Settings that make a layer audible at once: on, full level, fastest attack. */
DadorarSettings audibleSettings()
{
    DadorarSettings s;
    s.on = true;
    s.level = 1.0f;
    s.attack = 0.001f;
    return s;
}

std::vector<float> constantFrames (int n, float value) { return std::vector<float> ((size_t) n, value); }

struct Stereo
{
    float left = 0.0f, right = 0.0f;
};

Stereo render (DadorarSampler& sampler)
{
    Stereo out;
    sampler.renderSample (out.left, out.right);
    return out;
}

std::array<float, DadorarSampler::numGrains> markers (const DadorarSampler& sampler)
{
    std::array<float, DadorarSampler::numGrains> values{};
    sampler.getGrainPositions (values.data());
    return values;
}

int activeGrains (const DadorarSampler& sampler)
{
    int count = 0;

    for (const auto marker : markers (sampler))
        count += marker >= 0.0f ? 1 : 0;

    return count;
}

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

} // namespace

//==============================================================================
TEST_F (DadorarLayer, ReportsNoSampleUntilOneLoads)
{
    EXPECT_EQ (sampler.getSampleName(), juce::String ("NO SAMPLE"));
    EXPECT_EQ (sampler.getSamplePath(), juce::String());

    std::array<float, 512> overview{};
    EXPECT_EQ (sampler.getWaveformOverview (overview.data()), 0);

    sampler.prepare (44100.0);
    sampler.setParameters (settings);
    sampler.noteOn (60.0f, false);
    const auto out = render (sampler);
    EXPECT_EQ (out.left, 0.0f);
    EXPECT_EQ (out.right, 0.0f);
}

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
    EXPECT_EQ (error, juce::String (tarnwell::DadorarSampleLoader::missingFileText));
    temp.file ("text.wav").replaceWithText ("no audio here");
    EXPECT_FALSE (sampler.loadSample (temp.file ("text.wav").getFullPathName(), error));
    EXPECT_EQ (error, juce::String (tarnwell::DadorarSampleLoader::unreadableText));

    EXPECT_EQ (sampler.getSampleName(), juce::String ("kept.wav"));
    EXPECT_EQ (sampler.getSamplePath(), kept.getFullPathName());

    sampler.setParameters (settings);
    const auto after = render (sampler);
    EXPECT_NEAR (after.left, before.left, 1.0e-5f);
}

TEST_F (DadorarLayer, WaveformOverviewAveragesTheChannelsAcrossTheFile)
{
    std::array<float, 600> overview{};
    EXPECT_EQ (sampler.getWaveformOverview (nullptr), 0);

    // Mono ramp 0..1 over 1001 frames: point i lies at i / 511 of the file.
    std::vector<float> ramp (1001);

    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / 1000.0f;

    load (sampler, writeMonoWav (temp.file ("ramp.wav"), ramp));
    ASSERT_EQ (sampler.getWaveformOverview (overview.data()), 512);

    for (int i = 0; i < 511; ++i)
        EXPECT_NEAR (overview[(size_t) i], (float) i / 511.0f, 1.0e-3f) << "point " << i;

    EXPECT_NEAR (overview[511], 1.0f, 2.0e-3f);
    EXPECT_EQ (overview[512], 0.0f) << "wrote past 512 points";

    // Stereo: left 0.5 throughout, right the ramp; the overview is their mean.
    WavSpec stereo;
    stereo.channels = 2;

    for (const auto value : ramp)
    {
        stereo.interleaved.push_back (0.5f);
        stereo.interleaved.push_back (value);
    }

    load (sampler, writeWav (temp.file ("stereo.wav"), stereo));
    ASSERT_EQ (sampler.getWaveformOverview (overview.data()), 512);

    for (int i = 0; i < 511; i += 50)
        EXPECT_NEAR (overview[(size_t) i], (0.5f + (float) i / 511.0f) * 0.5f, 1.0e-3f) << "point " << i;
}

//==============================================================================
// The playback rate, measured as the play head's travel across the region per sample.
TEST_F (DadorarLayer, PlaybackRateFollowsNoteRootTuningAndBothSampleRates)
{
    constexpr int numFrames = 20001;
    const auto file44 = writeMonoWav (temp.file ("r44.wav"), constantFrames (numFrames, 0.2f), 44100);
    const auto file48 = writeMonoWav (temp.file ("r48.wav"), constantFrames (numFrames, 0.2f), 48000);

    struct Case
    {
        const char* what;
        bool file48k;
        double engineRate;
        float note;
        float root, coarse, fine, stretch;
        bool keyTrack;
        double expectedRate;
    };

    const Case cases[] = {
        { "root 60, note 72: an octave up", false, 44100.0, 72.0f, 60.0f, 0.0f, 0.0f, 1.0f, true, 2.0 },
        { "note at the root", false, 44100.0, 60.0f, 60.0f, 0.0f, 0.0f, 1.0f, true, 1.0 },
        { "an octave below the root", false, 44100.0, 48.0f, 60.0f, 0.0f, 0.0f, 1.0f, true, 0.5 },
        { "key tracking off ignores the note", false, 44100.0, 72.0f, 60.0f, 0.0f, 0.0f, 1.0f, false, 1.0 },
        { "48 kHz file in a 44.1 kHz engine", true, 44100.0, 60.0f, 60.0f, 0.0f, 0.0f, 1.0f, true, 1.088435 },
        { "44.1 kHz file in a 22.05 kHz engine", false, 22050.0, 60.0f, 60.0f, 0.0f, 0.0f, 1.0f, true, 2.0 },
        { "coarse +7 semitones: a fifth", false, 44100.0, 60.0f, 60.0f, 7.0f, 0.0f, 1.0f, true, 1.498307 },
        { "fine +50 cents", false, 44100.0, 60.0f, 60.0f, 0.0f, 50.0f, 1.0f, true, 1.029302 },
        { "stretch 0.5 halves the speed", false, 44100.0, 60.0f, 60.0f, 0.0f, 0.0f, 0.5f, true, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DadorarSampler layer;
        load (layer, c.file48k ? file48 : file44);
        layer.prepare (c.engineRate);

        auto s = audibleSettings();
        s.root = c.root;
        s.coarse = c.coarse;
        s.fine = c.fine;
        s.stretch = c.stretch;
        s.keyTrack = c.keyTrack;
        layer.setParameters (s);
        layer.noteOn (c.note, false);

        render (layer);
        const auto start = (double) layer.displayPosition.load();
        constexpr int numSamples = 1000;

        for (int i = 0; i < numSamples; ++i)
            render (layer);

        const auto travelled = ((double) layer.displayPosition.load() - start) * (numFrames - 1);
        EXPECT_NEAR (travelled / numSamples, c.expectedRate, 2.0e-4);
    }
}

// Without loop the layer closes its own gate at the region end, holds the last frame and
// fades out with the release time.
TEST_F (DadorarLayer, WithoutLoopTheGateClosesAtTheRegionEnd)
{
    constexpr int numFrames = 1000;
    load (sampler, writeMonoWav (temp.file ("dc.wav"), constantFrames (numFrames, 0.5f)));
    sampler.prepare (44100.0);
    settings.loop = false;
    settings.release = 0.01f; // 441 samples
    sampler.setParameters (settings);
    sampler.noteOn (60.0f, false);

    std::vector<float> out;
    std::vector<float> position;

    for (int i = 0; i < 3000; ++i)
    {
        out.push_back (render (sampler).left);
        position.push_back (sampler.displayPosition.load());
    }

    // At rate 1 the play head reaches the region end (frame 999) on sample 998.
    constexpr int endSample = numFrames - 2;
    EXPECT_NEAR (out[900], out[endSample], 1.0e-4f) << "still sustaining before the end";
    ASSERT_GT (out[endSample], 0.3f);

    for (size_t i = endSample; i < position.size(); ++i)
        ASSERT_NEAR (position[i], (float) (numFrames - 2) / (float) (numFrames - 1), 1.0e-6f)
            << "play head left the last frame at sample " << i;

    // The release is a one-pole fall: 1/e of the level after the release time.
    int samplesToOneOverE = -1;

    for (size_t i = endSample; i < out.size(); ++i)
    {
        if (out[i] < out[endSample] / juce::MathConstants<float>::euler)
        {
            samplesToOneOverE = (int) i - endSample;
            break;
        }
    }

    EXPECT_NEAR (samplesToOneOverE, 441, 3);
    // Two thousand samples later (4.5 release times) it has all but gone.
    EXPECT_LT (out.back(), out[endSample] * 0.02f);
}

// A note played while another is held restarts playback unless it is legato with the loop on.
TEST_F (DadorarLayer, LegatoNoteWithLoopDoesNotRestart)
{
    constexpr int numFrames = 10001;
    load (sampler, writeMonoWav (temp.file ("long.wav"), constantFrames (numFrames, 0.25f)));

    enum class Expect
    {
        continues,
        atStart,
        atEnd
    };

    struct Case
    {
        const char* what;
        bool loop, reverse, legato;
        Expect expect;
    };

    const Case cases[] = {
        { "legato with loop", true, false, true, Expect::continues },
        { "non-legato with loop", true, false, false, Expect::atStart },
        { "non-legato with loop, reversed", true, true, false, Expect::atEnd },
        { "legato with loop, reversed", true, true, true, Expect::continues },
        { "legato without loop", false, false, true, Expect::atStart },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        sampler.prepare (44100.0);
        settings.loop = c.loop;
        settings.reverse = c.reverse;
        sampler.setParameters (settings);
        sampler.noteOn (60.0f, false);

        for (int i = 0; i < 3000; ++i)
            render (sampler);

        const auto before = sampler.displayPosition.load();
        ASSERT_GT (before, 0.2f);
        ASSERT_LT (before, 0.8f);

        sampler.noteOn (62.0f, c.legato);
        render (sampler);
        const auto after = sampler.displayPosition.load();

        switch (c.expect)
        {
            case Expect::continues:
                EXPECT_NEAR (after, before, 1.0e-3f);
                break;
            case Expect::atStart:
                EXPECT_LT (after, 1.0e-3f);
                break;
            case Expect::atEnd:
                EXPECT_GT (after, 1.0f - 1.0e-3f);
                break;
        }
    }
}

TEST_F (DadorarLayer, NewSampleStartsFromRest)
{
    load (sampler, writeMonoWav (temp.file ("a.wav"), constantFrames (20000, 0.5f)));
    sampler.prepare (44100.0);
    sampler.setParameters (settings);
    sampler.noteOn (60.0f, false);

    for (int i = 0; i < 5000; ++i)
        render (sampler);

    ASSERT_GT (sampler.displayPosition.load(), 0.2f);

    load (sampler, writeMonoWav (temp.file ("b.wav"), constantFrames (20000, 0.5f)));
    sampler.setParameters (settings);
    EXPECT_EQ (sampler.displayPosition.load(), 0.0f);
    EXPECT_EQ (render (sampler).left, 0.0f) << "the old note's gate carried over to the new sample";

    sampler.noteOn (60.0f, false);

    for (int i = 0; i < 500; ++i)
        render (sampler);

    EXPECT_GT (render (sampler).left, 0.3f);
}

TEST_F (DadorarLayer, SwitchedOffItIsSilentAndItsDisplayStandsStill)
{
    load (sampler, writeMonoWav (temp.file ("tone.wav"), sineFrames (44100, 100.0)));
    sampler.prepare (44100.0);

    for (const auto granular : { false, true })
    {
        SCOPED_TRACE (granular ? "granular" : "sample");
        sampler.reset();
        settings.granular = granular;
        settings.on = false;
        sampler.setParameters (settings);
        sampler.noteOn (60.0f, false);

        float loudest = 0.0f;

        for (int i = 0; i < 2000; ++i)
        {
            const auto out = render (sampler);
            loudest = std::max ({ loudest, std::abs (out.left), std::abs (out.right) });
        }

        EXPECT_EQ (loudest, 0.0f);
        EXPECT_EQ (sampler.displayPosition.load(), 0.0f);
        EXPECT_EQ (sampler.displayFifo.getNumReady(), 0);
        EXPECT_EQ (activeGrains (sampler), 0);

        // Switched on, the same layer sounds and feeds its display every fourth sample.
        settings.on = true;
        sampler.setParameters (settings);

        for (int i = 0; i < 2000; ++i)
            loudest = std::max (loudest, std::abs (render (sampler).left));

        EXPECT_GT (loudest, 0.05f);
        EXPECT_EQ (sampler.displayFifo.getNumReady(), 500);
        EXPECT_GT (sampler.displayPosition.load(), 0.0f);
    }
}

//==============================================================================
TEST_F (DadorarLayer, GrainsSpawnEverySixThousandSamplesAtDensityEightAt48k)
{
    load (sampler, writeMonoWav (temp.file ("grain.wav"), sineFrames (96000, 100.0), 48000));
    sampler.prepare (48000.0);
    settings.granular = true;
    settings.grainDensity = 8.0f;
    settings.grainSize = 100.0f; // 4800 samples: each grain ends before the next
    sampler.setParameters (settings);
    sampler.noteOn (60.0f, false);

    std::vector<int> spawns;
    int previous = 0;

    for (int i = 0; i < 40000; ++i)
    {
        render (sampler);
        const auto now = activeGrains (sampler);

        if (now > previous)
            spawns.push_back (i);

        previous = now;
    }

    ASSERT_GE (spawns.size(), 5u);
    EXPECT_EQ (spawns[0], 0) << "a note spawns its first grain at once";

    for (size_t i = 2; i < spawns.size(); ++i)
        EXPECT_EQ (spawns[i] - spawns[i - 1], 6000) << "between grains " << i - 1 << " and " << i;
}

TEST_F (DadorarLayer, WithAllEightSlotsBusySlotZeroIsTakenOver)
{
    load (sampler, writeMonoWav (temp.file ("grain.wav"), sineFrames (96000, 100.0), 48000));
    sampler.prepare (48000.0);
    settings.granular = true;
    settings.grainDensity = 60.0f; // one grain every 800 samples
    settings.grainSize = 1000.0f;  // each lasting 48000 samples
    sampler.setParameters (settings);
    sampler.noteOn (60.0f, false);

    auto before = markers (sampler);
    int takeOver = -1;

    for (int i = 0; i < 10000 && takeOver < 0; ++i)
    {
        render (sampler);
        const auto after = markers (sampler);

        if (activeGrains (sampler) == 8 && before[0] >= 0.0f && after[0] < before[0])
        {
            takeOver = i;

            for (size_t slot = 1; slot < after.size(); ++slot)
                EXPECT_GT (after[slot], before[slot]) << "slot " << slot << " was disturbed";
        }

        before = after;
    }

    // Eight grains fill the slots by sample 5600; the ninth is due 800 samples later.
    EXPECT_NEAR (takeOver, 8 * 800, 2);
}

TEST_F (DadorarLayer, GrainLastsAtLeastSixteenSamples)
{
    load (sampler, writeMonoWav (temp.file ("slow.wav"), sineFrames (4000, 50.0), 1000));

    struct Case
    {
        float grainSizeMs;
        int expectedSamples;
    };

    // At a 1 kHz engine rate a grain lasts one sample per millisecond, but never less than 16.
    const Case cases[] = { { 10.0f, 16 }, { 15.0f, 16 }, { 20.0f, 20 }, { 100.0f, 100 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.grainSizeMs);
        sampler.prepare (1000.0);
        settings.granular = true;
        settings.grainDensity = 0.5f; // one grain every 2000 samples
        settings.grainSize = c.grainSizeMs;
        sampler.setParameters (settings);
        sampler.noteOn (60.0f, false);

        // A slot's marker shows while its grain has samples left to play: one less than
        // the grain's length, as the last sample retires it.
        int shown = 0;

        for (int i = 0; i < 500; ++i)
        {
            render (sampler);
            shown += markers (sampler)[0] >= 0.0f ? 1 : 0;
        }

        EXPECT_EQ (shown + 1, c.expectedSamples);
    }
}

TEST_F (DadorarLayer, GrainMarkersAreMinusOneWhenIdleAndWithinTheRegionWhenActive)
{
    load (sampler, writeMonoWav (temp.file ("grain.wav"), sineFrames (48000, 100.0), 48000));
    sampler.prepare (48000.0);
    settings.granular = true;
    settings.grainDensity = 20.0f;
    settings.grainSize = 300.0f;
    settings.grainSpray = 1.0f;
    settings.grainPitch = 24.0f;
    settings.reverseGrains = true;
    settings.position = 0.5f;
    sampler.setParameters (settings);

    for (const auto marker : markers (sampler))
        EXPECT_EQ (marker, -1.0f);

    sampler.noteOn (60.0f, false);
    int activeSeen = 0;

    for (int i = 0; i < 20000; ++i)
    {
        render (sampler);

        for (const auto marker : markers (sampler))
        {
            ASSERT_TRUE (marker == -1.0f || (marker >= 0.0f && marker <= 1.0f)) << marker;
            activeSeen += marker >= 0.0f ? 1 : 0;
        }
    }

    EXPECT_GT (activeSeen, 0);
}

// The random seed is fixed per layer, so two fresh layers agree sample for sample.
TEST_F (DadorarLayer, TwoFreshLayersRenderIdentically)
{
    WavSpec stereo;
    stereo.channels = 2;
    const auto left = sineFrames (30000, 123.0);
    const auto right = sineFrames (30000, 77.0);

    for (size_t i = 0; i < left.size(); ++i)
    {
        stereo.interleaved.push_back (left[i]);
        stereo.interleaved.push_back (right[i]);
    }

    const auto file = writeWav (temp.file ("stereo.wav"), stereo);

    DadorarSampler first, second;
    load (first, file);
    load (second, file);
    first.prepare (44100.0);
    second.prepare (44100.0);

    settings.granular = true;
    settings.grainDensity = 40.0f;
    settings.grainSize = 60.0f;
    settings.grainSpray = 0.7f;
    settings.grainPitch = 12.0f;
    settings.grainStereo = 1.0f;
    settings.position = 0.3f;

    float loudest = 0.0f, widest = 0.0f;

    for (int block = 0; block < 300; ++block)
    {
        first.setParameters (settings);
        second.setParameters (settings);

        if (block % 40 == 0)
        {
            first.noteOn (48.0f + (float) (block / 40), false);
            second.noteOn (48.0f + (float) (block / 40), false);
        }

        for (int i = 0; i < 64; ++i)
        {
            const auto a = render (first);
            const auto b = render (second);
            ASSERT_EQ (a.left, b.left) << "block " << block << " sample " << i;
            ASSERT_EQ (a.right, b.right) << "block " << block << " sample " << i;
            loudest = std::max (loudest, std::abs (a.left));
            widest = std::max (widest, std::abs (a.left - a.right));
        }
    }

    EXPECT_GT (loudest, 0.05f);
    EXPECT_GT (widest, 0.01f) << "random pans should spread the grains";
}

//==============================================================================
TEST_F (DadorarLayer, OutputStaysFiniteAndBoundedForAnySettings)
{
    WavSpec stereo;
    stereo.channels = 2;
    stereo.bits = 32;
    stereo.isFloat = true;

    for (int i = 0; i < 3000; ++i)
    {
        stereo.interleaved.push_back (i % 2 == 0 ? 1.0f : -1.0f);
        stereo.interleaved.push_back (i % 3 == 0 ? -1.0f : 1.0f);
    }

    load (sampler, writeWav (temp.file ("harsh.wav"), stereo));
    juce::Random random (4242);
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    for (const auto rate : { 1.0, 8000.0, 44100.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        sampler.prepare (rate);

        for (int block = 0; block < 150; ++block)
        {
            DadorarSettings s;
            s.on = true;
            s.loop = random.nextBool();
            s.reverse = random.nextBool();
            s.granular = random.nextBool();
            s.freeze = random.nextBool();
            s.reverseGrains = random.nextBool();
            s.keyTrack = random.nextBool();
            s.start = random.nextFloat() * 0.999f;
            s.end = s.start + 0.001f + random.nextFloat() * (1.0f - s.start);
            s.loopStart = random.nextFloat() * 0.999f;
            s.loopEnd = s.loopStart + 0.001f + random.nextFloat() * (1.0f - s.loopStart);
            s.position = random.nextFloat();
            s.stretch = 0.05f + random.nextFloat() * 1.95f;
            s.coarse = random.nextFloat() * 48.0f - 24.0f;
            s.fine = random.nextFloat() * 200.0f - 100.0f;
            s.root = random.nextFloat() * 127.0f;
            s.level = random.nextFloat() * 1.25f;
            s.pan = random.nextFloat() * 2.0f - 1.0f;
            s.width = random.nextFloat() * 2.0f;
            s.attack = 0.001f + random.nextFloat() * 0.1f;
            s.release = 0.003f + random.nextFloat() * 0.1f;
            s.grainSize = 10.0f + random.nextFloat() * 990.0f;
            s.grainDensity = 0.5f + random.nextFloat() * 59.5f;
            s.grainSpray = random.nextFloat();
            s.grainPitch = random.nextFloat() * 24.0f;
            s.grainStereo = random.nextFloat();

            if (block % 10 == 9) // every float broken at once
            {
                s.start = s.end = s.loopStart = s.loopEnd = s.position = s.stretch = nan;
                s.coarse = s.fine = s.root = s.level = s.pan = s.width = s.attack = s.release = nan;
                s.grainSize = s.grainDensity = s.grainSpray = s.grainPitch = s.grainStereo = nan;
            }

            sampler.setParameters (s);

            if (random.nextInt (4) == 0)
                sampler.noteOn (block % 7 == 0 ? nan : (float) random.nextInt (128), random.nextBool());
            else if (random.nextInt (6) == 0)
                sampler.noteOff();

            for (int i = 0; i < 64; ++i)
            {
                const auto out = render (sampler);
                ASSERT_TRUE (std::isfinite (out.left) && std::isfinite (out.right)) << "block " << block;
                // Sample mode peaks at 1.5 x 2 (full width), granular at 1.5 x sqrt (8).
                ASSERT_LE (std::abs (out.left), 5.0f);
                ASSERT_LE (std::abs (out.right), 5.0f);
                ASSERT_TRUE (std::isfinite (sampler.displayPosition.load()));
            }
        }
    }
}

//==============================================================================
// The audio thread only ever drops its own reference: a replaced sample stays alive in
// the retire list until the message thread frees it.
TEST_F (DadorarLayer, AudioThreadNeverFreesAReplacedSample)
{
    load (sampler, writeMonoWav (temp.file ("first.wav"), constantFrames (1000, 0.5f)));
    sampler.setParameters (settings); // the audio side takes the first sample

    std::weak_ptr<const DadorarSampler::SampleData> first = sampler.getPublishedSample();
    ASSERT_FALSE (first.expired());

    load (sampler, writeMonoWav (temp.file ("second.wav"), constantFrames (1000, 0.5f)));
    EXPECT_EQ (sampler.getNumRetiredSamples(), 1);
    sampler.releaseRetiredSamples();
    EXPECT_FALSE (first.expired()) << "freed while the audio side still renders it";

    sampler.setParameters (settings); // the audio side moves to the second sample
    EXPECT_FALSE (first.expired()) << "the audio side's release freed the sample";

    sampler.releaseRetiredSamples();
    EXPECT_TRUE (first.expired());
    EXPECT_EQ (sampler.getNumRetiredSamples(), 0);

    // Clearing retires the same way.
    std::weak_ptr<const DadorarSampler::SampleData> second = sampler.getPublishedSample();
    sampler.clearSample();
    sampler.setParameters (settings);
    EXPECT_FALSE (second.expired());
    sampler.releaseRetiredSamples();
    EXPECT_TRUE (second.expired());
}

TEST_F (DadorarLayer, SavedPathRoundTripsAndAMissingFileIsKept)
{
    const juce::Identifier type ("Dadorar1State");

    auto state = sampler.saveState (type);
    EXPECT_EQ (state.getType(), type);
    EXPECT_TRUE (state.hasProperty ("path"));
    EXPECT_EQ (state["path"].toString(), juce::String());

    const auto present = writeMonoWav (temp.file ("present.wav"), constantFrames (1000, 0.5f));
    load (sampler, present);
    state = sampler.saveState (type);
    EXPECT_EQ (state["path"].toString(), present.getFullPathName());

    // A state made on a machine without the file: the layer goes silent but keeps the path.
    const auto missing = temp.file ("elsewhere").getChildFile ("missing.wav").getFullPathName();
    sampler.restoreState (juce::ValueTree (type).setProperty ("path", missing, nullptr));
    EXPECT_EQ (sampler.getSampleName(), juce::String ("NO SAMPLE"));
    EXPECT_EQ (sampler.getSamplePath(), juce::String());
    EXPECT_EQ (sampler.saveState (type)["path"].toString(), missing);

    sampler.prepare (44100.0);
    sampler.setParameters (settings);
    sampler.noteOn (60.0f, false);
    EXPECT_EQ (render (sampler).left, 0.0f);

    // A load from the editor that fails changes nothing, the kept path included.
    juce::String error;
    EXPECT_FALSE (sampler.loadSample ("relative.wav", error));
    EXPECT_EQ (sampler.getStatePath(), missing);

    // A successful load replaces the kept path.
    load (sampler, present);
    EXPECT_EQ (sampler.getStatePath(), present.getFullPathName());

    // A state without a sample clears the layer, so no stale path is saved later.
    sampler.restoreState (juce::ValueTree (type).setProperty ("path", "", nullptr));
    EXPECT_EQ (sampler.getSampleName(), juce::String ("NO SAMPLE"));
    EXPECT_EQ (sampler.saveState (type)["path"].toString(), juce::String());

    // A restore that loads, then clearing, which forgets a kept path too.
    sampler.restoreState (juce::ValueTree (type).setProperty ("path", present.getFullPathName(), nullptr));
    ASSERT_TRUE (sampler.waitForPendingLoad (5000));
    EXPECT_EQ (sampler.getSampleName(), juce::String ("present.wav"));
    sampler.restoreState (juce::ValueTree (type).setProperty ("path", missing, nullptr));
    sampler.clearSample();
    EXPECT_EQ (sampler.getStatePath(), juce::String());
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
        sampler.displayFifo.pop (scope.data(), (int) scope.size());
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
namespace
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer's allocator maps shadow memory for the 230 MB buffer before the first chunk.
constexpr auto cancelAllowance = std::chrono::milliseconds (3000);
#else
constexpr auto cancelAllowance = std::chrono::milliseconds (200);
#endif

/** 20 minutes of real (silent) frames at 48 kHz in a file of about 11 KB. */
juce::File writeBomb (const TempFolder& temp, const char* name = "bomb.flac")
{
    return writeSilentFlac (temp.file (name), 48000, 57600000, 57600000);
}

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

// Whatever comes after a restore wins over its decode, which stops early.
TEST_F (DadorarLayer, LaterRequestCancelsAnEarlierDecode)
{
    const auto tone = writeMonoWav (temp.file ("tone.wav"), constantFrames (1000, 0.5f));

    struct Case
    {
        const char* what;
        std::function<void (DadorarSampler&)> next;
        juce::String expectedName;
    };

    const Case cases[] = {
        { "restore", [&] (DadorarSampler& s) { s.restoreSamplePath (tone.getFullPathName()); }, "tone.wav" },
        { "load",
          [&] (DadorarSampler& s)
          {
              juce::String error;
              EXPECT_TRUE (s.loadSample (tone.getFullPathName(), error)) << error;
          },
          "tone.wav" },
        { "clear", [] (DadorarSampler& s) { s.clearSample(); }, "NO SAMPLE" },
        { "restore of no sample", [] (DadorarSampler& s) { s.restoreSamplePath ({}); }, "NO SAMPLE" },
    };

    const auto bomb = writeBomb (temp);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DadorarSampler layer;
        layer.restoreSamplePath (bomb.getFullPathName());
        c.next (layer);

        // Cancelled between two chunks: far sooner than the 230 MB decode could finish.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE (layer.waitForPendingLoad (10000));
        EXPECT_LT (std::chrono::steady_clock::now() - start, cancelAllowance);
        EXPECT_EQ (layer.getSampleName(), c.expectedName);
        EXPECT_NE (layer.getStatePath(), bomb.getFullPathName());
    }
}

// Destroying a layer mid-decode cancels and joins the decoding thread: no wait for the
// whole file, nothing published into a dead object (AddressSanitizer would see it).
TEST_F (DadorarLayer, DestroyedWhileDecodingStopsTheDecode)
{
    const auto bomb = writeBomb (temp);

    for (int delayMs : { 0, 1, 5, 20 })
    {
        auto layer = std::make_unique<DadorarSampler>();
        layer->restoreSamplePath (bomb.getFullPathName());
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));

        const auto start = std::chrono::steady_clock::now();
        layer.reset();
        EXPECT_LT (std::chrono::steady_clock::now() - start, cancelAllowance) << delayMs << " ms";
    }
}
