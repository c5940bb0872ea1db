// Rest: the blocks in which nothing can sound cost next to nothing, and waking
// from them sounds exactly like never having slept.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <juce_audio_formats/juce_audio_formats.h>

#include "support/EngineHarness.h"
#include "support/NullMeter.h"

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
using RestMode = SynthEngine::RestMode;

void append (EngineHarness::Render& to, const EngineHarness::Render& part)
{
    to.left.insert (to.left.end(), part.left.begin(), part.left.end());
    to.right.insert (to.right.end(), part.right.begin(), part.right.end());
}

/** One step of a scene: something done to the engine, then some samples rendered. */
struct Step
{
    std::function<void (EngineHarness&)> action;
    int samples = 0;
    std::vector<std::pair<int, juce::MidiMessage>> events;
};

struct SceneResult
{
    EngineHarness::Render out;
    std::vector<bool> restedAfterStep;
};

SceneResult play (RestMode mode, const std::function<void (EngineHarness&)>& setUp, const std::vector<Step>& steps,
                  int blockSize)
{
    EngineHarness h;
    h.engine().setRestMode (mode);
    setUp (h);
    SceneResult result;
    for (const auto& step : steps)
    {
        if (step.action)
            step.action (h);
        append (result.out, h.render (step.samples, blockSize, step.events));
        result.restedAfterStep.push_back (h.engine().isResting());
    }
    return result;
}

const auto noSetUp = [] (EngineHarness&) {};

/** Long enough for the default patch's envelopes to come to rest after a note. */
constexpr int restGap = 5 * 48000;

std::vector<Step> noteGapNote (int gapSamples)
{
    return { { nullptr, 12000, { { 0, noteOn (45, 110) }, { 6000, noteOff (45) } } },
             { nullptr, gapSamples, {} },
             { nullptr, 24000, { { 0, noteOn (52, 70) }, { 9000, noteOff (52) } } } };
}

/** Renders the scene sleeping and rendering the rest blocks in full; both must
    agree to -120 dB, and the sleeping engine must have rested in the gap. */
void expectWakeMatchesRendering (const char* name, const std::function<void (EngineHarness&)>& setUp,
                                 const std::vector<Step>& steps, size_t gapStep, int blockSize = 512)
{
    SCOPED_TRACE (name);
    const auto slept = play (RestMode::sleep, setUp, steps, blockSize);
    const auto rendered = play (RestMode::renderWhileResting, setUp, steps, blockSize);
    EXPECT_TRUE (slept.restedAfterStep[gapStep]) << "the engine rests in the gap";
    EXPECT_GT (rms (slept.out.left), 1e-3) << "the scene makes sound";
    EXPECT_LT (nullDb (rendered.out.left, slept.out.left), -120.0);
    EXPECT_LT (nullDb (rendered.out.right, slept.out.right), -120.0);
}

/** Renders the scene sleeping and never resting: the sleeping engine must have
    rested in the gap and still sound the same to -120 dB, so everything that
    runs free (oscillator phases, effect modulation, sample layers) ran on while
    it slept. */
void expectWakeMatchesNeverResting (const char* name, const std::function<void (EngineHarness&)>& setUp,
                                    const std::vector<Step>& steps, size_t gapStep, int blockSize = 512)
{
    SCOPED_TRACE (name);
    const auto slept = play (RestMode::sleep, setUp, steps, blockSize);
    const auto awake = play (RestMode::never, setUp, steps, blockSize);
    EXPECT_TRUE (slept.restedAfterStep[gapStep]) << "the engine rests in the gap";
    EXPECT_FALSE (awake.restedAfterStep[gapStep]);
    EXPECT_GT (rms (awake.out.left), 1e-3) << "the scene makes sound";
    EXPECT_LT (nullDb (awake.out.left, slept.out.left), -120.0);
    EXPECT_LT (nullDb (awake.out.right, slept.out.right), -120.0);
}

juce::File writeTone()
{
    const auto file = juce::File::createTempFile (".wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
    juce::AudioBuffer<float> tone (1, 48000);
    for (int i = 0; i < 48000; ++i)
        tone.setSample (0, i, 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 330.0f * (float) i / 48000.0f));
    writer->writeFromAudioSampleBuffer (tone, 0, 48000);
    return file;
}

void delayAndReverb (EngineHarness& h)
{
    h.set ("fx1On", 1.0f);
    h.set ("fx1Type", 0.0f); // "Clean 1-8"
    h.set ("fx1B", 0.3f);
    h.set ("fx1Mix", 0.6f);
    h.set ("fx2On", 1.0f);
    h.set ("fx2Type", 22.0f); // a reverb
    h.set ("fx2Mix", 0.5f);
}
} // namespace

//==============================================================================
TEST (EngineRest, AnIdleInstrumentRestsAndAnyNoteGateOrRunningLaneKeepsItAwake)
{
    EngineHarness h;
    h.render (4096);
    EXPECT_TRUE (h.engine().isResting()) << "the default patch with nothing playing";

    h.render (512, 512, { { 0, noteOn (48) } });
    EXPECT_FALSE (h.engine().isResting()) << "a held note";
    h.render (restGap, 512, { { 0, noteOff (48) } });
    EXPECT_TRUE (h.engine().isResting()) << "when its envelopes have come to rest";

    h.set ("sequencerOn", 1.0f);
    h.render (24000);
    EXPECT_FALSE (h.engine().isResting()) << "a running lane";
    h.playing = false;
    h.render (restGap);
    EXPECT_TRUE (h.engine().isResting()) << "a host-synced lane with the transport stopped";

    h.set ("filterLfoDepth", 0.5f);
    h.render (48000);
    EXPECT_FALSE (h.engine().isResting()) << "the filter motion moves the filters";
}

TEST (EngineRest, WakingSoundsLikeNeverHavingSlept)
{
    expectWakeMatchesRendering ("a note after a silence", noSetUp, noteGapNote (restGap), 1);
    expectWakeMatchesRendering ("32-sample blocks", noSetUp, noteGapNote (restGap), 1, 32);
    expectWakeMatchesRendering ("blocks of 100", noSetUp, noteGapNote (restGap), 1, 100);

    expectWakeMatchesRendering (
        "a resonant second filter, high quality, drive and asymmetry",
        [] (EngineHarness& h)
        {
            h.set ("filter2On", 1.0f);
            h.set ("resonance", 0.9f);
            h.set ("quality", 2.0f);
            h.set ("preDrive", 0.7f);
            h.set ("outputAsymmetry", 0.8f);
            h.set ("driveOn", 1.0f);
        },
        noteGapNote (restGap), 1);

    expectWakeMatchesRendering ("delay and reverb tails played out in the gap", delayAndReverb,
                                noteGapNote (10 * 48000), 1);

    // Parameters moved while resting wake the engine for their block.
    auto changes = noteGapNote (restGap);
    changes.insert (changes.begin() + 2, Step{ [] (EngineHarness& h)
                                               {
                                                   h.set ("cutoff", 3000.0f);
                                                   h.set ("filterMode", 4.0f);
                                                   h.set ("preDrive", 0.9f);
                                               },
                                               24000,
                                               {} });
    expectWakeMatchesRendering ("parameters moved in the gap", noSetUp, changes, 1);

    // The free LFOs keep their phases while the engine sleeps: routed to the
    // cutoff only as the second note starts, the modulation LFO and the
    // tempo-synced filter motion move the filters from where they stand.
    auto routed = noteGapNote (restGap);
    routed[2].action = [] (EngineHarness& h)
    {
        h.set ("lfo1Amount1", 0.8f);
        h.set ("filterLfoDepth", 0.7f);
    };
    expectWakeMatchesRendering (
        "LFOs routed to the cutoffs as the engine wakes",
        [] (EngineHarness& h)
        {
            h.set ("lfo1Sync", 0.0f);
            h.set ("lfo1Rate", 0.37f);
            h.set ("lfo1Dest1", 3.0f); // "FILTER 1 CUTOFF"
            h.set ("lfo1Amount1", 0.0f);
        },
        routed, 1);
}

TEST (EngineRest, ALaneStepWakesTheEngineOnItsSample)
{
    // The lane waits for the transport while the engine rests; the first step
    // then sounds on the same sample as in an engine that never rests.
    auto firstSound = [] (RestMode mode, bool byTransport)
    {
        EngineHarness h;
        h.engine().setRestMode (mode);
        h.playing = ! byTransport;
        if (byTransport)
            h.set ("sequencerOn", 1.0f);
        h.render (48000 + 300, 512); // an odd length: the wake block starts mid-grid
        const bool rested = h.engine().isResting();
        h.playing = true;
        if (! byTransport)
            h.set ("sequencerOn", 1.0f);
        const auto out = h.render (48000, 512);
        size_t first = 0;
        while (first < out.left.size() && std::abs (out.left[first]) < 1e-4f)
            ++first;
        return std::pair{ rested, first };
    };

    for (bool byTransport : { true, false })
    {
        SCOPED_TRACE (byTransport ? "the transport starts" : "the lane is switched on");
        const auto [rested, asleep] = firstSound (RestMode::sleep, byTransport);
        const auto [neverRested, awake] = firstSound (RestMode::never, byTransport);
        EXPECT_TRUE (rested);
        EXPECT_FALSE (neverRested);
        EXPECT_LT (asleep, 48000u) << "the lane plays";
        EXPECT_EQ (asleep, awake);
    }
}

TEST (EngineRest, TailsEndBeforeTheEngineRests)
{
    // With no note after it, a tail sounds the same whether the engine may rest or
    // never does: it was played out in full before the engine went to rest.
    const auto file = writeTone();
    auto tails = [&file] (RestMode mode, bool echoAfterSilence)
    {
        EngineHarness h;
        h.engine().setRestMode (mode);
        if (echoAfterSilence)
        {
            // A short, unaccented note with a short decay, and one echo of it a
            // second later: the output falls silent in between.
            h.set ("decay", 0.04f);
            h.set ("fx1On", 1.0f);
            h.set ("fx1Type", 7.0f); // "Long"
            h.set ("fx1A", 0.5f);
            h.set ("fx1B", 0.0f);
            h.set ("fx1Mix", 0.6f);
            return std::pair{ h.render (4 * 48000, 512, { { 0, noteOn (57, 60) }, { 1200, noteOff (57) } }),
                              h.engine().isResting() };
        }
        delayAndReverb (h);
        juce::String error;
        EXPECT_TRUE (h.engine().getDadorarSampler (false).loadSample (file.getFullPathName(), error)) << error;
        h.set ("dadorar1On", 1.0f);
        h.set ("dadorar1Level", 1.0f);
        h.set ("dadorar1Release", 0.3f);
        return std::pair{ h.render (12 * 48000, 512, { { 0, noteOn (57, 120) }, { 9600, noteOff (57) } }),
                          h.engine().isResting() };
    };

    for (bool echoAfterSilence : { false, true })
    {
        SCOPED_TRACE (echoAfterSilence ? "an echo after a silence" : "delay, reverb and a sample layer's release");
        const auto [restful, rested] = tails (RestMode::sleep, echoAfterSilence);
        const auto [reference, neverRested] = tails (RestMode::never, echoAfterSilence);

        EXPECT_FALSE (neverRested);
        EXPECT_LT (nullDb (reference.left, restful.left), -120.0);
        EXPECT_LT (nullDb (reference.right, restful.right), -120.0);
        if (echoAfterSilence)
        {
            EXPECT_LT (rms (reference.left, 24000, 43000), 1e-8) << "the silence before the echo";
            EXPECT_GT (rms (reference.left, 47000, 53000), 1e-3) << "the echo, a second after the note";
        }
        else
        {
            EXPECT_TRUE (rested) << "twelve seconds are enough for every tail";
            EXPECT_GT (rms (reference.left, 72000, 96000), 1e-5) << "the delay still sounds two seconds on";
        }
    }
    file.deleteFile();
}

TEST (EngineRest, AutomationWhileRestingReachesTheSettings)
{
    EngineHarness h;
    h.render (4096);
    ASSERT_TRUE (h.engine().isResting());

    h.set ("cutoff", 1234.0f);
    h.set ("fx3Mix", 0.25f);
    h.render (512);
    EXPECT_FLOAT_EQ (h.engine().getBlockSettings().cutoff, 1234.0f);
    EXPECT_FLOAT_EQ (h.engine().getBlockSettings().fx[2].mix, 0.25f);
}

TEST (EngineRest, WakingSoundsLikeNeverResting)
{
    // A note, ten seconds in which the engine rests, another note. Whatever runs
    // free while nothing sounds must stand where it would have, had the engine
    // rendered every block.
    const auto scene = noteGapNote (10 * 48000);
    expectWakeMatchesNeverResting ("the default patch", noSetUp, scene, 1);
    expectWakeMatchesNeverResting ("the default patch in 32-sample blocks", noSetUp, scene, 1, 32);
    expectWakeMatchesNeverResting (
        "a detuned unison of 12 voices",
        [] (EngineHarness& h)
        {
            h.set ("unisonOn", 1.0f);
            h.set ("unisonVoices", 12.0f);
            h.set ("unisonDetune", 0.6f);
            h.set ("unisonSpread", 0.8f);
        },
        scene, 1);
    expectWakeMatchesNeverResting (
        "a wavetable and a square not heard",
        [] (EngineHarness& h)
        {
            h.set ("wave", 2.0f); // "Wavetable"
            h.set ("wavetablePosition", 0.4f);
            h.set ("oscBOn", 1.0f);
            h.set ("waveB", 1.0f);
            h.set ("oscBLevel", 0.0f);
        },
        scene, 1);

    // A program of every effect category on the output (most of them modulate
    // something: wow and flutter, chorus, flanger and phaser sweeps, sample and
    // hold, orbiting space), and the modulated ones on an oscillator's own rack.
    std::vector<std::pair<float, float>> programsAndRoutes;
    for (const float program : { 5.0f, 15.0f, 16.0f, 22.0f, 30.0f, 40.0f, 50.0f, 60.0f, 74.0f, 84.0f, 98.0f })
        programsAndRoutes.emplace_back (program, 0.0f);
    for (const float program : { 15.0f, 30.0f, 40.0f, 50.0f, 60.0f, 74.0f, 84.0f, 98.0f })
        programsAndRoutes.emplace_back (program, 1.0f);
    for (const auto& [program, route] : programsAndRoutes)
    {
        const auto name = juce::String ("effect program ") + juce::String ((int) program)
                          + (route > 0.0f ? " on oscillator 1" : " on the output");
        expectWakeMatchesNeverResting (
            name.toRawUTF8(),
            [program, route] (EngineHarness& h)
            {
                h.set ("fx1On", 1.0f);
                h.set ("fx1Type", program);
                h.set ("fx1Route", route);
                h.set ("fx1Mix", 0.6f);
                if (program < 20.0f)
                    h.set ("fx1B", 0.0f); // the least feedback: the echoes die out in the gap
            },
            scene, 1);
    }
}

TEST (EngineRest, ALoneSquareAndAnUnheardUnisonRunOn)
{
    // Oscillator 2 is silent until the engine wakes, then turned up: its
    // detuned voices' phases must stand where they would had it never rested.
    // A heard square's shaping state runs on as well.
    auto scene = noteGapNote (10 * 48000);
    scene[2].action = [] (EngineHarness& h) { h.set ("oscBLevel", 0.8f); };
    for (const float wave : { 0.0f, 1.0f })
    {
        expectWakeMatchesNeverResting (
            wave > 0.0f ? "an unheard square unison" : "an unheard saw unison",
            [wave] (EngineHarness& h)
            {
                h.set ("oscBOn", 1.0f);
                h.set ("waveB", wave);
                h.set ("oscBLevel", 0.0f);
                h.set ("osc2UnisonOn", 1.0f);
                h.set ("osc2UnisonVoices", 6.0f);
                h.set ("osc2UnisonDetune", 0.5f);
            },
            scene, 1);
    }
    expectWakeMatchesNeverResting (
        "a square heard", [] (EngineHarness& h) { h.set ("wave", 1.0f); }, noteGapNote (10 * 48000), 1);
}

TEST (EngineRest, ASampleLayerRunsOnWhileTheEngineRests)
{
    const auto file = writeTone();
    const auto scene = noteGapNote (10 * 48000);
    for (const bool granular : { false, true })
    {
        expectWakeMatchesNeverResting (
            granular ? "a granular layer" : "a looping layer",
            [&file, granular] (EngineHarness& h)
            {
                juce::String error;
                EXPECT_TRUE (h.engine().getDadorarSampler (false).loadSample (file.getFullPathName(), error)) << error;
                h.set ("dadorar1On", 1.0f);
                h.set ("dadorar1Level", 1.0f);
                h.set ("dadorar1Loop", 1.0f);
                h.set ("dadorar1Granular", granular ? 1.0f : 0.0f);
                h.set ("dadorar1GrainSpray", 0.7f);
                h.set ("dadorar1Release", 0.05f);
            },
            scene, 1);
    }
    file.deleteFile();
}
