/*
 * Drives the engine through the test harness and checks it from the outside. It covers prepare at
 * odd rates and mid-play, the per-block settings snapshot under macros and modulation, MIDI pitch,
 * accent, glide and note-off handling, the step sequencer lanes, and the voice chain from the
 * filters through effect routing to the limiter. It also checks the pre-drive shaper's run form
 * against its one-sample form. Most tests compare two renders bit for bit or measure a level,
 * pitch or spectral centroid over a window, and fillMemory writes lane patterns straight into the
 * engine's pattern store before rendering.
 */
#include <gtest/gtest.h>

#include "engine/effects/SoftLimit.h"
#include "engine/sequencer/StepWord.h"
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include "support/EngineHarness.h"

using namespace tarnwell;
using namespace tarnwell::test;

namespace
{
/** Writes `length` steps of memory `memory` of a lane: note 36 + i % 12, all active,
    no accent/slide/tie, gate 50, probability 100, ratchet 1, unless changed by fn. */
template <typename Fn>
void fillMemory (SynthEngine& engine, int lane, int memory, int length, Fn&& fn)
{
    // All 64 slots are written, so steps from length on are inactive rather than left from earlier
    // contents.
    auto& store = engine.getPatternStore (lane);
    for (int i = 0; i < 64; ++i)
    {
        SequencerStep step;
        step.note = 36 + (i % 12);
        step.octave = 0;
        step.active = i < length;
        step.accent = step.slide = step.tie = false;
        step.gate = 50;
        step.probability = 100;
        step.ratchet = 1;
        // fn runs after the defaults, so it can override any field of the step.
        fn (i, step);
        store.setStep (memory, i, step);
    }
}

void fillMemory (SynthEngine& engine, int lane, int memory, int length)
{
    fillMemory (engine, lane, memory, length, [] (int, SequencerStep&) {});
}

} // namespace

//==============================================================================
TEST (SynthEngineLifecycle, PrepareAtZeroAndAgainMidPlayKeepsPatterns)
{
    EngineHarness h (48000.0);
    auto& engine = h.engine();

    // A rate of zero falls back to 1 Hz, as the next check shows, and rendering there must still
    // give finite samples.
    engine.prepare (0.0, 512);
    EXPECT_EQ (engine.getSampleRate(), 1.0);
    auto silentAtOneHz = h.render (64, 64, { { 0, noteOn (48) } });
    EXPECT_TRUE (allFinite (silentAtOneHz.left));

    engine.prepare (48000.0, 512);
    SequencerStep marker;
    marker.note = 99;
    marker.octave = 1;
    marker.active = true;
    marker.gate = 77;
    marker.probability = 55;
    marker.ratchet = 2;
    // Lane 2, memory 5, step 7 gets values unlike the defaults, so a reset of the store would
    // show.
    engine.getPatternStore (2).setStep (5, 7, marker);
    h.set ("sequencerOn", 1.0f);
    h.render (4800);
    // Preparing again after 4800 samples of play must keep the stored step while the lanes start
    // over at index -1.
    engine.prepare (48000.0, 512);

    const auto back = engine.getPatternStore (2).getStep (5, 7);
    EXPECT_EQ (back.note, 99);
    EXPECT_EQ (back.gate, 77);
    EXPECT_EQ (back.probability, 55);
    EXPECT_EQ (engine.getLaneIndex (0), -1) << "a new prepare restarts the lanes";
}

TEST (SynthEngineLifecycle, IdleInstrumentIsSilentAfterPrepare)
{
    // The default patch's pre-drive adds a DC offset even to silence; the chain is
    // settled during prepare, so no thump reaches the host before the first note.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // Checked at three rates, since the chain's settling happens inside prepare at whatever
        // rate it is given.
        EngineHarness h (rate);
        const auto out = h.render ((int) rate);
        EXPECT_LT (peak (out.left), 1.0e-5f) << rate;
        EXPECT_LT (peak (out.right), 1.0e-5f) << rate;
    }
}

TEST (SynthEngineSnapshot, MacrosAddTheirMultiplesAndClamp)
{
    struct Case
    {
        const char* macro;
        float macroValue;
        const char* id;
        float plain;
        float SynthEngine::BlockSettings::*field;
        float expected;
    };
    // Resonance 0.5 rises by 0.28 to 0.78, while 0.9 would reach 1.18 and is held at 0.985;
    // pre-drive 0.2 reaches 0.72 and the filter LFO depth 0.1 reaches 0.72.
    const Case cases[] = {
        { "macroAcid", 0.0f, "resonance", 0.5f, &SynthEngine::BlockSettings::resonance, 0.5f },
        { "macroAcid", 1.0f, "resonance", 0.5f, &SynthEngine::BlockSettings::resonance, 0.78f },
        { "macroAcid", 1.0f, "resonance", 0.9f, &SynthEngine::BlockSettings::resonance, 0.985f },
        { "macroAcid", 1.0f, "accent", 0.5f, &SynthEngine::BlockSettings::accentAmount, 0.8f },
        { "macroDrive", 1.0f, "preDrive", 0.2f, &SynthEngine::BlockSettings::preDrive, 0.72f },
        { "macroTension", 1.0f, "filterLfoDepth", 0.1f, &SynthEngine::BlockSettings::motionDepth, 0.72f },
    };
    for (const auto& c : cases)
    {
        EngineHarness h;
        h.set (c.macro, c.macroValue);
        h.set (c.id, c.plain);
        h.render (64);
        // field is a pointer to member, so each case reads its own field from the snapshot of the
        // last rendered block.
        EXPECT_NEAR (h.engine().getBlockSettings().*c.field, c.expected, 1e-4f) << c.macro << " on " << c.id;
    }

    EngineHarness h;
    h.set ("macroSpace", 1.0f);
    // Space scales the effect mixes: 0.6 x 1.8 = 1.08 clamps to 1, and 0.25 x 1.8 = 0.45.
    h.set ("fx1Mix", 0.6f);
    h.set ("fx2Mix", 0.25f);
    h.render (64);
    EXPECT_FLOAT_EQ (h.engine().getBlockSettings().fx[0].mix, 1.0f) << "0.6 x 1.8 clamps to 1";
    EXPECT_NEAR (h.engine().getBlockSettings().fx[1].mix, 0.45f, 1e-5f);
}

TEST (SynthEngineSnapshot, ModulatedValuesStayLegal)
{
    EngineHarness h;
    // An LFO at full depth on the (integer) semitone of oscillator A.
    h.set ("lfo1Sync", 0.0f);
    h.set ("lfo1Rate", 7.3f);
    h.set ("lfo1Dest1", 19.0f); // "OSC A SEMITONE"
    h.set ("lfo1Amount1", 0.77f);
    h.set ("unisonVoices", 3.0f);
    // Unison voices, an integer count, is modulated at the same time by a second route.
    h.set ("lfo1Dest2", 34.0f); // "UNISON VOICES"
    h.set ("lfo1Amount2", 0.61f);
    // 200 blocks of 256 samples are about 1.07 s, nearly eight cycles of the 7.3 Hz LFO, so the
    // modulation sweeps through its whole range.
    for (int b = 0; b < 200; ++b)
    {
        h.render (256, 256);
        const float offset = h.engine().getBlockSettings().pitchOffset[0];
        // The LFO sweeps continuously, so a whole number in every block shows the offset is
        // rounded before it reaches the snapshot.
        EXPECT_FLOAT_EQ (offset, std::round (offset)) << "block " << b;
        EXPECT_GE (offset, -24.0f);
        EXPECT_LE (offset, 24.0f);
    }
}

//==============================================================================
TEST (SynthEngineMidi, Note48SoundsAtItsPitchAndTransposeShiftsIt)
{
    for (int transpose : { 0, 12 })
    {
        EngineHarness h;
        h.set ("transpose", (float) transpose);
        h.set ("transpose2", 7.0f); // other lanes' transposes never touch MIDI
        const auto out = h.render (24000, 512, { { 0, noteOn (48, 100) } });
        const double expected = 440.0 * std::pow (2.0, (48 + transpose - 69) / 12.0);
        // Pitch is read from 0.25 s to 0.5 s, after the note's start.
        const double measured = estimatePitch (out.left, 12000, 24000, 48000.0);
        // The error in cents, 1200 x log2 of the ratio, must stay within 5.
        EXPECT_NEAR (1200.0 * std::log2 (measured / expected), 0.0, 5.0) << "transpose " << transpose;
    }
}

TEST (SynthEngineMidi, VelocityThresholdForAccent)
{
    auto renderWithVelocity = [] (int velocity)
    {
        EngineHarness h;
        return h.render (4800, 512, { { 0, noteOn (48, velocity) } }).left;
    };
    const auto v1 = renderWithVelocity (1);
    const auto v73 = renderWithVelocity (73);
    const auto v74 = renderWithVelocity (74);
    EXPECT_EQ (v1, v73) << "below 0.58 velocity makes no difference at all";
    EXPECT_NE (v73, v74) << "velocity 74 is accented";

    EngineHarness h;
    h.render (64, 64, { { 0, noteOn (48, 74) } });
    const float accent = h.get ("accent");
    // Velocity above 0.58 maps linearly from 0.55 to 1 of the accent parameter: 74 gives 0.55287 x
    // accent.
    EXPECT_NEAR (h.engine().getLastAccent(), ((74.0f / 127.0f - 0.58f) * 0.45f / 0.42f + 0.55f) * accent, 1e-5f);
}

TEST (SynthEngineMidi, GlideReaches99PercentInTheGlideTime)
{
    EngineHarness h;
    h.set ("glide", 0.1f);
    const int glideSamples = (int) (0.1 * 48000.0);
    // The second note arrives at 2400 while the first is still held, so the two overlap and the
    // second glides.
    h.render (4800, 480, { { 0, noteOn (48) }, { 2400, noteOn (60) } });
    // The second note overlapped the first: it glides.
    const double startHz = h.engine().getOscillator (0).getFrequency();
    EXPECT_LT (startHz, SynthEngine::midiNoteToHz (60.0f) * 0.99);
    // The second note began 2400 samples ago; 2399 more one-sample blocks bring the count to one
    // short of 4800.
    h.render (glideSamples - 2400 - 1, 1);
    const float atTime =
        12.0f * std::log2 (h.engine().getOscillator (0).getFrequency() / SynthEngine::midiNoteToHz (48.0f)) + 48.0f;
    EXPECT_NEAR (atTime, 60.0f - 0.12f, 0.06f) << "99 % of 12 semitones after the glide time";

    EngineHarness noOverlap;
    noOverlap.set ("glide", 0.1f);
    // The first note ends at 480 and the second starts at 7200 with no gate open, so it starts at
    // its own pitch.
    noOverlap.render (9600, 480, { { 0, noteOn (48) }, { 480, noteOff (48) }, { 7200, noteOn (60) } });
    EXPECT_FLOAT_EQ (noOverlap.engine().getOscillator (0).getFrequency(), SynthEngine::midiNoteToHz (60.0f))
        << "a note after silence jumps";
}

TEST (SynthEngineMidi, ShortNoteInsideOneBlockStillSounds)
{
    // The note-off takes effect at its own sample, 90 samples in; the gate then
    // falls in 26 ms, long enough for the note to be heard.
    EngineHarness h;
    const auto out = h.render (12288, 2048, { { 10, noteOn (48, 64) }, { 100, noteOff (48) } });
    EXPECT_GT (rms (out.left, 0, 2048), 0.05) << "the note sounds for at least its block";
    // The last 2048 samples must be under 2 % of the first block's RMS, about 34 dB down.
    EXPECT_LT (rms (out.left, 10240, 12288), rms (out.left, 0, 2048) * 0.02) << "and then ends";
}

TEST (SynthEngineMidi, ReleasingAReplacedKeyKeepsTheSlidingNote)
{
    auto tailRms = [] (bool releaseOld)
    {
        EngineHarness h;
        std::vector<std::pair<int, juce::MidiMessage>> events{ { 0, noteOn (48, 64) }, { 4800, noteOn (50, 64) } };
        // D at 4800 replaces C while C is still held, so D slides; the release at 9600 goes either
        // to the replaced C or to the sounding D.
        events.push_back ({ 9600, releaseOld ? noteOff (48) : noteOff (50) });
        const auto out = h.render (24000, 480, events);
        // The tail is measured from 0.4 s to 0.5 s.
        return rms (out.left, 19200, 24000);
    };
    EXPECT_GT (tailRms (true), 0.02) << "releasing C while D slides keeps D";
    EXPECT_LT (tailRms (false), tailRms (true) * 0.02) << "releasing D ends the note";
}

TEST (SynthEngineMidi, OtherMessagesChangeNothing)
{
    EngineHarness a, b;
    const auto plain = a.render (4800, 512, { { 0, noteOn (48) } });
    // Controller, pitch wheel and channel pressure inside the note must leave the output
    // bit-identical.
    const auto noisy = b.render (4800, 512,
                                 { { 0, noteOn (48) },
                                   { 100, juce::MidiMessage::controllerEvent (1, 74, 127) },
                                   { 200, juce::MidiMessage::pitchWheel (1, 16000) },
                                   { 300, juce::MidiMessage::channelPressureChange (1, 90) } });
    EXPECT_EQ (plain.left, noisy.left);
}

//==============================================================================
TEST (SynthEngineLanes, ProbabilityZeroNeverPlays)
{
    // Compared with the same instrument whose lane is off (the chain's own start-up
    // settling is in both).
    EngineHarness h, reference;
    // Every step is active and tied but has zero probability, so none may trigger.
    fillMemory (h.engine(), 0, 0, 64,
                [] (int, SequencerStep& s)
                {
                    s.probability = 0;
                    s.tie = true;
                });
    h.set ("sequencerOn", 1.0f);
    // The idle reference would rest, and a resting engine writes exact zeros
    // where the running chain leaves values far below the silence level.
    reference.engine().setRestMode (SynthEngine::RestMode::never);
    // Bit-identical to a lane-less engine over a whole second shows that no step played.
    EXPECT_EQ (h.render (48000).left, reference.render (48000).left);
    EXPECT_FALSE (h.engine().isLaneGateOpen (0));
}

TEST (SynthEngineLanes, PatternAndVariationSelectTheMemory)
{
    EngineHarness h;
    for (int memory = 0; memory < 64; ++memory)
        fillMemory (h.engine(), 0, memory, 16, [memory] (int, SequencerStep& s) { s.note = memory == 10 ? 57 : 40; });
    h.set ("sequencerOn", 1.0f);
    h.set ("pattern", 2.0f);
    h.set ("variation", 3.0f);
    h.render (512);
    EXPECT_FLOAT_EQ (h.engine().getOscillator (0).getFrequency(), SynthEngine::midiNoteToHz (57.0f));
}

TEST (SynthEngineLanes, HostStoppedKeepsASyncedLaneSilent)
{
    EngineHarness h, reference;
    fillMemory (h.engine(), 0, 0, 16);
    h.set ("sequencerOn", 1.0f);
    // With the host stopped, the synced lane must add nothing to the reference's output.
    h.playing = reference.playing = false;
    EXPECT_EQ (h.render (9600).left, reference.render (9600).left);
    h.playing = true;
    // Once the host plays again, the same lane sounds.
    EXPECT_GT (rms (h.render (9600).left), 0.05);
}

//==============================================================================
TEST (SynthEngineVoiceChain, FilterTwoOffAndSerialMixZeroGiveFilterOne)
{
    auto renderWith = [] (bool on, float mix)
    {
        EngineHarness h;
        h.set ("filter2On", on ? 1.0f : 0.0f);
        h.set ("filter2Mix", mix);
        return h.render (9600, 512, { { 0, noteOn (45) } }).left;
    };
    const auto reference = renderWith (false, 1.0f);
    // With filter 2 off, its mix makes no difference; switched on at mix 0, it adds nothing to
    // filter 1.
    EXPECT_EQ (renderWith (false, 0.3f), reference);
    EXPECT_EQ (renderWith (true, 0.0f), reference);
    EXPECT_NE (renderWith (true, 1.0f), reference);
}

TEST (SynthEngineVoiceChain, LimiterCeilingUnderFuzzedDrive)
{
    EngineHarness h;
    // A fixed seed, so the fuzzed settings repeat from run to run.
    juce::Random random (1234);
    h.set ("output", 6.0f);
    h.set ("macroDrive", 1.0f);
    h.set ("macroAcid", 1.0f);
    h.set ("unisonVoices", 12.0f);
    for (int block = 0; block < 40; ++block)
    {
        h.set ("drive", random.nextFloat());
        h.set ("driveMode", (float) random.nextInt (10));
        h.set ("resonance", random.nextFloat());
        h.set ("cutoff", 40.0f + random.nextFloat() * 15000.0f);
        // A fresh full-velocity note each block, at a random key from 30 to 79.
        const auto out = h.render (1024, 256, { { 0, noteOn (30 + random.nextInt (50), 127) } });
        ASSERT_TRUE (allFinite (out.left));
        EXPECT_LE (peak (out.left), 0.8160958f + 1e-6f);
        EXPECT_LE (peak (out.right), 0.8160958f + 1e-6f);
    }
}

TEST (SynthEngineVoiceChain, TheLimiterIsItsCurveOnTheFinalOutput)
{
    // The limiter is the last, memoryless step: with it on, every output sample
    // is softLimit() of the sample it would be with it off, whether the block
    // is quiet, loud or a mix of both. Odd block sizes leave short tails.
    for (const int blockSize : { 512, 37 })
    {
        auto renderWith = [blockSize] (bool limiterOn)
        {
            EngineHarness h;
            h.set ("limiter", limiterOn ? 1.0f : 0.0f);
            h.set ("output", 6.0f);
            h.set ("macroDrive", 1.0f);
            // The note-off at 4800 gives both loud and decaying samples; at 37 samples per block,
            // 9600 leaves a last block of 17.
            return h.render (9600, blockSize, { { 0, noteOn (40, 127) }, { 4800, noteOff (40) } });
        };
        const auto off = renderWith (false), on = renderWith (true);
        ASSERT_GT (peak (off.left), 0.9f) << "the scene is loud enough to reach the limiter";
        for (size_t i = 0; i < off.left.size(); ++i)
        {
            // ASSERT stops at the first mismatching sample instead of reporting thousands.
            ASSERT_EQ (on.left[i], softLimit (off.left[i], 0.70794576f, 0.89125097f)) << "sample " << i;
            ASSERT_EQ (on.right[i], softLimit (off.right[i], 0.70794576f, 0.89125097f)) << "sample " << i;
        }
    }
}

TEST (SynthEngineVoiceChain, SlotRoutedToAnOscillatorIsNotInThePostChain)
{
    auto renderWith = [] (bool fxOn, int route)
    {
        EngineHarness h;
        h.set ("fx1On", fxOn ? 1.0f : 0.0f);
        // Type 0 at full mix, so any slot that runs changes the sound.
        h.set ("fx1Type", 0.0f);
        h.set ("fx1Mix", 1.0f);
        h.set ("fx1Route", (float) route);
        return h.render (24000, 512, { { 0, noteOn (45) }, { 4800, noteOff (45) } }).left;
    };
    const auto dry = renderWith (false, 0);
    EXPECT_EQ (renderWith (true, 3), dry) << "\"OSC 3\" runs on oscillator C only, which is off";
    EXPECT_NE (renderWith (true, 0), dry) << "\"ALL\" runs in the post chain";
    EXPECT_NE (renderWith (true, 1), dry) << "\"OSC 1\" runs on oscillator A";
}

TEST (SynthEngineVoiceChain, TwoFreshEnginesRenderBitIdentically)
{
    auto renderOnce = []
    {
        EngineHarness h;
        // Lane 2, index 1, with 60 % probability and slides on every third step: both renders must
        // decide each step the same way.
        fillMemory (h.engine(), 1, 0, 16,
                    [] (int i, SequencerStep& s)
                    {
                        s.probability = 60;
                        s.slide = i % 3 == 0;
                    });
        h.set ("sequencerOn", 1.0f);
        h.set ("sequencer2On", 1.0f);
        h.set ("oscBLevel", 0.7f);
        h.set ("playMode2", 4.0f);
        h.set ("fx2On", 1.0f);
        // Blocks of 333 samples put block edges at uneven places.
        return h.render (48000, 333, { { 100, noteOn (50) } });
    };
    const auto a = renderOnce();
    const auto b = renderOnce();
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    EXPECT_GT (peak (a.left), 1e-3f);
}

TEST (SynthEngineVoiceChain, NonFiniteTempoIsHarmless)
{
    EngineHarness h;
    fillMemory (h.engine(), 0, 0, 16);
    h.set ("sequencerOn", 1.0f);
    h.set ("fx1On", 1.0f);
    // NaN, both infinities, zero, a negative and a huge tempo each must leave the output finite
    // with a synced lane and an effect on.
    for (double bpm : { std::nan (""), (double) INFINITY, -(double) INFINITY, 0.0, -50.0, 1e9 })
    {
        h.bpm = bpm;
        const auto out = h.render (4800, 512, { { 0, noteOn (48) } });
        EXPECT_TRUE (allFinite (out.left)) << bpm;
        EXPECT_TRUE (allFinite (out.right)) << bpm;
    }
}

//==============================================================================
namespace
{
/** Spectral centroid (Hz) of a 2048-sample Hann-windowed frame. */
double spectralCentroid (const std::vector<float>& x, size_t start, double rate)
{
    // 2^11 gives a 2048-sample frame.
    constexpr int order = 11, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * size, 0.0f);
    for (int i = 0; i < size; ++i)
        data[(size_t) i] = x[start + (size_t) i] * 0.5f
                           * (1.0f - std::cos (2.0f * juce::MathConstants<float>::pi * (float) i / (float) (size - 1)));
    // The frequency-only transform leaves magnitudes in data; bin k lies at k x rate / 2048,
    // 23.4375 Hz per bin at 48 kHz, and bin 0, the DC, is skipped.
    fft.performFrequencyOnlyForwardTransform (data.data());
    double weighted = 0.0, total = 0.0;
    for (int k = 1; k < size / 2; ++k)
    {
        weighted += data[(size_t) k] * (k * rate / size);
        total += data[(size_t) k];
    }
    // Zero for a silent frame, where no magnitude has weight.
    return total > 0.0 ? weighted / total : 0.0;
}

/** Ratio of the largest to the smallest centroid over a held note. */
double centroidSwing (bool lfoToCutoff)
{
    EngineHarness h;
    h.set ("envMod", 0.0f); // a steady filter, so only the LFO can move it
    if (lfoToCutoff)
    {
        h.set ("lfo1Sync", 0.0f);
        h.set ("lfo1Rate", 2.0f);
        h.set ("lfo1Dest1", 3.0f); // "FILTER 1 CUTOFF"
        h.set ("lfo1Amount1", 1.0f);
    }
    const auto out = h.render (48000, 256, { { 0, noteOn (36, 64) } });
    double lo = 1e9, hi = 0.0;
    // Frames start at 0.1 s and step by 1200 samples, 25 ms, so half a cycle of the 2 Hz LFO spans
    // ten frames.
    for (size_t start = 4800; start + 2048 <= out.left.size(); start += 1200)
    {
        const double c = spectralCentroid (out.left, start, 48000.0);
        lo = std::min (lo, c);
        hi = std::max (hi, c);
    }
    // The brightest frame's centroid over the darkest; 1 means no movement.
    return hi / lo;
}
} // namespace

TEST (SynthEngineModulation, LfoRoutedToCutoffMovesTheFilter)
{
    const double steady = centroidSwing (false);
    const double moved = centroidSwing (true);
    EXPECT_LT (steady, 1.15) << "without the route the brightness holds still";
    EXPECT_GT (moved, 1.5) << "the LFO sweeps the cutoff, and the spectrum's centroid with it";
}

TEST (SynthEngineVoiceChain, SampleLayerReleaseOutlastsTheGate)
{
    // The layers end their sound with their own envelope: a one-second release is
    // still heard well after the oscillators' 26 ms gate has closed.
    const auto file = juce::File::createTempFile (".wav");
    {
        // The inner scope ends the writer's life, finishing the file before the sampler loads it;
        // release() hands the stream to the writer.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (file.createOutputStream().release(), 48000.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> tone (1, 96000);
        for (int i = 0; i < 96000; ++i)
            tone.setSample (0, i,
                            0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) i / 48000.0f));
        writer->writeFromAudioSampleBuffer (tone, 0, 96000);
    }

    EngineHarness h;
    juce::String error;
    ASSERT_TRUE (h.engine().getDadorarSampler (false).loadSample (file.getFullPathName(), error)) << error;
    // Oscillator A is muted so the sample layer is measured alone.
    h.set ("oscALevel", 0.0f);
    h.set ("dadorar1On", 1.0f);
    h.set ("dadorar1Level", 1.0f);
    h.set ("dadorar1Release", 1.0f);
    const auto out = h.render (48000, 512, { { 0, noteOn (60, 64) }, { 19200, noteOff (60) } });
    file.deleteFile();

    const double held = rms (out.left, 9600, 19200);
    const double afterGate = rms (out.left, 28800, 33600); // 200..300 ms after the note-off
    EXPECT_GT (held, 1e-2);
    // The tail must still be at least 20 % of the held level.
    EXPECT_GT (afterGate, held * 0.2) << "the release is heard, not cut with the gate";
    EXPECT_LT (afterGate, held) << "and it does fall";
}

TEST (SynthEngineVoiceChain, DisplayFeedIsOneValueInFourSamples)
{
    EngineHarness h;
    for (int k = 0; k < 4; ++k)
        h.engine().getOscillatorDisplayFifo (k).reset();
    // 4096 samples at one value per four make 1024; 333 is not a multiple of four, so the count
    // must carry across block edges.
    const auto out = h.render (4096, 333, { { 0, noteOn (48) } });
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (h.engine().getOscillatorDisplayFifo (k).getNumReady(), 1024) << "oscillator " << k;

    std::vector<float> scope (1024);
    ASSERT_EQ (h.engine().getOscillatorDisplayFifo (0).pop (scope.data(), 1024), 1024);
    EXPECT_GT (*std::max_element (scope.begin(), scope.end()), 0.1f) << "oscillator A's raw output reaches its display";
}

TEST (SynthEngineVoiceChain, FilterAtTheTopOfItsRangeFallsSilent)
{
    // The default patch with the cutoff at its top, where the filter once
    // whistled on for good: no sound from the pre-drive's offset without a note,
    // and silence half a second after a note ends (no effect is on, so nothing
    // else holds a tail). One instrument per rate plays every case in turn.
    const auto silence = std::pow (10.0f, -90.0f / 20.0f);

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        EngineHarness h (rate);
        h.set ("cutoff", 16000.0f);
        const auto at = [rate] (double seconds) { return (int) (seconds * rate); };

        for (const auto quality : { 0, 1, 2 })
            for (const auto resonance : { 0.7f, 1.0f })
            {
                h.set ("quality", (float) quality);
                h.set ("resonance", resonance);
                // Note-on at 0.3 s and note-off at 0.35 s in 0.9 s; the same instrument carries
                // its state from case to case.
                const auto out = h.render (at (0.9), 512, { { at (0.3), noteOn (48) }, { at (0.35), noteOff (48) } });
                const auto windowPeak = [&] (double from, double to)
                {
                    const std::vector<float> part (out.left.begin() + at (from), out.left.begin() + at (to));
                    return peak (part);
                };

                const auto context = juce::String (rate) + " Hz, quality " + juce::String (quality) + ", resonance "
                                     + juce::String (resonance);
                // Stop short of the note-on.
                EXPECT_LT (windowPeak (0.15, 0.25), silence) << "without a note: " << context;
                EXPECT_GT (windowPeak (0.3, 0.35), 0.01f) << "the note sounds: " << context;
                EXPECT_LT (windowPeak (0.85, 0.9), silence) << "half a second after the note: " << context;
            }
    }
}

TEST (SynthEngine, PreDriveRunGivesTheCurveOfEverySampleToTheBit)
{
    // The run shapes four samples at a time and the rest one by one; every sample
    // must be the one-sample curve's result, at the drive's off threshold and on
    // both sides of it, for odd lengths and for NaN, infinite, huge and tiny input.
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Special values first, then 601 values from -4.11 to 4.11 in steps of 0.0137.
    std::vector<float> input{ std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3e38f, -3e38f, 1e-40f, -0.0f, 0.0f };
    for (int i = -300; i <= 300; ++i)
        input.push_back ((float) i * 0.0137f);

    for (const float drive : { 0.0f, 9.9e-5f, 1e-4f, 0.35f, 1.0f })
        for (const float condition : { 0.0f, 1.0f })
            for (const size_t length : { input.size(), (size_t) 7, (size_t) 1 })
            {
                auto run = input;
                SynthEngine::preDriveShapeRun (run.data(), length, drive, condition);
                for (size_t j = 0; j < input.size(); ++j)
                {
                    const float expected =
                        j < length ? SynthEngine::preDriveShape (drive, condition, input[j]) : input[j];
                    // Bits are compared, so NaN must match NaN and -0 must differ from +0, which
                    // == could not tell.
                    ASSERT_EQ (std::bit_cast<std::uint32_t> (run[j]), std::bit_cast<std::uint32_t> (expected))
                        << "drive " << drive << " sample " << j << " of " << length;
                }
            }
}
