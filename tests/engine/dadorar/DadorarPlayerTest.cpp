/*
 * Tests DadorarPlayer by preparing a player at a sample rate, handing it sample data and settings,
 * calling noteOn and then rendering one sample at a time through render(). Results are read back
 * from the player's display feed: the play head as a fraction of the region, and one grain marker
 * per slot. The fixture holds every shared sample it hands out, because setSample takes only a raw
 * pointer that must stay valid while the player uses it. Most tests follow the order prepare,
 * sample and settings, noteOn, render. They check silence at rest, playback rate, region end and
 * release, restarts, grain timing and slots, determinism, and finite, bounded output under random
 * and NaN settings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dadorar/DadorarPlayer.h"
#include "tests/engine/dadorar/DadorarTestFiles.h"
#include "tests/engine/dadorar/DadorarTestSamples.h"

using tarnwell::DadorarPlayer;
using tarnwell::DadorarSampleData;
using tarnwell::DadorarSettings;
using namespace tarnwell::test;

namespace
{
using SamplePointer = std::shared_ptr<const DadorarSampleData>;

// Copies the current grain positions from the display feed into one value per grain slot. An idle
// slot reads below zero (-1, as the marker test checks), and an active slot reads a fraction of
// the region.
std::array<float, DadorarPlayer::numGrains> markers (const DadorarPlayer& player)
{
    std::array<float, DadorarPlayer::numGrains> values{};
    player.getDisplayFeed().getGrainPositions (values.data());
    return values;
}

// Counts the slots whose marker is zero or above, which is the number of grains playing right now.
int activeGrains (const DadorarPlayer& player)
{
    int count = 0;

    for (const auto marker : markers (player))
        count += marker >= 0.0f ? 1 : 0;

    return count;
}

// Play head as a fraction of the region, from 0 at the region start to 1 at its end.
float position (const DadorarPlayer& player) { return player.getDisplayFeed().getPosition(); }

// Shared fixture: a default player plus a copy of audibleSettings() that each test edits before
// passing it to setSettings.
struct DadorarPlayerTest : public ::testing::Test
{
    /** Hands data to player and keeps it alive for the test, as the slot would. */
    void use (DadorarPlayer& target, SamplePointer data)
    {
        // Storing the shared pointer first keeps the data alive until the fixture is destroyed, so
        // the raw pointer given to the player never dangles, even when a later sample replaces it.
        held.push_back (data);
        target.setSample (data.get());
    }

    void use (SamplePointer data) { use (player, std::move (data)); }

    // Grows with each use() call and is never cleared during a test, so every sample ever handed
    // out stays alive.
    std::vector<SamplePointer> held;
    DadorarPlayer player;
    DadorarSettings settings = audibleSettings();
};

} // namespace

//==============================================================================
TEST_F (DadorarPlayerTest, WithoutASampleOrSwitchedOffItRestsAndIsSilent)
{
    // One scenario: whether a sample is loaded, the on switch, the frame count and whether the
    // layer should report rest.
    struct Case
    {
        const char* what;
        bool withSample, on;
        int frames;
        bool expectRest;
    };
    const Case cases[] = {
        { "no sample", false, true, 0, true },
        { "one frame is too short to interpolate", true, true, 1, true },
        { "switched off", true, false, 4000, true },
        { "on with a sample", true, true, 4000, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh layer per case, so no gate or play head carries over from the previous scenario.
        DadorarPlayer layer;
        layer.prepare (44100.0);

        if (c.withSample)
            use (layer, makeSample (constantFrames (c.frames, 0.5f)));

        auto s = settings;
        s.on = c.on;
        layer.setSettings (s);
        // The note is played before isAtRest is checked, so rest here means the layer refuses to
        // start, not merely that it is idle.
        layer.noteOn (60.0f, false);
        EXPECT_EQ (layer.isAtRest(), c.expectRest);

        float loudest = 0.0f;
        // With a constant 0.5 sample, a sounding layer must exceed 0.3 within 200 samples, while a
        // resting one must stay at exactly zero.
        for (int i = 0; i < 200; ++i)
            loudest = std::max (loudest, std::abs (render (layer).left));

        if (c.expectRest)
            EXPECT_EQ (loudest, 0.0f);
        else
            EXPECT_GT (loudest, 0.3f);
    }
}

// The playback rate, measured as the play head's travel across the region per sample.
TEST_F (DadorarPlayerTest, PlaybackRateFollowsNoteRootTuningAndBothSampleRates)
{
    // 20001 frames give 20000 frame intervals, so a position fraction times (numFrames - 1)
    // converts back to frames travelled.
    constexpr int numFrames = 20001;
    const auto sample44 = makeSample (constantFrames (numFrames, 0.2f), 44100.0);
    const auto sample48 = makeSample (constantFrames (numFrames, 0.2f), 48000.0);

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

    // 2^(semitones / 12) x file rate / engine rate x stretch.
    const Case cases[] = {
        { "root 60, note 72: an octave up", false, 44100.0, 72.0f, 60.0f, 0.0f, 0.0f, 1.0f, true, 2.0 },
        { "note at the root", false, 44100.0, 60.0f, 60.0f, 0.0f, 0.0f, 1.0f, true, 1.0 },
        { "an octave below the root", false, 44100.0, 48.0f, 60.0f, 0.0f, 0.0f, 1.0f, true, 0.5 },
        { "key tracking off ignores the note", false, 44100.0, 72.0f, 60.0f, 0.0f, 0.0f, 1.0f, false, 1.0 },
        { "48 kHz file in a 44.1 kHz engine", true, 44100.0, 60.0f, 60.0f, 0.0f, 0.0f, 1.0f, true, 48000.0 / 44100.0 },
        { "44.1 kHz file in a 22.05 kHz engine", false, 22050.0, 60.0f, 60.0f, 0.0f, 0.0f, 1.0f, true, 2.0 },
        { "coarse +7 semitones: a fifth", false, 44100.0, 60.0f, 60.0f, 7.0f, 0.0f, 1.0f, true,
          std::pow (2.0, 7.0 / 12.0) },
        { "fine +50 cents", false, 44100.0, 60.0f, 60.0f, 0.0f, 50.0f, 1.0f, true, std::pow (2.0, 0.5 / 12.0) },
        { "stretch 0.5 halves the speed", false, 44100.0, 60.0f, 60.0f, 0.0f, 0.0f, 0.5f, true, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DadorarPlayer layer;
        layer.prepare (c.engineRate);
        // Both samples are shared by every case and outlive each layer, so no fixture holding is
        // needed.
        layer.setSample ((c.file48k ? sample48 : sample44).get());

        auto s = audibleSettings();
        s.root = c.root;
        s.coarse = c.coarse;
        s.fine = c.fine;
        s.stretch = c.stretch;
        s.keyTrack = c.keyTrack;
        layer.setSettings (s);
        layer.noteOn (c.note, false);

        // One render first, so the start reading is taken after the note's first step rather than
        // at zero.
        render (layer);
        const auto start = (double) position (layer);
        constexpr int numSamples = 1000;

        for (int i = 0; i < numSamples; ++i)
            render (layer);

        // Example, an octave up: 1000 samples at rate 2 move 2000 frames, a position change of
        // 2000 / 20000 = 0.1; 0.1 x 20000 / 1000 gives 2.0.
        const auto travelled = ((double) position (layer) - start) * (numFrames - 1);
        EXPECT_NEAR (travelled / numSamples, c.expectedRate, 2.0e-4);
    }
}

// Without loop the layer closes its own gate at the region end, holds the last frame and
// fades out with the release time.
TEST_F (DadorarPlayerTest, WithoutLoopTheGateClosesAtTheRegionEnd)
{
    constexpr int numFrames = 1000;
    player.prepare (44100.0);
    use (makeSample (constantFrames (numFrames, 0.5f)));
    settings.loop = false;
    // 0.01 s at 44100 Hz is 441 samples, which is the 1/e time checked below.
    settings.release = 0.01f; // 441 samples
    player.setSettings (settings);
    player.noteOn (60.0f, false);

    std::vector<float> out;
    std::vector<float> positions;

    for (int i = 0; i < 3000; ++i)
    {
        out.push_back (render (player).left);
        positions.push_back (position (player));
    }

    // At rate 1 the play head reaches the region end (frame 999) on sample 998.
    constexpr int endSample = numFrames - 2;
    // Sample 900 is well before the end, so both readings should show the same sustained level of
    // the constant sample.
    EXPECT_NEAR (out[900], out[endSample], 1.0e-4f) << "still sustaining before the end";
    ASSERT_GT (out[endSample], 0.3f);

    // From the end sample on, the play head must stay at 998/999 of the region, about 0.998999,
    // for all remaining 2000 samples.
    for (size_t i = endSample; i < positions.size(); ++i)
        ASSERT_NEAR (positions[i], (float) (numFrames - 2) / (float) (numFrames - 1), 1.0e-6f)
            << "play head left the last frame at sample " << i;

    // The release is a one-pole fall: 1/e of the level after the release time.
    int samplesToOneOverE = -1;

    // Finds the first sample whose level falls below the end level divided by e, and counts how
    // far that is from the end sample.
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
TEST_F (DadorarPlayerTest, LegatoNoteWithLoopDoesNotRestart)
{
    // 10001 frames at rate 1: after 3000 samples the play head sits at 3000 / 10000 = 0.3, or 0.7
    // when reversed, inside the 0.2 to 0.8 guard below.
    constexpr int numFrames = 10001;
    use (makeSample (constantFrames (numFrames, 0.25f)));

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
        // The fixture player is reused across cases; prepare and a fresh non-legato noteOn give
        // each case a known starting point.
        player.prepare (44100.0);
        settings.loop = c.loop;
        settings.reverse = c.reverse;
        player.setSettings (settings);
        player.noteOn (60.0f, false);

        for (int i = 0; i < 3000; ++i)
            render (player);

        const auto before = position (player);
        ASSERT_GT (before, 0.2f);
        ASSERT_LT (before, 0.8f);

        // Note 62 plays about 1.12 times faster, so one render moves only about 1.1e-4 of the
        // region, within the 1e-3 tolerance of a continuing play head.
        player.noteOn (62.0f, c.legato);
        render (player);
        const auto after = position (player);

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

TEST_F (DadorarPlayerTest, NewSampleStartsFromRestAtItsRegionStart)
{
    player.prepare (44100.0);
    use (makeSample (constantFrames (20000, 0.5f)));
    // Granular mode moves the play head with the scan rather than at the note's rate, as the 4 s
    // check below assumes.
    settings.granular = true;
    settings.grainDensity = 60.0f;
    player.setSettings (settings);
    player.noteOn (60.0f, false);

    for (int i = 0; i < 5000; ++i)
        render (player);

    // The scan crosses the region in 4 s: 5000 samples take it 5000 / (4 x 44100) along.
    ASSERT_NEAR (position (player), 5000.0f / (4.0f * 44100.0f), 1.0e-4f);
    ASSERT_GT (activeGrains (player), 0);

    // Half way in, the region starts at frame 0.5 x 19999 of the new sample.
    settings.granular = false;
    settings.start = 0.5f;
    player.setSettings (settings);
    // Setting a sample must reset the layer: play head at 0, no grains, and no gate left open from
    // the old note.
    use (makeSample (constantFrames (20000, 0.5f)));
    EXPECT_EQ (position (player), 0.0f);
    EXPECT_EQ (activeGrains (player), 0);
    EXPECT_EQ (render (player).left, 0.0f) << "the old note's gate carried over to the new sample";
    // The region starts at frame 0.5 x 19999 = 9999.5 and spans 9999.5 frames, so a one-frame step
    // is 1 / 9999.5, about 1.0e-4.
    EXPECT_NEAR (position (player), 1.0f / (0.5f * 19999.0f), 1.0e-6f) << "one frame past the region start";

    // A new note is needed to sound again; 500 samples leave room for the attack before checking
    // the level.
    player.noteOn (60.0f, false);

    for (int i = 0; i < 500; ++i)
        render (player);

    EXPECT_GT (render (player).left, 0.3f);
}

TEST_F (DadorarPlayerTest, SwitchedOffItIsSilentAndItsDisplayStandsStill)
{
    use (makeSample (sineFrames (44100, 100.0)));
    player.prepare (44100.0);
    // Taken once and reused in both passes; the second pass expects 500 ready entries again, so
    // reset() must leave the FIFO empty.
    auto& scope = player.getDisplayFeed().getScopeFifo();

    for (const auto granular : { false, true })
    {
        SCOPED_TRACE (granular ? "granular" : "sample");
        player.reset();
        settings.granular = granular;
        settings.on = false;
        player.setSettings (settings);
        player.noteOn (60.0f, false);

        float loudest = 0.0f;

        for (int i = 0; i < 2000; ++i)
        {
            const auto out = render (player);
            loudest = std::max ({ loudest, std::abs (out.left), std::abs (out.right) });
        }

        // While switched off nothing moves: no output, a play head at 0, no scope entries and no
        // grains.
        EXPECT_EQ (loudest, 0.0f);
        EXPECT_EQ (position (player), 0.0f);
        EXPECT_EQ (scope.getNumReady(), 0);
        EXPECT_EQ (activeGrains (player), 0);

        // Switched on, the same layer sounds and feeds its display every fourth sample.
        settings.on = true;
        player.setSettings (settings);

        for (int i = 0; i < 2000; ++i)
            loudest = std::max (loudest, std::abs (render (player).left));

        EXPECT_GT (loudest, 0.05f);
        // One scope entry per four samples: 2000 / 4 = 500.
        EXPECT_EQ (scope.getNumReady(), 2000 / 4);
        EXPECT_GT (position (player), 0.0f);
    }
}

//==============================================================================
TEST_F (DadorarPlayerTest, GrainsSpawnEverySixThousandSamplesAtDensityEightAt48k)
{
    use (makeSample (sineFrames (96000, 100.0), 48000.0));
    player.prepare (48000.0);
    settings.granular = true;
    settings.grainDensity = 8.0f;
    // 100 ms at 48000 Hz is 4800 samples, shorter than the 6000-sample spacing, so each rise in
    // active grains marks one spawn.
    settings.grainSize = 100.0f; // 4800 samples: each grain ends before the next
    player.setSettings (settings);
    player.noteOn (60.0f, false);

    std::vector<int> spawns;
    int previous = 0;

    for (int i = 0; i < 40000; ++i)
    {
        render (player);
        const auto now = activeGrains (player);

        // A spawn shows as the active count rising between two consecutive samples.
        if (now > previous)
            spawns.push_back (i);

        previous = now;
    }

    ASSERT_GE (spawns.size(), 5u);
    EXPECT_EQ (spawns[0], 0) << "a note spawns its first grain at once";

    // 48000 / 8 samples apart.
    for (size_t i = 2; i < spawns.size(); ++i)
        EXPECT_EQ (spawns[i] - spawns[i - 1], 6000) << "between grains " << i - 1 << " and " << i;
}

TEST_F (DadorarPlayerTest, WithAllEightSlotsBusySlotZeroIsTakenOver)
{
    use (makeSample (sineFrames (96000, 100.0), 48000.0));
    player.prepare (48000.0);
    settings.granular = true;
    // 48000 / 60 = 800 samples between grains, and 1000 ms gives 48000-sample grains, so none ends
    // within the test and the slots fill up.
    settings.grainDensity = 60.0f; // one grain every 800 samples
    settings.grainSize = 1000.0f;  // each lasting 48000 samples
    player.setSettings (settings);
    player.noteOn (60.0f, false);

    auto before = markers (player);
    int takeOver = -1;

    for (int i = 0; i < 10000 && takeOver < 0; ++i)
    {
        render (player);
        const auto after = markers (player);

        // A takeover shows when all eight slots are busy and slot 0's marker jumps back; every
        // other slot must keep moving forward.
        if (activeGrains (player) == 8 && before[0] >= 0.0f && after[0] < before[0])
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

TEST_F (DadorarPlayerTest, GrainLastsAtLeastSixteenSamples)
{
    // A 1 kHz sample in a 1 kHz engine makes one millisecond equal one sample.
    use (makeSample (sineFrames (4000, 50.0), 1000.0));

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
        player.prepare (1000.0);
        settings.granular = true;
        // At 0.5 grains per second only the first grain falls within the 500 rendered samples, and
        // it lands in slot 0.
        settings.grainDensity = 0.5f; // one grain every 2000 samples
        settings.grainSize = c.grainSizeMs;
        player.setSettings (settings);
        player.noteOn (60.0f, false);

        // A slot's marker shows while its grain has samples left to play: one less than
        // the grain's length, as the last sample retires it.
        int shown = 0;

        for (int i = 0; i < 500; ++i)
        {
            render (player);
            shown += markers (player)[0] >= 0.0f ? 1 : 0;
        }

        // Adding back the retiring sample turns the count of shown markers into the grain length:
        // 10 ms gives 15 shown, so 16.
        EXPECT_EQ (shown + 1, c.expectedSamples);
    }
}

TEST_F (DadorarPlayerTest, GrainMarkersAreMinusOneWhenIdleAndWithinTheRegionWhenActive)
{
    // Spray, grain pitch, reverse grains and a centred position are all set so grain reads range
    // widely while markers must still stay within 0 to 1.
    use (makeSample (sineFrames (48000, 100.0), 48000.0));
    player.prepare (48000.0);
    settings.granular = true;
    settings.grainDensity = 20.0f;
    settings.grainSize = 300.0f;
    settings.grainSpray = 1.0f;
    settings.grainPitch = 24.0f;
    settings.reverseGrains = true;
    settings.position = 0.5f;
    player.setSettings (settings);

    // Before any note every slot is idle and reads exactly -1.
    for (const auto marker : markers (player))
        EXPECT_EQ (marker, -1.0f);

    player.noteOn (60.0f, false);
    int activeSeen = 0;

    for (int i = 0; i < 20000; ++i)
    {
        render (player);

        for (const auto marker : markers (player))
        {
            ASSERT_TRUE (marker == -1.0f || (marker >= 0.0f && marker <= 1.0f)) << marker;
            activeSeen += marker >= 0.0f ? 1 : 0;
        }
    }

    EXPECT_GT (activeSeen, 0);
}

// The random seed is fixed per layer, so two fresh layers agree sample for sample.
TEST_F (DadorarPlayerTest, TwoFreshLayersRenderIdentically)
{
    const auto left = sineFrames (30000, 123.0);
    const auto right = sineFrames (30000, 77.0);
    // Left and right channels differ in frequency, so panned grains produce a measurable
    // left-right difference.
    const auto data = makeSample (left, 44100.0, &right);

    DadorarPlayer first, second;
    first.prepare (44100.0);
    second.prepare (44100.0);
    first.setSample (data.get());
    second.setSample (data.get());

    settings.granular = true;
    settings.grainDensity = 40.0f;
    settings.grainSize = 60.0f;
    settings.grainSpray = 0.7f;
    settings.grainPitch = 12.0f;
    settings.grainStereo = 1.0f;
    settings.position = 0.3f;

    float loudest = 0.0f, widest = 0.0f;

    // 300 blocks of 64 samples; settings are reapplied each block, and a new note (48 to 55)
    // starts every 40 blocks on both layers.
    for (int block = 0; block < 300; ++block)
    {
        first.setSettings (settings);
        second.setSettings (settings);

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

    // Identical output means little if it is silent or mono, so the render must also be audible
    // and spread in stereo.
    EXPECT_GT (loudest, 0.05f);
    EXPECT_GT (widest, 0.01f) << "random pans should spread the grains";
}

//==============================================================================
TEST_F (DadorarPlayerTest, OutputStaysFiniteAndBoundedForAnySettings)
{
    // Full-scale alternating patterns, different per channel, push every read and interpolation to
    // its largest values.
    std::vector<float> left, right;

    for (int i = 0; i < 1500; ++i)
    {
        left.push_back (i % 2 == 0 ? 1.0f : -1.0f);
        right.push_back (i % 3 == 0 ? -1.0f : 1.0f);
    }

    use (makeSample (left, 44100.0, &right));
    // A fixed seed makes the random settings sequence the same on every run, so a failing block
    // can be reproduced.
    juce::Random random (4242);
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // Rates from 1 Hz to 192 kHz test the extremes of the rate-dependent timing maths.
    for (const auto rate : { 1.0, 8000.0, 44100.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        player.prepare (rate);

        for (int block = 0; block < 150; ++block)
        {
            // Starts from default settings each block, then randomises every field within its
            // range.
            DadorarSettings s;
            s.on = true;
            s.loop = random.nextBool();
            s.reverse = random.nextBool();
            s.granular = random.nextBool();
            s.freeze = random.nextBool();
            s.reverseGrains = random.nextBool();
            s.keyTrack = random.nextBool();
            s.start = random.nextFloat() * 0.999f;
            // The end is always at least 0.001 past the start, so the region is never empty.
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

            // Every tenth block replaces every float setting with NaN at once.
            if (block % 10 == 9) // every float broken at once
            {
                s.start = s.end = s.loopStart = s.loopEnd = s.position = s.stretch = nan;
                s.coarse = s.fine = s.root = s.level = s.pan = s.width = s.attack = s.release = nan;
                s.grainSize = s.grainDensity = s.grainSpray = s.grainPitch = s.grainStereo = nan;
            }

            player.setSettings (s);

            // About a quarter of blocks start a note, NaN-pitched on multiples of 7; about one in
            // eight of the rest end it.
            if (random.nextInt (4) == 0)
                player.noteOn (block % 7 == 0 ? nan : (float) random.nextInt (128), random.nextBool());
            else if (random.nextInt (6) == 0)
                player.noteOff();

            for (int i = 0; i < 64; ++i)
            {
                const auto out = render (player);
                ASSERT_TRUE (std::isfinite (out.left) && std::isfinite (out.right)) << "block " << block;
                // Sample mode peaks at 1.5 x 2 (full width), granular at 1.5 x sqrt (8).
                ASSERT_LE (std::abs (out.left), 5.0f);
                // The 5.0 bound covers both stated peaks: 3 in sample mode and about 4.24 in
                // granular mode.
                ASSERT_LE (std::abs (out.right), 5.0f);
                ASSERT_TRUE (std::isfinite (position (player)));
            }
        }
    }
}
